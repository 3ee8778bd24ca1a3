// The pointer in a diff tab: presses and drags on the left text select in
// the view, on the right text of a work-tree diff they place the followed
// document's carets; drags held outside the body scroll a row per move; the
// middle button and Shift+Alt start column selections; bad points change
// nothing.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/diff/state/diff_pointer.h"
#include "zand-app/diff/diff_pointer.h"
#include "zand-app/diff/diff_tabs.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-shell/fake_shell.h"
#include "zand-workspace/file_tree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <limits>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;
using Kind = PointerDrag::Kind;
using Sels = std::vector<editor::Selection>;

constexpr uint8_t LEFT = 0, MIDDLE = 2;
constexpr shell::Modifiers NONE{}, SHIFT{.shift = true}, ALT{.alt = true}, SHIFT_ALT{.shift = true, .alt = true};
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// An editor area of 1000 × 400 from y 60 with rows of 20 px and chars of
// 10 px: the 36 px header, then the body from y 96 to 460. Gutters of two
// digits are 40 px wide, so the left text spans x 0 to 420, its gutter 442
// to 482, the right gutter 518 to 558 and the right text 580 to 1000; each
// text starts 10 px into its column.
constexpr float BODY_TOP = 96, ROW = 20, CHAR = 10;
constexpr float LEFT_TEXT = 0, LEFT_GUTTER = 450, RIGHT_GUTTER = 530, RIGHT_TEXT = 580;

float left_x(uint64_t column) {
    return LEFT_TEXT + 10 + CHAR * float(column) + 1;
}
float right_x(uint64_t column) {
    return RIGHT_TEXT + 10 + CHAR * float(column) + 1;
}
float row_y(uint64_t row) {
    return BODY_TOP + ROW * float(row) + 5;
}

// Tab 0 is the followed document of f.txt, tab 1 the diff tab of `left`
// against it.
struct DiffWindow {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    test_support::TempDir dir;
    fs::path path = dir.path() / "f.txt";

    DiffWindow(std::string_view left, std::string_view right, bool followed_open = true) {
        give_window(shell, app);
        std::ofstream(path) << right;
        if (followed_open) open_document(app, right, path);
        open_diff_document(app, left, right, path);
        app.layout.editor_area = {0, 60, 1000, 400};
        app.fonts.editor_line_height = ROW;
        app.editor_char_width = CHAR;
        app.focus = Focus::Editor;
    }
    editor::Document& diff() { return *app.active_document(); }
    editor::DiffView& view() { return diff().diff_tab->view; }
    editor::Document& file() { return app.documents.documents[0]; }
    Sels selections() { return file().selection_snapshot().selections; }
    void move(float x, float y) { app.handle_window_event(shell::PointerMoved{x, y}); }
    void press(float x, float y, shell::Modifiers mods = NONE, uint8_t button = LEFT) {
        if (mods != app.input_state.modifiers) app.handle_window_event(shell::ModifiersChanged{mods});
        move(x, y);
        app.handle_window_event(shell::Button{true, button});
    }
    void release(uint8_t button = LEFT) { app.handle_window_event(shell::Button{false, button}); }
    // A press and release that a later press does not count with.
    void click(float x, float y, shell::Modifiers mods = NONE, int times = 1) {
        for (int i = 0; i < times; ++i) {
            press(x, y, mods);
            release();
        }
        shell.clock->advance(1s);
    }
    const PointerDrag& drag() const { return app.input_state.pointer_drag; }
};

using LeftSel = std::optional<std::pair<uint64_t, uint64_t>>;

} // namespace

TEST(DiffPointer, TheTextColumnsAreWhereTheCursorShowsTheBeam) {
    DiffWindow w("a\n", "b\n");
    struct Case {
        float x, y;
        bool text, right_text;
    } cases[] = {
        {left_x(0), row_y(0), true, false},   {right_x(0), row_y(0), true, true},
        {LEFT_GUTTER, row_y(0), false, false}, {RIGHT_GUTTER, row_y(0), false, false},
        {left_x(0), 80, false, false},         {NaN, row_y(0), false, false},
        {419.9f, row_y(0), true, false},       {420, row_y(0), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(w.app.diff_over_text(c.x, c.y), c.text) << c.x << " " << c.y;
        EXPECT_EQ(w.app.diff_over_right_text(c.x, c.y), c.right_text) << c.x << " " << c.y;
    }
    // A right side without a path is no text to the pointer.
    w.view().right.path.reset();
    EXPECT_FALSE(w.app.diff_over_text(right_x(0), row_y(0)));
    EXPECT_TRUE(w.app.diff_over_text(left_x(0), row_y(0)));
    w.app.documents.active = 0;
    EXPECT_FALSE(w.app.diff_over_text(left_x(0), row_y(0))) << "no diff tab, no diff text";
}

TEST(DiffPointer, LeftPressesSelectByUnitAndExtendWithShift) {
    // Line 1 starts at 11, line 2 ("\tx") at 15, the text ends at 18; tabs
    // are 4 columns wide.
    const std::string left = "alpha beta\nold\n\tx\n";
    struct Case {
        const char* name;
        float x, y;
        int presses;
        LeftSel selection;
        PointerDrag drag;
    } cases[] = {
        {"a caret", left_x(2), row_y(0), 1, {{2, 2}}, {.kind = Kind::DiffText, .unit = 0, .start = 2, .end = 2}},
        {"a word", left_x(7), row_y(0), 2, {{6, 10}}, {.kind = Kind::DiffText, .unit = 1, .start = 6, .end = 10}},
        {"a line with its break",
         left_x(1),
         row_y(0),
         3,
         {{0, 11}},
         {.kind = Kind::DiffText, .unit = 2, .start = 0, .end = 11}},
        {"the gutter selects the line",
         LEFT_GUTTER,
         row_y(1),
         1,
         {{11, 15}},
         {.kind = Kind::DiffText, .unit = 2, .start = 11, .end = 15}},
        {"right of the line's end: before its break", left_x(30), row_y(1), 1, {{14, 14}}, {}},
        {"below the last row: the end of the text", left_x(0), row_y(9), 1, {{18, 18}}, {}},
        {"the left half of a tab: before it", left_x(1), row_y(2), 1, {{15, 15}}, {}},
        {"the right half of a tab: after it", left_x(3), row_y(2), 1, {{16, 16}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiffWindow w(left, "new\n");
        w.diff().tab_width_override = 4;
        w.click(c.x, c.y, NONE, c.presses);
        EXPECT_EQ(w.view().left_selection, c.selection);
        EXPECT_FALSE(w.view().right_focused);
        EXPECT_EQ(w.app.focus, Focus::Editor);
        w.press(c.x, c.y);
        if (c.drag.kind != Kind::None && c.presses == 1) {
            EXPECT_EQ(w.drag(), c.drag);
        }
    }

    // Shift extends from the selection's anchor; a Shift double press
    // selects the word.
    DiffWindow w(left, "new\n");
    w.click(left_x(2), row_y(0));
    w.click(left_x(8), row_y(0), SHIFT);
    EXPECT_EQ(w.view().left_selection, LeftSel({2, 8}));
    w.click(left_x(1), row_y(0), SHIFT);
    EXPECT_EQ(w.view().left_selection, LeftSel({2, 1}));
    w.click(left_x(7), row_y(0), SHIFT, 2);
    EXPECT_EQ(w.view().left_selection, LeftSel({6, 10}));
}

TEST(DiffPointer, AFoldRowOrAControlChangesNoSelection) {
    // One change on line 0 and 20 unchanged lines: rows 1 to 4 show lines 1
    // to 4, row 5 folds the rest.
    std::string left = "a\n", right = "b\n";
    for (int i = 1; i <= 20; ++i) {
        left += "same\n";
        right += "same\n";
    }
    DiffWindow w(left, right);
    ASSERT_TRUE(std::holds_alternative<editor::DiffFoldRow>(w.view().left_rows[5]));
    w.click(left_x(1), row_y(1));
    const LeftSel before = w.view().left_selection;
    w.click(left_x(1), row_y(5));
    EXPECT_EQ(w.view().left_selection, before);
    const Sels caret = w.selections();
    w.click(right_x(1), row_y(5));
    EXPECT_EQ(w.selections(), caret);

    // A painted control under the press runs its action instead.
    w.click(left_x(1), row_y(1));
    w.app.diff_targets = {DiffTarget{{0, BODY_TOP + 5 * ROW, 482, ROW}, {DiffTabActionKind::ExpandRun, 1}}};
    w.click(left_x(1), row_y(5));
    EXPECT_EQ(w.view().expanded_runs, std::vector<uint64_t>{1});
    EXPECT_EQ(w.view().left_selection, before);
}

TEST(DiffPointer, RightPressesPlaceTheFollowedDocumentsCarets) {
    // Line 1 starts at 6, line 2 at 10, the text ends at 20.
    const std::string right = "hello\nold\nfoo bar x\n";
    struct Case {
        const char* name;
        float x, y;
        int presses;
        shell::Modifiers mods;
        Sels selections;
    } cases[] = {
        {"a caret", right_x(2), row_y(1), 1, NONE, {{8, 8}}},
        {"right of the line's end: before its break", right_x(40), row_y(1), 1, NONE, {{9, 9}}},
        {"below the last row: the end of the document", right_x(0), row_y(12), 1, NONE, {{20, 20}}},
        {"a word", right_x(5), row_y(2), 2, NONE, {{14, 17}}},
        {"a line", right_x(5), row_y(2), 3, NONE, {{10, 20}}},
        {"the gutter selects the line", RIGHT_GUTTER, row_y(0), 1, NONE, {{0, 6}}},
        {"Shift extends from the primary anchor", right_x(3), row_y(2), 1, SHIFT, {{1, 13}}},
        {"Alt adds a cursor", right_x(3), row_y(2), 1, ALT, {{1, 1}, {13, 13}}},
        {"Alt on a cursor removes it", right_x(3), row_y(2), 1, ALT, {{1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiffWindow w("x\n", right);
        w.file().set_selections(Sels{{1, 1}}, 0);
        if (std::string_view(c.name).starts_with("Alt on")) w.file().set_selections(Sels{{1, 1}, {13, 13}}, 1);
        w.view().left_selection = std::pair<uint64_t, uint64_t>(0, 1);
        w.app.input_state.preedit_editor = "ni";
        w.click(c.x, c.y, c.mods, c.presses);
        EXPECT_EQ(w.selections(), c.selections);
        EXPECT_TRUE(w.view().right_focused);
        EXPECT_EQ(w.view().left_selection, std::nullopt);
        EXPECT_TRUE(w.app.input_state.preedit_editor.empty());
        EXPECT_EQ(w.app.documents.active, 1u) << "the diff tab stays in front";
    }

    // A press on a document that is not open opens it behind the tab.
    DiffWindow closed("x\n", right, false);
    ASSERT_EQ(closed.app.documents.documents.size(), 1u);
    closed.click(right_x(2), row_y(1));
    ASSERT_EQ(closed.app.documents.documents.size(), 2u);
    EXPECT_EQ(closed.app.documents.documents[1].primary(), (editor::Selection{8, 8}));
    EXPECT_TRUE(closed.app.documents.documents[0].diff_tab);
    EXPECT_EQ(closed.app.documents.active, 0u);
    EXPECT_TRUE(closed.app.documents.documents[0].diff_tab->view.right_focused);

    // A diff whose right side has no path leaves the right text alone.
    DiffWindow fixed("x\n", right);
    fixed.view().right.path.reset();
    fixed.view().right_focused = false;
    fixed.click(right_x(2), row_y(1));
    EXPECT_EQ(fixed.selections(), (Sels{{0, 0}}));
    EXPECT_FALSE(fixed.view().right_focused);
}

TEST(DiffPointer, DragsExtendByTheirUnitAndNeverOpenAFile) {
    const std::string text = "one two three\nfour five\n";
    DiffWindow w(text, text);
    // A word drag on the left, forward and then back past its anchor.
    w.press(left_x(5), row_y(0));
    w.release();
    w.press(left_x(5), row_y(0));
    EXPECT_EQ(w.drag(), (PointerDrag{.kind = Kind::DiffText, .unit = 1, .start = 4, .end = 7}));
    w.move(left_x(2), row_y(1));
    EXPECT_EQ(w.view().left_selection, LeftSel({4, 18}));
    w.move(left_x(1), row_y(0));
    EXPECT_EQ(w.view().left_selection, LeftSel({7, 0}));
    w.release();
    EXPECT_EQ(w.drag().kind, Kind::None);
    w.shell.clock->advance(1s);

    // A caret drag on the right.
    w.press(right_x(1), row_y(0));
    w.move(right_x(3), row_y(0));
    EXPECT_EQ(w.selections(), (Sels{{1, 3}}));
    w.release();
    w.shell.clock->advance(1s);

    // An added caret's drag selects from it, keeping the other.
    w.press(right_x(2), row_y(1), ALT);
    EXPECT_EQ(w.drag().alt, 1);
    w.move(right_x(4), row_y(1));
    EXPECT_EQ(w.selections(), (Sels{{1, 3}, {16, 18}}));
    w.release();

    // The followed file closed meanwhile: a drag finds no document and opens
    // none.
    w.shell.clock->advance(1s);
    w.press(right_x(1), row_y(0), NONE);
    w.app.documents.documents.erase(w.app.documents.documents.begin());
    w.app.documents.active = 0;
    w.move(right_x(5), row_y(1));
    EXPECT_EQ(w.app.documents.documents.size(), 1u);
}

TEST(DiffPointer, ADragOutsideTheBodyScrollsOneRowPerMove) {
    std::string left, right;
    for (int i = 0; i < 100; ++i) {
        left += "line " + std::to_string(i) + "\n";
        right += "line " + std::to_string(i) + "\n";
    }
    DiffWindow w(left, right);
    w.diff().scroll_y = 2;
    w.press(left_x(0), row_y(3));
    w.move(left_x(0), 10);
    EXPECT_FLOAT_EQ(w.diff().scroll_y, 1);
    w.move(left_x(0), 10);
    w.move(left_x(0), 10);
    EXPECT_FLOAT_EQ(w.diff().scroll_y, 0) << "never below row 0";
    // The pointer is held on the body's first row: back from line 5 to the
    // start of line 0.
    EXPECT_EQ(w.view().left_selection, LeftSel({w.view().left.text.line_to_char(5), 0}));
    w.move(left_x(0), 470);
    EXPECT_FLOAT_EQ(w.diff().scroll_y, 1);
    w.release();

    // The held y: inside the body, or its top + 1 when the area has no room.
    EXPECT_FLOAT_EQ(diff_drag_autoscroll(w.app, 200), 200);
    EXPECT_FLOAT_EQ(diff_drag_autoscroll(w.app, 500), 459);
    w.app.layout.editor_area.height = 30;
    EXPECT_FLOAT_EQ(diff_drag_autoscroll(w.app, 200), BODY_TOP + 1);
    EXPECT_FLOAT_EQ(diff_drag_autoscroll(w.app, 0), BODY_TOP + 1);
}

TEST(DiffPointer, TheMiddleButtonAndShiftAltStartAColumnSelection) {
    const std::string right = "abcdef\nabcdef\nabcdef\n";
    for (bool middle : {true, false}) {
        SCOPED_TRACE(middle ? "middle" : "shift alt");
        DiffWindow w("x\n", right);
        w.app.focus = Focus::FileTree;
        w.view().left_selection = std::pair<uint64_t, uint64_t>(0, 1);
        w.press(right_x(1), row_y(0), middle ? NONE : SHIFT_ALT, middle ? MIDDLE : LEFT);
        EXPECT_EQ(w.drag(), (PointerDrag{.kind = Kind::DiffPointer, .start = 0, .end = 1}));
        EXPECT_EQ(w.app.focus, Focus::Editor);
        EXPECT_TRUE(w.view().right_focused);
        EXPECT_EQ(w.view().left_selection, std::nullopt);
        w.move(right_x(3), row_y(2));
        EXPECT_EQ(w.selections(), (Sels{{1, 3}, {8, 10}, {15, 17}}));
        EXPECT_EQ(w.file().selection_history.back.size(), 1u);
    }
    // Not on the left text, nor on a diff without a followed side.
    DiffWindow w("x\n", right);
    w.press(left_x(0), row_y(0), NONE, MIDDLE);
    EXPECT_EQ(w.drag().kind, Kind::None);
}

TEST(DiffPointer, BadPointsAndGeometryChangeNothing) {
    struct Case {
        const char* name;
        void (*set)(App&);
        float x, y;
    } cases[] = {
        {"a NaN point", [](App&) {}, NaN, NaN},
        {"an infinite point", [](App&) {}, std::numeric_limits<float>::infinity(), row_y(0)},
        {"rows without height", [](App& a) { a.fonts.editor_line_height = 0; }, left_x(0), row_y(0)},
        {"no char advance", [](App& a) { a.editor_char_width = 0; }, 12, row_y(0)},
        {"a NaN scroll", [](App& a) { a.active_document()->scroll_y = NaN; }, left_x(0), row_y(0)},
        {"an empty area", [](App& a) { a.layout.editor_area = {}; }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiffWindow w("a\nb\n", "a\nc\n");
        c.set(w.app);
        w.press(c.x, c.y);
        w.move(c.x, c.y + 1);
        w.move(NaN, NaN);
        w.release();
        w.app.open_context_menu_at_pointer(c.x, c.y);
        // Whatever was selected lies in the text.
        if (w.view().left_selection) {
            EXPECT_LE(w.view().left_selection->second, 4u);
        }
        EXPECT_EQ(w.app.diff_left_offset_at(NaN, NaN), std::nullopt);
        EXPECT_EQ(diff_right_location(w.app, FollowedOpening::OnlyIfOpen, NaN, NaN), std::nullopt);
    }
}
