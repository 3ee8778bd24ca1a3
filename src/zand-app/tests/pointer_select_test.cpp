// Selecting with the pointer in the editor text: drags to a point and
// column drags, the sticky rows under the pointer and a press on one, and
// the rows of sticky headers a caret stays below.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/tests/editor_pane_fixture.h"
#include "zand-config/settings.h"
#include "zand-editor/document.h"
#include "zand-workspace/file_tree.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using Sels = std::vector<editor::Selection>;
using W = PaneWindow;

namespace {

// `depth` scopes inside each other, then a body at the innermost level.
std::string nested_scopes(size_t depth, size_t body_lines) {
    std::string text;
    for (size_t i = 0; i < depth; ++i)
        text += std::string(2 * i, ' ') + "s\n";
    for (size_t i = 0; i < body_lines; ++i)
        text += std::string(2 * depth, ' ') + "x\n";
    return text;
}

} // namespace

// The drag state is set by hand with its fixed end at character 0, so each call moves just the
// head. The first point is 40 below a view 500 high, which makes the view scroll; the second is
// back inside it.
TEST(PointerSelect, DraggingBelowTheTextSelectsToTheBottomRowAndLeftOfItFromColumnZero) {
    W w;
    editor::Document& doc = w.open_lines(100);
    w.app.input_state.pointer_drag = {.kind = PointerDrag::Kind::AddedCaret, .start = 0};
    w.app.drag_select_to(W::x_of(3), W::TOP + 500 + 40);
    // The view scrolled down and the head is on the row at its bottom.
    ASSERT_GT(doc.scroll_y, 0);
    // 499 is the last whole unit inside the view. Since scroll_y counts rows, it is added after
    // dividing by the row height, and the floor comes last so that a fractional scroll still gives
    // the right line.
    uint64_t bottom_line = uint64_t(std::floor(499 / W::ROW + doc.scroll_y));
    EXPECT_EQ(doc.primary(), (editor::Selection{0, doc.text().line_to_char(bottom_line) + 3}));

    // Kept so that the second drag can be shown to leave the scroll alone, and to work out which
    // line lies under its point.
    float scrolled = doc.scroll_y;
    w.app.drag_select_to(5, W::y_of(2));
    EXPECT_EQ(doc.scroll_y, scrolled) << "inside the text nothing scrolls";
    uint64_t row_line = uint64_t(std::floor((W::y_of(2) - W::TOP) / W::ROW + scrolled));
    // The point at x 5 is left of the text, so the head falls on the line's first character with
    // no column added.
    EXPECT_EQ(doc.primary(), (editor::Selection{0, doc.text().line_to_char(row_line)}));
}

TEST(PointerSelect, BoxDragsOverShortLinesLeaveCaretsAtTheirEnds) {
    W w;
    editor::Document& doc = w.open("abcdefghij\nabc\nab\nabcdefghij");
    // For a box drag start is the anchor's line and end its column, not character offsets.
    w.app.input_state.pointer_drag = {.kind = PointerDrag::Kind::Box, .start = 0, .end = 3};
    w.app.drag_box_select(W::x_of(8), W::y_of(2));
    EXPECT_EQ(doc.selection_snapshot().selections, (Sels{{3, 8}, {14, 14}, {17, 17}}));
    // The primary selection is the one on the pointer's line, not the one on the anchor's.
    EXPECT_EQ(doc.primary(), (editor::Selection{17, 17}));
    // Back over the anchor line: one selection.
    w.app.drag_box_select(W::x_of(6), W::y_of(0));
    // The box is worked out again from the anchor, so the carets left by the larger box are gone.
    EXPECT_EQ(doc.selection_snapshot().selections, (Sels{{3, 6}}));

    // The corner may lie past a line's end; below the text it is the last row.
    EXPECT_EQ(w.app.box_point_at(W::x_of(40), W::y_of(1)), (std::pair<uint64_t, uint64_t>{1, 40}));
    EXPECT_EQ(w.app.box_point_at(W::x_of(2), W::y_of(30)), (std::pair<uint64_t, uint64_t>{3, 2}));
}

TEST(PointerSelect, StickyRowsAreFoundInTheirBandsOutsideTheScrollbarAndTheFindBar) {
    struct Case {
        const char* name;
        // The third number of a row is its offset from the top of the text. The row at 20 covers
        // 20 to 40, so a point at 25 hits it; the one at -10 covers -10 to 10, so 5 hits and 15
        // misses.
        std::vector<StickyRow> rows;
        float x, y;
        bool find_bar;
        std::optional<StickyRowHit> hit;
    } cases[] = {
        {"the first row", {{10, 0, 0}, {20, 1, 20}}, 500, W::TOP + 5, false, StickyRowHit{10, 0}},
        {"the second row", {{10, 0, 0}, {20, 1, 20}}, 500, W::TOP + 25, false, StickyRowHit{20, 1}},
        {"below the rows", {{10, 0, 0}, {20, 1, 20}}, 500, W::TOP + 45, false, std::nullopt},
        {"a row pushed up shows only its lower part",
         {{10, 0, -10}},
         500,
         W::TOP + 5,
         false,
         StickyRowHit{10, 0}},
        {"under a row pushed up", {{10, 0, -10}}, 500, W::TOP + 15, false, std::nullopt},
        {"the scrollbar strip", {{10, 0, 0}}, 995, W::TOP + 5, false, std::nullopt},
        {"the find bar", {{10, 0, 0}}, 700, W::TOP + 5, true, std::nullopt},
        {"outside the editor area", {{10, 0, 0}}, -5, W::TOP + 5, false, std::nullopt},
    };
    for (const Case& c : cases) {
        W w;
        w.open_lines(100);
        // Written straight into the pane, so the lookup can be tested without painting.
        w.app.pane.sticky_rows = c.rows;
        // The bar spans x 600 to 900 and the top 40 units, so the point at 700 lies over both it
        // and the sticky row; the bar wins.
        if (c.find_bar) w.app.layout.find_bar = {600, W::TOP, 300, 40};
        std::optional<StickyRowHit> hit = w.app.sticky_row_at(c.x, c.y);
        // An assertion that stops the test, because the lines below read c.hit as soon as hit has
        // a value.
        ASSERT_EQ(hit.has_value(), c.hit.has_value()) << c.name;
        if (hit) {
            EXPECT_EQ(hit->line, c.hit->line) << c.name;
            EXPECT_EQ(hit->row, c.hit->row) << c.name;
        }
    }
}

TEST(PointerSelect, APressOnAStickyRowShowsItsLineInItsPlace) {
    struct Case {
        const char* name;
        size_t lines;
        uint64_t line, row;
        // The scroll that puts the line at its sticky row is line minus row: 20 - 1 = 19. For 30
        // lines it stops at 15, which caps both 28 - 1 = 27 and 29 - 0 = 29.
        float scroll;
    } cases[] = {
        {"the second of three: one row below the top", 100, 20, 1, 19},
        {"near the end of a short text: the largest scroll", 30, 28, 1, 15},
        {"past the last line: the last line", 30, 99, 0, 15},
    };
    for (const Case& c : cases) {
        W w;
        editor::Document& doc = w.open_lines(c.lines);
        // Differs from every expected scroll, so a press that leaves the view where it was fails.
        doc.scroll_y = 5;
        w.app.focus = Focus::FileTree;
        w.app.press_sticky_row(c.line, c.row, W::x_of(2));
        uint64_t line = std::min<uint64_t>(c.line, c.lines - 1);
        // The press is at column 2, so the caret lands there and not at the start of the line.
        uint64_t caret = doc.text().line_to_char(line) + 2;
        EXPECT_EQ(doc.primary(), (editor::Selection{caret, caret})) << c.name;
        EXPECT_FLOAT_EQ(doc.scroll_y, c.scroll) << c.name;
        EXPECT_EQ(w.app.focus, Focus::Editor) << c.name;
    }
}

// The margin is the number of scopes around the line, lowered to 5 at most and further in a short
// view. Rows are 20 high, so a height of 140 shows 7 of them and four scopes give a margin of 2.
TEST(PointerSelect, TheCaretMarginCountsTheScopesAroundItsLine) {
    struct Case {
        const char* name;
        bool sticky;
        size_t depth;
        float view_height;
        uint64_t line;
        uint64_t margin;
    } cases[] = {
        {"sticky scroll off", false, 4, 500, 10, 0},
        {"a view of 7 rows with 4 scopes", true, 4, 140, 10, 2},
        {"a tall view with 4 scopes", true, 4, 500, 10, 4},
        {"never more than 5", true, 7, 500, 10, 5},
        {"a header line is not inside its own scope", true, 4, 500, 0, 0},
        {"the second header is inside the first", true, 4, 500, 1, 1},
    };
    for (const Case& c : cases) {
        W w;
        w.app.settings.editor.sticky_scroll = c.sticky;
        w.app.layout.text_area.height = c.view_height;
        w.open(nested_scopes(c.depth, 20));
        EXPECT_EQ(w.app.caret_margin_rows(c.line), c.margin) << c.name;
    }
    // A tab that does not show its source text has no sticky rows.
    W w;
    w.open(nested_scopes(4, 20));
    w.app.active_document()->diff_tab = std::make_unique<editor::DiffTabState>();
    EXPECT_EQ(w.app.caret_margin_rows(10), 0u);
}

TEST(PointerSelect, AKeystrokeAtTheTopOfALongTextReadsOnlyTheLinesNearIt) {
    // A keystroke keeps the caret below the sticky headers, then paints: the
    // scopes are found from the lines near the caret and the view, not from
    // the whole text lexed and scanned again.
    std::string text = "class C:\n";
    for (int i = 0; i < 100'000; ++i)
        text += "    def f" + std::to_string(i) + "(self):\n        return " + std::to_string(i) + "\n";
    W w;
    editor::Document& doc = w.open(text);
    doc.detect_language("module.py");
    doc.scroll_y = 2;
    const uint64_t caret = doc.text().line_to_char(4) + 8;
    doc.set_selection(caret, caret);
    w.app.needs_redraw = true;
    w.app.redraw();
    // A running total, read after the first paint so that the difference covers just the
    // keystroke, the margin lookup and the second paint.
    const uint64_t read = editor::scope_lines_read();
    w.app.apply_edit_action(editor::EditAction::with_text(editor::EditActionKind::InsertText, "x"));
    EXPECT_EQ(w.app.caret_margin_rows(4), 2u);
    w.app.redraw();
    EXPECT_LT(editor::scope_lines_read() - read, 2'000u);
    EXPECT_LT(doc.lex.states.size(), 1'000u) << "lines lexed";
}
