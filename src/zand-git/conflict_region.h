#pragma once
// One complete merge conflict of a text, as git writes it with markers:
//
//   <<<<<<< current label
//   current side
//   ||||||| base label        (three-way markers only)
//   common ancestor
//   =======
//   incoming side
//   >>>>>>> incoming label
//
// and the text that resolving it with a side keeps. Plain data: nothing in a
// region refers back to its text.

#include "zand-platform/rope.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zand::git {

// A half-open range of char offsets.
struct CharRange {
    uint64_t start = 0;
    uint64_t end = 0;
    bool operator==(const CharRange&) const = default;
};

struct ConflictRegion {
    // 0-based lines of the marker lines: start_line < base_line (when
    // present) < separator_line < end_line.
    uint64_t start_line = 0;
    std::optional<uint64_t> base_line;
    uint64_t separator_line = 0;
    uint64_t end_line = 0;
    // The labels after the start and the end marker, possibly empty.
    std::string current_label;
    std::string incoming_label;
    // Chars of the whole region (start marker line to the end marker line's
    // break) and of its sides (the lines strictly between the markers).
    CharRange whole;
    CharRange current;
    std::optional<CharRange> base;
    CharRange incoming;

    bool operator==(const ConflictRegion&) const = default;
};

enum class ConflictSide : uint8_t { Current = 0, Incoming = 1, Both = 2 };

// What resolving the region with `side` keeps, each line with its own break:
// the current side's lines, the incoming side's lines, or both (the current
// text, one LF when that text is not empty and does not end with one, then
// the incoming text). The base side and the marker lines are never kept.
std::string conflict_side_text(const platform::Rope& text, const ConflictRegion& region, ConflictSide side);

} // namespace zand::git
