// Presses in editor text: repeated presses select a caret, a word and a
// line; the gutter, Control, Shift and Alt change what a press does; diff
// tabs and the merge view take their own presses; column selections start.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-git/conflict_region.h"
#include "zand-shell/fake_shell.h"
#include "zand-workspace/file_tree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using namespace std::chrono_literals;
using Kind = PointerDrag::Kind;
using Sels = std::vector<editor::Selection>;

namespace {

constexpr float TEXT_LEFT = 50, CELL_WIDTH = 10, CELL_HEIGHT = 20;
// Text starts a little right of the text area's left edge.
constexpr float TEXT_START = TEXT_LEFT + 8;
constexpr shell::Modifiers NONE{}, SHIFT{.shift = true}, CTRL{.ctrl = true}, ALT{.alt = true},
    SHIFT_ALT{.shift = true, .alt = true};

// A window with one document whose text lies in a grid of 10 × 20 px cells
// right of a 50 px gutter. Without `offsets` no row height is known, so a
// press finds no offset.
struct TextWindow {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    editor::Document* doc = nullptr;
    bool offsets = true;

    explicit TextWindow(std::string_view text) {
        give_window(shell, app);
        doc = &open_document(app, text);
        app.layout.editor_area = {0, 0, 1050, 800};
        app.layout.gutter = {0, 0, TEXT_LEFT, 800};
        app.layout.text_area = {TEXT_LEFT, 0, 1000, 800};
        app.editor_char_width = CELL_WIDTH;
    }
    // Near the left edge of the cell of a char on a line (a point past the
    // cell's middle is nearer the next char).
    static float x_of(uint64_t column) { return TEXT_START + CELL_WIDTH * float(column) + 1; }
    static float y_of(uint64_t line) { return CELL_HEIGHT * float(line) + 10; }

    void press(float x, float y, shell::Modifiers mods = NONE) {
        app.fonts.editor_line_height = offsets ? CELL_HEIGHT : 0;
        app.input_state.modifiers = mods;
        app.editor_press(x, y);
        shell.clock->advance(100ms);
    }
    editor::Selection primary() const { return doc->primary(); }
    Sels selections() const { return doc->selection_snapshot().selections; }
    const PointerDrag& drag() const { return app.input_state.pointer_drag; }
};

PointerDrag units(uint8_t unit, uint64_t start, uint64_t end) {
    return {.kind = Kind::TextUnits, .unit = unit, .start = start, .end = end};
}

PointerDrag lines(uint64_t line) {
    return {.kind = Kind::TextLines, .start = line};
}

} // namespace

TEST(EditorPress, RepeatedPressesPlaceACaretThenSelectAWordThenALine) {
    struct Case {
        const char* name;
        std::string text;
        uint64_t line, column;
        int presses;
        editor::Selection selected;
        PointerDrag drag;
        // The second press finds no offset, or comes after the repeat interval.
        bool second_has_no_offset = false;
        bool slow = false;
    } cases[] = {
        {"one press", "foo bar\nbaz", 0, 5, 1, {5, 5}, units(0, 5, 5)},
        {"two presses", "foo bar\nbaz", 0, 5, 2, {4, 7}, units(1, 4, 7)},
        {"three presses: the line with its break", "foo bar\nbaz", 0, 5, 3, {0, 8}, lines(0)},
        {"a fourth press: a caret again", "foo bar\nbaz", 0, 5, 4, {5, 5}, units(0, 5, 5)},
        {"last line without a break: to the text's end", "foo bar\nbaz", 1, 1, 3, {8, 11}, lines(1)},
        {"the empty last line", "ab\n", 1, 0, 3, {3, 3}, lines(1)},
        {"a word with a combining mark", "cafe\u0301 x", 0, 2, 2, {0, 5}, units(1, 0, 5)},
        {"a press with no offset is not counted", "foo bar\nbaz", 0, 5, 3, {4, 7}, units(1, 4, 7), true},
        {"presses 400 ms apart count anew", "foo bar\nbaz", 0, 5, 2, {5, 5}, units(0, 5, 5), false, true},
    };
    for (const Case& c : cases) {
        TextWindow w(c.text);
        w.app.focus = Focus::FileTree;
        for (int i = 0; i < c.presses; ++i) {
            w.offsets = !(c.second_has_no_offset && i == 1);
            if (c.slow) w.shell.clock->advance(300ms);
            w.press(TextWindow::x_of(c.column) + float(i), TextWindow::y_of(c.line));
        }
        EXPECT_EQ(w.primary(), c.selected) << c.name;
        EXPECT_EQ(w.drag(), c.drag) << c.name;
        EXPECT_EQ(w.selections().size(), 1u) << c.name;
        EXPECT_EQ(w.app.focus, Focus::Editor) << c.name;
        EXPECT_FALSE(w.doc->selection_history.back.empty()) << c.name;
    }
}

TEST(EditorPress, GutterControlShiftAndAltChangeThePress) {
    struct Case {
        const char* name;
        shell::Modifiers mods;
        float x, y;
        Sels before;
        editor::Selection primary;
        size_t cursors;
        PointerDrag drag;
        bool definition = false;
        bool toggled = false;
    } cases[] = {
        {"the gutter selects the line and drags by lines",
         NONE,
         20,
         TextWindow::y_of(1),
         {{2, 2}},
         {8, 17},
         1,
         lines(1)},
        {"Control moves the caret, then goes to the definition",
         CTRL,
         TextWindow::x_of(5),
         TextWindow::y_of(1),
         {{2, 2}},
         {13, 13},
         1,
         {},
         true},
        {"Control in the gutter selects the line",
         CTRL,
         20,
         TextWindow::y_of(1),
         {{2, 2}},
         {8, 17},
         1,
         lines(1)},
        {"Shift extends from the anchor",
         SHIFT,
         TextWindow::x_of(5),
         TextWindow::y_of(1),
         {{1, 3}},
         {1, 13},
         1,
         units(0, 1, 1)},
        {"Alt adds a caret and drags only it",
         ALT,
         TextWindow::x_of(5),
         TextWindow::y_of(1),
         {{2, 2}},
         {13, 13},
         2,
         {.kind = Kind::AddedCaret, .start = 13},
         false,
         true},
        {"Alt on a caret removes it and starts no drag",
         ALT,
         TextWindow::x_of(5),
         TextWindow::y_of(1),
         {{2, 2}, {13, 13}},
         {2, 2},
         1,
         {},
         false,
         true},
    };
    for (const Case& c : cases) {
        TextWindow w("foo bar\nbaz quux\n");
        w.doc->set_selections(c.before, c.before.size() - 1);
        w.press(c.x, c.y, c.mods);
        EXPECT_EQ(w.primary(), c.primary) << c.name;
        EXPECT_EQ(w.selections().size(), c.cursors) << c.name;
        EXPECT_EQ(w.drag(), c.drag) << c.name;
        // Go to Definition ran: without a folder it says so beside the caret.
        EXPECT_EQ(w.app.notices.hint.text.has_value(), c.definition) << c.name;
        // A toggled caret can be taken back with cursor undo.
        if (c.toggled) {
            EXPECT_FALSE(w.doc->selection_history.back.empty()) << c.name;
        }
    }
}

TEST(EditorPress, ColumnSelectionsStartWithOneStep) {
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        bool shift_alt_press; // else a direct call, as the middle button makes
        float text_left, x;
        bool offsets;
        PointerDrag drag;
        // The first step's selection: a caret at the corner.
        std::optional<editor::Selection> selected;
    } cases[] = {
        {"Shift-Alt in the text starts the drag and its first step",
         true,
         TEXT_LEFT,
         95,
         true,
         {.kind = Kind::Box, .start = 1, .end = 4},
         editor::Selection{12, 12}},
        {"left of the text: the text's left edge",
         false,
         TEXT_LEFT,
         20,
         true,
         {.kind = Kind::Box, .start = 1},
         editor::Selection{8, 8}},
        {"a NaN left edge leaves x",
         false,
         NaN,
         20,
         true,
         {.kind = Kind::Box, .start = 1},
         editor::Selection{8, 8}},
        {"no corner: nothing", true, TEXT_LEFT, 95, false, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        TextWindow w("foo bar\nbaz quux");
        w.app.layout.text_area.x = c.text_left;
        w.offsets = c.offsets;
        w.app.fonts.editor_line_height = c.offsets ? CELL_HEIGHT : 0;
        w.app.focus = Focus::FileTree;
        if (c.shift_alt_press)
            w.press(c.x, TextWindow::y_of(1), SHIFT_ALT);
        else
            w.app.start_box_selection(c.x, TextWindow::y_of(1));
        EXPECT_EQ(w.app.focus, Focus::Editor) << c.name;
        EXPECT_EQ(w.drag(), c.drag) << c.name;
        EXPECT_EQ(w.primary(), c.selected.value_or(editor::Selection{0, 0})) << c.name;
        EXPECT_EQ(w.selections().size(), 1u) << c.name;
        EXPECT_EQ(w.doc->selection_history.back.size(), c.selected ? 1u : 0u) << c.name;
    }
}

// The middle button over the text, as the window's events bring it: a
// column selection follows the pointer until the button is let go.
TEST(EditorPress, AMiddleDragSelectsAColumnUntilItsRelease) {
    constexpr uint8_t MIDDLE = 2;
    TextWindow w("abcdef\nabcdef\nabcdef\n");
    w.app.fonts.editor_line_height = CELL_HEIGHT;
    auto move = [&](uint64_t column, uint64_t line) {
        w.app.handle_window_event(shell::PointerMoved{TextWindow::x_of(column), TextWindow::y_of(line)});
    };
    move(1, 0);
    w.app.handle_window_event(shell::Button{true, MIDDLE});
    move(4, 2);
    EXPECT_EQ(w.selections(), (Sels{{1, 4}, {8, 11}, {15, 18}}));
    w.app.handle_window_event(shell::Button{false, MIDDLE});
    EXPECT_EQ(w.drag(), PointerDrag{});
    move(5, 1);
    EXPECT_EQ(w.selections(), (Sels{{1, 4}, {8, 11}, {15, 18}})) << "the release ended the drag";
    EXPECT_EQ(w.app.focus, Focus::Editor);
}

TEST(EditorPress, DiffTabsAndBadPointsTakeTheirOwnWay) {
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        bool diff;
        float x;
    } cases[] = {
        // Its press counts clicks; this one lands on its header.
        {"a diff tab has its own press", true, 95},
        {"a NaN point hits nothing", false, NaN},
        {"an infinite point hits nothing", false, std::numeric_limits<float>::infinity()},
    };
    for (const Case& c : cases) {
        TextWindow w("foo bar\nbaz quux");
        if (c.diff) w.doc->diff_tab = std::make_unique<editor::DiffTabState>();
        w.app.focus = Focus::FileTree;
        w.press(c.x, TextWindow::y_of(1));
        EXPECT_EQ(w.drag(), PointerDrag{}) << c.name;
        EXPECT_EQ(w.primary(), (editor::Selection{0, 0})) << c.name;
        EXPECT_EQ(w.app.focus, Focus::Editor) << c.name;
        EXPECT_EQ(w.app.input_state.click_memory.at.has_value(), c.diff) << c.name;
    }
}

// A document in conflict is resolved in its own text: a press there is the
// text's, markers and all.
TEST(EditorPress, ADocumentInConflictTakesTextPresses) {
    TextWindow w("<<<<<<< HEAD\nours\n=======\ntheirs\n>>>>>>> b\n");
    w.app.settings.git.enabled = true;
    ASSERT_EQ(w.app.conflict_regions(*w.app.documents.active)->size(), 1u);
    ASSERT_FALSE(w.app.merge_view_active());
    w.press(TextWindow::x_of(2), TextWindow::y_of(1));
    EXPECT_EQ(w.primary(), (editor::Selection{15, 15}));
    EXPECT_EQ(w.drag(), units(0, 15, 15));
}
