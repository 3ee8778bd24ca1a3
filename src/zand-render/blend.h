#pragma once
// The single blending rule of the canvas, per pixel and over spans. All of it
// is integer arithmetic with an exact rounded division by 255. The span
// functions work four pixels at a time and give exactly what the per-pixel
// rule gives; callers clip, so every pointer covers `n` pixels.

#include "zand-render/color.h"

#include <cstddef>
#include <cstdint>

namespace zand::render {

// round(x / 255) for 0 <= x <= 65,025.
constexpr uint32_t div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// The weight of coverage c (0..255) under alpha A (0..255): round(c·A / 255).
constexpr uint32_t blend_weight(uint32_t coverage, uint32_t alpha) {
    uint32_t t = coverage * alpha;
    return (t + ((t + 128) >> 8) + 128) >> 8;
}

// Each channel round((C·α + D·(255 − α)) / 255), alpha byte 255; red and blue
// share one multiply as 0x00FF00FF lanes.
constexpr uint32_t mix_pixel(uint32_t dst, uint32_t color, uint32_t weight) {
    uint32_t inv = 255 - weight;
    uint32_t rb = (color & 0x00FF00FFu) * weight + (dst & 0x00FF00FFu) * inv + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t g = div255(((color >> 8) & 0xFFu) * weight + ((dst >> 8) & 0xFFu) * inv);
    return PIXEL_OPAQUE | rb | g << 8;
}

// The blending rule for one pixel: colour C (alpha in its top byte) with
// coverage c over D. Zero alpha or coverage leaves D untouched; a weight that
// rounds to 255 stores the colour.
constexpr uint32_t blend_pixel(uint32_t dst, uint32_t color, uint32_t coverage) {
    uint32_t alpha = color >> 24;
    if (alpha == 0 || coverage == 0) return dst;
    uint32_t t = coverage * alpha;
    uint32_t t2 = t + ((t + 128) >> 8) + 128;
    if (t2 > 65279) return color | PIXEL_OPAQUE;
    return mix_pixel(dst, color, t2 >> 8);
}

// Stores the colour, made opaque, without reading the destination.
void fill_span(uint32_t* row, size_t n, uint32_t color);
// Coverage 255 over the whole span (a plain fill).
void blend_span_solid(uint32_t* row, size_t n, uint32_t color);
// Coverage per pixel, looked up in `curve` (256 entries; null for the
// identity).
void blend_span_coverage(uint32_t* row, const uint8_t* coverage, size_t n, uint32_t color,
                         const uint8_t* curve);
// The same over `height` rows (glyph masks): row y of the frame at
// rows + y × stride, of the coverage at coverage + y × coverage_stride.
// While each row blends, the frame's memory a little past its end is
// fetched ahead for the masks drawn beside it. `frame_end` is the end of the
// buffer that holds the rows (null: nothing past the rectangle's rows may be
// touched); pixels before it may be read and written back unchanged, so that
// a row's last pixels take the full-width step.
void blend_rect_coverage(uint32_t* rows, size_t stride, const uint8_t* coverage, size_t coverage_stride,
                         size_t width, size_t height, uint32_t color, const uint8_t* curve,
                         const uint32_t* frame_end = nullptr);
// Tests: whether the AVX2 form of blend_rect_coverage may run; true when it
// will (allowed and the processor has AVX2).
bool use_avx2_kernels(bool allowed);
// Weights taken as they are: every pixel gets the mix with its weight and
// alpha byte 255 (shadows).
void mix_span_weights(uint32_t* row, const uint8_t* weights, size_t n, uint32_t color);
// RGBA bytes with straight alpha, under an opacity byte (0..255).
void blend_span_rgba(uint32_t* row, const uint8_t* rgba, size_t n, uint32_t opacity);

// 256-step mixes of the snapshot operations: each channel
// (S·(256 − w) + C·w) >> 8 with w from 0 to 256, alpha byte 255.
constexpr uint32_t mix256_pixel(uint32_t src, uint32_t color, uint32_t weight) {
    uint32_t inv = 256 - weight;
    uint32_t rb = (((src & 0x00FF00FFu) * inv + (color & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
    uint32_t g = (((src >> 8) & 0xFFu) * inv + ((color >> 8) & 0xFFu) * weight) >> 8;
    return PIXEL_OPAQUE | rb | g << 8;
}
// A source row tinted by one colour with one weight into `row`.
void tint_span(uint32_t* row, const uint32_t* src, size_t n, uint32_t color, uint32_t weight);
// Each pixel of `row` mixed with its source pixel by its own weight (0..256):
// (D·(256 − w) + S·w) >> 8; weight 0 leaves the pixel untouched.
void mix256_span_weights(uint32_t* row, const uint32_t* src, const uint16_t* weights, size_t n);
// The same with one weight for the whole span.
void mix256_span(uint32_t* row, const uint32_t* src, size_t n, uint32_t weight);

// Asks for the cache lines of a span that is about to be read and written.
// A frame larger than the caches leaves the rows of a box in memory, and the
// hardware finds a new row only after its first lines have missed, so loops
// over rows ask for the row PREFETCH_ROWS below the one they draw.
constexpr int32_t PREFETCH_ROWS = 4;
inline void prefetch_span(const uint32_t* p, size_t n) {
    const uintptr_t end = uintptr_t(p + n);
    for (uintptr_t line = uintptr_t(p) & ~uintptr_t(63); line < end; line += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(line), 1, 3);
}

} // namespace zand::render
