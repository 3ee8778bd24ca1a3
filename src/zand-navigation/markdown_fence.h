#pragma once
// Whether a fenced code block of Markdown is still open after the first lines
// of a text: the paste command wraps a selection into a link only outside
// code. Line-based, CommonMark's fence rules without containers (lists and
// quotes are not followed).

#include "zand-platform/rope.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zand::navigation {

// A line of up to three spaces, then three or more backticks or tildes.
struct MarkdownFenceLine {
    char fence_char = 0;
    size_t fence_len = 0;
    // Only white space follows the run.
    bool bare = false;
    // A backtick run with a backtick after it is an inline code span.
    bool can_open = false;
    // Whether this line closes a fence opened by `open`.
    bool closes(const MarkdownFenceLine& open) const {
        return fence_char == open.fence_char && fence_len >= open.fence_len && bare;
    }
};

// The fence a line (its line ending may be included) is, or none.
std::optional<MarkdownFenceLine> markdown_fence_line(std::string_view line);

// Reads lines 0 to line_count - 1 (the line where the selection starts is
// not read); true when a fence opened in them is still open.
bool markdown_fence_open_after(const platform::Rope& text, uint64_t line_count);

} // namespace zand::navigation
