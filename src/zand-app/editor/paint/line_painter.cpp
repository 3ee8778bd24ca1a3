// One document line of the editor area, painted in a fixed order so that
// later layers cover earlier ones: gutter, guides, match and word boxes,
// brackets, glyphs, the cut-line note, the fold placeholder, the
// composition and the carets.

#include "zand-app/editor/paint/line_painter.h"

#include "zand-app/app/app.h"
#include "zand-app/editor/paint/glyph_row.h"
#include "zand-app/editor/paint/gutter.h"
#include "zand-app/kit/pointer_target.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-core/display_width.h"
#include "zand-core/table_layout.h"
#include "zand-editor/document.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-editor/line_visitors.h"
#include "zand-i18n/cached_message.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/theme.h"
#include "zand-syntax/lexer.h"
#include "zand-syntax/token.h"
#include "zand-workspace/fuzzy_score.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

using syntax::TokenKind;

constexpr float BOX_RADIUS = 3;
// Gives an empty match, whose start and end share one x, a box that can still be seen; wider boxes
// are unaffected.
constexpr float MIN_MATCH_WIDTH = 2;
constexpr float NOTE_GAP = 4;
constexpr float PLACEHOLDER_WIDTH = 22;
// Taken off both the top and the bottom, so a 20 px row gets a placeholder 14 px high.
constexpr float PLACEHOLDER_INSET = 3;
constexpr float PLACEHOLDER_RADIUS = 4;
constexpr float CARET_WIDTH = 2;

// The colours of a table's cells, by cell index modulo 6.
constexpr TokenKind TABLE_CELL_KINDS[] = {TokenKind::Plain, TokenKind::Keyword, TokenKind::String,
                                          TokenKind::Call,  TokenKind::Number,  TokenKind::Builtin};

// The geometry of one line as painted this frame.
struct LineFrame {
    // The line's chars as laid out (at most LINE_PAINT_CHAR_LIMIT).
    std::span<const char32_t> chars;
    // Valid wrap breaks: ascending, inside the chars.
    std::span<const size_t> breaks;
    // The column on which every row after the first begins; row 0 begins at column 0.
    uint64_t wrap_indent = 0;
    // Top of the line's first row.
    float top = 0;
    // One more than the number of breaks: row 0 starts at char 0, and row r above 0 starts at
    // `breaks[r - 1]`.
    uint64_t rows = 1;
};

// Rows are stacked from the line's own top, which already includes a running band's raise, so the
// rows of one line stay together even when the band's end falls among them.
float row_top(const LineFrame& f, const EditorLineView& view, uint64_t row) {
    return f.top + float(row) * view.row_height;
}

// Centres ascent plus descent in the row, then rounds to a whole pixel. With a top of 100, a row
// of 20, an ascent of 12 and a descent of 4, the spare 4 px are split and the baseline is 100 + 2
// + 12 = 114.
float baseline_of(const EditorLineView& view, float top) {
    return std::round(top + (view.row_height - (view.ascent + view.descent)) / 2 + view.ascent);
}

float column_x(const EditorLineView& view, uint64_t column) {
    return view.text_left + float(column) * view.advance;
}

// The row of the char starting at `index`: the breaks at or before it.
uint64_t row_of_start(std::span<const size_t> breaks, uint64_t index) {
    // With breaks {10, 20}, index 9 is on row 0 and index 10 on row 1, since a boundary at a break
    // belongs to the row it opens.
    return uint64_t(std::upper_bound(breaks.begin(), breaks.end(), index) - breaks.begin());
}

// The row on which a range ending at `index` (after its start) ends: the
// breaks before it.
uint64_t row_of_end(std::span<const size_t> breaks, uint64_t index) {
    // With breaks {10, 20}, an end of 10 gives row 0: the range [5, 10) stops before the break and
    // must not spill a box onto row 1.
    return uint64_t(std::lower_bound(breaks.begin(), breaks.end(), index) - breaks.begin());
}

// The column after the last char of row `row` (before its break).
uint64_t row_end_column(const LineFrame& f, std::span<const uint64_t> columns, uint64_t tab_width,
                        uint64_t row) {
    if (row >= f.breaks.size()) return columns[f.chars.size()];
    // The column stored at the break itself cannot serve here, because it is already the next
    // row's wrap indent. The end is worked out from the row's last char instead; `valid_breaks`
    // keeps breaks above 0, so there is one.
    size_t last = f.breaks[row] - 1;
    return columns[last] + core::char_display_width(f.chars[last], size_t(columns[last]), size_t(tab_width));
}

// Breaks of the document's wrap that fit the chars read: a stale or cut
// wrap must not send a row past the line's end.
std::span<const size_t> valid_breaks(const std::vector<size_t>& breaks, size_t char_count) {
    // Starting from 0 refuses a break at 0, so each row holds at least one char. The walk stops at
    // the first bad break and drops everything after it: {4, 9, 9, 12} becomes {4, 9}.
    size_t k = 0, previous = 0;
    while (k < breaks.size() && breaks[k] > previous && breaks[k] < char_count)
        previous = breaks[k++];
    // A view into the caller's vector, not a copy: the vector has to outlive every use of the
    // span.
    return {breaks.data(), k};
}

// Columns of every char boundary, each on its own row; in table mode (an
// unwrapped line with a layout) through the layout, with the cell of each
// char.
void fill_columns(const EditorLineView& view, LinePaintScratch& scratch, const LineFrame& f, bool table) {
    const uint64_t tab = view.tab_width;
    std::vector<uint64_t>& columns = scratch.columns;
    columns.clear();
    scratch.cells.clear();
    if (table) {
        std::string& text = scratch.table_text;
        text.clear();
        for (char32_t c : f.chars)
            platform::utf8_append(text, c);
        // The layout works on UTF-8 text, hence the re-encoding above, while the offsets and cells
        // are used per char by the painters below.
        core::slice_column_offsets(*view.table_layout, text, tab, f.chars.size(), columns,
                                   &scratch.table_cells);
        // A cell number too large for 32 bits is capped rather than wrapped round to a low one.
        for (uint64_t cell : scratch.table_cells)
            scratch.cells.push_back(uint32_t(std::min<uint64_t>(cell, UINT32_MAX)));
        return;
    }
    // The running column restarts at the wrap indent on each break. Six one-column chars with a
    // break at 3 and an indent of 2 give 0, 1, 2, 2, 3, 4, 5. The column is passed to the width
    // function because a tab's width depends on where it stands.
    uint64_t column = 0;
    size_t next_break = 0;
    for (size_t i = 0; i < f.chars.size(); ++i) {
        if (next_break < f.breaks.size() && f.breaks[next_break] == i) {
            column = f.wrap_indent;
            ++next_break;
        }
        columns.push_back(column);
        column += core::char_display_width(f.chars[i], size_t(column), size_t(tab));
    }
    // The boundary after the last char. It makes `columns[chars.size()]` valid even for an empty
    // line, whose single entry is 0.
    columns.push_back(column);
}

// One box per visual row that chars [a, b) of the line touch.
void fill_range_boxes(render::Canvas& canvas, const EditorLineView& view, const LinePaintScratch& scratch,
                      const LineFrame& f, uint64_t a, uint64_t b, float min_width,
                      const render::Color& color) {
    const std::span<const uint64_t> columns = scratch.columns;
    uint64_t first = row_of_start(f.breaks, a);
    // An empty range takes its start row. At a break, `row_of_end` would answer the row above,
    // `last` would fall below `first`, and the loop would paint nothing.
    uint64_t last = b > a ? row_of_end(f.breaks, b) : first;
    for (uint64_t row = first; row <= last; ++row) {
        uint64_t from = row == first ? columns[a] : f.wrap_indent;
        // `columns[b]` is usable while b lies strictly before this row's break. When b is the
        // break, its column is already on the next row: with one-column chars, a break at 3 and an
        // indent of 2, the range [1, 3) would end at column 2 instead of 3.
        uint64_t to = row == last && (row >= f.breaks.size() || b < f.breaks[row])
                          ? columns[b]
                          : row_end_column(f, columns, view.tab_width, row);
        // A `to` left of `from` is raised to it, so the width never goes negative.
        float x0 = column_x(view, from), x1 = column_x(view, std::max(from, to));
        float top = row_top(f, view, row);
        canvas.fill_rect_in_clip({x0, top + 1, std::max(x1 - x0, min_width), view.row_height - 2}, color,
                                 {BOX_RADIUS, BOX_RADIUS, BOX_RADIUS, BOX_RADIUS}, view.text_clip);
    }
}

// Draws a guide at each multiple of the indent size that lies left of the line's first text. An
// indentation of 8 with a step of 4 gives guides at columns 0 and 4, none at 8 where the text
// begins.
void draw_indent_guides(render::Canvas& canvas, const EditorLineView& view, LinePaintScratch& scratch,
                        const LineFrame& f, uint64_t line) {
    uint64_t width = 0;
    bool blank = true;
    for (char32_t c : f.chars) {
        if (c != U' ' && c != U'\t') {
            blank = false;
            break;
        }
        width += core::char_display_width(c, size_t(width), size_t(view.tab_width));
    }
    // A blank line takes the width of the last non-blank line painted, so guides run on through
    // gaps between paragraphs. This is why lines must be painted in document order.
    if (blank)
        width = scratch.carried_indent;
    else
        scratch.carried_indent = width;
    // A step of 0 would keep the loop below from ever advancing.
    const uint64_t step = std::max<uint64_t>(view.indent_size, 1);
    const render::Theme& theme = *view.app->theme;
    for (uint64_t column = 0; column < width; column += step) {
        // Continuation rows leave the columns before the wrap indent empty, so a guide there can
        // run down all rows. Further right it would cross wrapped text and stays on the first row.
        // With an indent of 4 and three rows, the guide at 0 is three rows high and the one at 4 a
        // single row.
        bool full = !f.breaks.empty() && column < f.wrap_indent;
        bool active = view.active_guide && view.active_guide->column == column &&
                      line >= view.active_guide->first_line && line < view.active_guide->end_line;
        float height = view.row_height * float(full ? f.rows : 1);
        canvas.fill_rect_in_clip({std::round(column_x(view, column)), f.top, 1, height},
                                 theme.color(active ? ThemeSlot::IndentGuideActive : ThemeSlot::IndentGuide),
                                 {}, view.text_clip);
    }
}

// Find matches clipped to the line, `line_end` being the document offset
// of its end (beyond the chars laid out when it is cut).
void draw_find_matches(render::Canvas& canvas, const EditorLineView& view, const LinePaintScratch& scratch,
                       const LineFrame& f, uint64_t line_start, uint64_t line_end) {
    const render::Theme& theme = *view.app->theme;
    const uint64_t n = f.chars.size();
    // A zero-width match at the line's start ends there too, which the
    // overlap query would pass over. A match of the line break alone shows
    // at the line's end.
    auto run = editor::matches_in_range(view.find_matches, line_start > 0 ? line_start - 1 : 0, line_end + 1);
    for (const editor::FindMatch& m : run) {
        // For a line spanning offsets 10 to 15, the match [8, 10) ends before it and is passed
        // over, while [15, 16), the line break alone, is kept.
        bool on_line = m.start == m.end ? m.start >= line_start && m.start <= line_end
                                        : m.start <= line_end && m.end > line_start;
        if (!on_line) continue;
        // Offsets are clamped twice: to the line, then to the chars laid out. The match [15, 16)
        // on a line from 10 to 15 becomes a = b = 5 and shows as a thin bar at the line's end. On
        // a cut line, a match wholly beyond the laid-out chars collapses to a = b = n in the same
        // way.
        uint64_t a = std::min(std::clamp(m.start, line_start, line_end) - line_start, n);
        uint64_t b = std::min(std::clamp(m.end, line_start, line_end) - line_start, n);
        bool current = view.current_match && *view.current_match == m;
        fill_range_boxes(canvas, view, scratch, f, a, b, MIN_MATCH_WIDTH,
                         theme.color(current ? ThemeSlot::MatchCurrent : ThemeSlot::MatchHighlight));
    }
}

void draw_word_occurrences(render::Canvas& canvas, const EditorLineView& view,
                           const LinePaintScratch& scratch, const LineFrame& f, uint64_t line_start) {
    const WordHighlight& word = view.word_highlight;
    if (word.mode == WordHighlightMode::None || word.needle.empty()) return;
    const render::Color& color = view.app->theme->color(ThemeSlot::WordHighlight);
    const uint64_t length = word.needle.size();
    // The search sees just the laid-out chars of this line, so occurrences are found with line
    // offsets and `line_start` is added to compare them with the source.
    editor::find_word_occurrences(
        std::u32string_view(f.chars.data(), f.chars.size()), word.needle, word.whole_word, [&](size_t at) {
            bool source = line_start + at == word.source_start && line_start + at + length == word.source_end;
            if (!(source && word.mode == WordHighlightMode::AllButSource))
                fill_range_boxes(canvas, view, scratch, f, at, at + length, 0, color);
            return true;
        });
}

void draw_brackets(render::Canvas& canvas, const EditorLineView& view, const LinePaintScratch& scratch,
                   const LineFrame& f, uint64_t line_start, uint64_t line_end) {
    if (!view.bracket_pair) return;
    const render::Color& color = view.app->theme->color(ThemeSlot::BracketMatch);
    // The two brackets are tested separately, since they may lie on different lines; each line
    // paints the ones it holds.
    for (uint64_t offset : {view.bracket_pair->open, view.bracket_pair->close}) {
        if (offset < line_start || offset >= line_end) continue;
        LineCharPosition at = line_char_position(view, f.breaks, scratch.columns, offset - line_start);
        canvas.fill_rect_in_clip({at.x, row_top(f, view, at.row) + 1, view.advance, view.row_height - 2},
                                 color, {BOX_RADIUS, BOX_RADIUS, BOX_RADIUS, BOX_RADIUS}, view.text_clip);
    }
}

// The kind covering char `i`; `token` walks forward with ascending `i`.
TokenKind kind_at(std::span<const syntax::Token> tokens, size_t& token, size_t i) {
    // Passed tokens are never revisited, so calls sharing one `token` must come with `i` that does
    // not fall, over tokens in ascending order. A char in a gap between tokens counts as plain.
    while (token < tokens.size() && tokens[token].end <= i)
        ++token;
    return token < tokens.size() && tokens[token].start <= i ? tokens[token].kind : TokenKind::Plain;
}

// Returns the end column.
uint64_t draw_wrapped_glyphs(render::Canvas& canvas, const EditorLineView& view,
                             const LinePaintScratch& scratch, const LineFrame& f) {
    const App& app = *view.app;
    const render::Rect& clip = view.text_clip;
    const float right = clip.x + clip.width, bottom = clip.y + clip.height;
    const std::span<const uint64_t> columns = scratch.columns;
    // Shared by all rows. Rows, blanks and chars skipped below need no bookkeeping, as the next
    // call to `kind_at` catches up.
    size_t token = 0;
    for (uint64_t row = 0; row < f.rows; ++row) {
        float top = row_top(f, view, row);
        // Tops grow with the row, so nothing further down can show; a row above the clip is merely
        // skipped, as later ones may reach into it.
        if (top >= bottom) break;
        if (top + view.row_height <= clip.y) continue;
        float baseline = baseline_of(view, top);
        size_t from = row == 0 ? 0 : f.breaks[row - 1];
        size_t to = row < f.breaks.size() ? f.breaks[row] : f.chars.size();
        for (size_t i = from; i < to; ++i) {
            char32_t c = f.chars[i];
            if (c == U' ' || c == U'\t') continue;
            uint64_t width = core::char_display_width(c, size_t(columns[i]), size_t(view.tab_width));
            float x = column_x(view, columns[i]);
            if (x > right || x + float(width) * view.advance < clip.x) continue;
            TokenStyle style = token_style(kind_at(scratch.tokens, token, i));
            // A char of zero display width is still given a cell of one column to draw in.
            draw_cell_glyph(app, canvas, c, std::max<uint64_t>(width, 1), x, baseline, style.color,
                            style.italic, clip);
        }
    }
    // Valid even when the loop stopped early: the cut-line note and the fold placeholder are
    // placed after the last row's text.
    return columns[f.chars.size()];
}

uint64_t draw_table_glyphs(render::Canvas& canvas, const EditorLineView& view,
                           const LinePaintScratch& scratch, const LineFrame& f) {
    const App& app = *view.app;
    const render::Rect& clip = view.text_clip;
    const float right = clip.x + clip.width;
    const float baseline = baseline_of(view, f.top);
    const std::span<const uint64_t> columns = scratch.columns;
    const std::span<const uint32_t> cells = scratch.cells;
    const char32_t separator = view.table_layout->separator;
    const size_t n = f.chars.size();
    for (size_t i = 0; i < n; ++i) {
        float x = column_x(view, columns[i]);
        // Columns ascend along the single row, so the first char beyond the right edge ends the
        // walk.
        if (x > right) break;
        if (column_x(view, columns[i + 1]) < clip.x) continue;
        char32_t c = f.chars[i];
        if (platform::is_white_space(c)) continue;
        ThemeSlot color;
        // A separator is dimmed when it is the line's last char or the next char is in another
        // cell. In a,"b,c" with cells 0 0 1 1 1 1 1, the first comma is dimmed, while the one
        // inside the quotes keeps its cell's colour.
        if (c == separator && (i + 1 == n || cells[i + 1] != cells[i]))
            color = ThemeSlot::TextDim;
        else
            color = token_style(TABLE_CELL_KINDS[cells[i] % std::size(TABLE_CELL_KINDS)]).color;
        uint64_t width = core::char_display_width(c, size_t(columns[i]), size_t(view.tab_width));
        draw_cell_glyph(app, canvas, c, std::max<uint64_t>(width, 1), x, baseline, color, false, clip);
    }
    return columns[n];
}

bool starts_folded_range(const editor::Document& doc, uint64_t line) {
    const std::vector<editor::FoldRange>& folds = doc.rows().folds;
    // The binary search relies on the folds being sorted by header line.
    auto it = std::partition_point(folds.begin(), folds.end(),
                                   [&](const editor::FoldRange& fold) { return fold.header_line < line; });
    return it != folds.end() && it->header_line == line;
}

void draw_fold_placeholder(render::Canvas& canvas, const EditorLineView& view, LinePaintScratch& scratch,
                           uint64_t line, uint64_t end_column, float last_top) {
    const render::Theme& theme = *view.app->theme;
    const float height = view.row_height - 2 * PLACEHOLDER_INSET;
    // The extra column leaves a gap of one character between the text and the box.
    render::Rect box{std::round(column_x(view, end_column + 1)), last_top + PLACEHOLDER_INSET,
                     PLACEHOLDER_WIDTH, height};
    const render::CornerRadii round{PLACEHOLDER_RADIUS, PLACEHOLDER_RADIUS, PLACEHOLDER_RADIUS,
                                    PLACEHOLDER_RADIUS};
    canvas.fill_rect_in_clip(box, theme.color(ThemeSlot::PressedFill), round, view.text_clip);
    if (view.hover.kind == PointerTargetKind::FoldPlaceholder && view.hover.a == line)
        canvas.fill_rect_in_clip(box, theme.color(ThemeSlot::HoverFill), round, view.text_clip);
    // Three dots 2 px wide at 6, 10 and 14 reach from 6 to 16, leaving 6 px on either side of the
    // 22 px box.
    const float dot_y = std::round(box.y + height / 2 - 1);
    for (float dx : {6.0f, 10.0f, 14.0f})
        canvas.fill_rect_in_clip({box.x + dx, dot_y, 2, 2}, theme.color(ThemeSlot::TextSecondary),
                                 {1, 1, 1, 1}, view.text_clip);
    // Recorded so that the window can find the placeholder after painting; the box is stored as
    // laid out, not cut to the text clip.
    scratch.placeholders.push_back({box, line});
}

void draw_carets(render::Canvas& canvas, const EditorLineView& view, LinePaintScratch& scratch,
                 const LineFrame& f, uint64_t line) {
    if (!view.carets_shown) return;
    const App& app = *view.app;
    auto place = [&](uint64_t column) {
        // A cursor beyond the cut of a long line is held at the last laid-out boundary;
        // `line_char_position` clamps again for shorter lines.
        uint64_t index = std::min<uint64_t>(column, LINE_PAINT_CHAR_LIMIT);
        return line_char_position(view, f.breaks, scratch.columns, index);
    };
    // The primary cursor: its bar, or the composition in its place even
    // in the hidden blink phase.
    if (view.primary_line == line) {
        LineCharPosition at = place(view.primary_column);
        float top = row_top(f, view, at.row);
        // Written just when the primary cursor's line is painted with carets shown; on other lines
        // the earlier value stays.
        scratch.ime_rect =
            draw_caret_and_preedit(app, canvas, view.text_clip, at.x, top, baseline_of(view, top),
                                   view.preedit, view.caret_blink_on, view.tab_width);
    }
    if (!view.caret_blink_on) return;
    // The cursors are sorted by line, so this line's ones are a contiguous run starting here.
    auto first = std::partition_point(view.cursor_lines.begin(), view.cursor_lines.end(),
                                      [&](const CursorPlace& c) { return c.line < line; });
    for (auto it = first; it != view.cursor_lines.end() && it->line == line; ++it) {
        // The primary cursor is in this list too and has been drawn above.
        if (line == view.primary_line && it->column == view.primary_column) continue;
        LineCharPosition at = place(it->column);
        canvas.fill_rect_in_clip(
            {std::round(at.x), row_top(f, view, at.row) + 1, CARET_WIDTH, view.row_height - 2},
            app.theme->color(ThemeSlot::Cursor), {1, 1, 1, 1}, view.text_clip);
    }
}

} // namespace

LineCharPosition line_char_position(const EditorLineView& view, std::span<const size_t> breaks,
                                    std::span<const uint64_t> columns, uint64_t index) {
    // Without columns there is no boundary to look up, so the answer is the start of the first
    // row.
    if (columns.empty()) return {0, view.text_left};
    index = std::min<uint64_t>(index, columns.size() - 1);
    return {row_of_start(breaks, index), column_x(view, columns[index])};
}

// The frame and the columns are settled first, because the box, glyph and caret layers all place
// themselves through them. Tokens are filled just before the glyphs that read them, and the glyph
// painter's end column then places the note and the placeholder.
void draw_line_glyphs(render::Canvas& canvas, const EditorLineView& view, LinePaintScratch& scratch,
                      uint64_t line, uint64_t line_start, std::span<const char32_t> chars,
                      syntax::LexState& lex_state) {
    const editor::Document& doc = *view.document;
    // The caller reads one char more than the limit, so 10001 chars mean a cut line, of which
    // 10000 are laid out.
    const bool truncated = chars.size() > LINE_PAINT_CHAR_LIMIT;
    LineFrame f;
    f.chars = chars.first(std::min(chars.size(), LINE_PAINT_CHAR_LIMIT));
    const size_t n = f.chars.size();
    // The document's end of a cut line lies beyond the chars laid out.
    const uint64_t line_end = truncated ? line_start + doc.text().line_len_chars(line) : line_start + n;

    // Kept in a local for the whole function because `f.breaks` points into its vector.
    const editor::WrapBreaks wrap =
        doc.rows().has_wrap_table() ? doc.wrap_breaks(line) : editor::WrapBreaks{};
    f.breaks = valid_breaks(wrap.breaks, n);
    f.wrap_indent = wrap.indent;
    f.rows = f.breaks.size() + 1;
    f.top = visual_row_top(view, doc.rows().row_of_line(line));
    const float last_top = row_top(f, view, f.rows - 1);

    // The table painter handles a single row, so a line with breaks is laid out and drawn as
    // wrapped text even while a table layout is set.
    const bool table = view.table_layout && f.breaks.empty();
    fill_columns(view, scratch, f, table);

    // 1. Gutter items.
    draw_gutter_items(canvas, view, scratch, line, f.top, f.rows);
    // 2. Indent guides.
    draw_indent_guides(canvas, view, scratch, f, line);
    // 3. Find matches.
    if (view.find_shown) draw_find_matches(canvas, view, scratch, f, line_start, line_end);
    // 4. Occurrences of the highlighted word.
    draw_word_occurrences(canvas, view, scratch, f, line_start);
    // 5. Matched brackets.
    draw_brackets(canvas, view, scratch, f, line_start, line_end);
    // 6. Lexing, from the state the line above ended in. A cut line hands
    // its incoming state on, as the lexer state cache does.
    scratch.tokens.clear();
    // When lexing is skipped, the token list stays empty, which paints plain text, and the
    // incoming state passes unchanged to the next line.
    if (view.language && lex_state != syntax::LEX_STATE_UNKNOWN) {
        syntax::LexContext context(f.chars, *view.language, &scratch.tokens);
        syntax::LexState next = syntax::lex_chars(context, lex_state);
        if (!truncated) lex_state = next;
    }
    // 7. Glyphs.
    uint64_t end_column;
    if (!f.breaks.empty())
        end_column = draw_wrapped_glyphs(canvas, view, scratch, f);
    else if (table)
        end_column = draw_table_glyphs(canvas, view, scratch, f);
    else
        end_column = draw_glyph_row(*view.app, canvas, f.chars, scratch.tokens, view.text_left,
                                    baseline_of(view, f.top), view.tab_width, view.text_clip);
    // 8. The note of a cut line.
    if (truncated) {
        const App& app = *view.app;
        canvas.draw_text(render::SLOT_INTERFACE, false, false, ZAND_CACHED_MESSAGE("editor-line-truncated"),
                         app.fonts.ui_font_size_small, column_x(view, end_column) + NOTE_GAP,
                         baseline_of(view, last_top), app.theme->color(ThemeSlot::TextDim), view.text_clip);
    }
    // 9. A folded range's placeholder.
    if (starts_folded_range(doc, line))
        draw_fold_placeholder(canvas, view, scratch, line, end_column, last_top);
    // 10, 11. The composition and the carets.
    draw_carets(canvas, view, scratch, f, line);
}

bool visit_line_text(render::Canvas& canvas, const EditorLineView& view, LinePaintScratch& scratch,
                     uint64_t line, uint64_t line_start, std::span<const char32_t> chars,
                     syntax::LexState& lex_state) {
    if (line >= view.end_line) return true;
    if (view.fold_band) {
        uint64_t row = view.document->rows().row_of_line(line);
        // The line's first row decides for the whole line, even if its later rows lie past the
        // band's end.
        if (row >= view.fold_band->start_row && row < view.fold_band->end_row) {
            // The canvas is shared by all lines, so the clip must be put back, or the lines after
            // the band would be cut to it. Intersecting with the saved clip means the band can
            // narrow the area but not widen it.
            const render::Rect saved = canvas.clip;
            canvas.clip = render::intersect_clip(saved, view.fold_band->clip);
            draw_line_glyphs(canvas, view, scratch, line, line_start, chars, lex_state);
            canvas.clip = saved;
            return false;
        }
    }
    draw_line_glyphs(canvas, view, scratch, line, line_start, chars, lex_state);
    return false;
}

} // namespace zand::app
