#pragma once
// The signed distance to a rounded rectangle that fills, corner rounding and
// shadows share (negative inside).

#include <algorithm>
#include <cmath>

namespace zand::render {

// The distance offsets of a point from the inner rectangle (the box shrunk by
// the radius): q = |p − centre| − (half size − r).
inline float rounded_offset(float p, float centre, float half_size, float r) {
    return std::fabs(p - centre) - (half_size - r);
}

inline float rounded_distance(float qx, float qy, float r) {
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::min(std::max(qx, qy), 0.0f) + std::sqrt(ox * ox + oy * oy) - r;
}

// v clamped to 0..1; NaN gives 0.
inline float clamp_unit(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

} // namespace zand::render
