/*
 * Cuts one row's span against an optional hole: it finds the part to skip, clamps it to the span
 * and returns what is left on either side.
 */
#include "zand-render/hole.h"

#include <algorithm>

namespace zand::render {

DeviceRowPieces hole_row_pieces(int32_t x0, int32_t x1, int32_t y,
                                const std::optional<DeviceRoundedRect>& hole) {
    DeviceRowPieces pieces;
    if (x1 <= x0) return pieces;
    int64_t skip_from = x1, skip_to = x1; // empty: nothing skipped
    if (hole) {
        const DeviceRect& h = hole->rect;
        if (y >= h.y0 && y < h.y1) {
            // 64-bit sums: a saturated hole may reach the ends of the range.
            int64_t r = hole->r;
            // With a hole from 20 to 80, r = 5 and the span [0, 100), a top row leaves [0, 25) and
            // [75, 100), a middle row [0, 20) and [80, 100).
            int64_t inset = (y < h.y0 + r || y >= h.y1 - r) ? r : 0;
            int64_t from = h.x0 + inset, to = h.x1 - inset;
            from = std::clamp<int64_t>(from, x0, x1);
            to = std::clamp<int64_t>(to, x0, x1);
            if (from < to) {
                skip_from = from;
                skip_to = to;
            }
        }
    }
    if (skip_from > x0) {
        pieces.x0[pieces.count] = x0;
        pieces.x1[pieces.count++] = int32_t(skip_from);
    }
    if (skip_to < x1) {
        pieces.x0[pieces.count] = int32_t(skip_to);
        pieces.x1[pieces.count++] = x1;
    }
    return pieces;
}

} // namespace zand::render
