#pragma once
// Tokens for comparing changed lines word by word: runs of word chars, runs
// of white space, and each punctuation char alone.

#include <cstdint>
#include <string_view>
#include <vector>

namespace zand::core {

struct DiffToken {
    uint64_t byte_start = 0;
    uint64_t byte_len = 0;
    uint64_t char_start = 0;
    uint64_t char_end = 0;

    std::string_view text(std::string_view of) const { return of.substr(byte_start, byte_len); }
    bool operator==(const DiffToken&) const = default;
};

// Tokens covering the text in order, without gap or overlap.
std::vector<DiffToken> split_diff_tokens(std::string_view text);

} // namespace zand::core
