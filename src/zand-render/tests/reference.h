#pragma once
// Per-pixel models of the canvas rules written from their definitions (exact
// rounded divisions, the hole rule as a predicate), for the spans and
// shortcuts of the library to be held against.

#include "zand-render/geometry.h"

#include <cstdint>
#include <optional>

namespace zand::render::test {

// round(n / d) for n >= 0, d > 0 (no ties arise for d = 255).
constexpr uint32_t round_div(uint64_t n, uint64_t d) { return uint32_t((2 * n + d) / (2 * d)); }

// The blending rule: α = round(c·A / 255); each channel
// round((C·α + D·(255 − α)) / 255); alpha byte 255; untouched when A or c is 0.
constexpr uint32_t ref_blend(uint32_t dst, uint32_t color, uint32_t coverage) {
    uint32_t alpha = color >> 24;
    if (alpha == 0 || coverage == 0) return dst;
    uint32_t a = round_div(uint64_t(coverage) * alpha, 255);
    uint32_t out = 0xFF000000u;
    for (int shift : {0, 8, 16}) {
        uint32_t c = (color >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
        out |= round_div(uint64_t(c) * a + uint64_t(d) * (255 - a), 255) << shift;
    }
    return out;
}

// The 256-step mix of the snapshot operations: each channel
// (D·(256 − w) + S·w) >> 8, alpha byte 255; weight 0 leaves the pixel alone.
constexpr uint32_t ref_mix256(uint32_t dst, uint32_t src, uint32_t weight) {
    if (weight == 0) return dst;
    uint32_t out = 0xFF000000u;
    for (int shift : {0, 8, 16})
        out |= ((((dst >> shift) & 0xFF) * (256 - weight) + ((src >> shift) & 0xFF) * weight) >> 8) << shift;
    return out;
}

// Whether the hole rule spares pixel (x, y).
constexpr bool ref_in_hole(const std::optional<DeviceRoundedRect>& hole, int64_t x, int64_t y) {
    if (!hole) return false;
    const DeviceRect& h = hole->rect;
    if (y < h.y0 || y >= h.y1) return false;
    int64_t i = (y < h.y0 + int64_t(hole->r) || y >= h.y1 - int64_t(hole->r)) ? hole->r : 0;
    return x >= h.x0 + i && x < h.x1 - i;
}

} // namespace zand::render::test
