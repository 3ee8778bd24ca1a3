#pragma once
// The header label of the places popup, which lists the places a jump can
// go to.

#include <cstdint>
#include <string>

namespace zand::app {

enum class PlaceKind : uint8_t { Definitions = 0, Usages = 1, Bookmarks = 2 };

// "3 definitions", "1 usage", ... in the current language.
std::string places_count_label(PlaceKind kind, uint64_t count);

} // namespace zand::app
