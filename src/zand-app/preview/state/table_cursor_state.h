#pragma once
// What the table preview's input needs of its grid: the layout its painter
// left at the last frame, and whether a press on the grid is being dragged;
// and what the painter keeps from frame to frame (column widths, the cell
// popup's wrapped lines). Main thread only.

#include "zand-render/geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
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
    std::vector<render::Rect> sheet_tabs; // empty without a tab bar
    uint64_t row_count = 0;
    uint64_t column_count = 0;
};

// Column widths of one sheet, measured once. The workbook is watched, not
// held, so that a later workbook at the same address is not taken for it.
struct TableColumnWidths {
    uint64_t document = 0;
    std::weak_ptr<const void> workbook;
    uint64_t sheet = 0;
    std::vector<float> widths;
};

// The cell popup's wrapped lines for one cell, width and font size.
struct TablePopupLines {
    uint64_t document = 0;
    std::weak_ptr<const void> workbook;
    uint64_t sheet = 0;
    uint64_t row = 0;
    uint64_t column = 0;
    float width = 0;
    float size = 0;
    std::vector<std::string> lines;
};

struct TableCursorState {
    std::optional<TableLayout> layout;
    bool pressed = false; // a press on the grid goes on as a drag
    std::optional<TableColumnWidths> column_widths;
    std::optional<TablePopupLines> popup_lines;
};

} // namespace zand::app
