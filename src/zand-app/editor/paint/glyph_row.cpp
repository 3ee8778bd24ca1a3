// Glyph rows and the caret: text is not shaped, every char is one glyph
// centred in cells of its display width.

#include "zand-app/editor/paint/glyph_row.h"

#include "zand-app/app/app.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-core/display_width.h"
#include "zand-platform/utf8.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/theme.h"
#include "zand-render/token_slots.h"
#include "zand-syntax/token.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zand::app {

namespace {

using syntax::TokenKind;

constexpr float CARET_WIDTH = 2;
constexpr float PREEDIT_UNDERLINE_GAP = 3;

using render::TOKEN_KIND_SLOTS;

} // namespace

TokenStyle token_style(TokenKind kind) {
    size_t index = size_t(kind);
    // A kind past the end of the table gets the default style, TokenFirst and upright, instead of
    // an out-of-range read.
    if (index >= TOKEN_KIND_SLOTS.size()) return {};
    return {ThemeSlot(TOKEN_KIND_SLOTS[index]), kind == TokenKind::Comment};
}

// Both painters below draw their glyphs through here, so committed and composed text share one
// font size and one centring rule.
void draw_cell_glyph(const App& app, render::Canvas& canvas, char32_t c, uint64_t cells, float cell_x,
                     float baseline, ThemeSlot color, bool italic, const render::Rect& clip) {
    uint8_t slot = italic ? render::SLOT_ITALIC : render::SLOT_MONOSPACE;
    canvas.draw_char_centered(slot, cells, c, app.theme->color(color), clip, app.fonts.editor_font_size,
                              cell_x, baseline, app.editor_char_width);
}

uint64_t draw_glyph_row(const App& app, render::Canvas& canvas, std::span<const char32_t> chars,
                        std::span<const syntax::Token> tokens, float x0, float baseline, uint64_t tab_width,
                        const render::Rect& clip) {
    const float advance = app.editor_char_width;
    const float right = clip.x + clip.width;
    // A tab width of zero is raised to one before it reaches the width calculation.
    tab_width = std::max<uint64_t>(tab_width, 1);
    uint64_t column = 0;
    size_t token = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        char32_t c = chars[i];
        uint64_t width = core::char_display_width(c, size_t(column), size_t(tab_width));
        float cell_x = x0 + float(column) * advance;
        // The column moves on before the edge test, so the returned value includes the char that
        // ended the row. With x0 0, advance 10 and the clip ending at 35, narrow chars at 0, 10,
        // 20 and 30 are drawn, the one at 40 stops the loop, and 5 is returned.
        column += width;
        if (cell_x > right) return column;
        if (c == U' ' || c == U'\t' || cell_x + float(width) * advance < clip.x) continue;
        // The token index only moves forward, which relies on the tokens being sorted. It may pass
        // several tokens at once after blanks or culled chars, since those skip this step.
        while (token < tokens.size() && tokens[token].end <= i)
            ++token;
        // Token ends are exclusive, and a char in a gap between tokens takes the default style.
        // For a token from 2 to 5, chars 2, 3 and 4 get its colour and char 1 does not.
        TokenStyle style = token < tokens.size() && tokens[token].start <= i ? token_style(tokens[token].kind)
                                                                             : TokenStyle{};
        // A char of width zero still gets one cell to be centred in, but the column has not moved
        // for it, so the next char starts at the same place.
        draw_cell_glyph(app, canvas, c, std::max<uint64_t>(width, 1), cell_x, baseline, style.color,
                        style.italic, clip);
    }
    return column;
}

render::Rect draw_caret_and_preedit(const App& app, render::Canvas& canvas, const render::Rect& clip, float x,
                                    float row_top, float baseline, std::string_view preedit, bool blink_on,
                                    uint64_t tab_width) {
    const render::Theme& theme = *app.theme;
    const float line_height = app.fonts.editor_line_height;
    const float advance = app.editor_char_width;
    if (preedit.empty()) {
        // Blinking affects only the painting; the rectangle below is returned either way, so the
        // input method's position holds steady while the bar is off. The bar is rounded to a whole
        // pixel, the returned x is not.
        if (blink_on)
            canvas.fill_rect_in_clip({std::round(x), row_top + 1, CARET_WIDTH, line_height - 2},
                                     theme.color(ThemeSlot::Cursor), {1, 1, 1, 1}, clip);
        return {x, row_top, CARET_WIDTH, line_height};
    }
    tab_width = std::max<uint64_t>(tab_width, 1);
    // Every char takes at least one column, so that a composed combining
    // mark or control char stays visible.
    auto cells_of = [&](char32_t c) {
        // Measured from column 0 wherever the char stands, so the measuring pass and the drawing
        // pass get equal widths. Chars of width 2, 1 and 0 take 2, 1 and 1 cells, four columns in
        // all.
        return std::max<uint64_t>(core::char_display_width(c, 0, size_t(tab_width)), 1);
    };
    const std::u32string chars = platform::utf8_to_u32(preedit);
    uint64_t columns = 0;
    for (char32_t c : chars)
        columns += cells_of(c);
    const float width = float(columns) * advance;
    // Filled before the glyphs, so that row text already painted under the composition does not
    // show through.
    canvas.fill_rect_in_clip({x, row_top, width, line_height}, theme.color(ThemeSlot::EditorBackground), {},
                             clip);
    uint64_t column = 0;
    for (char32_t c : chars) {
        uint64_t cells = cells_of(c);
        draw_cell_glyph(app, canvas, c, cells, x + float(column) * advance, baseline, ThemeSlot::Text, false,
                        clip);
        column += cells;
    }
    canvas.fill_rect_in_clip({x, baseline + PREEDIT_UNDERLINE_GAP, width, 1}, theme.color(ThemeSlot::Accent),
                             {}, clip);
    return {x + width, row_top, CARET_WIDTH, line_height};
}

} // namespace zand::app
