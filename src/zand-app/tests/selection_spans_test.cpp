// Selection spans measured line by line and row by row, the rounded shape
// painted from them, and the current-line bands behind caret rows.

#include "logged_canvas.h"

#include "zand-app/app/app.h"
#include "zand-app/editor/paint/selection_spans.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-editor/document.h"
#include "zand-pty/wire_types.h"
#include "zand-render/canvas.h"
#include "zand-render/theme.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using render::CanvasOp;
using render::CornerRadii;
using render::Rect;

namespace {

constexpr float L = 20, A = 6, LEFT = 100;
const Rect PANE{40, 30, 900, 600};
const Rect TEXT_CLIP{90, 30, 850, 600};

bool operator==(const CornerRadii& a, const CornerRadii& b) {
    return a.top_left == b.top_left && a.top_right == b.top_right && a.bottom_right == b.bottom_right &&
           a.bottom_left == b.bottom_left;
}

struct SpanWindow : test::LoggedCanvasWindow {
    editor::Document doc;
    EditorLineView view;

    explicit SpanWindow(std::string text)
        : LoggedCanvasWindow(1000, 700, 13), doc(editor::Document::new_document(1, platform::Rope(text))) {
        view.app = &app;
        view.document = &doc;
        view.text_clip = TEXT_CLIP;
        view.text_left = LEFT;
        view.advance = A;
        view.row_height = L;
    }
    uint64_t offset(uint64_t line, uint64_t column) const { return doc.text().line_to_char(line) + column; }
    SelectionWalk walk(uint64_t lo, uint64_t hi) const { return {&view, lo, hi, doc.text().len_lines(), {}}; }

    std::vector<SelectionSpan> line_spans(uint64_t lo, uint64_t hi, uint64_t first_line = 0) const {
        SelectionWalk w = walk(lo, hi);
        std::vector<SelectionSpan> spans;
        auto visitor = [&](uint64_t line, uint64_t start, std::string_view text) {
            return visit_line_selection(w, spans, line, start, text) ? editor::ScanStep::Stop
                                                                     : editor::ScanStep::Continue;
        };
        doc.text().visit_lines(first_line, editor::VISIT_LINE_LIMIT, visitor);
        return spans;
    }
    std::vector<RowSelectionSpan> row_spans(uint64_t lo, uint64_t hi) const {
        SelectionWalk w = walk(lo, hi);
        std::vector<RowSelectionSpan> spans;
        auto visitor = [&](uint64_t line, uint64_t start, std::string_view text) {
            return visit_row_selection(w, spans, line, start, text) ? editor::ScanStep::Stop
                                                                    : editor::ScanStep::Continue;
        };
        doc.text().visit_lines(0, editor::VISIT_LINE_LIMIT, visitor);
        return spans;
    }
    float x(float column) const { return LEFT + A * column; }
    // The x of a column with the line break after it.
    float brk(float column) const { return x(column) + 0.6f * A; }
};

TEST(SelectionSpans, LineSpansRunToTheBreakWhileTheSelectionGoesOn) {
    SpanWindow w("zero\nabcdef\n\tghij\n\nklmnop\nq");
    // From column 2 of line 1 to column 3 of line 4; line 2 starts with a
    // tab, line 3 is empty.
    std::vector<SelectionSpan> spans = w.line_spans(w.offset(1, 2), w.offset(4, 3));
    ASSERT_EQ(spans.size(), 6u);
    EXPECT_EQ(spans[0], (SelectionSpan{0, false, 0, 0}));
    EXPECT_EQ(spans[1], (SelectionSpan{1, true, w.x(2), w.brk(6)}));
    EXPECT_EQ(spans[2], (SelectionSpan{2, true, w.x(0), w.brk(8)}));
    EXPECT_EQ(spans[3], (SelectionSpan{3, true, w.x(0), w.brk(0)}));
    EXPECT_EQ(spans[4], (SelectionSpan{4, true, w.x(0), w.x(3)}));
    EXPECT_FALSE(spans[5].has_span);

    // Ending at a line's start: that line has no span, the one above shows
    // its break.
    spans = w.line_spans(w.offset(1, 2), w.offset(2, 0));
    EXPECT_EQ(spans[1], (SelectionSpan{1, true, w.x(2), w.brk(6)}));
    EXPECT_FALSE(spans[2].has_span);
    // Ending at a line's end leaves its break unselected.
    spans = w.line_spans(w.offset(1, 2), w.offset(1, 6));
    EXPECT_EQ(spans[1], (SelectionSpan{1, true, w.x(2), w.x(6)}));
    // Starting at a line's end: a span of the break alone.
    spans = w.line_spans(w.offset(0, 4), w.offset(1, 1));
    EXPECT_EQ(spans[0], (SelectionSpan{0, true, w.x(4), w.brk(4)}));

    // The walk stops at its end line.
    SelectionWalk walk = w.walk(0, 5);
    walk.end_line = 2;
    std::vector<SelectionSpan> out;
    EXPECT_FALSE(visit_line_selection(walk, out, 1, 5, "abcdef"));
    EXPECT_TRUE(visit_line_selection(walk, out, 2, 12, "\tghij"));
    EXPECT_EQ(out.size(), 1u);
}

TEST(SelectionSpans, LongLineIsMeasuredOverItsFirstTenThousandChars) {
    std::string text = std::string(12000, 'a') + "\nb";
    SpanWindow w(text);
    // Selecting on past the line: its end comes from the document.
    std::vector<SelectionSpan> spans = w.line_spans(5, w.offset(1, 1));
    EXPECT_EQ(spans[0], (SelectionSpan{0, true, w.x(5), w.brk(10000)}));
    // Ending inside the line past the measured chars.
    spans = w.line_spans(5, 11000);
    EXPECT_EQ(spans[0], (SelectionSpan{0, true, w.x(5), w.x(10000)}));
    EXPECT_FALSE(spans[1].has_span);
}

TEST(SelectionSpans, RowSpansOfAWrappedDocument) {
    // Line 0 wraps at 10 columns into three rows; line 1 is empty.
    SpanWindow w("aaaa bbbb cccc dddd eeee\n\nxy");
    ASSERT_TRUE(w.doc.refresh_wrap_rows(editor::SoftWrap::On, 10, 4));
    const editor::WrapBreaks wrap = w.doc.wrap_breaks(0);
    ASSERT_EQ(wrap.breaks.size(), 2u);
    const uint64_t b1 = wrap.breaks[0], b2 = wrap.breaks[1];
    const float indent = float(wrap.indent);

    // From inside row 1 of line 0 into line 2.
    std::vector<RowSelectionSpan> spans = w.row_spans(b1 + 2, w.offset(2, 1));
    ASSERT_EQ(spans.size(), 5u);
    EXPECT_EQ(spans[0], (RowSelectionSpan{TEXT_CLIP.y, false, 0, 0}));
    EXPECT_EQ(spans[1],
              (RowSelectionSpan{TEXT_CLIP.y + L, true, w.x(indent + 2), w.x(indent + float(b2 - b1))}));
    EXPECT_EQ(spans[2],
              (RowSelectionSpan{TEXT_CLIP.y + 2 * L, true, w.x(indent), w.brk(indent + float(24 - b2))}));
    // The empty line: its break, 0.6 advance wide.
    EXPECT_EQ(spans[3], (RowSelectionSpan{TEXT_CLIP.y + 3 * L, true, w.x(0), w.brk(0)}));
    EXPECT_EQ(spans[4], (RowSelectionSpan{TEXT_CLIP.y + 4 * L, true, w.x(0), w.x(1)}));

    spans = w.row_spans(b2, 24);
    EXPECT_EQ(spans[2],
              (RowSelectionSpan{TEXT_CLIP.y + 2 * L, true, w.x(indent), w.x(indent + float(24 - b2))}));

    // A selection ending at a row's start reaches the row above only; a
    // selection ending at the line's start gives no span there.
    spans = w.row_spans(2, b1);
    EXPECT_TRUE(spans[0].has_span);
    EXPECT_FALSE(spans[1].has_span);
    spans = w.row_spans(0, w.offset(1, 0));
    EXPECT_TRUE(spans[2].has_span);
    EXPECT_FALSE(spans[3].has_span);

    // No row span is under 1 px: a zero-width piece, and one char at a
    // tiny advance.
    spans = w.row_spans(b2 + 1, b2 + 1);
    EXPECT_EQ(spans[2], (RowSelectionSpan{TEXT_CLIP.y + 2 * L, true, w.x(indent + 1), w.x(indent + 1) + 1}));
    w.view.advance = 0.25f;
    spans = w.row_spans(b1, b1 + 1);
    EXPECT_TRUE(spans[1].has_span);
    EXPECT_EQ(spans[1].x1 - spans[1].x0, 1.0f);
}

TEST(SelectionPaint, ThreeEqualLinesRoundExactlyTheConvexCorners) {
    SpanWindow w("before\nabcdefgh\nabcdefgh\nabcdefgh\nafter");
    std::vector<SelectionSpan> spans = w.line_spans(w.offset(1, 3), w.offset(3, 5));
    const editor::LineRun visible[] = {{1, 4}};
    std::vector<SelectionRect> rects;
    line_selection_rects(spans, visible, w.view, rects);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0].rect, (Rect{w.x(3), TEXT_CLIP.y + L, w.brk(8) - w.x(3), L}));
    EXPECT_EQ(rects[2].rect, (Rect{w.x(0), TEXT_CLIP.y + 3 * L, A * 5, L}));
    EXPECT_TRUE((rects[0].radii == CornerRadii{4, 4, 0, 0}));
    EXPECT_TRUE((rects[1].radii == CornerRadii{4, 0, 4, 0}));
    EXPECT_TRUE((rects[2].radii == CornerRadii{0, 0, 4, 4}));

    // A neighbour outside the visible lines shapes the corners but is not
    // painted: with line 1 above the view, line 2's top right still joins it.
    const editor::LineRun lower[] = {{2, 4}};
    rects.clear();
    line_selection_rects(spans, lower, w.view, rects);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_TRUE((rects[0].radii == CornerRadii{4, 0, 4, 0}));

    // Rows of a wrapped document join by the same rule.
    const RowSelectionSpan rows[] = {
        {0, true, 10, 50}, {20, false, 0, 0}, {40, true, 10, 50}, {60, true, 30, 70}};
    rects.clear();
    row_selection_rects(rows, L, rects);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_TRUE((rects[0].radii == CornerRadii{4, 4, 4, 4}));
    EXPECT_TRUE((rects[1].radii == CornerRadii{4, 4, 0, 4}));
    EXPECT_TRUE((rects[2].radii == CornerRadii{0, 4, 4, 4}));
    EXPECT_EQ(rects[2].rect, (Rect{30, 60, 40, L}));
}

TEST(SelectionPaint, ColourFollowsFocus) {
    SpanWindow w("abc\ndef");
    const SelectionRect rects[] = {{{10, 30, 40, L}, {4, 4, 0, 0}}, {{10, 50, 40, L}, {0, 0, 4, 4}}};
    for (bool focused : {true, false}) {
        w.ops.clear();
        draw_selection_rects(*w.canvas, w.app, rects, TEXT_CLIP, focused);
        ASSERT_EQ(w.ops.size(), 2u);
        for (const CanvasOp& op : w.ops) {
            EXPECT_EQ(op.color, w.app.theme->color(focused ? ThemeSlot::TextSelection
                                                           : ThemeSlot::TextSelectionUnfocused));
            EXPECT_EQ(op.clip, TEXT_CLIP);
            EXPECT_EQ(op.radius, 4);
        }
        EXPECT_EQ(w.ops[1].rect, rects[1].rect);
    }
}

TEST(SelectionPaint, CurrentLineBandsOncePerCaretRow) {
    SpanWindow w("one\ntwo two\nthree\nfour\nfive\nsix");
    const editor::LineRun visible[] = {{0, 5}};
    // Primary caret on line 1; others: two on line 2, one on line 5 (not
    // visible), a non-empty selection on line 3.
    w.doc.set_selection(w.offset(1, 1), w.offset(1, 1));
    const core::Selection others[] = {{w.offset(2, 0), w.offset(2, 0)},
                                      {w.offset(2, 3), w.offset(2, 3)},
                                      {w.offset(3, 0), w.offset(3, 2)},
                                      {w.offset(5, 1), w.offset(5, 1)}};
    w.doc.set_extra_selections(others);
    std::vector<editor::LineRow> rows = current_line_rows(w.doc, visible);
    EXPECT_EQ(rows, (std::vector<editor::LineRow>{{1, 0}, {2, 0}}));
    draw_current_line_highlights(*w.canvas, w.view, visible, PANE);
    ASSERT_EQ(w.ops.size(), 2u);
    EXPECT_EQ(w.ops[1].rect.y, TEXT_CLIP.y + 2 * L);

    // A selected primary gets none; the others count only while the set is
    // stamped with the primary selection as it stands.
    w.doc.set_selection(w.offset(1, 0), w.offset(1, 2));
    EXPECT_EQ(current_line_rows(w.doc, visible), (std::vector<editor::LineRow>{{2, 0}}));
    w.doc.primary_anchor = w.doc.primary_head = w.offset(4, 1);
    EXPECT_EQ(current_line_rows(w.doc, visible), (std::vector<editor::LineRow>{{4, 0}}));

    // Carets on two rows of one wrapped line get a band each.
    SpanWindow wrapped("aaaa bbbb cccc dddd\nx");
    ASSERT_TRUE(wrapped.doc.refresh_wrap_rows(editor::SoftWrap::On, 10, 4));
    const uint64_t b1 = wrapped.doc.wrap_breaks(0).breaks[0];
    wrapped.doc.set_selection(1, 1);
    const core::Selection more[] = {{2, 2}, {b1 + 1, b1 + 1}};
    wrapped.doc.set_extra_selections(more);
    const editor::LineRun all[] = {{0, 2}};
    EXPECT_EQ(current_line_rows(wrapped.doc, all), (std::vector<editor::LineRow>{{0, 0}, {0, 1}}));
}

TEST(SelectionPaint, CurrentLineBandSpansThePaneOnTheCaretsRow) {
    SpanWindow w("aaaa bbbb cccc dddd\nx\ny\nz");
    ASSERT_TRUE(w.doc.refresh_wrap_rows(editor::SoftWrap::On, 10, 4));
    w.view.first_row = 1;
    w.view.scroll_offset = 5;
    const editor::LineRun visible[] = {{0, 3}};
    w.ops.clear();
    draw_current_line_highlight(*w.canvas, w.view, visible, PANE, 0, 1);
    draw_current_line_highlight(*w.canvas, w.view, visible, PANE, 2, 0);
    draw_current_line_highlight(*w.canvas, w.view, visible, PANE, 3, 0);
    ASSERT_EQ(w.ops.size(), 2u);
    const uint64_t rows0 = w.doc.wrap_breaks(0).row_count();
    EXPECT_EQ(w.ops[0].rect, (Rect{PANE.x + 6, TEXT_CLIP.y - 5, PANE.width - 12, L}));
    EXPECT_EQ(w.ops[1].rect, (Rect{PANE.x + 6, TEXT_CLIP.y - 5 + float(rows0) * L, PANE.width - 12, L}));
    for (const CanvasOp& op : w.ops) {
        EXPECT_EQ(op.radius, 6);
        EXPECT_EQ(op.color, w.app.theme->color(ThemeSlot::CurrentLine));
        EXPECT_EQ(op.clip, PANE);
    }
    // A running fold band raises the rows from its end on.
    w.view.fold_band = FoldBand{0, 2, 7, {}};
    w.ops.clear();
    draw_current_line_highlight(*w.canvas, w.view, visible, PANE, 2, 0);
    draw_current_line_highlight(*w.canvas, w.view, visible, PANE, 0, 1);
    EXPECT_EQ(w.ops[0].rect.y, TEXT_CLIP.y - 5 + float(rows0) * L - 7);
    EXPECT_EQ(w.ops[1].rect.y, TEXT_CLIP.y - 5);
}

TEST(SelectionPaint, SelectionsOfTheViewAsOneShapeEach) {
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += "abcdefgh\n";
    SpanWindow w(text);
    w.view.first_row = 2;
    // Only line 2 shows; lines 1 and 3 are selected around it, so all its
    // corners are square though it alone is painted.
    const editor::LineRun one_line[] = {{2, 3}};
    w.doc.set_selection(w.offset(1, 0), w.offset(4, 0));
    draw_selections(*w.canvas, w.view, one_line, true);
    ASSERT_EQ(w.ops.size(), 1u);
    EXPECT_EQ(w.ops[0].rect, (Rect{LEFT, TEXT_CLIP.y, w.brk(8) - LEFT, L}));
    EXPECT_EQ(w.ops[0].radius, 0);
    EXPECT_EQ(w.ops[0].clip, TEXT_CLIP);
    EXPECT_EQ(w.ops[0].color, w.app.theme->color(ThemeSlot::TextSelection));

    // The other selections of a current set: empty and out-of-view ones
    // paint nothing.
    const editor::LineRun view_lines[] = {{2, 6}};
    w.doc.set_selection(w.offset(2, 1), w.offset(2, 3));
    const core::Selection others[] = {
        {w.offset(3, 2), w.offset(4, 1)}, {w.offset(5, 2), w.offset(5, 2)}, {w.offset(8, 0), w.offset(8, 4)}};
    w.doc.set_extra_selections(others);
    w.ops.clear();
    draw_selections(*w.canvas, w.view, view_lines, false);
    ASSERT_EQ(w.ops.size(), 3u);
    EXPECT_EQ(w.ops[0].rect, (Rect{w.x(1), TEXT_CLIP.y, w.x(3) - w.x(1), L}));
    EXPECT_EQ(w.ops[1].rect.y, TEXT_CLIP.y + L);
    EXPECT_EQ(w.ops[2].rect, (Rect{LEFT, TEXT_CLIP.y + 2 * L, w.x(1) - LEFT, L}));
    for (const CanvasOp& op : w.ops)
        EXPECT_EQ(op.color, w.app.theme->color(ThemeSlot::TextSelectionUnfocused));

    // A wrapped document paints one rectangle per row.
    SpanWindow wrapped("aaaa bbbb cccc dddd eeee\nxy");
    ASSERT_TRUE(wrapped.doc.refresh_wrap_rows(editor::SoftWrap::On, 10, 4));
    const editor::LineRun all[] = {{0, 2}};
    wrapped.doc.set_selection(2, wrapped.offset(1, 1));
    draw_selections(*wrapped.canvas, wrapped.view, all, true);
    EXPECT_EQ(wrapped.ops.size(), wrapped.doc.wrap_breaks(0).row_count() + 1);
}

} // namespace
