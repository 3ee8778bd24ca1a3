// Pointer presses: the dialog and the context menu take them first, back
// and forward, the terminal and the middle button, and the left press by
// what lies under it, with the drags it starts.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/frame/state/start_page.h"
#include "zand-app/frame/paint/status_items.h"
#include "zand-app/git/change_popup_view.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/input/state/window_region.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/preview/state/table_cursor_state.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/menu_fixture.h"
#include "zand-app/tests/table_preview_fixture.h"
#include "zand-app/tests/terminal_fixture.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/app_state.h"
#include "zand-editor/document_list.h"
#include "zand-git/change_markers.h"
#include "zand-shell/fake_shell.h"
#include "zand-workspace/search_results.h"

#include <gtest/gtest.h>

#include <bit>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using namespace zand::shell;

namespace {

constexpr uint8_t LEFT = 0, RIGHT = 1, MIDDLE = 2, BACK = 3, FORWARD = 4;

struct PressWindow {
    FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    PressWindow() {
        give_window(shell, app);
        // Only the sidebar toggle is laid out, so that other presses reach
        // what each test puts under them.
        app.layout.sidebar_toggle = {14, 12, 28, 28};
    }
    // A press of `button` through the window's events, at a point; what the
    // move there called is not the press's.
    void press(uint8_t button, float x = 500, float y = 300) {
        move(x, y);
        app.handle_window_event(Button{true, button});
    }
    // The primary press's dispatch on a region, past its first steps.
    void press_on(WindowRegion region, float x = 500, float y = 300) {
        move(x, y);
        app.press_region(region, x, y);
    }
    void move(float x, float y) { app.handle_window_event(PointerMoved{x, y}); }
    void open_tabs(size_t n) {
        for (size_t i = 0; i < n; ++i)
            app.documents.new_untitled();
    }
    // The middle of the sidebar toggle, which the window's hit test finds.
    std::pair<float, float> toggle_point() const {
        const Rect& r = app.layout.sidebar_toggle;
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
};

WindowRegion hit(RegionKind kind, uint64_t a = 0, uint64_t b = 0) {
    return {kind, a, b, 0, {}};
}

TEST(PressRouting, TheDialogAnswersOnlyItsButtonsAndItsCheckBox) {
    struct Case {
        uint8_t button;
        float x, y;
        std::optional<uint64_t> answered;
        bool ticked;
    };
    const Case cases[] = {
        {LEFT, 110, 210, 0, false},            // first button
        {LEFT, 160, 210, 1, false},            // second button
        {LEFT, 12, 12, std::nullopt, true},    // the check box
        {LEFT, 500, 500, std::nullopt, false}, // beside everything
        {RIGHT, 110, 210, std::nullopt, false},
        {MIDDLE, 12, 12, std::nullopt, false},
    };
    for (const Case& c : cases) {
        PressWindow w;
        std::optional<uint64_t> answered;
        ConfirmDialog dialog;
        dialog.buttons = {{"Yes", DIALOG_KEY_ENTER}, {"No", DIALOG_KEY_ESCAPE}};
        dialog.check_label = "Don’t ask again";
        dialog.on_answer = [&](uint64_t button, uint8_t) -> std::optional<UserEvent> {
            answered = button;
            return std::nullopt;
        };
        ASSERT_TRUE(w.app.open_dialog(std::move(dialog)));
        w.app.dialog->button_rects = {{100, 200, 50, 20}, {150, 200, 50, 20}};
        w.app.dialog->check_box_rect = render::Rect{10, 10, 8, 8};
        w.press(c.button, c.x, c.y);
        SCOPED_TRACE(testing::Message() << int(c.button) << " at " << c.x << "," << c.y);
        EXPECT_EQ(answered, c.answered);
        if (!c.answered) {
            EXPECT_EQ(w.app.dialog->check_state, c.ticked);
        }
    }
}

TEST(PressRouting, AnOpenMenuTakesPressesAndOnlyALeftPressBesideItGoesOn) {
    enum class Where { Item, Submenu, Padding, Outside };
    struct Case {
        uint8_t button;
        Where where;
        bool open_after;
        bool toggled;
    };
    const Case cases[] = {
        {LEFT, Where::Item, false, false},
        {LEFT, Where::Submenu, true, false},
        {LEFT, Where::Padding, true, false},
        {LEFT, Where::Outside, false, true},
        {RIGHT, Where::Item, false, false},
        {RIGHT, Where::Submenu, true, false},
        // No new menu opens where the old one was closed.
        {RIGHT, Where::Outside, false, false},
        {MIDDLE, Where::Item, false, false},
        {MIDDLE, Where::Outside, false, false},
        {BACK, Where::Item, false, false},
        {FORWARD, Where::Outside, false, false},
    };
    for (const Case& c : cases) {
        PressWindow w;
        auto [tx, ty] = w.toggle_point();
        // Away from the menu, the press lands on the sidebar toggle.
        open_test_menu(w.app, {menu_item("a", 1), menu_submenu("b", {menu_item("c", 2)})}, 300, 200);
        const PopupLevel& root = w.app.context_menu->popup.levels[0];
        float x = tx, y = ty;
        if (c.where != Where::Outside) {
            x = root.x + 20;
            y = c.where == Where::Padding ? root.y + 2
                                          : root.item_rects[c.where == Where::Item ? 0 : 1].y + 12;
        }
        w.press(c.button, x, y);
        SCOPED_TRACE(testing::Message() << int(c.button) << " " << int(c.where));
        EXPECT_EQ(w.app.context_menu.has_value(), c.open_after);
        EXPECT_EQ(w.app.frame.context_menu_open, c.open_after);
        if (c.where == Where::Submenu) {
            EXPECT_EQ(w.app.context_menu->popup.levels.size(), 2u);
        }
        EXPECT_EQ(w.app.sidebar_visible, c.toggled);
    }
}

TEST(PressRouting, BackAndForwardStepTheHistoryUnlessAPageCoversTheWindow) {
    struct Case {
        uint8_t button;
        bool settings, git_form;
        size_t active_after; // of two tabs, each a stop of the history
    };
    const Case cases[] = {
        {BACK, false, false, 0},
        {FORWARD, false, false, 1},
        {BACK, true, false, 1},
        {FORWARD, false, true, 0},
    };
    for (const Case& c : cases) {
        PressWindow w;
        w.open_tabs(2);
        const size_t from = c.button == BACK ? 1 : 0;
        w.app.documents.active = from;
        for (const editor::Document& doc : w.app.documents.documents)
            w.app.navigation.location_history.push_back({std::nullopt, doc.id, 0, 0});
        w.app.navigation.location_index = from;
        w.app.frame.settings_page_open = c.settings;
        if (c.git_form) w.app.git_form.emplace();
        w.press(c.button);
        EXPECT_EQ(w.app.documents.active, c.active_after);
        EXPECT_EQ(w.app.navigation.location_index, c.active_after);
    }
}

TEST(PressRouting, ATerminalThatReportsTheMouseGetsRightAndMiddlePressesUnlessShiftIsHeld) {
    struct Case {
        uint8_t button;
        bool shift, reporting;
        float y;
        std::string call;
    };
    // The panel from y 500: the grid starts below its 34 px header; rows
    // of 18 px fill 252 px from the bottom.
    const Case cases[] = {
        // The window's middle and right are the report's buttons 1 and 2.
        {MIDDLE, false, true, 600, "\x1b[<1;"},
        {RIGHT, false, true, 600, "\x1b[<2;"},
        {MIDDLE, true, true, 600, "tab_bar_hit_test"},
        {RIGHT, true, true, 600, "context menu"},
        {MIDDLE, false, false, 600, "tab_bar_hit_test"},
        // The header is not the grid.
        {RIGHT, false, true, 520, "context menu"},
    };
    for (const Case& c : cases) {
        PressWindow w;
        w.app.layout.terminal_panel = {0, 500, 800, 300};
        give_terminal_tabs(w.app, 1);
        connect_fake_helper(w.app);
        if (c.reporting) w.app.terminal.tabs[0].modes = pty::mode::MOUSE_BUTTONS | pty::mode::MOUSE_SGR;
        w.app.input_state.modifiers.shift = c.shift;
        w.open_tabs(1);
        test::paint_tab_everywhere(w.app, 0);
        w.press(c.button, 300, c.y);
        SCOPED_TRACE(c.call);
        if (c.call == "tab_bar_hit_test") {
            EXPECT_EQ(w.app.input_state.pending_tab_close, w.app.documents.documents[0].id);
        } else if (c.call == "context menu") {
            // The tab painted everywhere is what the press lands on.
            ASSERT_TRUE(w.app.context_menu);
            EXPECT_EQ(w.app.context_menu->kind.tag, MenuKindTag::TabMenu);
        } else {
            EXPECT_TRUE(sent_input(w.app).starts_with(c.call));
            EXPECT_EQ(w.app.input_state.pointer_drag.kind, PointerDrag::Kind::TerminalMouseReport);
        }
        if (c.call != "\x1b[<1;" && c.call != "\x1b[<2;") { EXPECT_EQ(sent_input(w.app), ""); }
    }
}

TEST(PressRouting, AMiddlePressPicksTheTabToCloseOrTheEditorsDrag) {
    PressWindow w;
    w.open_tabs(2);
    test::paint_tab_everywhere(w.app, 1);
    w.press(MIDDLE);
    EXPECT_EQ(w.app.input_state.pending_tab_close, w.app.documents.documents[1].id);
    test::paint_tab_everywhere(w.app, std::nullopt);
    w.press(MIDDLE);
    EXPECT_FALSE(w.app.input_state.pending_tab_close);

    // In the text: a column selection from the point, which the pointer drags.
    w.app.layout.text_area = {300, 100, 600, 400};
    w.press(MIDDLE, 400, 200);
    EXPECT_EQ(w.app.input_state.pointer_drag.kind, PointerDrag::Kind::Box);
    EXPECT_FALSE(w.app.input_state.pending_tab_close);
    w.app.handle_window_event(Button{false, MIDDLE});
    EXPECT_EQ(w.app.input_state.pointer_drag.kind, PointerDrag::Kind::None);
    // A diff tab's texts are not the editor's (its right text's column
    // selection is the diff pointer's).
    w.app.active_document()->diff_tab = std::make_unique<editor::DiffTabState>();
    w.press(MIDDLE, 400, 200);
    EXPECT_EQ(w.app.input_state.pointer_drag.kind, PointerDrag::Kind::None);
    w.app.active_document()->diff_tab.reset();
    w.app.quick_open.visible = true;
    w.press(MIDDLE, 400, 200);
    EXPECT_EQ(w.app.input_state.pointer_drag.kind, PointerDrag::Kind::None);
}

TEST(PressRouting, EveryPressEndsTheFoldAnimationAndClosesTheHint) {
    for (uint8_t button : {LEFT, RIGHT, MIDDLE, BACK, FORWARD, uint8_t(7)}) {
        PressWindow w;
        w.app.pane.row_map_animation = RowMapAnimation{};
        w.app.notices.hint.text = "hint";
        // Even a press the dialog swallows.
        ConfirmDialog dialog;
        ASSERT_TRUE(w.app.open_dialog(std::move(dialog)));
        w.press(button);
        EXPECT_FALSE(w.app.pane.row_map_animation);
        EXPECT_TRUE(w.app.notices.hint.closing || !w.app.notices.hint.text);
    }
}

TEST(PressRouting, ATerminalRenameEndsUnlessThePressLandsOnItsField) {
    for (uint8_t button : {LEFT, RIGHT, MIDDLE}) {
        for (bool on_field : {false, true}) {
            PressWindow w;
            give_terminal_tabs(w.app, 1);
            w.app.terminal.visible = true;
            w.app.start_terminal_tab_rename(0);
            // The painter records the renamed tab's rectangle, which the
            // field fills.
            const render::Rect tab = on_field ? render::Rect{480, 290, 40, 20} : render::Rect{10, 290, 40, 20};
            w.app.terminal.hits = {{tab, uint64_t(TerminalStripKind::Tab), 0}};
            w.press(button);
            EXPECT_EQ(w.app.terminal.rename.has_value(), on_field) << int(button);
        }
    }
}

TEST(PressRouting, EachRegionGoesToItsHandler) {
    struct Case {
        WindowRegion region;
        std::vector<std::string> calls;
    };
    auto with = [](RegionKind kind, PointerTarget target) { return WindowRegion{kind, 0, 0, 0, target}; };
    const Case cases[] = {
        {hit(RegionKind::Swallowed), {}},
        // Without an action the notice's button does nothing;
        // format_window_test.cpp presses one.
        {hit(RegionKind::NoticeAction), {}},
        // Without a popup or a document in conflict these buttons do nothing
        // (git_changes_test.cpp and git_merge_test.cpp press them on one).
        {hit(RegionKind::ChangePopupButton, 3), {}},
        {with(RegionKind::ConflictAction, {PointerTargetKind::ConflictAction, 0, 1, 7}), {}},
        // Without a document in conflict the bar's button does nothing;
        // disk_conflicts_test.cpp presses it on one.
        {hit(RegionKind::DiskConflictButton, 1), {}},
        // Without a painted button the more-actions menu has no place;
        // without a folder the tree's tools do nothing (tree_commands_test.cpp
        // runs them).
        {hit(RegionKind::MoreActions), {}},
        {hit(RegionKind::TreeTool, 2), {}},
        {hit(RegionKind::SidebarTitle), {}},
        {hit(RegionKind::BranchPill), {}},
        {hit(RegionKind::SidebarToggle), {}},
        // The strip does not overflow: no tab list (tab_selection_test.cpp).
        {hit(RegionKind::AllTabsButton), {}},
        // Without a tab the mode buttons change nothing (preview_modes_test.cpp
        // switches a tab's mode).
        {hit(RegionKind::PreviewModeSegment, 2), {}},
        // Without an HTML tab the browser button opens nothing
        // (preview_browser_test.cpp presses it on one); without a laid-out
        // preview there is no region to act on and no text to press.
        {hit(RegionKind::OpenInBrowser), {}},
        {hit(RegionKind::PreviewRegion, 4), {}},
        {hit(RegionKind::PreviewPane), {}},
        // Nor do the change marks without a document (git_changes_test.cpp).
        {hit(RegionKind::ChangeOverviewMark, 5), {}},
        // Without a document the breadcrumb's menu opens nothing.
        {hit(RegionKind::BreadcrumbSegment, 1), {}},
        // Nor does a status item that was not painted.
        {hit(RegionKind::StatusItem, 3), {}},
        // Without a document the message panel's buttons do nothing
        // (desktop_actions_test.cpp runs them on one).
        {hit(RegionKind::MessagePanelButton, 2), {}},
        // Without a diff tab its controls do nothing (diff_actions_test.cpp
        // presses them on one).
        {hit(RegionKind::DiffControl, 2, 9), {}},
        // Without a history tab its targets do nothing (git_log_selection_test.cpp
        // presses them on one).
        {with(RegionKind::GitLogItem, PointerTarget::git_log({GIT_LOG_COMMIT_LINK, 3, 6})), {}},
        // A chooser without a loop: nothing (desktop_actions_test.cpp).
        {hit(RegionKind::StartPageItem, 3, 2), {}},
        {hit(RegionKind::StickyRow, 3, 8), {}},
        // Without a blamed document nothing (git_blame_window_test.cpp
        // presses real annotations).
        {hit(RegionKind::BlameAnnotation, 12), {}},
        {hit(RegionKind::ChangeMarker), {}},
        // No details text there: nothing to select.
        {hit(RegionKind::LogDetails), {}},
        // A link's press goes to the grid's (terminal_pointer_test.cpp).
        {hit(RegionKind::TerminalLink), {}},
        // Tabs that are not there (the strip's own tests press real ones).
        {hit(RegionKind::TerminalStripItem, 0, 2), {}},
        // A close button of a tab: checked below.
        {hit(RegionKind::TerminalStripItem, 1, 2), {}},
        // The panel's own buttons: what they leave is checked below.
        {hit(RegionKind::TerminalStripItem, 2), {}},
        {hit(RegionKind::TerminalStripItem, 3), {}},
        {hit(RegionKind::TerminalStripItem, 4), {}},
        {hit(RegionKind::TerminalStripItem, 5), {}},
        {hit(RegionKind::Nothing), {}},
    };
    for (const Case& c : cases) {
        PressWindow w;
        w.press_on(c.region);
        SCOPED_TRACE(int(c.region.kind));
        EXPECT_EQ(w.app.sidebar_visible, c.region.kind == RegionKind::SidebarToggle);
        // The sidebar's title and branch pill open their menus.
        const std::optional<MenuKindTag> menu =
            c.region.kind == RegionKind::SidebarTitle ? std::optional(MenuKindTag::FoldersMenu)
            : c.region.kind == RegionKind::BranchPill ? std::optional(MenuKindTag::GitBranchesMenu)
                                                      : std::nullopt;
        if (menu) {
            ASSERT_TRUE(w.app.context_menu);
            EXPECT_EQ(w.app.context_menu->kind.tag, *menu);
        }
    }
}

TEST(PressRouting, ThePanelsButtonsOpenDockAndHide) {
    PressWindow w;
    w.press_on(hit(RegionKind::TerminalStripItem, 2));
    EXPECT_TRUE(w.app.terminal.visible);
    EXPECT_EQ(w.app.terminal.pending_opens.size(), 1u);
    uint64_t saves = w.app.settings_generation;
    w.press_on(hit(RegionKind::TerminalStripItem, 4));
    EXPECT_EQ(w.app.settings.terminal.position, config::TerminalPosition::Right);
    EXPECT_EQ(w.app.settings_generation, saves + 1) << "the dock's side is saved";
    w.press_on(hit(RegionKind::TerminalStripItem, 5));
    EXPECT_FALSE(w.app.terminal.visible);
    // A tab's close button: a shell at its prompt closes at once.
    give_terminal_tabs(w.app, 3);
    w.press_on(hit(RegionKind::TerminalStripItem, 1, 2));
    EXPECT_EQ(w.app.terminal.tabs.size(), 2u);
}

TEST(PressRouting, AStickyRowPressPutsTheCaretOnItsHeaderLine) {
    PressWindow w;
    open_document(w.app, "a\nb\nc\nheader\ne\n");
    w.app.editor_char_width = 10;
    w.app.focus = Focus::FileTree;
    // Far right of the header's text: the caret goes to its end.
    w.press_on(hit(RegionKind::StickyRow, 3, 0));
    const editor::Document& doc = *w.app.active_document();
    EXPECT_EQ(doc.primary(), (editor::Selection{12, 12}));
    EXPECT_EQ(w.app.focus, Focus::Editor);
}

TEST(PressRouting, TheGutterAndTheEditorAreaGoToFoldsTablesAndTheEditor) {
    struct Case {
        RegionKind kind;
        bool table;
        bool shift;
        // A table's selection after the press, from (1, 1).
        std::pair<uint64_t, uint64_t> anchor = {}, cursor = {};
    };
    const Case cases[] = {
        // Without a fold marker under it (no document), the gutter selects.
        {RegionKind::Gutter, false, false},
        {RegionKind::EditorArea, false, false},
        // The press point lies in the table's cell (8, 3).
        {RegionKind::EditorArea, true, false, {8, 3}, {8, 3}},
        // Shift keeps the selection's anchor.
        {RegionKind::EditorArea, true, true, {1, 1}, {8, 3}},
    };
    for (const Case& c : cases) {
        PressWindow w;
        SCOPED_TRACE(testing::Message() << int(c.kind) << c.table << c.shift);
        w.app.input_state.modifiers.shift = c.shift;
        if (!c.table) {
            w.press_on(hit(c.kind));
            EXPECT_FALSE(w.app.table_cursor.pressed);
            continue;
        }
        editor::Document& doc = open_table(w.app, csv_grid(20, 5));
        w.app.table_cursor.layout = grid_layout(20, 5);
        editor::TableViewState& view = doc.table_preview->view;
        view.anchor_row = view.anchor_column = view.cursor_row = view.cursor_column = 1;
        w.press_on(hit(c.kind));
        EXPECT_EQ(std::pair(view.anchor_row, view.anchor_column), c.anchor);
        EXPECT_EQ(std::pair(view.cursor_row, view.cursor_column), c.cursor);
        EXPECT_TRUE(w.app.table_cursor.pressed);
    }
}

TEST(PressRouting, PressesStartTheirDrags) {
    struct Case {
        WindowRegion region;
        PointerDrag::Kind drag;
        float start, value;
    };
    const Case cases[] = {
        {hit(RegionKind::SidebarSplitter), PointerDrag::Kind::SidebarResize, 500, 260},
        {hit(RegionKind::PreviewSplitter), PointerDrag::Kind::PreviewSplit, 500, 640},
        {WindowRegion{RegionKind::GitLogItem, 0, 0, 0, PointerTarget::git_log({GIT_LOG_DIVIDER, 0, 0})},
         // A 640 px editor keeps half for the list: the dragged 420 starts at 320.
         PointerDrag::Kind::LogDivider, 500, 320},
        // Docked at the bottom: the drag follows y and holds the height.
        {hit(RegionKind::TerminalResize), PointerDrag::Kind::TerminalResize, 300, 250},
        {WindowRegion{RegionKind::Scrollbar, uint64_t(ScrollbarId::TreeHorizontal), 0, 7.5f, {}},
         PointerDrag::Kind::ScrollbarThumb, 0, 7.5f},
    };
    for (const Case& c : cases) {
        PressWindow w;
        w.app.sidebar_width = 260;
        w.app.layout.editor_area = {300, 46, 640, 700};
        w.app.layout.terminal_panel = {300, 550, 640, 250};
        w.app.git_log.git_log_details_width = 420;
        give_terminal_tabs(w.app, 1);
        w.app.terminal.maximized = true;
        w.press_on(c.region);
        SCOPED_TRACE(int(c.region.kind));
        const PointerDrag& drag = w.app.input_state.pointer_drag;
        EXPECT_EQ(drag.kind, c.drag);
        if (c.drag == PointerDrag::Kind::ScrollbarThumb) {
            EXPECT_EQ(drag.unit, uint8_t(ScrollbarId::TreeHorizontal));
        } else {
            EXPECT_EQ(drag.press, c.start);
        }
        EXPECT_EQ(drag.value, c.value);
        if (c.drag == PointerDrag::Kind::TerminalResize) {
            EXPECT_FALSE(w.app.terminal.maximized);
            EXPECT_TRUE(w.app.terminal.tabs[0].resizing) << "the active tab is marked for the resize";
        }
    }
    PressWindow w;
    DetailsTextLine line;
    line.height = 20;
    line.chars = 1;
    line.xs = {20};
    w.app.git_log.git_details_lines = {line};
    w.press_on(hit(RegionKind::LogDetails), 10, 10);
    EXPECT_EQ(w.app.input_state.pointer_drag.kind, PointerDrag::Kind::LogDetails);
}

TEST(PressRouting, RepeatedPressesRestoreTheSidebarWidthAndTheEvenSplit) {
    struct Case {
        RegionKind kind;
        int presses;
        bool restored;
        uint32_t window_width;
    };
    const Case cases[] = {
        {RegionKind::SidebarSplitter, 2, true, 1280},
        // Only dragging keeps the sidebar narrower than the window allows.
        {RegionKind::SidebarSplitter, 2, true, 600},
        // A third quick press starts a drag again.
        {RegionKind::SidebarSplitter, 3, false, 1280},
        {RegionKind::PreviewSplitter, 2, true, 1280},
        {RegionKind::PreviewSplitter, 3, true, 1280},
    };
    for (const Case& c : cases) {
        PressWindow w;
        w.shell.windows.at(0)->width_dev = c.window_width;
        w.app.handle_window_event(Resized{c.window_width, 820});
        for (int i = 0; i < c.presses; ++i) {
            w.app.sidebar_width = 200;
            w.app.split_ratio = 0.3f;
            w.app.input_state.pointer_drag.kind = PointerDrag::Kind::None;
            w.shell.clock->advance(std::chrono::milliseconds(100));
            w.press_on(hit(c.kind));
        }
        SCOPED_TRACE(testing::Message() << int(c.kind) << " x" << c.presses << " in " << c.window_width);
        if (c.kind == RegionKind::SidebarSplitter) {
            EXPECT_EQ(w.app.sidebar_width, c.restored ? 300 : 200);
        } else {
            EXPECT_EQ(w.app.split_ratio.has_value(), !c.restored);
        }
        EXPECT_EQ(w.app.input_state.pointer_drag.kind == PointerDrag::Kind::None, c.restored);
    }
}

TEST(PressRouting, PressesCountOneTwoThreeAndAroundAtOnePlace) {
    struct Step {
        int after_ms;
        float x, y;
        uint8_t count;
    };
    const Step steps[] = {
        {0, 10, 10, 1},         {100, 10, 10, 2},       {100, 10, 10, 3},
        {100, 10, 10, 1},       {100, 15, 10, 1}, // 5 px away
        {100, 18.9f, 13.9f, 2}, {399, 18.9f, 13.9f, 3}, {400, 18.9f, 13.9f, 1},
    };
    PressWindow w;
    for (const Step& s : steps) {
        w.shell.clock->advance(std::chrono::milliseconds(s.after_ms));
        EXPECT_EQ(w.app.note_click(s.x, s.y), s.count) << s.after_ms << " ms, at " << s.x << "," << s.y;
    }
}

TEST(PressRouting, ADoublePressOnTheTopBandTogglesMaximisedAndAThirdStartsAgain) {
    struct Step {
        int after_ms;
        float x;
        bool maximised;
        size_t moves;
    };
    const Step steps[] = {
        {0, 600, false, 1},   {100, 602, true, 1}, // the double press
        {100, 602, true, 2},                       // counts as a first press again
        {500, 602, true, 3},                       // too late for a double press
        {100, 606, true, 4},                       // 4 px away
        {100, 606, false, 4},
    };
    PressWindow w;
    FakeWindow& window = *w.shell.windows.at(0);
    for (const Step& s : steps) {
        w.shell.clock->advance(std::chrono::milliseconds(s.after_ms));
        w.press_on(hit(RegionKind::TopBand), s.x, 10);
        SCOPED_TRACE(testing::Message() << s.after_ms << " ms, x " << s.x);
        EXPECT_EQ(window.maximized, s.maximised);
        EXPECT_EQ(window.move_resize.size(), s.moves);
    }
}

TEST(PressRouting, WindowButtonsAndResizeEdgesGoToTheWindowSystem) {
    PressWindow w;
    FakeWindow& window = *w.shell.windows.at(0);
    w.press_on(hit(RegionKind::WindowButton, 1));
    EXPECT_TRUE(window.maximized);
    w.press_on(hit(RegionKind::WindowButton, 1));
    EXPECT_FALSE(window.maximized);
    w.press_on(hit(RegionKind::WindowButton, 0));
    EXPECT_TRUE(window.minimized);
    w.press_on(hit(RegionKind::ResizeEdge, 3));
    EXPECT_EQ(window.move_resize, std::vector<uint8_t>{3});
}

TEST(PressRouting, DoublePressesOnTheHistoryAndTheTerminalStrip) {
    PressWindow w;
    WindowRegion divider{RegionKind::GitLogItem, 0, 0, 0, PointerTarget::git_log({GIT_LOG_DIVIDER, 0, 0})};
    w.app.git_log.git_log_details_width = 300;
    w.press_on(divider);
    w.app.input_state.pointer_drag.kind = PointerDrag::Kind::None;
    w.press_on(divider);
    EXPECT_FALSE(w.app.git_log.git_log_details_width);
    EXPECT_EQ(w.app.input_state.pointer_drag.kind, PointerDrag::Kind::None);

    // A double press on a commit's avatar selects it and asks for its first
    // file (once its details come).
    w.app.documents.open_named("Git Log", new_git_log_tab);
    GitLogTab& log = *w.app.active_git_log_tab();
    log.log.rows.resize(5);
    for (size_t i = 0; i < 5; ++i)
        log.log.rows[i].oid = "c" + std::to_string(i);
    WindowRegion avatar{RegionKind::GitLogItem, 0, 0, 0, PointerTarget::git_log({1, 0, 4})};
    w.press_on(avatar, 50, 50);
    EXPECT_EQ(log.selected, 4u);
    EXPECT_FALSE(w.app.git_log.git_pending_first_file);
    w.press_on(avatar, 50, 50);
    EXPECT_EQ(w.app.git_log.git_pending_first_file, "c4");
    give_terminal_tabs(w.app, 2);
    w.press_on(hit(RegionKind::TerminalStripItem, 0, 1), 80, 80);
    w.press_on(hit(RegionKind::TerminalStripItem, 0, 1), 80, 80);
    // The first press arms a drag; the second of the double click renames.
    EXPECT_EQ(w.app.terminal.active, 1u);
    ASSERT_TRUE(w.app.terminal.rename);
    EXPECT_EQ(w.app.terminal.rename->first, 2);
    EXPECT_EQ(w.app.terminal.tab_drag.state, TERMINAL_TAB_NO_DRAG);
    EXPECT_EQ(w.app.focus, Focus::TerminalTabRename);
}

TEST(PressRouting, WithQuickOpenShownAPressOnTheWindowOnlyClosesIt) {
    for (uint8_t kind = 0; kind <= 46; ++kind) {
        PressWindow w;
        w.app.quick_open.visible = true;
        w.open_tabs(2);
        w.app.documents.active = 0;
        FakeWindow& window = *w.shell.windows.at(0);
        // Kinds that need a payload get one that would act.
        w.press_on(hit(RegionKind(kind), kind == uint8_t(RegionKind::Tab) ? 1 : 2));
        bool closes = kind >= 6 && kind <= 45;
        SCOPED_TRACE(int(kind));
        // Quick open's own press is its handler's.
        if (kind == uint8_t(RegionKind::QuickOpen)) continue;
        EXPECT_EQ(w.app.quick_open.visible, !closes);
        if (closes) {
            EXPECT_EQ(w.app.input_state.pointer_drag.kind, PointerDrag::Kind::None);
            EXPECT_EQ(w.app.documents.active, 0u);
            EXPECT_TRUE(window.move_resize.empty());
            EXPECT_FALSE(window.minimized || window.maximized);
        }
    }
    // The same through the window's own hit test.
    PressWindow w;
    w.app.quick_open.visible = true;
    auto [x, y] = w.toggle_point();
    w.press(LEFT, x, y);
    EXPECT_FALSE(w.app.quick_open.visible);
    EXPECT_FALSE(w.app.sidebar_visible);
}

TEST(PressRouting, ATreeNameEditIsOnlyCommittedSaveByItsOwnRegions) {
    struct Case {
        WindowRegion region;
        bool commits;
    };
    const Case cases[] = {
        {hit(RegionKind::MoreActions), true},
        {hit(RegionKind::FindBar), true},
        {hit(RegionKind::Tab, 0, 1), true},
        {hit(RegionKind::TopBand), true},
        {hit(RegionKind::TerminalLink), true},
        {hit(RegionKind::Scrollbar, uint64_t(ScrollbarId::TreeVertical)), true},
        {hit(RegionKind::Scrollbar, uint64_t(ScrollbarId::SearchResults)), false},
        {hit(RegionKind::Scrollbar, uint64_t(ScrollbarId::CommitList)), false},
        {hit(RegionKind::SidebarTarget), false},
        {hit(RegionKind::FieldBox), false},
        // Taking the disk version of an untitled document reads nothing.
        {hit(RegionKind::DiskConflictButton, 1), false},
    };
    for (const Case& c : cases) {
        PressWindow w;
        w.open_tabs(1);
        w.app.tree_view.name_edit.emplace();
        w.press_on(c.region);
        SCOPED_TRACE(testing::Message() << int(c.region.kind) << " " << c.region.a);
        // Committing takes the box away.
        EXPECT_EQ(w.app.tree_view.name_edit.has_value(), !c.commits);
        EXPECT_FALSE(w.app.input_state.pending_tab_close);
        EXPECT_TRUE(w.shell.windows.at(0)->move_resize.empty());
        bool thumb = c.region.kind == RegionKind::Scrollbar && !c.commits;
        // The name box takes the press as a field does.
        bool field = c.region.kind == RegionKind::FieldBox;
        EXPECT_EQ(w.app.input_state.pointer_drag.kind, thumb   ? PointerDrag::Kind::ScrollbarThumb
                                                       : field ? PointerDrag::Kind::FieldSelect
                                                               : PointerDrag::Kind::None);
    }
}

TEST(PressRouting, TheChangePopupAndTheCoveringPagesComeBeforeTheWindow) {
    PressWindow w;
    auto [x, y] = w.toggle_point();
    w.app.change_popup_view.shown = true;
    w.app.change_popup_view.rect = {400, 100, 200, 100};
    w.app.change_popup_view.buttons = {{{410, 110, 20, 20}, 4}};
    // The popup's Close button closes it; a press inside it does nothing.
    w.app.change_markers.popup = git::ChangePopup{0, 1, 0, 0};
    w.press(LEFT, 500, 150);
    EXPECT_TRUE(w.app.change_markers.popup);
    w.press(LEFT, 415, 115);
    EXPECT_FALSE(w.app.change_markers.popup);
    // A press outside closes it and goes on to what it pressed.
    w.app.change_markers.popup = git::ChangePopup{0, 1, 0, 0};
    w.press(LEFT, x, y);
    EXPECT_FALSE(w.app.change_markers.popup);
    EXPECT_TRUE(w.app.sidebar_visible);

    PressWindow s;
    std::tie(x, y) = s.toggle_point();
    s.app.open_settings_page();
    s.press(LEFT, x, y);
    EXPECT_FALSE(s.app.frame.settings_page_open) << "a press outside the panel closes it";
    s.app.git_form.emplace();
    // The form takes the press: outside its card it closes, and the toggle
    // under the point stays as it was.
    const bool sidebar_shown = s.app.sidebar_visible;
    s.press(LEFT, x, y);
    EXPECT_FALSE(s.app.git_form);
    EXPECT_EQ(s.app.sidebar_visible, sidebar_shown);
}

TEST(PressRouting, TerminalPanelTabsAndThePreviewsMark) {
    PressWindow w;
    w.open_tabs(2);
    w.app.layout.terminal_panel = {0, 500, 800, 300};
    w.app.focus = Focus::Editor;
    // The panel's header, outside the grid, only focuses the terminal.
    w.press_on(hit(RegionKind::TerminalPanel), 300, 510);
    EXPECT_EQ(w.app.focus, Focus::Terminal);
    // On the grid a press starts a selection.
    give_terminal_tabs(w.app, 1);
    w.app.focus = Focus::Editor;
    w.press_on(hit(RegionKind::TerminalPanel), 300, 700);
    EXPECT_EQ(w.app.focus, Focus::Terminal);
    EXPECT_EQ(w.app.input_state.pointer_drag.kind, PointerDrag::Kind::TerminalSelect);
    EXPECT_EQ(w.app.terminal.tabs[0].selection.mode, TerminalSelectionMode::Character);
    w.app.input_state.pointer_drag = {};

    // A close box only remembers its tab; the release closes it.
    w.app.documents.active = 0;
    w.press_on(hit(RegionKind::Tab, 1, 1));
    EXPECT_EQ(w.app.input_state.pending_tab_close, w.app.documents.documents[1].id);
    EXPECT_EQ(w.app.documents.documents.size(), 2u);
    EXPECT_EQ(w.app.documents.active, 0u);
    w.press_on(hit(RegionKind::Tab, 5, 1));
    EXPECT_FALSE(w.app.input_state.pending_tab_close);

    // A press elsewhere takes the keys from a preview beside the source.
    w.app.previews->markdown_preview.focused = true;
    w.press_on(hit(RegionKind::PreviewPane));
    EXPECT_TRUE(w.app.previews->markdown_preview.focused);
    w.press_on(hit(RegionKind::Swallowed));
    EXPECT_FALSE(w.app.previews->markdown_preview.focused);
}

} // namespace
