#pragma once
// The renderer's drawing target: premultiplied RGBA8 words (R in the low
// byte, A in the high byte) with the device rectangle written so far.

#include "zand-render/geometry.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zand::preview {

struct SvgPixmap {
    std::vector<uint32_t> pixels; // width × height, row-major
    uint32_t width = 0;
    uint32_t height = 0;
    // Grows to hold every rectangle an operation visited; a new pixmap's is
    // empty (INT32_MAX, INT32_MAX, 0, 0).
    render::DeviceRect dirty{INT32_MAX, INT32_MAX, 0, 0};

    SvgPixmap() = default;
    SvgPixmap(uint32_t w, uint32_t h) : pixels(size_t(w) * h, 0), width(w), height(h) {}

    void widen_dirty(const render::DeviceRect& r) {
        if (r.empty()) return;
        dirty.x0 = std::min(dirty.x0, r.x0);
        dirty.y0 = std::min(dirty.y0, r.y0);
        dirty.x1 = std::max(dirty.x1, r.x1);
        dirty.y1 = std::max(dirty.y1, r.y1);
    }
    size_t byte_size() const { return pixels.size() * sizeof(uint32_t); }
};

constexpr uint32_t pack_rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}
constexpr uint32_t channel(uint32_t word, int i) {
    return (word >> (8 * i)) & 0xFF;
}

// (x × y + 127) div 255, the rounding of every 8-bit product.
constexpr uint32_t mul8(uint32_t x, uint32_t y) {
    return (x * y + 127) / 255;
}

// Source word `s` over target word `d` under coverage m (1..255).
inline uint32_t composite_over(uint32_t d, uint32_t s, uint32_t m) {
    uint32_t sa = mul8(channel(s, 3), m);
    uint32_t inv = 255 - sa;
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c)
        out |= std::min<uint32_t>(255, mul8(channel(d, c), inv) + mul8(channel(s, c), m)) << (8 * c);
    return out | std::min<uint32_t>(255, mul8(channel(d, 3), inv) + sa) << 24;
}

} // namespace zand::preview
