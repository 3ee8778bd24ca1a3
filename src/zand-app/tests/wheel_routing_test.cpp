// The wheel on a window without a native window: the first area under the
// pointer takes it, in place.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/floating_bars.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_text_fields.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/menu_fixture.h"
#include "zand-app/tests/terminal_fixture.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-editor/document_list.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <string>

using namespace zand;
using namespace zand::app;
using namespace zand::shell;

namespace {

// Areas, logical pixels: a sidebar on the left with its tree list, the tab
// strip and the editor beside it, the terminal panel below the editor.
struct Window {
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    Window() {
        app.layout.sidebar = {0, 46, 200, 700};
        app.layout.file_tree = {0, 80, 200, 200};
        app.layout.tab_strip = {200, 6, 800, 40};
        app.layout.editor_area = {200, 46, 800, 500};
        app.layout.terminal_panel = {200, 560, 800, 200};
        app.layout.quick_open = {300, 54, 600, 400};
        app.editor_char_width = 8;
        std::string text;
        for (int i = 0; i < 500; ++i)
            text += std::string(300, 'x') + "\n";
        app.documents.documents.push_back(editor::Document::new_document(1, platform::Rope(text)));
        app.documents.active = 0;
        app.file_tree = workspace::FileTree{};
        app.file_tree->rows.resize(100);
        app.tree_view.content_width = 1000;
        app.tab_strip.content_width = 3000;
    }
    editor::Document& doc() { return app.documents.documents[0]; }
    void at(float x, float y) {
        app.frame.pointer_x = x;
        app.frame.pointer_y = y;
    }
    void wheel(float dx, float dy, bool lines, bool shift = false) {
        if (app.input_state.modifiers.shift != shift)
            app.handle_window_event(ModifiersChanged{{.shift = shift}});
        app.handle_window_event(Wheel{dx, dy, lines});
    }
};

constexpr float EDITOR_X = 500, EDITOR_Y = 300;
constexpr float TREE_X = 100, TREE_Y = 150;

} // namespace

TEST(WheelRouting, NotchesAndPixelsOverTheEditorAndTheTree) {
    struct Case {
        const char* what;
        float x, y;
        float dx, dy;
        bool lines, shift;
        float rows, editor_x, tree_y, tree_x;
    };
    // Scrolls start at row 100 and 200 px sideways in the editor, 500 px
    // down and 300 px sideways in the tree; negative deltas move forward.
    const Case cases[] = {
        {"a notch moves the editor three rows", EDITOR_X, EDITOR_Y, 0, -1, true, false, 103, 200, 500, 300},
        {"a notch moves the tree three line heights", TREE_X, TREE_Y, 0, -1, true, false, 100, 200, 554, 300},
        {"shift turns the editor's notch sideways", EDITOR_X, EDITOR_Y, 0, -1, true, true, 100, 254, 500,
         300},
        {"shift turns the tree's notch sideways", TREE_X, TREE_Y, 0, -1, true, true, 100, 200, 500, 354},
        {"shift leaves a touchpad's delta alone", EDITOR_X, EDITOR_Y, 0, -36, false, true, 102, 200, 500,
         300},
        {"a sideways notch is columns of the char width", EDITOR_X, EDITOR_Y, -1, 0, true, false, 100, 224,
         500, 300},
        {"the tree moves sideways only when that axis is larger", TREE_X, TREE_Y, -30, -10, false, false, 100,
         200, 510, 330},
        {"the tree's smaller sideways delta stays", TREE_X, TREE_Y, -5, -10, false, false, 100, 200, 510,
         300},
        {"back to the start, not beyond", EDITOR_X, EDITOR_Y, 0, 100, true, false, 0, 200, 500, 300},
    };
    for (const Case& c : cases) {
        Window w;
        w.doc().scroll_y = 100;
        w.doc().scroll_x = 200;
        w.app.tree_view.scroll_y = 500;
        w.app.tree_view.scroll_x = 300;
        w.at(c.x, c.y);
        w.app.needs_redraw = false;
        w.wheel(c.dx, c.dy, c.lines, c.shift);
        EXPECT_FLOAT_EQ(w.doc().scroll_y, c.rows) << c.what;
        EXPECT_FLOAT_EQ(w.doc().scroll_x, c.editor_x) << c.what;
        EXPECT_FLOAT_EQ(w.app.tree_view.scroll_y, c.tree_y) << c.what;
        EXPECT_FLOAT_EQ(w.app.tree_view.scroll_x, c.tree_x) << c.what;
        EXPECT_TRUE(w.app.needs_redraw) << c.what;
    }
}

TEST(WheelRouting, PixelDeltasAreDividedByTheScale) {
    FakeShell shell;
    Window w;
    test::give_window(shell, w.app);
    w.app.scale_factor = 2;
    w.at(EDITOR_X, EDITOR_Y);
    w.wheel(0, -72, false);
    EXPECT_FLOAT_EQ(w.doc().scroll_y, 2);
    // The editor eases towards where the wheel put it.
    ASSERT_TRUE(w.app.frame.wheel_scroll);
    EXPECT_FLOAT_EQ(w.app.frame.wheel_scroll->target, 2);
}

TEST(WheelRouting, TheTreeKeepsOneEmptyRowBelowItsLast) {
    Window w;
    w.app.file_tree->rows.resize(10);
    w.app.tree_view.content_width = 0;
    w.at(TREE_X, TREE_Y);
    for (int i = 0; i < 5; ++i)
        w.wheel(0, -1, true);
    EXPECT_FLOAT_EQ(w.app.tree_view.scroll_y, 64); // 11 rows of 24 in 200 px
    // Sideways, a tree no wider than its list stays.
    w.wheel(-50, 0, false);
    EXPECT_FLOAT_EQ(w.app.tree_view.scroll_x, 0);
    // Without a folder nothing is below the first empty row.
    w.app.file_tree.reset();
    w.wheel(0, -1, true);
    EXPECT_FLOAT_EQ(w.app.tree_view.scroll_y, 0);
}

TEST(WheelRouting, TheTabStripTakesTheLargerAxis) {
    const struct {
        float dx, dy, scroll;
    } cases[] = {{-30, -10, 130}, {-10, -30, 130}, {-10, 20, 80}, {0, 500, 0}, {-5000, 0, 2200}};
    for (const auto& c : cases) {
        Window w;
        w.app.tab_strip.scroll = 100;
        w.at(400, 20);
        w.wheel(c.dx, c.dy, false);
        EXPECT_FLOAT_EQ(w.app.tab_strip.scroll, c.scroll) << c.dx << " " << c.dy;
        EXPECT_FLOAT_EQ(w.doc().scroll_y, 0);
    }
}

TEST(WheelRouting, ThePlacesListMovesByWholeRows) {
    Window w;
    w.app.quick_open.visible = true;
    w.app.quick_open.places_anchor = 0;
    w.app.quick_open.result_count = 40;
    w.app.quick_open.scroll = 48;
    w.at(400, 200);
    std::vector<float> seen;
    for (int i = 0; i < 3; ++i) {
        w.wheel(0, 10, false);
        seen.push_back(w.app.quick_open.scroll);
    }
    EXPECT_EQ(seen, (std::vector<float>{48, 48, 24}));
    // Quick open's own list moves by the pixel and stops at its limit:
    // 40 rows of 24 in 400 − 36 − 12 px.
    w.app.quick_open.places_anchor.reset();
    w.wheel(0, -5, false);
    EXPECT_FLOAT_EQ(w.app.quick_open.scroll, 29);
    w.wheel(0, -5000, false);
    EXPECT_FLOAT_EQ(w.app.quick_open.scroll, 40 * 24 - 352);
    EXPECT_FLOAT_EQ(w.doc().scroll_y, 0);
}

TEST(WheelRouting, WhatIsOpenOnTopHoldsTheWheel) {
    // A dialog: nothing moves.
    {
        Window w;
        w.app.dialog = ConfirmDialog{};
        w.at(EDITOR_X, EDITOR_Y);
        w.wheel(0, -1, true);
        EXPECT_FLOAT_EQ(w.doc().scroll_y, 0);
    }
    // A menu: only a level under the pointer scrolls, never what is under
    // the menu, even away from the menu. 30 rows in a level 200 high scroll
    // up to 730 - 200.
    {
        Window w;
        std::vector<MenuItem> rows;
        for (int i = 0; i < 30; ++i)
            rows.push_back(test::menu_item("row", uint64_t(i + 1)));
        const PopupLevel& level = test::open_test_menu(w.app, rows, 450, 250, 200).levels[0];
        w.at(EDITOR_X, EDITOR_Y);
        w.wheel(0, -1, true);
        EXPECT_FLOAT_EQ(level.scroll, 54);
        w.wheel(0, -100, true);
        EXPECT_FLOAT_EQ(level.scroll, 530);
        w.at(900, 500);
        w.wheel(0, 1, true);
        EXPECT_FLOAT_EQ(level.scroll, 530);
        EXPECT_FLOAT_EQ(w.doc().scroll_y, 0);
    }
    // The Git create form: nothing moves.
    {
        Window w;
        w.app.git_form.emplace();
        w.at(EDITOR_X, EDITOR_Y);
        w.wheel(0, -1, true);
        EXPECT_FLOAT_EQ(w.doc().scroll_y, 0);
    }
    // The settings page: its panel scrolls; outside it nothing does.
    {
        Window w;
        w.app.frame.settings_page_open = true;
        // The panel lies at (280, 150, 720, 520).
        w.app.layout.window = {0, 0, 1280, 820};
        w.at(100, 300);
        w.wheel(0, -1, true);
        EXPECT_FLOAT_EQ(w.app.settings_page.scroll, 0);
        EXPECT_FLOAT_EQ(w.doc().scroll_y, 0);
        w.at(640, 400);
        w.wheel(0, -1, true);
        EXPECT_FLOAT_EQ(w.app.settings_page.scroll, 54);
        // Never past the end of the page.
        for (int i = 0; i < 20; ++i)
            w.wheel(0, -1, true);
        const SettingsLayout l = w.app.settings_layout();
        EXPECT_FLOAT_EQ(w.app.settings_page.scroll, l.content_height - l.body.height);
        for (int i = 0; i < 30; ++i)
            w.wheel(0, 1, true);
        EXPECT_FLOAT_EQ(w.app.settings_page.scroll, 0);
    }
}

TEST(WheelRouting, EachAreaTakesTheWheelUnderThePointer) {
    // The Git panel's commit box and change list, and the search results.
    {
        Window w;
        w.app.sidebar.view = SidebarView::Commit;
        // The message box at (8, 82, 184, 24), the list at (0, 146, 200,
        // 300) holding a group and 20 files: it scrolls 22 × 24 − 300.
        w.app.layout.sidebar = {0, 0, 200, 446};
        git::GitStatus status;
        for (int i = 0; i < 20; ++i)
            status.entries.push_back({"/r/f" + std::to_string(i), std::nullopt, false, std::nullopt,
                                      git::GitFileStatus::Modified});
        w.app.git.repository_root = "/r";
        w.app.git.status = std::move(status);
        w.app.git_fields.commit_message.painted.scroll = 10;
        w.at(100, 90);
        w.wheel(0, -1, true);
        EXPECT_FLOAT_EQ(w.app.git_fields.commit_message.painted.scroll, 64);
        w.at(100, 300);
        w.wheel(0, -10, true);
        EXPECT_FLOAT_EQ(w.app.commit_panel.scroll, 228);
        EXPECT_FLOAT_EQ(w.app.tree_view.scroll_y, 0);
        // The editor beside the Git panel still scrolls.
        w.at(EDITOR_X, EDITOR_Y);
        w.wheel(0, -1, true);
        EXPECT_FLOAT_EQ(w.doc().scroll_y, 3);
    }
    {
        Window w;
        w.app.sidebar.view = SidebarView::Search;
        // 28 rows' pitch under a list of 636 px: 36 px to scroll.
        w.app.search_panel.rows.resize(27);
        w.at(TREE_X, TREE_Y);
        w.wheel(0, -1, true);
        EXPECT_FLOAT_EQ(w.app.search_panel.scroll, 36);
        EXPECT_FLOAT_EQ(w.app.tree_view.scroll_y, 0);
    }
    // The history list, the terminal, the preview pane and the merge view.
    {
        // Rows of the list, as far as its painter draws it: 100 rows of 18
        // px, 0.4 of the 464 px list and the top inset below the last.
        Window w;
        const size_t index = w.app.documents.open_named("Git Log", new_git_log_tab).first;
        editor::Document& log = w.app.documents.documents[index];
        git_log_tab(log)->log.rows.resize(100);
        w.at(EDITOR_X, EDITOR_Y);
        w.wheel(0, -1, true);
        EXPECT_FLOAT_EQ(log.scroll_y, 3);
        w.wheel(0, -100, true);
        EXPECT_FLOAT_EQ(log.scroll_y, (1800 + 0.4f * 464 + 8 - 464) / 18);
        w.wheel(0, 200, true);
        EXPECT_FLOAT_EQ(log.scroll_y, 0);
        EXPECT_FLOAT_EQ(w.doc().scroll_y, 0);
    }
    {
        // Three lines forward in the terminal's history.
        Window w;
        give_terminal_tabs(w.app, 1);
        w.app.terminal.tabs[0].screen_top = 100;
        w.app.terminal.tabs[0].scroll_back = 10;
        w.at(500, 600);
        w.wheel(0, -1, true);
        EXPECT_EQ(w.app.terminal.tabs[0].scroll_back, 7u);
        EXPECT_FLOAT_EQ(w.doc().scroll_y, 0);
    }
    {
        Window w;
        // Over a Markdown preview shown alone the wheel scrolls the preview.
        w.doc().path = "/tmp/notes.md";
        w.doc().set_preview_mode(editor::PreviewMode::Preview);
        MarkdownPreviewState& md = w.app.previews->markdown_preview;
        md.reset(w.doc().id);
        md.viewport = {600, 46, 400, 500};
        md.content_height = 2000;
        w.at(800, 300);
        w.wheel(0, -2, true);
        EXPECT_GT(md.shown_scroll(), 0);
        EXPECT_FLOAT_EQ(w.doc().scroll_y, 0);
    }
    {
        // The merge card floats over the text: a wheel over it scrolls that
        // text at once (sideways with Shift); only while the card is shown.
        FakeShell shell;
        Window w;
        test::give_window(shell, w.app);
        w.app.bars.merge_card_box = {EDITOR_X - 100, EDITOR_Y - 18, 300, 36};
        EXPECT_FALSE(w.app.merge_card_hit(EDITOR_X, EDITOR_Y));
        w.app.bars.merge_card_shown = true;
        EXPECT_TRUE(w.app.merge_card_hit(EDITOR_X, EDITOR_Y));
        EXPECT_FALSE(w.app.merge_card_hit(EDITOR_X, EDITOR_Y + 20));
        w.at(EDITOR_X, EDITOR_Y);
        w.wheel(0, -1, true, true);
        EXPECT_FLOAT_EQ(w.doc().scroll_x, 54);
        EXPECT_FLOAT_EQ(w.doc().scroll_y, 0);
        w.wheel(0, -1, true);
        EXPECT_FLOAT_EQ(w.doc().scroll_y, 3);
        EXPECT_FALSE(w.app.frame.wheel_scroll) << "the card's wheel does not ease";
    }
    // Nothing under the pointer: a redraw only.
    {
        Window w;
        w.at(1200, 800);
        w.app.needs_redraw = false;
        w.wheel(0, -1, true);
        EXPECT_TRUE(w.app.needs_redraw);
        EXPECT_FLOAT_EQ(w.doc().scroll_y, 0);
    }
}

TEST(WheelRouting, TheWheelStopsTheEditorsScrollAnimation) {
    Window w;
    w.app.frame.editor_scroll = FrameState::ScrollAnimation{1, {}, 0, 50};
    w.at(1200, 800);
    w.wheel(0, -1, true);
    EXPECT_FALSE(w.app.frame.editor_scroll);
}
