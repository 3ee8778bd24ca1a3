/*
 * Draws characters as glyph images on the canvas. glyph_run works out what one call's glyphs share
 * (colour, size, baseline row, clip); draw_glyph then snaps the pen to a quarter pixel, builds a
 * key, gets the image from rasterize_glyph and blends it as a mask or a colour picture. draw_text
 * also moves the pen by each handle's advance, while draw_char leaves that to its caller.
 * Positions arrive unscaled and are multiplied by scale on the way to device pixels.
 */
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

// Such characters are never rasterized, yet draw_text still adds their advance, so spaces keep
// their width.
bool draws_nothing(char32_t c) {
    // The White_Space chars below 128 are tab to carriage return and space.
    if (c < 0x80) return c <= 0x20 || c == 0x7F;
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || platform::is_white_space(c);
}

// The image's rectangle when all four edges fit 32 bits; none otherwise
// (such a glyph lies far outside any frame).
std::optional<DeviceRect> image_rect(int32_t column, int32_t baseline, const GlyphImage& image) {
    // Summed in 64 bits because the column may already be saturated at a 32-bit limit. The top is
    // measured upwards from the baseline: baseline 100, top 12 and height 15 give edges 88 and
    // 103.
    int64_t x0 = int64_t(column) + image.left;
    int64_t y0 = int64_t(baseline) - image.top;
    int64_t x1 = x0 + image.width, y1 = y0 + image.height;
    constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    if (x0 < lo || y0 < lo || x1 > hi || y1 > hi) return std::nullopt;
    return DeviceRect{int32_t(x0), int32_t(y0), int32_t(x1), int32_t(y1)};
}

} // namespace

PenPosition quantize_pen_x(float x, float scale) {
    // Works in whole quarter pixels: at scale 1, x = 10.3 gives q = 41, column 10 and phase 1.
    // Taking the floor keeps the phase positive left of zero: -0.3 gives q = -1, column -1 and
    // phase 3.
    float q = std::round(x * scale * 4.0f);
    float p = std::floor(q * 0.25f);
    float phase = q - 4.0f * p;
    PenPosition pen;
    pen.column = saturate_i32(p);
    // An infinite x makes the difference above NaN; the negated test turns that into 0 before the
    // cast, which would be undefined for it.
    pen.phase = !(phase > 0) ? 0 : phase >= 255 ? 255 : uint8_t(phase);
    return pen;
}

float Canvas::draw_text(uint8_t slot, bool bold, bool italic, std::string_view text, float size, float x,
                        float baseline_y, const Color& color, const Rect& clip_rect) {
    if (text.empty()) return x;
    const float start_x = x;
    float canvas_right = clip.x + clip.width;
    float given_right = clip_rect.x + clip_rect.width;
    // std::min would return a NaN first argument, and x <= right would then fail for every glyph.
    float right = std::isnan(canvas_right) ? given_right : std::min(canvas_right, given_right);
    const GlyphRun run = glyph_run(slot, bold, italic, size, baseline_y, color, device_clip(clip_rect));
    // ASCII chars take their handles from the font set's table for this run.
    AsciiHandles* ascii = fonts.ascii_handles(slot, bold, size);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        char32_t c;
        GlyphHandle handle;
        if (bytes[i] < 0x80 && ascii) {
            c = bytes[i++];
            handle = fonts.ascii_handle(*ascii, c);
        } else {
            auto step = platform::utf8_decode(text, i);
            i += step.len;
            c = step.cp;
            handle = fonts.glyph_advance(slot, bold, c, size);
        }
        // Glyphs that start beyond the right edge are not drawn, but the loop goes on because the
        // returned x must cover the whole text.
        if (x <= right) draw_glyph(run, c, handle, x);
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
                           std::string(text),
                           {}});
    return x;
}

void Canvas::draw_char(uint8_t slot, bool bold, bool italic, char32_t c, const GlyphHandle& handle,
                       float size, float x, float baseline_y, const Color& color, const Rect& clip_rect) {
    draw_glyph(glyph_run(slot, bold, italic, size, baseline_y, color, device_clip(clip_rect)), c, handle, x);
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
                           platform::utf8_encode(c),
                           {}});
    }
}

Canvas::GlyphRun Canvas::glyph_run(uint8_t slot, bool bold, bool italic, float size, float baseline_y,
                                   const Color& color, const DeviceRect& clip_dev) const {
    GlyphRun run;
    float alpha = color.a * opacity;
    run.visible = !(alpha <= 0); // a NaN alpha goes on
    // The other fields are not set here, so draw_glyph has to test visible before it reads them.
    if (!run.visible) return run;
    run.slot = slot;
    run.bold = bold;
    run.italic = italic;
    run.pixel_size = size * scale;
    run.size_q = quarter_units(run.pixel_size);
    run.baseline = round_saturate(baseline_y * scale);
    run.mask_color = pack_color({color.r, color.g, color.b, alpha});
    // With 1.0f as the first argument, std::min returns 1 for a NaN alpha, which keeps the cast
    // defined. The product is truncated: alpha 0.5 gives 127 here but 128 in mask_color.
    run.image_opacity = uint32_t(std::min(1.0f, alpha) * 255.0f);
    run.clip = clip_dev;
    return run;
}

void Canvas::draw_glyph(const GlyphRun& run, char32_t c, const GlyphHandle& handle, float x) {
    if (!run.visible || draws_nothing(c)) return;
    PenPosition pen = quantize_pen_x(x, scale);
    GlyphKey key;
    key.font = handle.font;
    key.glyph = handle.glyph;
    key.size_q = run.size_q;
    key.phase = pen.phase;
    // A glyph of the italic face itself is never slanted; one that came from
    // another font for italic text is.
    key.italic = handle.font != SLOT_ITALIC && (run.slot == SLOT_ITALIC || run.italic);
    key.bold = run.bold;
    key.curve = curve_tag;
    const GlyphImage* image = rasterize_glyph(fonts, key, run.pixel_size, coverage_curve.data());
    if (!image) return;
    auto rect = image_rect(pen.column, run.baseline, *image);
    if (!rect) return;
    if (image->color)
        blit_rgba(*rect, image->data, run.image_opacity, run.clip);
    else
        fill_mask(*rect, image->data, run.mask_color, identity_curve(), run.clip); // the curve is in the mask
}

void Canvas::draw_char_centered(uint8_t slot, uint64_t cells, char32_t c, const Color& color,
                                const Rect& clip_rect, float size, float x, float baseline_y,
                                float cell_width) {
    GlyphHandle handle = fonts.glyph_advance(slot, false, c, size);
    // Two cells of width 10 and an advance of 14 give an offset of 3. A glyph wider than its cells
    // starts at the left edge instead of before it.
    float offset = std::max(0.0f, (cell_width * float(cells) - handle.advance) * 0.5f);
    draw_char(slot, false, false, c, handle, size, x + offset, baseline_y, color, clip_rect);
}

} // namespace zand::render
