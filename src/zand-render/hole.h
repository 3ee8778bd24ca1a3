#pragma once
// The hole rule: a hole spares the pixels that the caller covers anyway (the
// inside of a bordered box, the box above its shadow). A hole hx0, hy0, hx1,
// hy1 with radius r takes from row y (hy0 <= y < hy1) the span from hx0 + i
// to hx1 − i, where i = r in its top r and bottom r rows and 0 elsewhere: a
// stepped shape that always lies inside the rounded rectangle.

#include "zand-render/geometry.h"

#include <optional>

namespace zand::render {

// What remains of the row span [x0, x1) after the hole: up to two pieces.
struct RowPieces {
    int32_t x0[2];
    int32_t x1[2];
    int count = 0;
};

RowPieces hole_row_pieces(int32_t x0, int32_t x1, int32_t y, const std::optional<DeviceRoundedRect>& hole);

} // namespace zand::render
