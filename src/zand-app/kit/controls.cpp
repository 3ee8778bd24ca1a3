/*
 * Paints buttons, check boxes, search toggles, scrollbars, cards and closing overlays straight
 * onto a canvas. A painter first rejects an unusable rectangle, then resolves theme slots to
 * colours and issues its draw calls from back to front, so their order decides what covers what.
 * Buttons, check boxes, toggles and cards depend on their arguments alone and keep nothing between
 * frames. The scrollbar and the closing overlay also use state held for the app: the area's fade,
 * and the stored snapshot whose image is borrowed during the draw and has to be put back.
 */
#include "zand-app/kit/controls.h"

#include "zand-app/app/app.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/shape.h"
#include "zand-render/theme.h"

#include <chrono>
#include <cmath>
#include <numbers>
#include <utility>

namespace zand::app {

namespace {

constexpr uint8_t UI_FONT = render::SLOT_INTERFACE;
constexpr float BUTTON_RADIUS = 6;
constexpr float HOVERED_PRIMARY_ALPHA = 0.85f;
constexpr float CHECKBOX_SIZE = 12;
constexpr float CHECKBOX_RADIUS = 3;
// The 12 px box plus a gap of 8.
constexpr float CHECKBOX_LABEL_INSET = 20;
constexpr float TOGGLE_RADIUS = 6;
constexpr float TOGGLE_STROKE = 1.25f;
constexpr float REGEX_DOT_STROKE = 2.75f;
constexpr float THUMB_WIDTH = 6;
constexpr float THUMB_RADIUS = 3;
constexpr float THUMB_END_INSET = 6;
// The thumb's own 6 px plus 1 px of space to the track's right edge.
constexpr float THUMB_RIGHT_INSET = 7;
constexpr float THUMB_MIN_LENGTH = 24;
constexpr float CARD_RADIUS = 8;
constexpr float CARD_SHADOW_BLUR = 16;
constexpr float CARD_SHADOW_DROP = 4;
constexpr float CLOSING_SHRINK = 0.02f;
constexpr float CLOSING_RADIUS_TOP_BAR = 10;
constexpr float CLOSING_RADIUS_DIALOG = 12;

render::CornerRadii all_corners(float r) {
    return {r, r, r, r};
}

// Holds slots instead of colours, so the choice is made without a theme and draw_button looks the
// colours up in the current one.
struct ButtonColors {
    ThemeSlot background;
    ThemeSlot label;
};

// Hover changes the slot for Normal and Danger only; a hovered Primary keeps its slot and
// draw_button lowers its alpha instead. Disabled Normal and Danger buttons ignore hover but keep
// their label colour, while a disabled Primary changes both slots. The return after the switch
// covers a value outside the enum.
ButtonColors button_colors(ButtonKind kind, bool enabled, bool hovered) {
    switch (kind) {
    case ButtonKind::Primary:
        return enabled ? ButtonColors{ThemeSlot::AccentStrong, ThemeSlot::TextOnAccent}
                       : ButtonColors{ThemeSlot::HoverFill, ThemeSlot::TextDim};
    case ButtonKind::Normal:
        return {enabled && hovered ? ThemeSlot::PressedFill : ThemeSlot::HoverFill, ThemeSlot::Text};
    case ButtonKind::Danger:
        return {enabled && hovered ? ThemeSlot::PressedFill : ThemeSlot::HoverFill, ThemeSlot::Error};
    }
    return {ThemeSlot::HoverFill, ThemeSlot::Text};
}

} // namespace

// The finite checks are needed besides the comparisons: an infinite width is greater than 0 and
// would otherwise pass, then spread into the centring arithmetic.
bool paintable(const render::Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height) &&
           r.width > 0 && r.height > 0;
}

float draw_button(const App& app, render::Canvas& canvas, const render::Rect& rect, std::string_view label,
                  ButtonKind kind, bool enabled, bool hovered) {
    // The caller may go on laying out from the returned pen position, so it is kept finite even
    // when nothing is drawn.
    if (!paintable(rect)) return std::isfinite(rect.x) ? rect.x : 0;
    const render::Theme& theme = *app.theme;
    ButtonColors colors = button_colors(kind, enabled, hovered);
    render::Color background = theme.color(colors.background);
    if (kind == ButtonKind::Primary && enabled && hovered) background.a *= HOVERED_PRIMARY_ALPHA;
    canvas.fill_rect_in_clip(rect, background, all_corners(BUTTON_RADIUS), canvas.clip);

    float size = app.fonts.ui_font_size;
    float width = canvas.fonts.text_width(UI_FONT, label, size);
    // Rounded so that the label starts on a whole coordinate: x 10, width 80 and a 33 px label
    // give 33.5, so 34. A label wider than the button starts left of it, and passing rect as the
    // clip cuts it off.
    float x = std::round(rect.x + rect.width / 2 - width / 2);
    float baseline = ui_text_baseline(app, rect.y + rect.height / 2, size);
    return canvas.draw_text(UI_FONT, false, false, label, size, x, baseline, theme.color(colors.label), rect);
}

float draw_labeled_checkbox(const App& app, render::Canvas& canvas, const render::Rect& rect,
                            std::string_view label, bool checked) {
    if (!paintable(rect)) return std::isfinite(rect.x) ? rect.x : 0;
    const render::Theme& theme = *app.theme;
    // The box is snapped to whole coordinates, which the half-pixel offsets of the outline below
    // rely on. With y 10 and height 25 the top is 16.5, rounded to 17.
    float bx = std::round(rect.x), by = std::round(rect.y + rect.height / 2 - CHECKBOX_SIZE / 2);
    if (checked) {
        canvas.fill_rect_in_clip({bx, by, CHECKBOX_SIZE, CHECKBOX_SIZE}, theme.color(ThemeSlot::Accent),
                                 all_corners(CHECKBOX_RADIUS), rect);
        // Both strokes share the point (5.2, 8.4) from the box's corner, so the tick has no gap at
        // its bend.
        const std::array tick{render::line_shape(bx + 3, by + 6.2f, bx + 5.2f, by + 8.4f),
                              render::line_shape(bx + 5.2f, by + 8.4f, bx + 9.2f, by + 3.8f)};
        canvas.stroke_shapes(tick, theme.color(ThemeSlot::TextOnAccent), rect, 1.5f);
    } else {
        // The outline runs through pixel centres so that a 1 px stroke stays
        // sharp.
        constexpr float R = CHECKBOX_RADIUS;
        constexpr float PI = std::numbers::pi_v<float>;
        // For bx 10 the outline runs from 10.5 to 21.5; half a pixel of stroke on either side then
        // covers 10 to 22, exactly the area of the filled box.
        float l = bx + 0.5f, t = by + 0.5f, r = l + CHECKBOX_SIZE - 1, b = t + CHECKBOX_SIZE - 1;
        // The straight sides stop one radius short of each corner and the quarter arcs fill the
        // gaps. Angles grow clockwise on screen because y points down, so PI to 1.5 PI is the top
        // left corner.
        const std::array outline{
            render::line_shape(l + R, t, r - R, t),
            render::line_shape(r, t + R, r, b - R),
            render::line_shape(r - R, b, l + R, b),
            render::line_shape(l, b - R, l, t + R),
            render::arc_shape(l + R, t + R, R, PI, 1.5f * PI),
            render::arc_shape(r - R, t + R, R, 1.5f * PI, 2 * PI),
            render::arc_shape(r - R, b - R, R, 0, 0.5f * PI),
            render::arc_shape(l + R, b - R, R, 0.5f * PI, PI),
        };
        canvas.stroke_shapes(outline, theme.color(ThemeSlot::TextDim), rect, 1);
    }
    float size = app.fonts.ui_font_size;
    return canvas.draw_text(UI_FONT, false, false, label, size, rect.x + CHECKBOX_LABEL_INSET,
                            ui_text_baseline(app, rect.y + rect.height / 2, size),
                            theme.color(ThemeSlot::Text), rect);
}

void draw_search_toggles(const App& app, render::Canvas& canvas, const SearchToggles& toggles,
                         const render::Rect& clip) {
    if (!paintable(clip)) return;
    const render::Theme& theme = *app.theme;
    const float small = app.fonts.ui_font_size_small;
    for (size_t i = 0; i < toggles.size(); ++i) {
        const SearchToggle& toggle = toggles[i];
        // Ends the loop instead of skipping the entry, so toggles after an absent one are not
        // painted even if they are on.
        if (toggle.on == ToggleState::Absent) break;
        const render::Rect& r = toggle.rect;
        // Skips this toggle alone; the later ones keep their index and with it their icon.
        if (!paintable(r)) continue;
        const bool on = toggle.on == ToggleState::On;
        if (on)
            canvas.fill_rect_in_clip(r, theme.color(ThemeSlot::SelectionFocused), all_corners(TOGGLE_RADIUS),
                                     clip);
        // Painted over the selection fill, not in place of it, so a toggle that is both on and
        // hovered gets both.
        if (toggle.hovered)
            canvas.fill_rect_in_clip(r, theme.color(ThemeSlot::HoverFill), all_corners(TOGGLE_RADIUS), clip);
        const render::Color& ink = theme.color(on ? ThemeSlot::Accent : ThemeSlot::TextSecondary);
        const float cx = r.x + r.width / 2, cy = r.y + r.height / 2;
        // The icon follows from the position in the array alone, so callers must keep the order
        // documented for SearchToggles.
        switch (i) {
        case 0: {
            float width = canvas.fonts.text_width(UI_FONT, "Aa", small);
            canvas.draw_text(UI_FONT, false, false, "Aa", small, cx - width / 2,
                             ui_text_baseline(app, cy, small), ink, clip);
            break;
        }
        case 1: {
            float width = canvas.fonts.text_width(UI_FONT, "ab", small);
            // Raised by 2 to leave room for the bracket, which starts 3.5 below the centre.
            canvas.draw_text(UI_FONT, false, false, "ab", small, cx - width / 2,
                             ui_text_baseline(app, cy - 2, small), ink, clip);
            const std::array bracket{render::line_shape(cx - 6.5f, cy + 3.5f, cx - 6.5f, cy + 6),
                                     render::line_shape(cx - 6.5f, cy + 6, cx + 6.5f, cy + 6),
                                     render::line_shape(cx + 6.5f, cy + 6, cx + 6.5f, cy + 3.5f)};
            canvas.stroke_shapes(bracket, ink, clip, TOGGLE_STROKE);
            break;
        }
        default: {
            // Three strokes of length 7 at 60° to one another.
            const float ax = cx + 2, ay = cy - 2, dx = 3.031f, dy = 1.75f;
            // dx and dy are 3.5 times the cosine and sine of 30°, which gives the slanted strokes
            // the same half length as the upright one.
            const std::array asterisk{render::line_shape(ax, ay - 3.5f, ax, ay + 3.5f),
                                      render::line_shape(ax - dx, ay - dy, ax + dx, ay + dy),
                                      render::line_shape(ax - dx, ay + dy, ax + dx, ay - dy)};
            canvas.stroke_shapes(asterisk, ink, clip, TOGGLE_STROKE);
            // Both ends coincide, so the dot gets its size from the stroke width alone and needs a
            // wider one than the asterisk.
            const std::array dot{render::line_shape(cx - 3.5f, cy + 4, cx - 3.5f, cy + 4)};
            canvas.stroke_shapes(dot, ink, clip, REGEX_DOT_STROKE);
            break;
        }
        }
    }
}

// The thumb's length is to the usable track as the view is to the content. A 200 px track with
// 1000 px of content has 188 usable and a 37.6 px thumb; at offset 400 the fraction is 400 / 800,
// so the thumb starts 6 + 150.4 × 0.5 = 81.2 px down.
std::optional<render::Rect> scrollbar_thumb(const render::Rect& track, float offset, float content_height) {
    const float h = track.height, H = content_height;
    // Written as a negation so that a NaN content height also counts as fitting.
    if (!paintable(track) || !(H > h)) return std::nullopt;
    const float usable = std::max(h - 2 * THUMB_END_INSET, 0.0f);
    // The lower bound is itself limited to the usable length, so a short track never gets a thumb
    // longer than itself: 20 px leaves 8 usable and the thumb fills them.
    const float length = total_clamp(h * usable / H, std::min(usable, THUMB_MIN_LENGTH), usable);
    // The divisor is positive because content that fits has already returned. Scrolling past
    // either end pins the thumb there, and a NaN offset puts it at the top.
    const float fraction = total_clamp(offset / (H - h), 0, 1);
    return render::Rect{track.x + track.width - THUMB_RIGHT_INSET,
                        track.y + THUMB_END_INSET + (usable - length) * fraction, THUMB_WIDTH, length};
}

float draw_scrollbar(App& app, render::Canvas& canvas, uint8_t area_kind, uint64_t content_key,
                     const render::Rect& track, float offset, float content_height) {
    std::optional<render::Rect> thumb = scrollbar_thumb(track, offset, content_height);
    // The area's state is updated even when there is no thumb; returning without this call would
    // leave it with the last track it was given.
    if (!thumb) return scrollbar_opacity(app, area_kind, content_key, std::nullopt, offset).opacity;
    ScrollbarLook look = scrollbar_opacity(app, area_kind, content_key, track, offset);
    if (look.opacity > 0) {
        const render::Color& rest = app.theme->color(ThemeSlot::ScrollbarThumb);
        const render::Color& hot = app.theme->color(ThemeSlot::ScrollbarThumbHover);
        const float k = total_clamp(look.hover, 0, 1);
        // Blends each channel, alpha included, from the resting to the hovered colour: k 0.5 gives
        // the midpoint.
        auto mix = [k](float a, float b) { return a + (b - a) * k; };
        render::Color color{mix(rest.r, hot.r), mix(rest.g, hot.g), mix(rest.b, hot.b), mix(rest.a, hot.a)};
        color.a *= std::min(look.opacity, 1.0f);
        canvas.fill_rect_in_clip(*thumb, color, all_corners(THUMB_RADIUS), canvas.clip);
    }
    return look.opacity;
}

void draw_card(render::Canvas& canvas, const render::Theme& theme, const render::Rect& rect,
               const render::Color& fill) {
    if (!paintable(rect)) return;
    // The card's own area is a hole in its shadow and ring, so a translucent
    // fill shows what lies under the card, not the shadow.
    const render::DeviceRoundedRect hole = render::snap_rounded_rect(rect, canvas.scale, CARD_RADIUS);
    // Shadow, ring and fill are drawn in this order, the first two sharing one hole that matches
    // the card.
    canvas.draw_shadow(rect, theme.color(ThemeSlot::BoxShadow), hole, CARD_RADIUS, CARD_SHADOW_BLUR,
                       CARD_SHADOW_DROP);
    // Grown by 1 on each side, with the radius grown to match, so the hole leaves an even 1 px
    // band around the corners too.
    canvas.fill_rounded_rect({rect.x - 1, rect.y - 1, rect.width + 2, rect.height + 2},
                             theme.color(ThemeSlot::BoxRing), hole, CARD_RADIUS + 1);
    canvas.fill_rect_in_clip(rect, fill, all_corners(CARD_RADIUS), canvas.clip);
}

void draw_overlay_closing(App& app, render::Canvas& canvas, size_t slot) {
    if (slot >= app.closing_snapshots.size()) return;
    ClosingSnapshot& s = app.closing_snapshots[slot];
    // A slot whose overlay is open or still opening is left alone; otherwise the old image would
    // be painted together with the live card.
    if (!s.duration || !s.image || s.opening || s.shown) return;
    // A capture taken at another scale, or for a card since moved, would
    // land in the wrong place.
    const float k = canvas.scale;
    const render::Rect& r = s.rect;
    // The far edges are rounded from position plus size, not from the size alone. The comparison
    // below is exact, so a capture has to derive its device_rect in the same way.
    const render::DeviceRect expected{render::round_saturate(r.x * k), render::round_saturate(r.y * k),
                                      render::round_saturate((r.x + r.width) * k),
                                      render::round_saturate((r.y + r.height) * k)};
    if (s.capture_scale != k || !(s.device_rect == expected) || !paintable(r)) return;

    // A start later than now counts as no time elapsed, which shows the image at full strength.
    const auto elapsed = std::max(shell::monotonic_now() - s.started, shell::Instant::duration::zero());
    // A zero duration goes straight to the end state and avoids dividing by zero.
    const float t = s.duration->count() > 0 ? std::min(std::chrono::duration<float>(elapsed).count() /
                                                           std::chrono::duration<float>(*s.duration).count(),
                                                       1.0f)
                                            : 1.0f;
    // Most of the change comes early: at half time e is 0.875, which leaves an opacity of 0.125
    // and a scale of 0.9825.
    const float e = 1 - (1 - t) * (1 - t) * (1 - t);
    const float radius = slot < 2 ? CLOSING_RADIUS_TOP_BAR : CLOSING_RADIUS_DIALOG;
    // The image is lent to the snapshot for the call: moving it costs no
    // allocation, a copy would every frame.
    render::PixelSnapshot snapshot{std::move(*s.image), s.device_rect, s.capture_scale};
    canvas.draw_snapshot_scaled(*app.theme, r, snapshot, radius, 1 - e, 1 - CLOSING_SHRINK * e);
    // Hands the pixels back for the next frame. A return added between the move and this line
    // would leave s.image set but emptied of its pixels.
    s.image = std::move(snapshot.pixels);
}

} // namespace zand::app
