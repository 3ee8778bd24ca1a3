// The theme cards: a miniature window in each theme's own colours (tree,
// tab, code lines), a ring round the selected and the hovered card, and the
// theme's name below.

#include "zand-app/app/app.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/kit/themes.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/settings/paint.h"
#include "zand-app/settings/paint_text.h"
#include "zand-pty/wire_types.h"
#include "zand-render/canvas.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

using render::Canvas;
using render::Color;

// The fraction is of the tree pane's width less 10u, so the bars shrink with the card. The colour
// is a slot, not a value, and is looked up in whichever theme is being drawn.
struct TreeBar {
    float fraction;
    ThemeSlot color;
};
// The file tree's six rows.
constexpr TreeBar SETTINGS_CARD_TREE[] = {{0.55f, ThemeSlot::TextSecondary}, {0.7f, ThemeSlot::TextSecondary},
                                          {0.6f, ThemeSlot::Text},           {0.75f, ThemeSlot::GitModified},
                                          {0.5f, ThemeSlot::TextSecondary},  {0.65f, ThemeSlot::GitAdded}};

// The fraction is of the code width C in draw_preview, as is CodeLine's indent.
struct CodeSegment {
    ThemeSlot color;
    float fraction;
};
// An initializer_list only refers to its array. These arrays live as long as the namespace-scope
// table they initialise; a CodeLine assigned from a braced list inside a function would be left
// pointing at a dead one.
struct CodeLine {
    float indent;
    std::initializer_list<CodeSegment> segments;
};
// Six lines of code in token colours.
const CodeLine SETTINGS_CARD_LINES[] = {
    {0, {{ThemeSlot::TokenComment, 0.55f}}},
    {0, {{ThemeSlot::TokenKeyword, 0.14f}, {ThemeSlot::TokenCall, 0.28f}, {ThemeSlot::TokenFirst, 0.08f}}},
    {0.1f,
     {{ThemeSlot::TokenKeyword, 0.10f}, {ThemeSlot::TokenFirst, 0.12f}, {ThemeSlot::TokenString, 0.32f}}},
    {0.1f, {{ThemeSlot::TokenKey, 0.16f}, {ThemeSlot::TokenBuiltin, 0.20f}}},
    {0.1f, {{ThemeSlot::TokenCall, 0.20f}, {ThemeSlot::TokenEscape, 0.08f}}},
    {0, {{ThemeSlot::TokenFirst, 0.06f}}},
};

// The miniature of `theme` in (x, y, w, P).
void draw_preview(Canvas& canvas, const render::Theme& theme, const Color& outline, float x, float y, float w,
                  float P, const Rect& clip) {
    // Colours inside the miniature come from the theme on show, not from the window's theme; only
    // `outline` is handed in from outside.
    auto c = [&](ThemeSlot i) -> const Color& { return theme.color(i); };
    fill_box(canvas, {x, y, w, P}, c(ThemeSlot::Background), 6, clip);
    // All sizes scale from u, a 66th of the width. With w = 132 and P = 88: u = 2, p4 = 8, p8 =
    // 16, W = 116, H = 64, S = round(34.8) = 35 and t = 4. The floor of 1.5 keeps bars visible on
    // narrow cards.
    const float u = w / 66, p4 = std::round(4 * u), p8 = std::round(8 * u);
    const float W = w - 2 * p4, H = P - p8 - p4, S = std::round(0.3f * W), t = std::max(2 * u, 1.5f);
    Color dot = c(ThemeSlot::TextDim);
    dot.a *= 0.6f;
    for (int k = 0; k < 3; ++k) {
        const float d = 2.5f * u;
        fill_box(canvas, {x + p4 + 1 + float(k) * 4.5f * u, y + 3 * u, d, d}, dot, d / 2, clip);
    }
    fill_box(canvas, {x + p4, y + p8, S, H}, c(ThemeSlot::PanelBackground), 3 * u, clip);
    // The editor takes what the tree and one gap leave: with w = 132 it starts at x + 51, is 73
    // wide and ends p4 short of the right edge.
    const Rect E{x + p4 + S + p4, y + p8, W - S - p4, H};
    fill_box(canvas, E, c(ThemeSlot::EditorBackground), 3 * u, clip);
    // The rows run past a short pane's bottom: each pane keeps its own.
    const Rect side_clip = render::intersect_clip(clip, {x + p4, y + p8, S, H});
    const Rect editor_clip = render::intersect_clip(clip, E);
    for (size_t k = 0; k < std::size(SETTINGS_CARD_TREE); ++k) {
        const float by = y + p8 + 5 * u + 6.5f * u * float(k);
        // The first row sits at the root; the others are indented by 3u.
        const float bx = x + p4 + 4 * u + (k >= 1 ? 3 * u : 0);
        // The band goes down before its bar, which would otherwise be covered. It reaches 2u above
        // and below the bar.
        if (k == 2)
            fill_box(canvas, {x + p4 + 2, by - 2 * u, S - 4, 4 * u + t}, c(ThemeSlot::SelectionFocused),
                     1.5f * u, side_clip);
        fill_box(canvas, {bx, by, SETTINGS_CARD_TREE[k].fraction * (S - 10 * u), t},
                 c(SETTINGS_CARD_TREE[k].color), t / 2, side_clip);
    }
    const Rect tab{E.x + 3 * u, E.y + 3 * u, std::round(0.34f * E.width), 7 * u};
    fill_box(canvas, tab, c(ThemeSlot::TabHighlight), 2 * u, clip);
    // Filling again half a pixel further in leaves the highlight showing as a thin border.
    fill_box(canvas,
             {tab.x + 0.5f, tab.y + 0.5f, std::max(tab.width - 1, 0.0f), std::max(tab.height - 1, 0.0f)},
             c(ThemeSlot::ActiveTabFill), 2 * u, clip);
    fill_box(canvas, {tab.x + 3 * u, tab.y + (7 * u - t) / 2, tab.width - 6 * u, t}, c(ThemeSlot::Text), 0,
             clip);
    // 12u on the left hold the line numbers and the added mark, 4u on the right stay free.
    const float C = E.width - 16 * u;
    for (size_t k = 0; k < std::size(SETTINGS_CARD_LINES); ++k) {
        const float ly = E.y + 15 * u + 6.5f * u * float(k);
        if (k == 2)
            fill_box(canvas, {E.x, ly - 2 * u, E.width, 4 * u + t}, c(ThemeSlot::CurrentLine), 0,
                     editor_clip);
        if (k == 4) {
            fill_box(canvas, {E.x, ly - 2 * u, E.width, 4 * u + t}, c(ThemeSlot::AddedFill), 0, editor_clip);
            fill_box(canvas, {E.x + 8 * u, ly - 2 * u, u, 4 * u + t}, c(ThemeSlot::AddedMark), 0,
                     editor_clip);
        }
        fill_box(canvas, {E.x + 4 * u, ly, 3 * u, t},
                 c(k == 2 ? ThemeSlot::LineNumberActive : ThemeSlot::LineNumber), 0, editor_clip);
        // With C = 41 the second line's segments round to 6, 11 and 3 wide; with gaps of 2u = 4
        // they start at 0, 10 and 25 from the line's start.
        float sx = E.x + 12 * u + SETTINGS_CARD_LINES[k].indent * C;
        for (const CodeSegment& seg : SETTINGS_CARD_LINES[k].segments) {
            const float sw = std::round(seg.fraction * C);
            fill_box(canvas, {sx, ly, sw, t}, c(seg.color), t / 2, editor_clip);
            sx += sw + 2 * u;
        }
    }
    // A 1 px outline just inside the preview's edge: the preview's shape
    // filled around a hole one pixel smaller.
    const Rect inner{x + 1, y + 1, std::max(w - 2, 0.0f), std::max(P - 2, 0.0f)};
    // The hole's radius is one less than the outer 6, which keeps the line even round the corners.
    const render::DeviceRoundedRect hole = render::snap_rounded_rect(inner, canvas.scale, 5);
    // This fill takes no clip argument, so the canvas's own clip is narrowed for it and must be
    // put back, or later drawing would stay cut to this area.
    const Rect saved = canvas.clip;
    canvas.clip = render::intersect_clip(saved, clip);
    canvas.fill_rounded_rect({x, y, w, P}, outline, hole, 6);
    canvas.clip = saved;
}

} // namespace

void draw_settings_theme_cards(App& app, Canvas& canvas, const SettingsLayoutRow& row, const Rect& clip) {
    const bool dark = row.row.id == SettingsRowId::DarkTheme;
    std::span<const ThemeEntry> list = dark ? dark_themes() : light_themes();
    const std::optional<std::string>& chosen = dark ? app.settings.dark_theme : app.settings.light_theme;
    // With no theme chosen, or a name not in the list, the first card counts as selected.
    size_t selected = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (chosen && list[i].name == *chosen) selected = i;
    const render::Theme& window = *app.theme;
    const SettingsCardGrid grid = settings_card_grid(row.control.width);
    PaintText text{app, canvas};
    for (size_t i = 0; i < list.size() && i < 6; ++i) {
        const Rect card = settings_card_rect(row.control, i);
        const float x = card.x, y = card.y, w = grid.card_width, P = grid.preview_height;
        const bool hovered = settings_hovered_is(app, SettingsHit::of_card(dark, uint8_t(i)));
        // Two fills make the ring, 3 px out in the ring colour and 1 px out in the card
        // background: a 2 px ring with a 1 px gap round the preview, which must be drawn after
        // them. A card both selected and hovered keeps the accent.
        if (i == selected || hovered) {
            fill_box(canvas, {x - 3, y - 3, std::max(w + 6, 0.0f), std::max(P + 6, 0.0f)},
                     window.color(i == selected ? ThemeSlot::Accent : ThemeSlot::TextDim), 9, clip);
            fill_box(canvas, {x - 1, y - 1, std::max(w + 2, 0.0f), std::max(P + 2, 0.0f)},
                     window.color(ThemeSlot::CardBackground), 7, clip);
        }
        draw_preview(canvas, list[i].theme, window.color(ThemeSlot::BoxRing), x, y, w, P, clip);
        const std::string_view name = theme_display_name(list[i].name);
        const float size = text.small();
        const float tx = std::round(x + (w - text.width(name, size)) / 2);
        text.draw_on(name, size, tx, y + P + 4, 20,
                     window.color(i == selected ? ThemeSlot::Text : ThemeSlot::TextSecondary), clip);
    }
}

} // namespace zand::app
