#pragma once
// The hunks of two texts over ranges of their lines, with the changed
// parts inside the changed lines. Pure; any thread.

#include "zand-core/line_diff.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace zand::app {

// Lines [start, end) of a text; a range whose end lies before its start is
// empty.
struct LineRange {
    uint64_t start = 0;
    uint64_t end = 0;
};

// Changed char ranges [start, end) of each line of a hunk's sides, in
// columns from the line's start.
using LineChanges = std::vector<std::vector<std::pair<uint64_t, uint64_t>>>;
struct HunkInlineChanges {
    LineChanges old_lines;
    LineChanges new_lines;
};

// Hunk line numbers count from each range's start; one entry of
// `inline_changes` per hunk, none where a hunk's lines are not compared
// inside.
struct DiffHunksWithInline {
    core::LineDiff hunks;
    std::vector<std::optional<HunkInlineChanges>> inline_changes;
};

DiffHunksWithInline diff_hunks_with_inline(std::string_view old_text, std::string_view new_text,
                                           LineRange old_range, LineRange new_range);

} // namespace zand::app
