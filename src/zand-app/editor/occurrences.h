#pragma once
// Every occurrence of a literal text in a rope, read chunk by chunk: what
// "select all occurrences" collects. Main thread or any thread that holds
// the rope.

#include "zand-platform/rope.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace zand::app {

// The char ranges [start, end) of the non-overlapping occurrences of
// `needle`'s bytes, in order, at most `limit` of them. With `whole_word`, an
// occurrence counts only when the chars beside it are not word chars
// (letters, digits, '_').
std::vector<std::pair<uint64_t, uint64_t>>
find_occurrences(const platform::Rope& rope, std::string_view needle, bool whole_word, size_t limit);

} // namespace zand::app
