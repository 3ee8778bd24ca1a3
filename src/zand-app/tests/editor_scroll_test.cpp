// Scrolling the active document: the scroll limits, keeping the caret in
// view below the sticky headers, the eased scroll animation and the text
// offset under a window point.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/tests/editor_pane_fixture.h"
#include "zand-config/settings.h"
#include "zand-editor/document.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using namespace std::chrono_literals;

namespace {

// Three scopes inside each other, then a long body at the innermost level.
std::string nested_scopes(size_t body_lines) {
    std::string text = "a\n  b\n    c\n";
    for (size_t i = 0; i < body_lines; ++i)
        text += "      x\n";
    return text;
}

} // namespace

TEST(EditorScroll, LimitsLeaveTheLastRowsAboveTheViewsBottom) {
    struct Case {
        const char* name;
        size_t lines;
        float row;
        bool header_band;
        float max_rows;
    } cases[] = {
        {"100 rows of 20 px in 500 px", 100, 20, false, 85},
        {"a text exactly as high as the view", 25, 20, false, 0},
        {"one row more", 26, 20, false, 11},
        {"a shorter text", 3, 20, false, 0},
        {"no row height", 100, 0, false, 0},
        // A diff tab's header band takes 36 px of a 536 px area.
        {"below a header band", 100, 20, true, 85},
    };
    for (const Case& c : cases) {
        PaneWindow w;
        w.open_lines(c.lines);
        w.app.fonts.editor_line_height = c.row;
        if (c.header_band) {
            w.app.layout.editor_area.height = 536;
            // The tab's rows are its view's: the same lines on both sides.
            const editor::DocumentText& t = w.doc().text();
            const std::string lines = t.slice_string(0, t.len_chars());
            w.doc().diff_tab = std::make_unique<editor::DiffTabState>(editor::DiffTabState{editor::DiffView::new_view(
                editor::TextSnapshot::new_snapshot("HEAD", lines, std::nullopt, syntax::PLAIN_TEXT),
                editor::TextSnapshot::new_snapshot("Working Tree", lines, std::nullopt, syntax::PLAIN_TEXT))});
        }
        EXPECT_FLOAT_EQ(w.app.max_scroll_rows(), c.max_rows) << c.name;
        if (c.row > 0) { EXPECT_FLOAT_EQ(w.app.scroll_extent_px(), c.max_rows * c.row + 500) << c.name; }
        // Clamping holds the scroll within them.
        w.doc().scroll_y = 1000;
        w.app.clamp_active_editor_scroll();
        EXPECT_FLOAT_EQ(w.doc().scroll_y, c.max_rows) << c.name;
        w.doc().scroll_y = -3;
        w.app.clamp_active_editor_scroll();
        EXPECT_EQ(w.doc().scroll_y, 0) << c.name;
    }
}

TEST(EditorScroll, SidewaysOnlyVisibleLinesWidenTheRangeAndWrappedTextNeverScrolls) {
    // A 200-char line in view: 8 columns of room past its end.
    PaneWindow w;
    editor::Document& doc = w.open(std::string(200, 'x') + "\nshort");
    doc.scroll_x = 5000;
    w.app.clamp_active_editor_scroll();
    EXPECT_FLOAT_EQ(doc.scroll_x, 8 * 10 + (200 * 10 - 950 + 8));
    // At or left of the edge it rests at 0, a little right of it it stays.
    for (float x : {0.0f, -40.0f, NAN, 1.0f}) {
        doc.scroll_x = x;
        w.app.clamp_active_editor_scroll();
        EXPECT_FLOAT_EQ(doc.scroll_x, x == 1.0f ? 1.0f : 0.0f) << x;
    }

    // The same line far below the view does not count until it is in view.
    PaneWindow far;
    editor::Document& below = far.open(std::string(100 * 2, '\n') + std::string(200, 'x'));
    below.scroll_x = 300;
    far.app.clamp_active_editor_scroll();
    EXPECT_EQ(below.scroll_x, 0);

    // The caret past the right edge scrolls to show it with room after it.
    doc.scroll_x = 0;
    doc.set_selection(150, 150);
    w.app.reveal_caret();
    EXPECT_FLOAT_EQ(doc.scroll_x, 1500 - (950 - 8 - 40 - 12));
    // And back left, keeping four columns before it.
    doc.set_selection(20, 20);
    w.app.reveal_caret();
    EXPECT_FLOAT_EQ(doc.scroll_x, 160);

    // Before the first layout the text has no width: the caret moves
    // nothing sideways.
    PaneWindow bare;
    bare.app.layout.text_area.width = 0;
    editor::Document& early = bare.open("    int a = 1;");
    early.set_selection(8, 8);
    bare.app.reveal_caret();
    EXPECT_EQ(early.scroll_x, 0);

    // Soft-wrapped, nothing scrolls sideways.
    ASSERT_TRUE(doc.refresh_wrap_rows(editor::SoftWrap::On, 80, 4));
    doc.scroll_x = 300;
    w.app.clamp_active_editor_scroll();
    EXPECT_EQ(doc.scroll_x, 0);
    doc.scroll_x = 300;
    doc.set_selection(150, 150);
    w.app.reveal_caret();
    EXPECT_EQ(doc.scroll_x, 0);
}

TEST(EditorScroll, TheCaretStaysBelowTheStickyHeadersAndARowAboveTheBottom) {
    struct Case {
        const char* name;
        bool sticky;
        float scroll;
        uint64_t caret_line;
        float expected;
    } cases[] = {
        // 25 rows visible: rows 0..23 keep a full row under the caret.
        {"on the last row that keeps one under it", false, 0, 23, 0},
        {"one row below the last full row", false, 0, 25, 2},
        {"far below", false, 0, 104, 81},
        {"on the top row: one row above it", false, 50, 50, 49},
        {"up under three sticky headers", true, 50, 52, 49},
        {"three rows below the top under them", true, 50, 53, 50},
    };
    for (const Case& c : cases) {
        PaneWindow w;
        w.app.settings.editor.sticky_scroll = c.sticky;
        editor::Document& doc = w.open(nested_scopes(200));
        ASSERT_EQ(w.app.caret_margin_rows(c.caret_line), c.sticky ? 3u : 0u) << c.name;
        doc.scroll_y = c.scroll;
        uint64_t offset = doc.text().line_to_char(c.caret_line);
        doc.set_selection(offset, offset);
        w.app.reveal_caret();
        EXPECT_FLOAT_EQ(doc.scroll_y, c.expected) << c.name;
    }
}

TEST(EditorScroll, RevealingACaretInAFoldOpensIt) {
    PaneWindow w;
    editor::Document& doc = w.open_lines(60);
    const editor::DocumentText& t = doc.text();
    doc.set_folds(
        {{2, 50, t.line_to_char(2) + t.line_len_chars(2), t.line_to_char(50) + t.line_len_chars(50)}});
    ASSERT_EQ(doc.visual_row_count(), 12u);
    uint64_t inside = t.line_to_char(40);
    doc.set_selection(inside, inside);
    w.app.reveal_caret();
    EXPECT_EQ(doc.visual_row_count(), 60u);
    EXPECT_FLOAT_EQ(doc.scroll_y, 40 - 25 + 2);
}

TEST(EditorScroll, LargeChangesEaseOverAnEighthOfASecondSmallOnesJump) {
    PaneWindow w;
    editor::Document& doc = w.open_lines(200);
    doc.scroll_y = 40;
    w.app.animated_scroll_y(0);
    ASSERT_TRUE(w.app.frame.editor_scroll);
    EXPECT_FLOAT_EQ(w.app.shown_scroll_y(doc), 0);
    w.shell.clock->advance(62500us);
    // 1 − (1 − ½)³ of the way.
    EXPECT_FLOAT_EQ(w.app.shown_scroll_y(doc), 35);
    // A new scroll retargets the running animation without restarting it.
    doc.scroll_y = 80;
    EXPECT_FLOAT_EQ(w.app.shown_scroll_y(doc), 70);
    w.shell.clock->advance(62500us);
    EXPECT_FLOAT_EQ(w.app.shown_scroll_y(doc), 80);

    // Under two rows nothing animates; another document's animation stops.
    PaneWindow small;
    editor::Document& first = small.open_lines(200);
    small.app.frame.editor_scroll = FrameState::ScrollAnimation{first.id + 100, {}, 0, 0};
    first.scroll_y = 1.5f;
    small.app.animated_scroll_y(0);
    EXPECT_FALSE(small.app.frame.editor_scroll);
    EXPECT_FLOAT_EQ(small.app.shown_scroll_y(first), 1.5f);
}

TEST(EditorScroll, LinesScrollToAFractionOfTheViewOrStayWhenInView) {
    struct Case {
        const char* name;
        uint64_t line;
        bool only_if_needed;
        float fraction, expected;
    } cases[] = {
        {"centred", 100, false, 0.5f, 100 - 12.5f},
        {"a third down", 100, false, 1.0f / 3, 100 - 25.0f / 3},
        {"already in view stays", 20, true, 0.5f, 10},
        {"on the last full row it moves", 34, true, 0.5f, 34 - 12.5f},
        {"near the top: not above it", 3, false, 0.5f, 0},
        {"past the end: the last line, within the limit", 999, false, 0.0f, 185},
    };
    for (const Case& c : cases) {
        PaneWindow w;
        editor::Document& doc = w.open_lines(200);
        doc.scroll_y = 10;
        w.app.scroll_line_into_view(c.line, c.only_if_needed, c.fraction);
        EXPECT_FLOAT_EQ(doc.scroll_y, c.expected) << c.name;
    }
}

TEST(EditorScroll, PointsMapToTheTextUnderThem) {
    using W = PaneWindow;
    struct Case {
        const char* name;
        std::string text;
        float scroll_y, x, y;
        uint64_t expected;
    } cases[] = {
        {"a cell's left part: before its char", "abc\ndef", 0, W::x_of(1), W::y_of(1), 5},
        {"past its middle: after it", "abc\ndef", 0, W::x_of(1) + 5, W::y_of(1), 6},
        {"the gutter: the row's start", "abc\ndef", 0, 10, W::y_of(1), 4},
        {"right of the line: its end", "abc\ndef", 0, 900, W::y_of(0), 3},
        {"above the text: the top row", "abc\ndef", 0, W::x_of(2), 0, 2},
        {"on the last row: within it", "abc\ndef", 0, W::x_of(1), W::y_of(1) + 14, 5},
        {"one row below the last: the text's end", "abc\ndef\n", 0, W::x_of(0), W::y_of(3), 8},
        {"scrolled by rows", "a\nb\nc\nd", 2, W::x_of(0), W::y_of(1), 6},
        {"within a tab's cell: before it", "\tab", 0, W::x_of(1), W::y_of(0), 0},
        {"past the tab's middle: after it", "\tab", 0, W::x_of(3), W::y_of(0), 1},
    };
    for (const Case& c : cases) {
        PaneWindow w;
        editor::Document& doc = w.open(c.text);
        doc.scroll_y = c.scroll_y;
        EXPECT_EQ(w.app.editor_offset_at_point(c.x, c.y), c.expected) << c.name;
    }

    // Soft-wrapped: the continuation rows map into the same line.
    PaneWindow w;
    editor::Document& doc = w.open(std::string(30, 'x') + "\nend");
    ASSERT_TRUE(doc.refresh_wrap_rows(editor::SoftWrap::On, 10, 4));
    ASSERT_GT(doc.visual_row_count(), 3u);
    std::optional<uint64_t> second_row = w.app.editor_offset_at_point(W::x_of(0), W::y_of(1));
    ASSERT_TRUE(second_row);
    EXPECT_GT(*second_row, 0u);
    EXPECT_LT(*second_row, 30u);
    EXPECT_EQ(w.app.editor_offset_at_point(W::x_of(0), W::y_of(doc.visual_row_count())),
              doc.text().len_chars());

    // A point that is no number gives nothing; a huge one the nearest text.
    EXPECT_EQ(w.app.editor_offset_at_point(std::nanf(""), W::y_of(0)), std::nullopt);
    EXPECT_EQ(w.app.editor_offset_at_point(W::x_of(0), 1e30f), doc.text().len_chars());

    // No document, no offset.
    PaneWindow empty;
    EXPECT_EQ(empty.app.editor_offset_at_point(100, 100), std::nullopt);
}
