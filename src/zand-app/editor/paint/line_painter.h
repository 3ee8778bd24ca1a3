#pragma once
// The painter of one document line of the editor area: its gutter items,
// the backgrounds behind its text (indent guides, find matches, word
// occurrences, matched brackets), its glyphs over its soft-wrap rows, the
// note of a line cut short, a folded range's placeholder, the composition
// and the carets. Lines are painted in document order, because the lexer
// state and the indentation of blank lines carry from one to the next.

#include "zand-app/editor/paint/line_view.h"
#include "zand-core/soft_wrap.h"
#include "zand-syntax/lex_state.h"

#include <cstdint>
#include <span>

namespace zand::render {
class Canvas;
}

namespace zand::app {

// Where a char boundary of a painted line lies: its visual row within the
// line and its x.
struct LineCharPosition {
    uint64_t row = 0;
    float x = 0;
    bool operator==(const LineCharPosition&) const = default;
};

// `columns` holds the column of every char boundary of the line on its own
// visual row (continuation rows start at the wrap indent), as
// `draw_line_glyphs` leaves it in the scratch; `index` is clamped to the
// line's chars. A boundary at a break is on the row the break starts.
LineCharPosition line_char_position(const EditorLineView& view, std::span<const size_t> breaks,
                                    std::span<const uint64_t> columns, uint64_t index);

// Paints line `line` whose first char is document char `line_start`;
// `chars` are its chars as read (at most LINE_PAINT_CHAR_LIMIT + 1: one more
// marks it cut). `lex_state` comes in as the state before the line and
// leaves as the state after it; LEX_STATE_UNKNOWN paints it uncoloured.
void draw_line_glyphs(render::Canvas& canvas, const EditorLineView& view, LinePaintScratch& scratch,
                      uint64_t line, uint64_t line_start, std::span<const char32_t> chars,
                      syntax::LexState& lex_state);

// The area painter's per-line callback: true (paint nothing, stop the walk)
// at or past the view's end line; otherwise paints the line, clipped to the
// fold band while its first row lies in the band, and answers false.
bool visit_line_text(render::Canvas& canvas, const EditorLineView& view, LinePaintScratch& scratch,
                     uint64_t line, uint64_t line_start, std::span<const char32_t> chars,
                     syntax::LexState& lex_state);

} // namespace zand::app
