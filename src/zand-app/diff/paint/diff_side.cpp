// The rows of one side of a diff tab: folded runs with their unfold control,
// and lines with their number, change background, changes inside the line,
// find matches, selections, coloured text and carets. Only visible rows are
// read; a line is read once into the window's row scratch and its display
// columns are worked out once, when something on it needs them.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/diff/diff_tabs.h"
#include "zand-app/diff/paint/diff_paint.h"
#include "zand-app/editor/paint/glyph_row.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-core/display_width.h"
#include "zand-editor/document.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-editor/lex_state_window.h"
#include "zand-i18n/format_message.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/unicode.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/shape.h"
#include "zand-syntax/lexer.h"
#include "zand-syntax/token.h"
#include "zand-workspace/fuzzy_score.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace zand::app {

namespace {

using editor::DiffSide;
using render::Rect;

constexpr float FOLD_FILL_ALPHA = 0.6f;
// Line numbers end this far left of the gutter's right edge; the unfold
// icon's centre sits half a char further left.
constexpr float GUTTER_END_INSET = 10;
constexpr float UNFOLD_STROKE = 1.2f;
constexpr float HIGHLIGHT_MIN_WIDTH = 2;
constexpr float HIGHLIGHT_RADIUS = 3;
constexpr float CARET_WIDTH = 2;
// Fold labels kept formatted: more than a screen shows.
constexpr size_t FOLD_LABEL_CACHE = 64;

render::CornerRadii radii(float r) {
    return {r, r, r, r};
}

std::string_view fold_label(DiffPaintScratch& scratch, uint64_t count) {
    const i18n::UiLanguage language = i18n::current_ui_language();
    for (const DiffFoldLabel& label : scratch.fold_labels)
        if (label.count == count && label.language == language) return label.text;
    if (scratch.fold_labels.size() >= FOLD_LABEL_CACHE) scratch.fold_labels.clear();
    scratch.fold_labels.push_back(
        {count, language,
         i18n::format_message_current("editor-diff-unchanged-lines", i18n::MessageArgs().set("count", count))});
    return scratch.fold_labels.back().text;
}

// The chars of a line up to its first break, at most the painted limit; a
// line past the end of the text has none.
void read_line(const platform::Rope& text, uint64_t line, std::vector<char32_t>& out) {
    out.clear();
    if (line >= text.len_lines()) return;
    platform::RopeChars chars = text.chars_at(text.line_to_char(size_t(line)));
    while (out.size() < LINE_PAINT_CHAR_LIMIT) {
        const std::optional<char32_t> c = chars.next();
        if (!c || *c == U'\n' || *c == U'\r') break;
        out.push_back(*c);
    }
}

// One side's part of the frame.
struct SidePaint {
    DiffFrame& frame;
    DiffSide side;
    editor::TextSnapshot& snapshot;
    const Rect& column;
    const Rect& gutter;
    const Rect& text;
    float text_x = 0;
    // The state the previous painted line ended in, for a line whose own
    // start state is not known yet.
    syntax::LexState carried = 0;

    bool is_left() const { return side == DiffSide::Left; }
};

// One line row being painted: its chars and, once asked for, their columns.
struct LinePaint {
    SidePaint& side;
    std::span<const char32_t> chars;
    std::vector<uint64_t>& columns;
    bool columns_made = false;
    float y = 0;

    // The x of char column `index`; past the end each column is one cell.
    float x_of(uint64_t index) {
        if (!columns_made) {
            const size_t tab = size_t(side.frame.tab_width);
            columns.clear();
            uint64_t column = 0;
            columns.push_back(0);
            for (char32_t c : chars) {
                column += core::char_display_width(c, size_t(column), tab);
                columns.push_back(column);
            }
            columns_made = true;
        }
        const uint64_t n = chars.size();
        const uint64_t cells = index <= n ? columns[size_t(index)] : columns[size_t(n)] + (index - n);
        return side.text_x + float(cells) * side.frame.advance;
    }
};

void draw_fold_row(SidePaint& side, const editor::DiffFoldRow& fold, float y) {
    DiffFrame& frame = side.frame;
    render::Canvas& canvas = frame.canvas;
    const Rect& body = frame.columns.body;
    const float r = frame.row_height;
    const bool hot = frame.hovered(DiffTabActionKind::ExpandRun, fold.run);
    const Rect row{side.column.x, y, side.column.width, r};
    canvas.fill_rect_in_clip(
        row, hot ? frame.color(ThemeSlot::HoverFill) : frame.color(ThemeSlot::HoverFill, FOLD_FILL_ALPHA), {},
        body);
    const render::Color ink = frame.color(hot ? ThemeSlot::TextSecondary : ThemeSlot::TextDim);
    // Two chevrons, one pointing up over one pointing down.
    const float xc = side.gutter.x + side.gutter.width - GUTTER_END_INSET - frame.advance / 2;
    const float yc = y + r / 2;
    const std::array chevrons{render::line_shape(xc - 3, yc - 1.5f, xc, yc - 4),
                              render::line_shape(xc, yc - 4, xc + 3, yc - 1.5f),
                              render::line_shape(xc - 3, yc + 1.5f, xc, yc + 4),
                              render::line_shape(xc, yc + 4, xc + 3, yc + 1.5f)};
    canvas.stroke_shapes(chevrons, ink, side.gutter, UNFOLD_STROKE);
    const float size = frame.app.fonts.ui_font_size_small;
    const uint64_t hidden = fold.end > fold.start ? fold.end - fold.start : 0;
    canvas.draw_text(render::SLOT_INTERFACE, false, false, fold_label(frame.scratch, hidden), size,
                     side.text.x + DIFF_TEXT_INSET, ui_text_baseline(frame.app, yc, size), ink, side.text);
    frame.record(render::intersect_clip(body, row), DiffTabActionKind::ExpandRun, fold.run);
}

// Changes inside the line, each shrunk past white space at both ends.
void draw_inline_changes(LinePaint& line, const editor::DiffLineRow& row) {
    SidePaint& side = line.side;
    DiffFrame& frame = side.frame;
    const editor::DiffView& view = frame.view;
    const uint64_t h = *row.hunk;
    if (h >= view.inline_changes.size() || !view.inline_changes[h]) return;
    const core::DiffHunk& hunk = view.hunks[h];
    const std::vector<editor::ColumnRanges>& lines =
        side.is_left() ? view.inline_changes[h]->old_lines : view.inline_changes[h]->new_lines;
    const uint64_t first = side.is_left() ? hunk.old_start : hunk.new_start;
    if (row.line < first || row.line - first >= lines.size()) return;
    const render::Color color = frame.color(diff_ramp_first(hunk) + 1);
    const uint64_t n = line.chars.size();
    for (const auto& [from, to] : lines[size_t(row.line - first)]) {
        uint64_t s = std::min(from, n), e = std::min(to, n);
        while (s < e && platform::is_white_space(line.chars[size_t(s)]))
            ++s;
        while (e > s && platform::is_white_space(line.chars[size_t(e - 1)]))
            --e;
        if (s >= e) continue;
        const float x0 = line.x_of(s), x1 = line.x_of(e);
        frame.canvas.fill_rect_in_clip(
            {x0, line.y + 2, std::max(x1 - x0, HIGHLIGHT_MIN_WIDTH), frame.row_height - 4}, color,
            radii(HIGHLIGHT_RADIUS), side.text);
    }
}

void draw_find_matches(LinePaint& line, uint64_t line_index) {
    SidePaint& side = line.side;
    DiffFrame& frame = side.frame;
    const DiffFollowed& followed = frame.followed;
    const editor::DocumentText& text = followed.doc->text();
    if (line_index >= text.len_lines()) return;
    const uint64_t start = text.line_to_char(line_index);
    const uint64_t length = text.line_len_chars(line_index);
    for (const editor::FindMatch& match : editor::matches_in_range(followed.matches, start, start + length)) {
        const uint64_t s = match.start > start ? match.start - start : 0;
        const uint64_t e = std::min(match.end > start ? match.end - start : 0, length);
        const bool current = followed.current_match && *followed.current_match == match;
        const float x0 = line.x_of(s), x1 = line.x_of(std::max(s, e));
        frame.canvas.fill_rect_in_clip(
            {x0, line.y + 1, std::max(x1 - x0, HIGHLIGHT_MIN_WIDTH), frame.row_height - 2},
            frame.color(current ? ThemeSlot::MatchCurrent : ThemeSlot::MatchHighlight),
            radii(HIGHLIGHT_RADIUS), side.text);
    }
}

// A selection's piece on the line; a line break inside the selection shows
// as one more cell.
void draw_selection_span(LinePaint& line, const DiffSelectionSpan& span, uint64_t line_index) {
    if (line_index < span.start_line || line_index > span.end_line) return;
    const uint64_t s = line_index == span.start_line ? span.start_column : 0;
    const uint64_t e = line_index == span.end_line ? span.end_column : line.chars.size() + 1;
    if (e <= s) return;
    const float x0 = line.x_of(s), x1 = line.x_of(e);
    DiffFrame& frame = line.side.frame;
    frame.canvas.fill_rect_in_clip({x0, line.y, x1 - x0, frame.row_height},
                                   frame.color(ThemeSlot::TextSelection), {}, line.side.text);
}

// The row's tokens from the line's start state, or, while that is not known
// yet, from where the previous painted line ended; another frame then
// completes the colouring.
void lex_row(SidePaint& side, uint64_t line, std::span<const char32_t> chars, std::vector<syntax::Token>& tokens) {
    tokens.clear();
    syntax::LexStateCache& cache = side.snapshot.lex_states;
    if (!cache.language) return;
    syntax::LexState start =
        editor::state_at(cache, side.snapshot.text, line, editor::PAINT_LEX_LOOKAHEAD);
    if (start == syntax::LEX_STATE_UNKNOWN) {
        start = side.carried;
        side.frame.app.frame.frame_incomplete = true;
    }
    syntax::LexContext context(chars, *cache.language, &tokens);
    side.carried = syntax::lex_chars(context, start);
}

float row_baseline(const DiffFrame& frame, float y) {
    return std::round(y + (frame.row_height - (frame.ascent + frame.descent)) / 2 + frame.ascent);
}

// The carets of the followed document on this line; the primary one by the
// editor's caret painter, which also shows a composition there.
void draw_carets(LinePaint& line, uint64_t line_index, float baseline) {
    SidePaint& side = line.side;
    DiffFrame& frame = side.frame;
    App& app = frame.app;
    const DiffFollowed& followed = frame.followed;
    for (const CursorPlace& caret : frame.scratch.carets) {
        if (caret.line != line_index) continue;
        const float x = line.x_of(caret.column);
        if (caret.line == followed.primary_line && caret.column == followed.primary_column) {
            const Rect ime = draw_caret_and_preedit(app, frame.canvas, side.text, x, line.y, baseline,
                                                    app.input_state.preedit_editor, app.caret_visible,
                                                    frame.tab_width);
            app.frame.ime_area = ImeArea{ime.x, ime.y, ime.width, ime.height};
        } else if (app.caret_visible) {
            frame.canvas.fill_rect_in_clip({std::round(x), line.y + 1, CARET_WIDTH, frame.row_height - 2},
                                           frame.color(ThemeSlot::Cursor), radii(1), side.text);
        }
    }
}

void draw_line_row(SidePaint& side, const editor::DiffLineRow& row, float y) {
    DiffFrame& frame = side.frame;
    App& app = frame.app;
    render::Canvas& canvas = frame.canvas;
    const float r = frame.row_height;
    const bool in_hunk = row.hunk && *row.hunk < frame.view.hunks.size();
    // 1. The change's background.
    if (in_hunk)
        canvas.fill_rect_in_clip({side.column.x, y, side.column.width, r},
                                 frame.color(diff_ramp_first(frame.view.hunks[*row.hunk])), {},
                                 frame.columns.body);
    // 2. The line number, right-aligned in the gutter.
    const float baseline = row_baseline(frame, y);
    std::array<char, 24> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), row.line + 1).ptr;
    const std::string_view number(digits.data(), size_t(written - digits.data()));
    canvas.draw_text(render::SLOT_MONOSPACE, false, false, number, app.fonts.editor_font_size,
                     side.gutter.x + side.gutter.width - GUTTER_END_INSET -
                         float(number.size()) * frame.advance,
                     baseline, frame.color(ThemeSlot::LineNumber), side.gutter);
    // 3. The chars.
    read_line(side.snapshot.text, row.line, app.row_chars);
    LinePaint line{side, app.row_chars, frame.scratch.columns, false, y};
    // 4 to 6. What lies under the text.
    if (in_hunk) draw_inline_changes(line, row);
    const bool right = !side.is_left();
    if (right && frame.followed.doc && frame.followed.find_here) draw_find_matches(line, row.line);
    if (side.is_left()) {
        if (frame.left_selection) draw_selection_span(line, *frame.left_selection, row.line);
    } else if (frame.followed.doc && frame.followed.focused) {
        for (const DiffSelectionSpan& span : frame.scratch.spans)
            draw_selection_span(line, span, row.line);
    }
    // 7. The text.
    lex_row(side, row.line, line.chars, app.row_tokens);
    draw_glyph_row(app, canvas, line.chars, app.row_tokens, side.text_x, baseline, frame.tab_width, side.text);
    // 8. The carets.
    if (right && frame.followed.doc && frame.followed.carets_shown) draw_carets(line, row.line, baseline);
}

} // namespace

void draw_diff_side(DiffFrame& frame, DiffSide side) {
    const bool left = side == DiffSide::Left;
    const DiffColumns& c = frame.columns;
    SidePaint paint{frame,
                    side,
                    left ? frame.view.left : frame.view.right,
                    left ? c.left_column : c.right_column,
                    left ? c.left_gutter : c.right_gutter,
                    left ? c.left_text : c.right_text};
    paint.text_x = diff_text_x(paint.text, frame.scroll_x);
    const DiffSideRows& rows = frame.rows(side);
    const std::vector<editor::DiffRow>& list = frame.view.rows(side);
    for (uint64_t i = rows.begin; i < rows.end && i < list.size(); ++i) {
        const float y = rows.y(i);
        if (const auto* fold = std::get_if<editor::DiffFoldRow>(&list[size_t(i)]))
            draw_fold_row(paint, *fold, y);
        else
            draw_line_row(paint, std::get<editor::DiffLineRow>(list[size_t(i)]), y);
    }
}

void draw_diff_caret_past_end(DiffFrame& frame) {
    const DiffFollowed& followed = frame.followed;
    if (!followed.doc || !followed.carets_shown) return;
    const std::vector<editor::DiffRow>& rows = frame.view.right_rows;
    if (editor::row_index_for_line(rows, followed.primary_line) < rows.size()) return;
    const float y = frame.right.y(rows.size());
    const Rect& body = frame.columns.body;
    if (!(y >= body.y && y < frame.body_bottom())) return;
    App& app = frame.app;
    const Rect& text = frame.columns.right_text;
    const Rect ime = draw_caret_and_preedit(app, frame.canvas, text, diff_text_x(text, frame.scroll_x), y,
                                            row_baseline(frame, y), app.input_state.preedit_editor,
                                            app.caret_visible, frame.tab_width);
    app.frame.ime_area = ImeArea{ime.x, ime.y, ime.width, ime.height};
}

} // namespace zand::app
