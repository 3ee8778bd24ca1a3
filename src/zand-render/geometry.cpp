/*
 * Converts logical rectangles to whole device pixels and intersects them, clamping out-of-range
 * values instead of overflowing.
 */
#include "zand-render/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zand::render {

// Disjoint inputs are not clamped: spans 0 to 10 and 20 to 30 give x0 = 20 and x1 = 10.
DeviceRect DeviceRect::intersect(const DeviceRect& other) const {
    return {std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1), std::min(y1, other.y1)};
}

int32_t saturate_i32(double v) {
    if (std::isnan(v)) return 0;
    // Truncation keeps every value strictly between these bounds in range.
    if (v >= 2147483648.0) return std::numeric_limits<int32_t>::max();
    // The bound is one lower because -2147483648.5 still truncates to the smallest int32.
    if (v <= -2147483649.0) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

int32_t round_saturate(float v) { return saturate_i32(std::round(v)); }

DeviceRect device_shape_rect(const Rect& rect, float scale) {
    return {round_saturate(rect.x * scale), round_saturate(rect.y * scale),
            round_saturate((rect.x + rect.width) * scale), round_saturate((rect.y + rect.height) * scale)};
}

// Rounds outward to keep partly covered pixels: 0.6 to 2.6 becomes 0 to 3.
DeviceRect device_clip_rect(const Rect& clip, float scale) {
    return {saturate_i32(std::floor(clip.x * scale)), saturate_i32(std::floor(clip.y * scale)),
            saturate_i32(std::ceil((clip.x + clip.width) * scale)),
            saturate_i32(std::ceil((clip.y + clip.height) * scale))};
}

Rect intersect_clip(const Rect& canvas_clip, const Rect& clip) {
    // fmax and fmin return the other operand when one is NaN.
    float left = std::fmax(canvas_clip.x, clip.x);
    float top = std::fmax(canvas_clip.y, clip.y);
    float right = std::fmin(canvas_clip.x + canvas_clip.width, clip.x + clip.width);
    float bottom = std::fmin(canvas_clip.y + canvas_clip.height, clip.y + clip.height);
    // Disjoint clips get size 0, never a negative one.
    return {left, top, std::fmax(0.0f, right - left), std::fmax(0.0f, bottom - top)};
}

} // namespace zand::render
