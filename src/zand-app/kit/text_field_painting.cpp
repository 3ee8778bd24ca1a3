/*
 * Paints single-row text fields and the boxes behind them. The text is first measured into a table
 * of caret stops kept in the field; painting then turns byte offsets into x through that table,
 * settles the sideways scroll, and draws selection, text, composition and caret from back to
 * front. The table and the scroll live in `field.painted` between paints, so an unchanged text at
 * an unchanged size is not measured again. The box is painted separately with opaque fills, so it
 * has to come before the field or it covers the text.
 */
#include "zand-app/kit/text_field_painting.h"

#include "zand-app/app/app.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/theme.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

constexpr uint8_t UI_FONT = render::SLOT_INTERFACE;
// The text may run to 4 px short of the field's right edge.
constexpr float RIGHT_MARGIN = 4;
constexpr float SELECTION_HEIGHT = 20;
constexpr float SELECTION_RADIUS = 3;
constexpr float CARET_WIDTH = 1.5f;
constexpr float CARET_HEIGHT = 16;
// The width of the rectangle handed back to the caller, not of the painted caret.
constexpr float CARET_RECT_WIDTH = 2;
// The caret may stand a little outside the field: just left of a
// placeholder, or just past the last char.
constexpr float CARET_CLIP_OUTSET = 3;
constexpr float EMPTY_CARET_OFFSET = 2;
constexpr float UNDERLINE_BELOW_CENTRE = 8;
constexpr float FRAME_RADIUS = 6;

render::CornerRadii all_corners(float r) {
    return {r, r, r, r};
}

float char_advance(render::Canvas& canvas, char32_t c, float size) {
    return canvas.fonts.glyph_advance(UI_FONT, false, c, size).advance;
}

// Adds up the advances char by char, with no kerning. The loop ends because each decoding step
// moves on by its length.
float text_advance(render::Canvas& canvas, std::string_view text, float size) {
    float width = 0;
    for (size_t i = 0; i < text.size();) {
        platform::Utf8Step step = platform::utf8_decode(text, i);
        width += char_advance(canvas, step.cp, size);
        i += step.len;
    }
    return width;
}

// Rebuilds the boundary table unless it was built for this text at this
// size.
void lay_out(render::Canvas& canvas, FieldLayout& layout, std::string_view text, float size) {
    // A multi-row painter may have filled these; a single row has no use for
    // them.
    layout.stop_rows.clear();
    layout.top = 0;
    layout.row_height = 0;
    // The stops depend on the text and the size, so both must match. The check for an empty table
    // keeps the promise that at least one stop exists afterwards.
    if (layout.measured_text && *layout.measured_text == text && layout.measured_font_size == size &&
        !layout.stops.empty())
        return;
    layout.stops.clear();
    // The stop at offset 0 exists even for an empty text, so `draw_text_field` can read
    // `stops.back()` without a check.
    layout.stops.push_back({0, 0});
    float x = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = platform::next_grapheme_boundary(text, start);
        if (end <= start) end = text.size(); // never loop on a broken boundary
        // Each stop holds the running sum: "ab" with advances 7 and 8 gives the stops {0, 0}, {1,
        // 7}, {2, 15}.
        x += text_advance(canvas, text.substr(start, end - start), size);
        layout.stops.push_back({end, x});
        start = end;
    }
    layout.measured_text.emplace(text);
    layout.measured_font_size = size;
}

} // namespace

// The binary search needs stops in ascending offset order, which is how `lay_out` appends them.
// With stops at 0, 1 and 4, offset 2 takes the x of the stop at 4.
float field_x_of(const FieldLayout& layout, size_t offset) {
    const std::vector<CaretStop>& stops = layout.stops;
    if (stops.empty()) return 0;
    auto it = std::lower_bound(stops.begin(), stops.end(), offset,
                               [](const CaretStop& stop, size_t value) { return stop.offset < value; });
    return it == stops.end() ? stops.back().x : it->x;
}

std::optional<render::Rect> draw_text_field(App& app, render::Canvas& canvas, const render::Rect& rect,
                                            TextField& field, std::string_view placeholder, bool focused) {
    if (!paintable(rect)) return std::nullopt;
    const render::Theme& theme = *app.theme;
    const float size = app.fonts.ui_font_size;
    FieldLayout& layout = field.painted;
    lay_out(canvas, layout, field.text, size);

    // An unfocused field gets an empty composition, which then adds neither width nor ink.
    const std::string_view composition = focused ? std::string_view(app.input_state.preedit_field) : "";
    // Painting works on clamped copies: `substr` below throws for a caret past the end of the
    // text.
    const size_t caret = field.clamp_to_char(field.caret);
    const size_t anchor = field.clamp_to_char(field.anchor);

    // Horizontal scroll: keep the caret, and any composition text after it,
    // inside the visible width.
    const float total = layout.stops.back().x;
    const float c = field_x_of(layout, caret);
    const float p = composition.empty() ? 0 : text_advance(canvas, composition, size);
    const float visible = rect.width - RIGHT_MARGIN;
    // A NaN or infinite scroll would survive the comparisons below, so it starts again from 0.
    float s = std::isfinite(layout.scroll) ? layout.scroll : 0;
    // With 100 px visible and a caret at 150, a scroll of 0 becomes 50. The next limits pull back
    // to a caret left of the view, then close the gap that deleted text leaves at the right end. A
    // composition wider than the view shows its start, because the limit `c` comes later. The last
    // step catches a negative stored scroll.
    if (c + p - s > visible) s = c + p - visible;
    s = std::min(s, c);
    s = std::min(s, std::max(total + p - visible, 0.0f));
    s = std::max(s, 0.0f);
    layout.scroll = s;
    const float origin = rect.x - s;
    // The canvas x of offset 0 after scrolling; adding a stop's x gives that boundary's place on
    // the canvas.
    layout.left = origin;

    const float centre = rect.y + rect.height / 2;
    const float baseline = ui_text_baseline(app, centre, size);
    const float caret_y = rect.y + (rect.height - CARET_HEIGHT) / 2;
    const render::Rect caret_clip{rect.x - CARET_CLIP_OUTSET, rect.y,
                                  std::max(rect.width + 2 * CARET_CLIP_OUTSET, 0.0f),
                                  std::max(rect.height, 0.0f)};

    if (field.text.empty() && composition.empty()) {
        canvas.draw_text(UI_FONT, false, false, placeholder, size, rect.x, baseline,
                         theme.color(ThemeSlot::TextDim), rect);
        if (!focused) return std::nullopt;
        if (app.caret_visible)
            canvas.fill_rect_in_clip({rect.x - EMPTY_CARET_OFFSET, caret_y, CARET_WIDTH, CARET_HEIGHT},
                                     theme.color(ThemeSlot::Cursor), all_corners(0), caret_clip);
        // Returned in the blink's dark phase too, so the input method's area doesn't come and go
        // with the caret.
        return render::Rect{rect.x, caret_y, CARET_RECT_WIDTH, CARET_HEIGHT};
    }

    // Filled before the text so that the glyphs lie on top.
    if (caret != anchor) {
        const float x0 = field_x_of(layout, std::min(caret, anchor));
        const float x1 = field_x_of(layout, std::max(caret, anchor));
        canvas.fill_rect_in_clip(
            {origin + x0, rect.y + (rect.height - SELECTION_HEIGHT) / 2, x1 - x0, SELECTION_HEIGHT},
            theme.color(focused ? ThemeSlot::TextSelection : ThemeSlot::PressedFill),
            all_corners(SELECTION_RADIUS), rect);
    }

    const render::Color& ink = theme.color(focused ? ThemeSlot::Text : ThemeSlot::TextSecondary);
    const std::string_view text = field.text;
    // The text goes out in up to three pieces, each starting at the x the one before returned.
    // With "hello" and the caret at 2, "he" is followed by the composition and then "llo", pushed
    // right by it. Without a composition `x_b` equals `x_a` and the two halves join.
    const float x_a =
        canvas.draw_text(UI_FONT, false, false, text.substr(0, caret), size, origin, baseline, ink, rect);
    float x_b = x_a;
    if (!composition.empty()) {
        x_b = canvas.draw_text(UI_FONT, false, false, composition, size, x_a, baseline,
                               theme.color(ThemeSlot::Text), rect);
        canvas.fill_rect_in_clip({x_a, centre + UNDERLINE_BELOW_CENTRE, x_b - x_a, 1},
                                 theme.color(ThemeSlot::Accent), all_corners(0), rect);
    }
    canvas.draw_text(UI_FONT, false, false, text.substr(caret), size, x_b, baseline, ink, rect);

    if (!focused) return std::nullopt;
    if (caret == anchor && app.caret_visible) {
        // The caret starts at most 2 px past the right edge, inside the 3 px that `caret_clip`
        // leaves there.
        const float x = std::min(x_b, rect.x + rect.width + 1) + 1;
        canvas.fill_rect_in_clip({x, caret_y, CARET_WIDTH, CARET_HEIGHT}, theme.color(ThemeSlot::Cursor),
                                 all_corners(0), caret_clip);
    }
    return render::Rect{x_b, caret_y, CARET_RECT_WIDTH, CARET_HEIGHT};
}

void draw_field_frame(const render::Theme& theme, render::Canvas& canvas, const render::Rect& rect,
                      const render::Color& base, bool focused, bool error) {
    if (!paintable(rect)) return;
    // The ring is a larger fill with the background laid over it, leaving 1 px visible. Its radius
    // is 1 px larger too, so the corners stay evenly thick. An error takes precedence over the
    // focus.
    if (focused || error) {
        const render::Rect ring{rect.x - 1, rect.y - 1, std::max(rect.width + 2, 0.0f),
                                std::max(rect.height + 2, 0.0f)};
        canvas.fill_rect_in_clip(ring, theme.color(error ? ThemeSlot::Error : ThemeSlot::Accent),
                                 all_corners(FRAME_RADIUS + 1), canvas.clip);
        canvas.fill_rect_in_clip(rect, theme.color(ThemeSlot::EditorBackground), all_corners(FRAME_RADIUS),
                                 canvas.clip);
        return;
    }
    const render::Color& tint = theme.color(ThemeSlot::HoverFill);
    // Blends the tint by its own alpha into an opaque colour: 0.2 toward 1 at alpha 0.05 gives
    // 0.24. The alpha of `base` plays no part.
    auto toward = [&](float from, float to) { return from + (to - from) * tint.a; };
    const render::Color fill{toward(base.r, tint.r), toward(base.g, tint.g), toward(base.b, tint.b), 1};
    canvas.fill_rect_in_clip(rect, fill, all_corners(FRAME_RADIUS), canvas.clip);
}

} // namespace zand::app
