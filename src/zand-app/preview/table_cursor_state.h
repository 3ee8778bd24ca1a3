#pragma once
// What the table preview's input needs of its grid: the layout its painter
// left at the last frame, and whether a press on the grid is being dragged.
// Main thread only.

#include "zand-render/geometry.h"

#include <optional>
#include <vector>

namespace zand::app {

// The table preview's grid as painted: column c spans `column_edges[c]` to
// `column_edges[c + 1]` (scrolled content coordinates), rows `row_height`
// apart. The scroll maxima are never negative.
struct TableLayout {
    std::vector<float> column_edges;
    float row_height = 0;
    float view_width = 0, view_height = 0;
    float max_scroll_x = 0, max_scroll_y = 0;
    render::Rect pane;      // the whole table pane
    render::Rect body;      // the cells' viewport
    render::Rect top_band;  // column headers
    render::Rect left_band; // row headers
    render::Rect detail;    // the cursor cell's detail box
    float detail_max_scroll = 0;
};

struct TableCursorState {
    std::optional<TableLayout> layout;
    bool pressed = false; // a press on the grid goes on as a drag
};

} // namespace zand::app
