/*
 * Rasterises a convex polygon straight into the canvas's pixel rows. The points are first moved
 * and scaled to device pixels, and their bounding box is cut to the clips and the frame. Then, row
 * by row, the sample lines add up a coverage per column, and that coverage times the colour's
 * alpha sets how strongly each pixel is blended. Nothing is kept between calls except the pixels.
 */
#include "zand-app/preview/paint/polygon_fill.h"

#include "zand-render/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zand::app {

namespace {

constexpr float SAMPLE_LINES[4] = {0.125f, 0.375f, 0.625f, 0.875f};

// Rounds to nearest instead of down: 127 gives 0, 128 gives 1.
uint32_t div255(uint32_t v) {
    return (v + 127) / 255;
}

// The two weights sum to 255, so the result lies between `src` and `dst`. `opacity` must not
// exceed 255, or the unsigned subtraction wraps.
uint32_t blend_channel(uint32_t src, uint32_t dst, uint32_t opacity) {
    return div255(src * opacity + dst * (255 - opacity));
}

} // namespace

void fill_convex_polygon(render::Canvas& canvas, std::span<const std::pair<float, float>> points, float dx,
                         float dy, const render::Color& color, const render::Rect& clip) {
    const float alpha = color.a * canvas.opacity;
    // Negated so that a NaN alpha returns here too.
    if (!(alpha > 0) || points.size() < 3) return;

    std::vector<std::pair<float, float>> device;
    device.reserve(points.size());
    float min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
    for (auto [x, y] : points) {
        const float px = (x + dx) * canvas.scale, py = (y + dy) * canvas.scale;
        if (!std::isfinite(px) || !std::isfinite(py)) return;
        device.emplace_back(px, py);
        min_x = std::min(min_x, px), max_x = std::max(max_x, px);
        min_y = std::min(min_y, py), max_y = std::max(max_y, py);
    }

    // Rounded outwards so that partly covered edge pixels are visited: x from 2.3 to 5.1 gives
    // columns 2 to 5.
    render::DeviceRect area{render::saturate_i32(std::floor(min_x)), render::saturate_i32(std::floor(min_y)),
                            render::saturate_i32(std::ceil(max_x)), render::saturate_i32(std::ceil(max_y))};
    area = area.intersect(canvas.device_clip(clip)).intersect(canvas.frame_rect());
    if (area.empty()) return;

    const uint32_t alpha_byte = render::channel_byte(alpha);
    const uint32_t packed = render::pack_color(color);
    const uint32_t red = (packed >> 16) & 0xFF, green = (packed >> 8) & 0xFF, blue = packed & 0xFF;
    const size_t columns = size_t(area.width_dev());
    std::vector<float> coverage(columns);
    for (int32_t row = area.y0; row < area.y1; ++row) {
        std::fill(coverage.begin(), coverage.end(), 0.0f);
        bool any = false;
        for (float offset : SAMPLE_LINES) {
            const float s = float(row) + offset;
            float least = INFINITY, greatest = -INFINITY;
            for (size_t i = 0; i < device.size(); ++i) {
                auto [x0, y0] = device[i];
                auto [x1, y1] = device[(i + 1) % device.size()];
                // An edge counts when exactly one end is at or above the line. This skips
                // horizontal edges, so the division below never sees y1 == y0.
                if ((y0 <= s) == (y1 <= s)) continue;
                const float x = x0 + (s - y0) * (x1 - x0) / (y1 - y0);
                least = std::min(least, x);
                greatest = std::max(greatest, x);
            }
            if (!(greatest > least)) continue;
            any = true;
            // Columns [first, last) of the visited ones that the span reaches.
            const double first = std::max<double>(std::floor(least), area.x0);
            const double last = std::min<double>(std::ceil(greatest), area.x1);
            for (double c = first; c < last; ++c) {
                // The part of column c under the span: 2.25 to 4.5 adds 0.75, 1 and 0.5 to columns
                // 2, 3 and 4, each times 0.25 for one line of four.
                const double inside = std::min<double>(greatest, c + 1) - std::max<double>(least, c);
                coverage[size_t(c - area.x0)] += 0.25f * float(std::clamp(inside, 0.0, 1.0));
            }
        }
        if (!any) continue;
        uint32_t* pixel = canvas.pixels + uint64_t(row) * canvas.stride + uint64_t(area.x0);
        for (size_t c = 0; c < columns; ++c, ++pixel) {
            const uint32_t a = uint32_t(std::lround(std::min(coverage[c], 1.0f) * 255));
            if (a == 0) continue;
            const uint32_t opacity = div255(a * alpha_byte);
            if (opacity == 0) continue;
            // Full opacity needs no read of the old pixel.
            if (opacity >= 255) {
                *pixel = render::PIXEL_OPAQUE | (red << 16) | (green << 8) | blue;
                continue;
            }
            const uint32_t old = *pixel;
            *pixel = render::PIXEL_OPAQUE | blend_channel(red, (old >> 16) & 0xFF, opacity) << 16 |
                     blend_channel(green, (old >> 8) & 0xFF, opacity) << 8 |
                     blend_channel(blue, old & 0xFF, opacity);
        }
    }
}

} // namespace zand::app
