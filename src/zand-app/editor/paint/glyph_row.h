#pragma once
// The two row painters every text view shares: a row of chars on the cell
// grid in syntax colours, and a cursor's caret bar or, while the input
// method composes, the composition in its place.

#include "zand-render/geometry.h"
#include "zand-syntax/token.h"
#include "zand-app/kit/theme_slot.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zand::render {
class Canvas;
}

namespace zand::app {

struct App;

// How a token kind is drawn: a theme colour, and italic for comments.
struct TokenStyle {
    ThemeSlot color = ThemeSlot::TokenFirst;
    bool italic = false;
};
TokenStyle token_style(syntax::TokenKind kind);

// Draws one glyph centred in `cells` columns starting at `cell_x`, in the
// editor font at the editor size.
void draw_cell_glyph(const App& app, render::Canvas& canvas, char32_t c, uint64_t cells, float cell_x,
                     float baseline, ThemeSlot color, bool italic, const render::Rect& clip);

// Paints the row's chars from column 0 at `x0`, each in the colour of the
// token covering it (`tokens` index into `chars`, sorted by start). Glyphs
// are culled by the clip's left and right edges; the row stops at the first
// cell starting right of the clip. Returns the column reached after the
// last char looked at.
uint64_t draw_glyph_row(const App& app, render::Canvas& canvas, std::span<const char32_t> chars,
                        std::span<const syntax::Token> tokens, float x0, float baseline, uint64_t tab_width,
                        const render::Rect& clip);

// The caret bar at `x` (only while `blink_on`), or, when `preedit` is not
// empty, the composition on its own box with an underline and no bar.
// Returns the rectangle the input method is told about: width 2, a row
// high, after the composition while composing.
render::Rect draw_caret_and_preedit(const App& app, render::Canvas& canvas, const render::Rect& clip, float x,
                                    float row_top, float baseline, std::string_view preedit, bool blink_on,
                                    uint64_t tab_width);

} // namespace zand::app
