#pragma once
// Clickable rectangles recorded while painting, with the painting view's
// own payload for the control. Views push in painting order, so where
// rectangles overlap the one painted first wins. A point is inside when
// x ≤ px < x + width and y ≤ py < y + height.

#include "zand-app/kit/pointer_target.h"
#include "zand-render/geometry.h"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

namespace zand::app {

inline constexpr uint8_t NO_HIT = 255;

struct HitRect {
    render::Rect rect;
    uint8_t id = NO_HIT;
};
// A rectangle with a 64-bit value.
struct HitRectU64 {
    render::Rect rect;
    uint64_t value = 0;
};
// A rectangle with two 64-bit words (or a 32-bit kind and sub-kind in the
// first and a value in the second, as `hit_test_rects_wide` reads them).
struct HitRectPair {
    render::Rect rect;
    uint64_t first = 0;
    uint64_t second = 0;
};
// A rectangle with a whole target.
struct HitRectTarget {
    render::Rect rect;
    PointerTarget target;
};

bool rect_holds(const render::Rect& r, float x, float y);

// The id of the first rectangle holding (x, y); NO_HIT.
uint8_t hit_test_rects(std::span<const HitRect> rects, float x, float y);
std::optional<uint8_t> hit_test_rects_id(std::span<const HitRect> rects, float x, float y);
std::optional<uint64_t> hit_test_rects_flagged(std::span<const HitRectU64> rects, float x, float y);
std::optional<std::pair<uint64_t, uint64_t>> hit_test_rects_pair(std::span<const HitRectPair> rects, float x,
                                                                 float y);
// The first holding pair read as a history-log target: kind in the low and
// sub-kind in the high half of the first word, the value in the second.
std::optional<GitLogTarget> hit_test_rects_wide(std::span<const HitRectPair> rects, float x, float y);
std::optional<PointerTarget> hit_test_rects_payload(std::span<const HitRectTarget> rects, float x, float y);

} // namespace zand::app
