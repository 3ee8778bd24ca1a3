#pragma once
// Text on the settings page: the interface font at its normal or small size,
// centred on a line by the font's x-height and cap height, left-aligned,
// right-aligned or centred, cut with an ellipsis where a width is given.

#include "zand-app/app/app.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-render/canvas.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace zand::app {

struct PaintText {
    const App& app;
    render::Canvas& canvas;

    float normal() const { return app.fonts.ui_font_size; }
    float small() const { return app.fonts.ui_font_size_small; }
    float width(std::string_view text, float size) const {
        return canvas.fonts.text_width(render::SLOT_INTERFACE, text, size);
    }
    // How far below a line's centre the baseline of `size` lies.
    float centring_offset(float size) const {
        const float u = normal() > 0 ? normal() : size;
        return (app.ui_font_metrics.x_height + app.ui_font_metrics.cap_height) * 0.25f * size / u;
    }
    float baseline_on(float top, float height, float size) const {
        return std::round(top + height / 2 + centring_offset(size));
    }
    // Digits have no x-height to speak of: their cap height centres them.
    float digit_baseline(float centre, float size) const {
        const float u = normal() > 0 ? normal() : size;
        return std::round(centre + app.ui_font_metrics.cap_height * size / u / 2);
    }
    // The end x.
    float draw_on(std::string_view text, float size, float x, float top, float height,
                  const render::Color& color, const render::Rect& clip) const {
        return canvas.draw_text(render::SLOT_INTERFACE, false, false, text, size, x,
                                baseline_on(top, height, size), color, clip);
    }
    float draw_elided(std::string_view text, float size, float x, float top, float height, float max_width,
                      const render::Color& color, const render::Rect& clip) const {
        ElidedText fitted = elide_text(canvas, text, ElideMode::End, size, max_width);
        return draw_on(fitted.view(), size, x, top, height, color, clip);
    }
    void draw_right(std::string_view text, float size, float right, float top, float height,
                    const render::Color& color, const render::Rect& clip) const {
        draw_on(text, size, right - width(text, size), top, height, color, clip);
    }
    void draw_right_elided(std::string_view text, float size, float right, float top, float height,
                           float max_width, const render::Color& color, const render::Rect& clip) const {
        ElidedText fitted = elide_text(canvas, text, ElideMode::End, size, max_width);
        draw_right(fitted.view(), size, right, top, height, color, clip);
    }
    void draw_centred(std::string_view text, float size, const render::Rect& box, const render::Color& color,
                      const render::Rect& clip) const {
        const float x = std::round(box.x + (box.width - width(text, size)) / 2);
        draw_on(text, size, x, box.y, box.height, color, clip);
    }
};

// A rectangle with one radius on every corner, inside `clip`.
inline void fill_box(render::Canvas& canvas, const render::Rect& r, const render::Color& color, float radius,
                     const render::Rect& clip) {
    canvas.fill_rect_in_clip(r, color, {radius, radius, radius, radius}, clip);
}

// `a` turned towards `b` by `t`, alpha included.
inline render::Color mix_color(const render::Color& a, const render::Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

} // namespace zand::app
