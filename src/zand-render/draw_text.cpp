#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/glyph_cache.h"

#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zand::render {

namespace {

bool draws_nothing(char32_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || platform::is_white_space(c);
}

// The image's rectangle when all four edges fit 32 bits; none otherwise
// (such a glyph lies far outside any frame).
std::optional<DeviceRect> image_rect(int32_t column, int32_t baseline, const GlyphImage& image) {
    int64_t x0 = int64_t(column) + image.left;
    int64_t y0 = int64_t(baseline) - image.top;
    int64_t x1 = x0 + image.width, y1 = y0 + image.height;
    constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    if (x0 < lo || y0 < lo || x1 > hi || y1 > hi) return std::nullopt;
    return DeviceRect{int32_t(x0), int32_t(y0), int32_t(x1), int32_t(y1)};
}

} // namespace

PenPosition quantize_pen_x(float x, float scale) {
    float q = std::round(x * scale * 4.0f);
    float p = std::floor(q * 0.25f);
    float phase = q - 4.0f * p;
    PenPosition pen;
    pen.column = saturate_i32(p);
    pen.phase = !(phase > 0) ? 0 : phase >= 255 ? 255 : uint8_t(phase);
    return pen;
}

float Canvas::draw_text(uint8_t slot, bool bold, bool italic, std::string_view text, float size, float x,
                        float baseline_y, const Color& color, const Rect& clip_rect) {
    if (text.empty()) return x;
    const float start_x = x;
    float canvas_right = clip.x + clip.width;
    float given_right = clip_rect.x + clip_rect.width;
    float right = std::isnan(canvas_right) ? given_right : std::min(canvas_right, given_right);
    DeviceRect clip_dev = device_clip(clip_rect);
    for (size_t i = 0; i < text.size();) {
        auto step = platform::utf8_decode(text, i);
        i += step.len;
        GlyphHandle handle = fonts.glyph_advance(slot, bold, step.cp, size);
        if (x <= right) draw_glyph(slot, bold, italic, step.cp, handle, size, x, baseline_y, color, clip_dev);
        x += handle.advance;
    }
    if (op_log && color.a * opacity > 0)
        op_log->push_back({CanvasOp::Kind::Text,
                           {start_x, baseline_y, x - start_x, 0},
                           color,
                           opacity,
                           clip_rect,
                           0,
                           size,
                           std::string(text)});
    return x;
}

void Canvas::draw_char(uint8_t slot, bool bold, bool italic, char32_t c, const GlyphHandle& handle,
                       float size, float x, float baseline_y, const Color& color, const Rect& clip_rect) {
    draw_glyph(slot, bold, italic, c, handle, size, x, baseline_y, color, device_clip(clip_rect));
    // Logged as a one-char text so that tests can probe painters that place
    // glyphs one by one.
    if (op_log && color.a * opacity > 0 && !draws_nothing(c)) {
        op_log->push_back({CanvasOp::Kind::Text,
                           {x, baseline_y, handle.advance, 0},
                           color,
                           opacity,
                           clip_rect,
                           0,
                           size,
                           platform::utf8_encode(c)});
    }
}

void Canvas::draw_glyph(uint8_t slot, bool bold, bool italic, char32_t c, const GlyphHandle& handle,
                        float size, float x, float baseline_y, const Color& color,
                        const DeviceRect& clip_dev) {
    float alpha = color.a * opacity;
    if (alpha <= 0) return; // a NaN alpha goes on
    if (draws_nothing(c)) return;
    PenPosition pen = quantize_pen_x(x, scale);
    float pixel_size = size * scale;
    GlyphKey key;
    key.font = handle.font;
    key.glyph = handle.glyph;
    key.size_q = quarter_units(pixel_size);
    key.phase = pen.phase;
    // A glyph of the italic face itself is never slanted; one that came from
    // another font for italic text is.
    key.italic = handle.font != SLOT_ITALIC && (slot == SLOT_ITALIC || italic);
    key.bold = bold;
    const GlyphImage* image = rasterize_glyph(fonts, key, pixel_size);
    if (!image) return;
    auto rect = image_rect(pen.column, round_saturate(baseline_y * scale), *image);
    if (!rect) return;
    if (image->color) {
        blit_rgba(*rect, image->data, uint32_t(std::min(1.0f, alpha) * 255.0f), clip_dev);
    } else {
        fill_mask(*rect, image->data, pack_color({color.r, color.g, color.b, alpha}), coverage_curve,
                  clip_dev);
    }
}

void Canvas::draw_char_centered(uint8_t slot, uint64_t cells, char32_t c, const Color& color,
                                const Rect& clip_rect, float size, float x, float baseline_y,
                                float cell_width) {
    GlyphHandle handle = fonts.glyph_advance(slot, false, c, size);
    float offset = std::max(0.0f, (cell_width * float(cells) - handle.advance) * 0.5f);
    draw_char(slot, false, false, c, handle, size, x + offset, baseline_y, color, clip_rect);
}

} // namespace zand::render
