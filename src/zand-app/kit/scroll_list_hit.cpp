/*
 * Maps a point to the corner, a header or a cell of a scrolled grid: the painted bands decide the
 * kind, the scroll offsets the row and column, clamped to the grid.
 */
#include "zand-app/kit/scroll_list_hit.h"

#include "zand-app/kit/hit_rect.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

ScrollListHit scroll_list_hit_test(const ScrollGrid& grid, bool dragging, float x, float y, float scroll_x,
                                   float scroll_y) {
    using enum ScrollListHitKind;
    // Columns beyond the painted edges cannot be found.
    uint64_t columns = std::min<uint64_t>(grid.columns, grid.column_starts.size());
    // The negated test also turns away a NaN height; below, rows - 1 cannot wrap.
    if (grid.rows == 0 || columns == 0 || !(grid.row_height > 0)) return {};

    bool in_top = rect_holds(grid.top_band, x, y);
    bool in_left = rect_holds(grid.left_band, x, y);
    if (!dragging) {
        // The corner is where the left band's x range crosses the top band's y range, so neither
        // band need cover it.
        bool corner_x = x >= grid.left_band.x && x < grid.left_band.x + grid.left_band.width;
        bool corner_y = y >= grid.top_band.y && y < grid.top_band.y + grid.top_band.height;
        if (corner_x && corner_y) return {Corner, 0, 0};
        if (!in_top && !in_left && !rect_holds(grid.body, x, y)) return {};
    }

    // The last column starting at or before the point; a NaN counts as 0.
    float offset = scroll_x + x - grid.body.x;
    if (!(offset > 0)) offset = 0;
    std::span<const float> starts = grid.column_starts.first(columns);
    // Needs ascending starts: with 0, 50, 120 an offset of 50 gives column 1.
    auto after = std::upper_bound(starts.begin(), starts.end(), offset);
    uint64_t column = after == starts.begin() ? 0 : uint64_t(after - starts.begin()) - 1;

    double row_at = std::floor((double(scroll_y) + y - grid.body.y) / grid.row_height);
    uint64_t row = 0;
    // Clamped before the cast, since converting a negative or oversized double to uint64_t is
    // undefined; NaN leaves row 0.
    if (row_at >= double(grid.rows - 1))
        row = grid.rows - 1;
    else if (row_at > 0)
        row = uint64_t(row_at);

    if (!dragging && in_top) return {ColumnHeader, column, column};
    if (!dragging && in_left) return {RowHeader, row, column};
    return {Cell, row, column};
}

} // namespace zand::app
