#pragma once
// Where the rows of a diff tab's two sides lie on screen. The painter and
// the pointer share it, so that a press lands on the row painted under it.
// Main thread only.

#include "zand-editor/diff_view.h"
#include "zand-render/geometry.h"

#include <cstdint>

namespace zand::app {

// A side's text starts this far right of its text column, before the
// horizontal scroll.
inline constexpr float DIFF_TEXT_INSET = 10;

// The rows of one side for one frame.
struct DiffSideRows {
    // The side's first row, fractional: where the shared scroll puts it.
    float first = 0;
    // Rows [begin, end) are painted.
    uint64_t begin = 0;
    uint64_t end = 0;
    float body_top = 0;
    float row_height = 0;

    // The top of any row, painted or not.
    float y(uint64_t row) const { return body_top + float(double(row) - double(first)) * row_height; }
};

// A tab's scroll as the diff view reads it: never below 0, and 0 for a
// value that is not a number.
float diff_scroll_of(float scroll);

// The rows of `side` for the shared scroll `scroll` (visual rows) in `body`:
// the side's first row by DiffView::side_scroll, and the rows from its floor
// to one more than the body holds. No rows without a row height.
DiffSideRows diff_side_rows(const editor::DiffView& view, editor::DiffSide side, const render::Rect& body,
                            float scroll, float row_height);

// The x of display column 0 of a side whose text column is `text_column`,
// scrolled `scroll_x` px to the left.
float diff_text_x(const render::Rect& text_column, float scroll_x);

} // namespace zand::app
