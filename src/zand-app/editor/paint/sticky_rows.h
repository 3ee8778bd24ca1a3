#pragma once
// The sticky scope rows over the top of the editor text: the header lines of
// the scopes around the first visible lines, pinned one per row, pushed up
// as a scope's last line scrolls past, and painted over the text with a
// shadow below them. The scopes are cached by everything they depend on, so
// a repaint for a blink or a hover does not look for them again. Main thread
// only.

#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/paint/line_view.h"
#include "zand-editor/sticky_scroll.h"
#include "zand-render/geometry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zand::editor {
class Document;
}
namespace zand::render {
class Canvas;
}

namespace zand::app {

struct App;

inline constexpr size_t STICKY_MAX_ROWS = 5;

// How many sticky rows a text area of `text_height` px fits: two fifths of
// its rows, at most STICKY_MAX_ROWS; 0 for two rows or fewer.
size_t sticky_row_budget(float text_height, float line_height);

// The lines shown in the visual rows [first_row, first_row + max_rows + 1),
// a line that takes several rows once.
std::vector<uint64_t> sticky_header_lines(const editor::Document& doc, uint64_t first_row, size_t max_rows);

// The last computed rows with everything they were computed for; empty
// until filled.
struct StickyRowCache {
    bool filled = false;
    std::vector<uint64_t> header_lines;
    uint64_t document = 0;
    uint64_t version = 0;
    uint64_t tab_width = 0;
    size_t max_rows = 0;
    bool fraction = false;
    std::vector<editor::StickyRow> rows;
};

// The scope rows for these header lines, from the cache when its key is the
// same, else computed and stored. A result computed before the lexer reached
// the lines is used but not stored, so a later frame computes it again.
const std::vector<editor::StickyRow>& cached_sticky_rows(StickyRowCache& cache, editor::Document& doc,
                                                         const std::vector<uint64_t>& header_lines,
                                                         bool fraction, size_t max_rows, uint64_t tab_width);

// Where the rows lie, y from the text area's top: row i at i line heights,
// pushed up to its scope's last row once that scrolls above it; rows
// wholly above the area are left out. `scroll_offset` is the px the first
// row is scrolled past the top.
std::vector<StickyRow> sticky_row_positions(const editor::Document& doc,
                                            const std::vector<editor::StickyRow>& rows, uint64_t first_row,
                                            float scroll_offset, float line_height);

// The chars of a header line (at most LINE_PAINT_CHAR_LIMIT) and their
// tokens lexed from the state at the line's start; false, with no tokens,
// while the lexer has not reached the line.
bool header_chars(editor::Document& doc, uint64_t line, std::vector<char32_t>& chars,
                  std::vector<syntax::Token>& tokens);

// Step 8 of the editor area: computes the rows, paints them over the text
// and leaves the painted rows in `hits` (emptied when none are shown or
// `enabled` is false: the setting is off or the document does not show its
// source). `pane` is the editor pane; everything else comes from `view`.
// Returns whether a header was painted uncoloured because the lexer has
// not reached its line yet (the window paints again).
bool draw_sticky_rows(render::Canvas& canvas, editor::Document& doc, const EditorLineView& view,
                      const render::Rect& pane, bool enabled, StickyRowCache& cache,
                      std::vector<StickyRow>& hits);

} // namespace zand::app
