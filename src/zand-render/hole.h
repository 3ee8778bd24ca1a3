#pragma once
// The hole rule: a hole spares the pixels that the caller covers anyway (the
// inside of a bordered box, the box above its shadow). A hole hx0, hy0, hx1,
// hy1 with radius r takes from row y (hy0 <= y < hy1) the span from hx0 + i
// to hx1 − i, where i = r in its top r and bottom r rows and 0 elsewhere: a
// stepped shape that always lies inside the rounded rectangle.

#include "zand-render/geometry.h"

#include <optional>

namespace zand::render {

// What remains of a row's span after the hole: up to two pieces of device
// pixels [x0[i], x1[i]).
struct DeviceRowPieces {
    int32_t x0[2];
    int32_t x1[2];
    int count = 0;
};

// The pieces of the span [x0_dev, x1_dev) of device row y_dev.
DeviceRowPieces hole_row_pieces(int32_t x0_dev, int32_t x1_dev, int32_t y_dev,
                                const std::optional<DeviceRoundedRect>& hole);

} // namespace zand::render
