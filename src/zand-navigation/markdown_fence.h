#pragma once
// Whether a fenced code block of Markdown is still open after the first lines
// of a text: the paste command wraps a selection into a link only outside
// code. Line-based, CommonMark's fence rules without containers (lists and
// quotes are not followed).

#include "zand-platform/rope.h"

#include <cstdint>

namespace zand::navigation {

// Reads lines 0 to line_count - 1 (the line where the selection starts is
// not read); true when a fence opened in them is still open.
bool markdown_fence_open_after(const platform::Rope& text, uint64_t line_count);

} // namespace zand::navigation
