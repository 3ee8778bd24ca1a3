#pragma once
// Which part of a scrolled grid with column and row header bands lies under
// a point: the table preview's grid and the comparison view share it.

#include "zand-render/geometry.h"

#include <cstdint>
#include <span>

namespace zand::app {

// A grid as painted: `column_starts[c]` is column c's left edge and rows are
// `row_height` apart, both in scrolled content coordinates measured from the
// body's top-left corner.
struct ScrollGrid {
    uint64_t rows = 0;
    uint64_t columns = 0;
    float row_height = 0;
    std::span<const float> column_starts;
    render::Rect body;
    render::Rect top_band;  // the column headers
    render::Rect left_band; // the row headers
};

enum class ScrollListHitKind : uint8_t { Outside, Corner, ColumnHeader, RowHeader, Cell };

struct ScrollListHit {
    ScrollListHitKind kind = ScrollListHitKind::Outside;
    uint64_t index = 0; // the column of a column header, else the row
    uint64_t column = 0;
    bool operator==(const ScrollListHit&) const = default;
};

// While `dragging` every point gives the cell nearest to it, so a drag past
// the grid's edges keeps selecting the edge cells.
ScrollListHit scroll_list_hit_test(const ScrollGrid& grid, bool dragging, float x, float y, float scroll_x,
                                   float scroll_y);

} // namespace zand::app
