// Selection spans, the selection shape and the current-line bands.

#include "zand-app/editor/paint/selection_spans.h"

#include "zand-app/app/app.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-core/display_width.h"
#include "zand-core/table_layout.h"
#include "zand-editor/document.h"
#include "zand-editor/large_line_scan.h"
#include "zand-platform/utf8.h"
#include "zand-render/canvas.h"
#include "zand-render/theme.h"

#include <algorithm>
#include <optional>

namespace zand::app {

namespace {

// The line break of a selection that runs on past a line shows this wide.
constexpr float BREAK_WIDTH = 0.6f;
constexpr float SELECTION_RADIUS = 4;

// A tab width of 0 counts as 1 here, so the column arithmetic is never handed a zero tab stop.
uint64_t tab_width_of(const EditorLineView& view) {
    return std::max<uint64_t>(view.tab_width, 1);
}

// Offsets are unsigned, so a plain 3 - 5 would wrap to a huge number; this gives 0 instead.
uint64_t saturating_sub(uint64_t a, uint64_t b) {
    return a > b ? a - b : 0;
}

// Chars of the text, counting at most `limit`.
uint64_t count_chars(std::string_view text, uint64_t limit) {
    uint64_t count = 0;
    // Stopping at the limit bounds the work on very long lines. The caller passes the paint limit
    // plus one, so a result above the paint limit tells it that the line goes on.
    for (size_t i = 0; i < text.size() && count < limit; ++count)
        i += platform::utf8_decode(text, i).len;
    return count;
}

// The offset where a line ends: from its chars when they were all read,
// else from the document.
uint64_t line_end_offset(const EditorLineView& view, uint64_t line, uint64_t line_start,
                         uint64_t chars_read) {
    // A count within the limit means the line was read to its end, so the count is exact. A count
    // of limit + 1 only says there is more, and the document has to be asked.
    if (chars_read <= LINE_PAINT_CHAR_LIMIT || !view.document) return line_start + chars_read;
    const editor::DocumentText& text = view.document->text();
    // The next line's start less one char for the break. The last line has no next line and ends
    // with the document.
    if (line + 1 < text.len_lines()) return text.line_to_char(line + 1) - 1;
    return text.len_chars();
}

bool line_visible(std::span<const editor::LineRun> runs, uint64_t line) {
    return std::any_of(runs.begin(), runs.end(),
                       [line](const editor::LineRun& r) { return r.start <= line && line < r.end; });
}

// Works for both span types, as they share has_span, x0 and x1. The half pixel on either side
// absorbs rounding in the measured positions. A null neighbour, at either end of the list, never
// joins.
template <class Span> bool continues_edge(const Span* neighbour, float x) {
    return neighbour && neighbour->has_span && neighbour->x0 <= x + 0.5f && neighbour->x1 >= x - 0.5f;
}

// Square where the row above or below covers the corner's x, so the rows
// join; rounded elsewhere.
template <class Span> render::CornerRadii corner_radii(const Span* p, const Span& s, const Span* n) {
    // Corners are probed 1 px inside the edges, so rows that merely touch do not join. With x0 =
    // 100 the probe is 101: a neighbour ending at 100 fails 100 >= 100.5 and the corner stays
    // round, while one ending at 101 squares it.
    const float xs = s.x0 + 1, xe = s.x1 - 1;
    auto radius = [](bool joined) { return joined ? 0.0f : SELECTION_RADIUS; };
    // The order is top left, top right, bottom right, bottom left.
    return {radius(continues_edge(p, xs)), radius(continues_edge(p, xe)), radius(continues_edge(n, xe)),
            radius(continues_edge(n, xs))};
}

// Neighbours are found by position in the list, not by line number. The visitors therefore push a
// span without a selection for a line or row that is not reached, and lines between two visible
// runs, which get no entry, do not separate the rows around them.
template <class Span> const Span* neighbour(std::span<const Span> spans, size_t i, int step) {
    if (step < 0) return i > 0 ? &spans[i - 1] : nullptr;
    return i + 1 < spans.size() ? &spans[i + 1] : nullptr;
}

} // namespace

float line_top_y(const EditorLineView& view, uint64_t line) {
    // Without a document there is no row map, and the line number itself serves as the visual row.
    return visual_row_top(view, view.document ? view.document->rows().row_of_line(line) : line);
}

bool visit_line_selection(SelectionWalk& walk, std::vector<SelectionSpan>& spans, uint64_t line,
                          uint64_t line_start, std::string_view text) {
    // The scan is given a first line but not the walk's end, so the range is closed here: true
    // makes the visitor in walk_spans return Stop.
    if (line >= walk.end_line) return true;
    const EditorLineView& view = *walk.view;
    // One char more than is painted, so that line_end_offset can tell a line of exactly the limit
    // from a longer one.
    const uint64_t chars_read = count_chars(text, LINE_PAINT_CHAR_LIMIT + 1);
    const uint64_t measured = std::min<uint64_t>(chars_read, LINE_PAINT_CHAR_LIMIT);
    const uint64_t s = line_start;
    const uint64_t e = line_end_offset(view, line, s, chars_read);
    // The comparisons differ on purpose. For a line with s = 10 and e = 15, a selection [15, 20)
    // still gets a span, because it covers the line's break; a selection [5, 10) ends before the
    // line's first char and gets none.
    if (e < walk.lo || s >= walk.hi) {
        spans.push_back({line, false, 0, 0});
        return false;
    }
    const uint64_t tab = tab_width_of(view);
    auto x_of = [&](uint64_t index) {
        // Chars past the paint limit are not measured; a position there falls on the end of the
        // measured part.
        index = std::min(index, measured);
        const uint64_t column = view.table_layout
                                    ? core::table_prefix_width(*view.table_layout, text, index, tab)
                                    : core::rope_slice_prefix_width(text, index, tab);
        return view.text_left + view.advance * float(column);
    };
    const float x0 = x_of(saturating_sub(walk.lo, s));
    // The subtraction cannot wrap: e is at least s, and the test above has ruled out s >= hi.
    float x1 = x_of(std::min(e, walk.hi) - s);
    // The selection runs past the line's end, so its break is selected too. An empty line inside a
    // selection gets its visible width from this alone.
    if (e < walk.hi) x1 += BREAK_WIDTH * view.advance;
    spans.push_back({line, true, x0, x1});
    return false;
}

bool visit_row_selection(SelectionWalk& walk, std::vector<RowSelectionSpan>& spans, uint64_t line,
                         uint64_t line_start, std::string_view text) {
    if (line >= walk.end_line) return true;
    const EditorLineView& view = *walk.view;
    std::vector<char32_t>& chars = walk.chars;
    chars.clear();
    uint64_t chars_read = 0;
    // Reads up to one char past the limit but keeps only the chars within it, so chars_read can
    // exceed chars.size() by one and marks the line as cut.
    for (size_t i = 0; i < text.size() && chars_read <= LINE_PAINT_CHAR_LIMIT; ++chars_read) {
        const platform::Utf8Step step = platform::utf8_decode(text, i);
        if (chars_read < LINE_PAINT_CHAR_LIMIT) chars.push_back(step.cp);
        i += step.len;
    }
    const uint64_t kept = chars.size();
    const uint64_t s = line_start;
    const uint64_t e = line_end_offset(view, line, s, chars_read);
    const editor::WrapBreaks wrap = view.document ? view.document->wrap_breaks(line) : editor::WrapBreaks{};
    const uint64_t tab = tab_width_of(view);
    const float y0 = line_top_y(view, line);
    const size_t n = wrap.breaks.size();
    for (size_t r = 0; r <= n; ++r) {
        const bool last = r == n;
        // The breaks are the char indexes where the later rows start, so n breaks make n + 1 rows.
        // With 10 chars and breaks 4 and 8 the rows are [0, 4), [4, 8) and [8, 10). Breaks past
        // the kept chars are pulled back to them, which leaves such rows empty.
        const uint64_t start = std::min<uint64_t>(r == 0 ? 0 : wrap.breaks[r - 1], kept);
        const uint64_t end = std::max(start, last ? kept : std::min<uint64_t>(wrap.breaks[r], kept));
        // The last row ends at the line's real end, not at the last kept char, so a selection in
        // the unread tail still counts as reaching it.
        const uint64_t row_end = last ? e : s + end;
        const float y = y0 + float(r) * view.row_height;
        // An offset on a wrap break belongs to the row after it. With s = 100 and one break at 4,
        // lo = 104 fails 104 < 104 on row 0 and is taken by row 1. On the last row lo may equal e,
        // since the line break is still selected there.
        const bool overlaps = (last ? walk.lo <= e : walk.lo < row_end) && s + start < walk.hi;
        if (!overlaps) {
            spans.push_back({y, false, 0, 0});
            continue;
        }
        // Both ends become indexes into the line and are held between the row's start and the kept
        // chars, so x_of never reads beyond the buffer.
        const uint64_t a = std::max(start, std::min(kept, saturating_sub(std::max(walk.lo, s + start), s)));
        const uint64_t z = std::max(start, std::min(kept, saturating_sub(std::min(walk.hi, row_end), s)));
        auto x_of = [&](uint64_t index) {
            // Rows after the first begin at the wrap indent. The column is counted from the row's
            // own start, and each char's width depends on the column reached so far, as a tab's
            // does.
            uint64_t column = r == 0 ? 0 : wrap.indent;
            for (uint64_t j = start; j < index; ++j)
                column += core::char_display_width(chars[j], column, tab);
            return view.text_left + view.advance * float(column);
        };
        const float x0 = x_of(a);
        float x1 = x_of(z);
        // Only the last row can show the break; a soft wrap has no char of its own.
        if (last && e < walk.hi) x1 += BREAK_WIDTH * view.advance;
        // At least 1 px wide, for a selection whose two ends measure the same, such as one wholly
        // in the unread tail.
        spans.push_back({y, true, x0, std::max(x1, x0 + 1)});
    }
    return false;
}

void line_selection_rects(std::span<const SelectionSpan> spans, std::span<const editor::LineRun> visible,
                          const EditorLineView& view, std::vector<SelectionRect>& out) {
    for (size_t i = 0; i < spans.size(); ++i) {
        const SelectionSpan& s = spans[i];
        // Spans skipped here stay in the list, so the calls below still see them as neighbours.
        if (!s.has_span || !line_visible(visible, s.line)) continue;
        out.push_back({{s.x0, line_top_y(view, s.line), s.x1 - s.x0, view.row_height},
                       corner_radii(neighbour(spans, i, -1), s, neighbour(spans, i, 1))});
    }
}

void row_selection_rects(std::span<const RowSelectionSpan> spans, float row_height,
                         std::vector<SelectionRect>& out) {
    for (size_t i = 0; i < spans.size(); ++i) {
        const RowSelectionSpan& s = spans[i];
        // There is no visibility test as in line_selection_rects, because wrapped spans are
        // gathered from the visible runs only.
        if (!s.has_span) continue;
        out.push_back({{s.x0, s.y, s.x1 - s.x0, row_height},
                       corner_radii(neighbour(spans, i, -1), s, neighbour(spans, i, 1))});
    }
}

void draw_selection_rects(render::Canvas& canvas, const App& app, std::span<const SelectionRect> rects,
                          const render::Rect& clip, bool focused) {
    const render::Color colour =
        app.theme->color(focused ? ThemeSlot::TextSelection : ThemeSlot::TextSelectionUnfocused);
    for (const SelectionRect& r : rects)
        canvas.fill_rect_in_clip(r.rect, colour, r.radii, clip);
}

std::vector<editor::LineRow> current_line_rows(const editor::Document& document,
                                               std::span<const editor::LineRun> visible) {
    std::vector<editor::LineRow> rows;
    const editor::DocumentText& text = document.text();
    auto add = [&](uint64_t offset) {
        // A caret offset beyond the text is treated as standing at its end.
        offset = std::min(offset, text.len_chars());
        const uint64_t line = text.char_to_line(offset);
        if (!line_visible(visible, line)) return;
        // The wrap row is the caret's visual row less the first visual row of its line: a caret on
        // row 12 of a line that starts at row 10 gets 2.
        const editor::LineRow row{line, saturating_sub(document.visual_position_of_char(offset),
                                                       document.rows().row_of_line(line))};
        if (std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
    };
    // The band follows the head, the end where the caret stands. The other selections count only
    // while the set matches the primary selection and the document version, since offsets from
    // another version may point elsewhere.
    if (document.primary().is_empty()) add(document.primary_head);
    if (document.selections.is_current(document.primary(), document.version()))
        for (const core::Selection& s : document.selections.others())
            if (s.is_empty()) add(s.head);
    return rows;
}

void draw_current_line_highlight(render::Canvas& canvas, const EditorLineView& view,
                                 std::span<const editor::LineRun> visible, const render::Rect& pane,
                                 uint64_t line, uint64_t wrap_row) {
    if (!line_visible(visible, line)) return;
    const float top = line_top_y(view, line) + float(wrap_row) * view.row_height;
    canvas.fill_rect_in_clip({pane.x + 6, top, pane.width - 12, view.row_height},
                             view.app->theme->color(ThemeSlot::CurrentLine), {6, 6, 6, 6}, pane);
}

void draw_current_line_highlights(render::Canvas& canvas, const EditorLineView& view,
                                  std::span<const editor::LineRun> visible, const render::Rect& pane) {
    // The view must have a document and an app here; neither is tested on this path.
    for (const editor::LineRow& row : current_line_rows(*view.document, visible))
        draw_current_line_highlight(canvas, view, visible, pane, row.line, row.row);
}

namespace {

// The spans of one selection over lines [first, end).
template <class Span, class Visit>
void walk_spans(SelectionWalk& walk, std::vector<Span>& spans, uint64_t first, uint64_t end, Visit visit) {
    if (first >= end) return;
    walk.end_line = end;
    auto visitor = [&](uint64_t line, uint64_t start, std::string_view text) {
        return visit(walk, spans, line, start, text) ? editor::ScanStep::Stop : editor::ScanStep::Continue;
    };
    walk.view->document->text().visit_lines(first, editor::VISIT_LINE_LIMIT, visitor);
}

} // namespace

void draw_selections(render::Canvas& canvas, const EditorLineView& view,
                     std::span<const editor::LineRun> visible, bool focused) {
    // The test for an empty list also guards the visible.back() calls below.
    if (!view.document || visible.empty()) return;
    const editor::Document& doc = *view.document;
    const editor::DocumentText& text = doc.text();
    const uint64_t len = text.len_chars();
    const editor::VisualRowMap& rows = doc.rows();
    const bool wrapped = rows.has_wrap_table();

    // The neighbours of an unwrapped shape just outside the view.
    std::optional<uint64_t> above, below;
    if (!wrapped) {
        if (view.first_row > 0) above = rows.line_of_row(view.first_row - 1).line;
        // Looks up the row after the last visible line. It is kept only if it is a line of the
        // document beyond the visible ones, so at the document's end there is no neighbour below.
        const editor::LineRow after = rows.line_of_row(rows.row_of_line(visible.back().end - 1) + 1);
        if (after.line < text.len_lines() && after.line >= visible.back().end) below = after.line;
    }

    SelectionWalk walk{&view, 0, 0, 0, {}};
    std::vector<SelectionSpan> line_spans;
    std::vector<RowSelectionSpan> row_spans;
    std::vector<SelectionRect> rects;
    auto paint = [&](const core::Selection& selection) {
        // Clamping comes first, so a selection lying wholly beyond the text becomes empty and is
        // dropped.
        walk.lo = std::min(selection.start(), len);
        walk.hi = std::min(selection.end(), len);
        if (walk.lo == walk.hi) return;
        const uint64_t lo_line = text.char_to_line(walk.lo), hi_line = text.char_to_line(walk.hi);
        const bool reaches_view = std::any_of(visible.begin(), visible.end(), [&](const editor::LineRun& r) {
            return r.start <= hi_line && lo_line < r.end;
        });
        if (!reaches_view) return;
        // The lists are shared for their storage but emptied for each selection; rows of two
        // selections must not join into one shape.
        line_spans.clear();
        row_spans.clear();
        rects.clear();
        auto within = [&](uint64_t line) { return lo_line <= line && line <= hi_line; };
        if (wrapped) {
            for (const editor::LineRun& r : visible)
                walk_spans(walk, row_spans, std::max(r.start, lo_line), std::min(r.end, hi_line + 1),
                           visit_row_selection);
            row_selection_rects(row_spans, view.row_height, rects);
        } else {
            // The order above, visible, below has to stay: corner rounding takes adjacent entries
            // as adjacent rows. If hi stands at the start of hi_line, that line is walked too but
            // yields an entry without a span.
            if (above && within(*above))
                walk_spans(walk, line_spans, *above, *above + 1, visit_line_selection);
            for (const editor::LineRun& r : visible)
                walk_spans(walk, line_spans, std::max(r.start, lo_line), std::min(r.end, hi_line + 1),
                           visit_line_selection);
            if (below && within(*below))
                walk_spans(walk, line_spans, *below, *below + 1, visit_line_selection);
            line_selection_rects(line_spans, visible, view, rects);
        }
        draw_selection_rects(canvas, *view.app, rects, view.text_clip, focused);
    };

    paint(doc.primary());
    if (doc.selections.is_current(doc.primary(), doc.version()))
        for (const core::Selection& s : doc.selections.others())
            paint(s);
}

} // namespace zand::app
