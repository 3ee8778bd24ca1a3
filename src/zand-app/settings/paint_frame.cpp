// The settings panel's frame for every page: the card, the page list with
// its icons, the header's breadcrumb title and close button, the hairline
// that appears once the content scrolls, then the current page.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/kit/icons.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/settings/paint.h"
#include "zand-app/settings/paint_text.h"
#include "zand-i18n/cached_message.h"
#include "zand-render/canvas.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

using render::Canvas;
using render::Color;
using render::Shape;

Color towards(const Color& c, float target, float k) {
    return {c.r + (target - c.r) * k, c.g + (target - c.g) * k, c.b + (target - c.b) * k, 1};
}

// The page's icon centred at (cx, cy).
void draw_page_icon(Canvas& canvas, SettingsPage page, const Color& color, const Rect& clip, float cx,
                    float cy) {
    constexpr float W = 1.25f;
    switch (page) {
    case SettingsPage::Appearance: {
        // Half light, half dark: a ring with its right half filled.
        const Shape ring[] = {render::circle_shape(cx, cy, 5.5f)};
        canvas.stroke_shapes(ring, color, clip, W);
        // The middle two radii round the right corners. A radius of 5.5 on a height of 11 makes
        // them meet as a half circle that fits the ring; a change to the ring's radius has to
        // reach all of these numbers.
        canvas.fill_rect_in_clip({cx, cy - 5.5f, 5.5f, 11}, color, {0, 5.5f, 5.5f, 0}, clip);
        break;
    }
    case SettingsPage::Editor: {
        const Shape code[] = {render::line_shape(cx - 3.5f, cy - 4, cx - 7, cy),
                              render::line_shape(cx - 7, cy, cx - 3.5f, cy + 4),
                              render::line_shape(cx + 3.5f, cy - 4, cx + 7, cy),
                              render::line_shape(cx + 7, cy, cx + 3.5f, cy + 4),
                              render::line_shape(cx + 1.5f, cy - 4.5f, cx - 1.5f, cy + 4.5f)};
        canvas.stroke_shapes(code, color, clip, W);
        break;
    }
    case SettingsPage::Format: {
        const Shape lines[] = {render::line_shape(cx - 6, cy - 4.5f, cx + 6, cy - 4.5f),
                               render::line_shape(cx - 3, cy - 1.5f, cx + 6, cy - 1.5f),
                               render::line_shape(cx - 3, cy + 1.5f, cx + 4, cy + 1.5f),
                               render::line_shape(cx - 6, cy + 4.5f, cx + 2, cy + 4.5f)};
        canvas.stroke_shapes(lines, color, clip, W);
        break;
    }
    case SettingsPage::Modules: {
        // Four squares of four edges fill the 16 entries exactly, and the whole array goes to
        // stroke_shapes. Another offset in the loops below needs a larger array.
        Shape squares[16];
        size_t n = 0;
        // Squares 5 wide starting at -6 and 1 cover -6 to -1 and 1 to 6, so the icon is centred
        // with a gap of 2.
        for (float ox : {-6.0f, 1.0f})
            for (float oy : {-6.0f, 1.0f}) {
                const float x0 = cx + ox, y0 = cy + oy, x1 = x0 + 5, y1 = y0 + 5;
                squares[n++] = render::line_shape(x0, y0, x1, y0);
                squares[n++] = render::line_shape(x1, y0, x1, y1);
                squares[n++] = render::line_shape(x1, y1, x0, y1);
                squares[n++] = render::line_shape(x0, y1, x0, y0);
            }
        canvas.stroke_shapes(squares, color, clip, W);
        break;
    }
    case SettingsPage::Keys:
        draw_keyboard_icon(canvas, color, clip, cx, cy);
        break;
    case SettingsPage::About: {
        const Shape info[] = {render::circle_shape(cx, cy, 5.5f),
                              render::line_shape(cx, cy - 0.5f, cx, cy + 3)};
        canvas.stroke_shapes(info, color, clip, W);
        // The dot of the "i": a square of 1.5 with a radius of half its side is a circle.
        fill_box(canvas, {cx - 0.75f, cy - 3.25f, 1.5f, 1.5f}, color, 0.75f, clip);
        break;
    }
    }
}

} // namespace

// Paints back to front, so a later fill covers an earlier one: card, page column, page items,
// header, hairline, and the page's content last. `clip` is a reference to canvas.clip, so it
// changes along with it when the clip is narrowed for the content further down.
void draw_settings_frame(App& app, Canvas& canvas, const SettingsLayout& layout) {
    const render::Theme& theme = *app.theme;
    auto c = [&](ThemeSlot i) -> const Color& { return theme.color(i); };
    const Rect& clip = canvas.clip;
    PaintText text{app, canvas};

    fill_box(canvas, layout.panel, c(ThemeSlot::EditorBackground), 12, clip);
    // The column lies over the card's left edge, so its left corners repeat the card's radius of
    // 12. Square ones would stick out of the rounded panel.
    canvas.fill_rect_in_clip(layout.page_column, c(ThemeSlot::Background), {12, 0, 0, 12}, clip);

    for (const auto& [page, rect] : layout.page_items) {
        const bool current = page == layout.page;
        if (current) {
            // A dark theme raises the current item by lightening the panel colour, 9% for the fill
            // and 14% for the edge. A light theme uses plain white with an edge 8% darker than the
            // panel.
            const bool dark = theme.dark != 0;
            const Color fill_color =
                dark ? towards(c(ThemeSlot::PanelBackground), 1, 0.09f) : Color{1, 1, 1, 1};
            const Color border = dark ? towards(c(ThemeSlot::PanelBackground), 1, 0.14f)
                                      : towards(c(ThemeSlot::PanelBackground), 0, 0.08f);
            fill_box(canvas, rect, border, 6, clip);
            // The edge is what stays visible of the box filled before: this one is inset by half a
            // pixel on each side, with its radius reduced from 6 to 5.5 to run parallel. The max
            // keeps a very small item from getting a negative size.
            fill_box(canvas,
                     {rect.x + 0.5f, rect.y + 0.5f, std::max(rect.width - 1, 0.0f),
                      std::max(rect.height - 1, 0.0f)},
                     fill_color, 5.5f, clip);
        } else if (settings_hovered_is(app, SettingsHit::of_page(page))) {
            fill_box(canvas, rect, c(ThemeSlot::HoverFill), 6, clip);
        }
        const Color& ink = c(current ? ThemeSlot::Text : ThemeSlot::TextSecondary);
        // A translated title can be wider than its item; this clip cuts it at the item's edge,
        // before it reaches the content beside the column.
        const Rect item_clip = render::intersect_clip(clip, rect);
        draw_page_icon(canvas, page, ink, item_clip, rect.x + 16, rect.y + rect.height / 2);
        text.draw_on(settings_page_title(page), text.normal(), rect.x + 32, rect.y, rect.height, ink,
                     item_clip);
    }

    const Rect& header = layout.header;
    // The end of the drawn title places the rest of the breadcrumb: the chevron 10 after it, the
    // page's title 20 after it. Both therefore move with the width of the translation.
    const float title_end = text.draw_on(ZAND_CACHED_MESSAGE("settings-title"), text.normal(), header.x + 24,
                                         header.y, header.height, c(ThemeSlot::TextSecondary), clip);
    const float cy = header.y + header.height / 2;
    const float chevron_x = title_end + 10;
    const Shape chevron[] = {render::line_shape(chevron_x, cy - 3.25f, chevron_x + 3.25f, cy),
                             render::line_shape(chevron_x + 3.25f, cy, chevron_x, cy + 3.25f)};
    canvas.stroke_shapes(chevron, c(ThemeSlot::TextDim), clip, 1.2f);
    text.draw_on(settings_page_title(layout.page), text.normal(), title_end + 20, header.y, header.height,
                 c(ThemeSlot::Text), clip);

    const Rect& close = layout.close_button;
    if (settings_hovered_is(app, SettingsHit::of(SettingsHit::Kind::Close)))
        fill_box(canvas, close, c(ThemeSlot::HoverFill), 6, clip);
    const float mx = close.x + close.width / 2, my = close.y + close.height / 2, h = 3.5f;
    const Shape cross[] = {render::line_shape(mx - h, my - h, mx + h, my + h),
                           render::line_shape(mx + h, my - h, mx - h, my + h)};
    canvas.stroke_shapes(cross, c(ThemeSlot::TextSecondary), clip, 1.25f);

    const float scroll = app.settings_page.scroll;
    if (scroll > 0) {
        Color line = c(ThemeSlot::Divider);
        // The hairline fades in over the first 16 pixels of scroll: at 4 it has a quarter of its
        // alpha, from 16 on the full one. `line` is a copy, so the theme's colour stays as it is.
        line.a *= std::min(scroll / 16, 1.0f);
        fill_box(canvas, {header.x, header.y + header.height - 1, header.width, 1}, line, 0, clip);
    }

    // This has to be a copy, since `clip` follows canvas.clip. The page painters run with the clip
    // narrowed to the body, which keeps scrolled content off the header; draw_keys_page takes its
    // clip from the canvas and relies on it.
    const Rect saved = canvas.clip;
    canvas.clip = render::intersect_clip(saved, layout.body);
    std::optional<Rect> caret = layout.page == SettingsPage::Keys ? draw_keys_page(app, canvas, layout)
                                                                  : draw_settings_rows(app, canvas, layout);
    // Restored before returning, or whatever the caller paints next on this canvas would still be
    // cut to the body.
    canvas.clip = saved;
    // Without a caret the stored area is left as it was, not cleared.
    if (caret) app.frame.ime_area = ImeArea{caret->x, caret->y, caret->width, caret->height};
}

} // namespace zand::app
