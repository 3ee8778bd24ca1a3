#pragma once
// A clickable rectangle recorded while painting, with the painting view's
// own id for the control. Views push in painting order, so where rectangles
// overlap the one painted first wins.

#include "zand-render/geometry.h"

#include <cstdint>
#include <span>

namespace zand::app {

inline constexpr uint8_t NO_HIT = 255;

struct HitRect {
    render::Rect rect;
    uint8_t id = NO_HIT;
};

// The id of the first rectangle holding (x, y), x ≤ px < x + width; NO_HIT.
uint8_t hit_test_rects(std::span<const HitRect> rects, float x, float y);

} // namespace zand::app
