// Pointer presses: the dialog and the context menu take them first, back
// and forward, the terminal and the middle button, and the left press by
// what lies under it, with the drags it starts.

#include "zand-app/app/app.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-shell/fake_shell.h"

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
    // How often the press target was asked for.
    int target_asks = 0;
    WindowRegion target;

    PressWindow() {
        give_window(shell, app);
        app.window_region_script = [this](float, float) {
            ++target_asks;
            return target;
        };
    }
    void press(uint8_t button, float x = 500, float y = 300) {
        app.handle_window_event(PointerMoved{x, y});
        app.handle_window_event(Button{true, button});
    }
    void press_on(WindowRegion hit, float x = 500, float y = 300) {
        target = hit;
        press(LEFT, x, y);
    }
    const std::vector<std::string>& calls() const { return app.stand_ins.calls; }
    void open_tabs(size_t n) {
        for (size_t i = 0; i < n; ++i)
            app.documents.new_untitled();
    }
};

WindowRegion hit(RegionKind kind, uint64_t a = 0, uint64_t b = 0) {
    return {kind, a, b};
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
        w.app.stand_ins.calls.clear();
        w.press(c.button, c.x, c.y);
        SCOPED_TRACE(testing::Message() << int(c.button) << " at " << c.x << "," << c.y);
        EXPECT_EQ(answered, c.answered);
        if (!c.answered) {
            EXPECT_EQ(w.app.dialog->check_state, c.ticked);
        }
        EXPECT_EQ(w.target_asks, 0);
        EXPECT_TRUE(w.calls().empty());
    }
}

TEST(PressRouting, AnOpenMenuTakesPressesAndOnlyALeftPressBesideItGoesOn) {
    struct Case {
        uint8_t button;
        bool inside;
        std::vector<std::string> calls;
    };
    const std::vector<std::string> menu = {"menu_click 500 300", "on_menu_choice 0 0"};
    const Case cases[] = {
        {LEFT, true, menu},
        {LEFT, false, {"close_context_menu", "toggle_sidebar"}},
        {RIGHT, true, menu},
        // No new menu opens where the old one was closed.
        {RIGHT, false, {"close_context_menu"}},
        {MIDDLE, true, menu},
        {MIDDLE, false, {"close_context_menu"}},
        {BACK, true, menu},
        {FORWARD, false, {"close_context_menu"}},
    };
    for (const Case& c : cases) {
        PressWindow w;
        w.app.frame.context_menu_open = true;
        w.app.stand_ins.menu_contains_point = c.inside;
        w.target = hit(RegionKind::SidebarToggle);
        w.press(c.button);
        SCOPED_TRACE(testing::Message() << int(c.button) << (c.inside ? " inside" : " outside"));
        EXPECT_EQ(w.calls(), c.calls);
        EXPECT_EQ(w.target_asks, c.button == LEFT && !c.inside ? 1 : 0);
    }
}

TEST(PressRouting, BackAndForwardStepTheHistoryUnlessAPageCoversTheWindow) {
    struct Case {
        uint8_t button;
        bool settings, git_form;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {BACK, false, false, {"navigate_history 0"}},
        {FORWARD, false, false, {"navigate_history 1"}},
        {BACK, true, false, {}},
        {FORWARD, false, true, {}},
    };
    for (const Case& c : cases) {
        PressWindow w;
        w.app.frame.settings_page_open = c.settings;
        if (c.git_form) w.app.git_form.emplace();
        w.press(c.button);
        EXPECT_EQ(w.calls(), c.calls);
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
        {MIDDLE, false, true, 600, "terminal_pointer_press 2 300 600"},
        {RIGHT, false, true, 600, "terminal_pointer_press 1 300 600"},
        {MIDDLE, true, true, 600, "tab_bar_hit_test"},
        {RIGHT, true, true, 600, "open_context_menu_at 300 600"},
        {MIDDLE, false, false, 600, "tab_bar_hit_test"},
        // The header is not the grid.
        {RIGHT, false, true, 520, "open_context_menu_at 300 520"},
    };
    for (const Case& c : cases) {
        PressWindow w;
        w.app.layout.terminal_panel = {0, 500, 800, 300};
        w.app.stand_ins.terminal_tabs = 1;
        w.app.stand_ins.terminal_mouse_reporting = c.reporting;
        w.app.input_state.modifiers.shift = c.shift;
        w.open_tabs(1);
        test::paint_tab_everywhere(w.app, 0);
        w.press(c.button, 300, c.y);
        SCOPED_TRACE(c.call);
        if (c.call == "tab_bar_hit_test") {
            EXPECT_TRUE(w.calls().empty());
            EXPECT_EQ(w.app.input_state.pending_tab_close, w.app.documents.documents[0].id);
        } else {
            EXPECT_EQ(w.calls(), std::vector<std::string>{c.call});
        }
    }
}

TEST(PressRouting, AMiddlePressPicksTheTabToCloseOrTheEditorsDrag) {
    PressWindow w;
    w.open_tabs(2);
    test::paint_tab_everywhere(w.app, 1);
    w.press(MIDDLE);
    EXPECT_EQ(w.app.input_state.pending_tab_close, w.app.documents.documents[1].id);
    EXPECT_TRUE(w.calls().empty()) << "the tab closes only on the release";
    test::paint_tab_everywhere(w.app, std::nullopt);
    w.press(MIDDLE);
    EXPECT_FALSE(w.app.input_state.pending_tab_close);

    w.app.layout.text_area = {300, 100, 600, 400};
    w.press(MIDDLE, 400, 200);
    EXPECT_EQ(w.calls(), std::vector<std::string>{"editor_middle_press 400 200"});
    w.app.stand_ins.calls.clear();
    w.app.stand_ins.diff_view_shown = true;
    w.app.stand_ins.diff_text_hit = true;
    w.press(MIDDLE, 400, 200);
    EXPECT_EQ(w.calls(), std::vector<std::string>{"diff_middle_press 400 200"});
    w.app.stand_ins.calls.clear();
    w.app.quick_open.visible = true;
    w.press(MIDDLE, 400, 200);
    EXPECT_TRUE(w.calls().empty());
}

TEST(PressRouting, EveryPressEndsTheFoldAnimationAndClosesTheHint) {
    for (uint8_t button : {LEFT, RIGHT, MIDDLE, BACK, FORWARD, uint8_t(7)}) {
        PressWindow w;
        w.app.stand_ins.fold_animation = true;
        w.app.notices.hint.text = "hint";
        // Even a press the dialog swallows.
        ConfirmDialog dialog;
        ASSERT_TRUE(w.app.open_dialog(std::move(dialog)));
        w.press(button);
        EXPECT_FALSE(w.app.stand_ins.fold_animation);
        EXPECT_TRUE(w.app.notices.hint.closing || !w.app.notices.hint.text);
    }
}

TEST(PressRouting, ATerminalRenameEndsUnlessThePressLandsOnItsField) {
    for (uint8_t button : {LEFT, RIGHT, MIDDLE}) {
        for (uint8_t region : {uint8_t(0), CHROME_REGION_RENAME_FIELD}) {
            PressWindow w;
            w.app.stand_ins.terminal_rename_open = true;
            w.app.stand_ins.chrome_region = region;
            w.press(button);
            EXPECT_EQ(w.app.stand_ins.called("commit_terminal_tab_rename"), region == 0) << int(button);
        }
    }
}

TEST(PressRouting, LeftPressesGoToTheHandlerOfWhatLiesUnderThem) {
    struct Case {
        WindowRegion target;
        std::vector<std::string> calls;
    };
    float offset = 7.5f;
    const Case cases[] = {
        {hit(RegionKind::Swallowed), {}},
        {hit(RegionKind::NoticeAction), {"open_format_output"}},
        {hit(RegionKind::ChangePopupButton, 3), {"change_popup_button 3"}},
        {hit(RegionKind::ConflictAction, 2), {"merge_conflict_command 2"}},
        {hit(RegionKind::DiskConflictButton, 1), {"keep_mine_on_conflict 1"}},
        {hit(RegionKind::QuickOpen), {"quick_open_press 500 300"}},
        {hit(RegionKind::MoreActions), {"open_button_menu"}},
        {hit(RegionKind::SidebarTarget), {"sidebar_panel_press 500 300"}},
        {hit(RegionKind::FindBar), {"find_bar_press 500 300"}},
        {hit(RegionKind::TreeTool, 2), {"reveal_active_file 2"}},
        {hit(RegionKind::SidebarTitle), {"open_sidebar_menu_primary"}},
        {hit(RegionKind::BranchPill), {"open_sidebar_menu_secondary"}},
        {hit(RegionKind::SidebarToggle), {"toggle_sidebar"}},
        {hit(RegionKind::AllTabsButton), {"tab_context_menu"}},
        {hit(RegionKind::PreviewModeSegment, 2), {"set_preview_mode 2"}},
        {hit(RegionKind::OpenInBrowser), {"open_preview_in_browser"}},
        {hit(RegionKind::PreviewRegion, 4), {"markdown_preview_click 4"}},
        {hit(RegionKind::PreviewPane), {"preview_pane_press 500 300"}},
        {hit(RegionKind::ChangeOverviewMark, 5), {"jump_to_change 5"}},
        {hit(RegionKind::BreadcrumbSegment, 1), {"open_breadcrumb_menu 1"}},
        {hit(RegionKind::StatusItem, 3), {"open_status_bar_menu 3"}},
        {hit(RegionKind::FileTree), {"tree_drag_start 500 300"}},
        {hit(RegionKind::MessagePanelButton, 1), {"open_with_default_app 1"}},
        {hit(RegionKind::DiffControl, 2, 9), {"diff_tab_event 2 9"}},
        {hit(RegionKind::GitLogItem, 0, 6), {"git_log_key 0 6 1"}},
        {hit(RegionKind::StartPageItem, 3, 2), {"show_file_dialog 1"}},
        {hit(RegionKind::StickyRow, 3, 8), {"editor_text_press 3 8 500"}},
        {hit(RegionKind::FoldPlaceholder, 11), {"open_fold 11"}},
        {hit(RegionKind::BlameAnnotation, 12), {"open_log_at_blame_line 12"}},
        {hit(RegionKind::ChangeMarker), {"open_change_popup_at 500 300"}},
        {hit(RegionKind::Gutter), {"diff_view_pointer 500 300"}},
        {hit(RegionKind::LogDetails), {"git_details_press 1 500 300"}},
        {hit(RegionKind::EditorArea), {"diff_view_pointer 500 300"}},
        {hit(RegionKind::TerminalLink), {"terminal_pointer_press 0 500 300"}},
        {hit(RegionKind::TerminalStripItem, 0, 2), {"press_terminal_tab 2 500"}},
        {hit(RegionKind::TerminalStripItem, 1, 2), {"confirm_close_terminal_tab 2"}},
        {hit(RegionKind::TerminalStripItem, 2), {"open_terminal_tab"}},
        {hit(RegionKind::TerminalStripItem, 3), {"restart_terminal_helper"}},
        {hit(RegionKind::TerminalStripItem, 4), {"toggle_terminal_dock"}},
        {hit(RegionKind::TerminalStripItem, 5), {"toggle_terminal_panel"}},
        {hit(RegionKind::Scrollbar, 1, std::bit_cast<uint32_t>(offset)), {}},
        {hit(RegionKind::Nothing), {}},
    };
    for (const Case& c : cases) {
        PressWindow w;
        w.press_on(c.target);
        SCOPED_TRACE(int(c.target.kind));
        EXPECT_EQ(w.calls(), c.calls);
    }
}

TEST(PressRouting, LeftPressesStartTheirDrags) {
    struct Case {
        WindowRegion target;
        PointerDrag::Kind drag;
        float start, value;
    };
    float offset = 7.5f;
    const Case cases[] = {
        {hit(RegionKind::SidebarSplitter), PointerDrag::Kind::SidebarResize, 500, 260},
        {hit(RegionKind::PreviewSplitter), PointerDrag::Kind::PreviewSplit, 500, 640},
        {hit(RegionKind::GitLogItem, HISTORY_PART_DIVIDER), PointerDrag::Kind::LogDivider, 500, 420},
        // Docked at the bottom: the drag follows y and holds the height.
        {hit(RegionKind::TerminalResize), PointerDrag::Kind::TerminalResize, 300, 250},
        {hit(RegionKind::Scrollbar, 2, std::bit_cast<uint32_t>(offset)), PointerDrag::Kind::ScrollbarThumb, 0,
         offset},
    };
    for (const Case& c : cases) {
        PressWindow w;
        w.app.sidebar_width = 260;
        w.app.layout.editor_area = {300, 46, 640, 700};
        w.app.layout.terminal_panel = {300, 550, 640, 250};
        w.app.stand_ins.git_log_details_width = 420;
        w.app.stand_ins.terminal_tabs = 1;
        w.press_on(c.target);
        SCOPED_TRACE(int(c.target.kind));
        EXPECT_EQ(w.app.input_state.pointer_drag.kind, c.drag);
        if (c.drag == PointerDrag::Kind::ScrollbarThumb) {
            EXPECT_EQ(w.app.input_state.pointer_drag.unit, 2);
        } else {
            EXPECT_EQ(w.app.input_state.pointer_drag.press, c.start);
        }
        EXPECT_EQ(w.app.input_state.pointer_drag.value, c.value);
    }
    PressWindow w;
    w.app.stand_ins.terminal_tabs = 1;
    w.press_on(hit(RegionKind::TerminalResize));
    EXPECT_TRUE(w.app.stand_ins.terminal_tab_resizing);
    EXPECT_TRUE(w.app.stand_ins.called("request_visible_terminal_rows"));
    w.app.stand_ins.git_details_selects = true;
    w.press_on(hit(RegionKind::LogDetails), 10, 10);
    EXPECT_EQ(w.app.input_state.pointer_drag.kind, PointerDrag::Kind::LogDetails);
}

TEST(PressRouting, RepeatedClicksRestoreTheSidebarWidthAndTheEvenSplit) {
    struct Case {
        RegionKind kind;
        int clicks;
        bool restored;
    };
    const Case cases[] = {
        {RegionKind::SidebarSplitter, 2, true},
        // A third quick click starts a drag again.
        {RegionKind::SidebarSplitter, 3, false},
        {RegionKind::PreviewSplitter, 2, true},
        {RegionKind::PreviewSplitter, 3, true},
    };
    for (const Case& c : cases) {
        PressWindow w;
        for (int i = 0; i < c.clicks; ++i) {
            w.app.sidebar_width = 200;
            w.app.split_ratio = 0.3f;
            w.app.input_state.pointer_drag.kind = PointerDrag::Kind::None;
            w.press_on(hit(c.kind));
        }
        SCOPED_TRACE(testing::Message() << int(c.kind) << " x" << c.clicks);
        if (c.kind == RegionKind::SidebarSplitter) {
            EXPECT_EQ(w.app.sidebar_width, c.restored ? 300 : 200);
        } else {
            EXPECT_EQ(w.app.split_ratio.has_value(), !c.restored);
        }
        EXPECT_EQ(w.app.input_state.pointer_drag.kind == PointerDrag::Kind::None, c.restored);
    }
}

TEST(PressRouting, DoubleClicksOnTheHistoryAndTheTerminalStrip) {
    PressWindow w;
    w.app.stand_ins.git_log_divider = 300;
    w.press_on(hit(RegionKind::GitLogItem, HISTORY_PART_DIVIDER));
    w.app.input_state.pointer_drag.kind = PointerDrag::Kind::None;
    w.press_on(hit(RegionKind::GitLogItem, HISTORY_PART_DIVIDER));
    EXPECT_FALSE(w.app.stand_ins.git_log_divider);
    EXPECT_EQ(w.app.input_state.pointer_drag.kind, PointerDrag::Kind::None);

    w.app.stand_ins.calls.clear();
    w.press_on(hit(RegionKind::GitLogItem, 1, 4), 50, 50);
    w.press_on(hit(RegionKind::GitLogItem, 1, 4), 50, 50);
    EXPECT_EQ(w.calls(),
              (std::vector<std::string>{"git_log_key 1 4 1", "git_log_key 1 4 2", "select_commit_file 4"}));

    w.app.stand_ins.calls.clear();
    w.press_on(hit(RegionKind::TerminalStripItem, 0, 1), 80, 80);
    w.press_on(hit(RegionKind::TerminalStripItem, 0, 1), 80, 80);
    EXPECT_EQ(w.calls(), (std::vector<std::string>{"press_terminal_tab 1 80", "activate_terminal_tab 1",
                                                   "start_terminal_tab_rename"}));
    EXPECT_EQ(w.app.focus, Focus::Terminal);
}

TEST(PressRouting, QuickOpenShownKindsSixToFortyFiveOnlyCloseIt) {
    for (uint8_t kind = 0; kind <= 46; ++kind) {
        PressWindow w;
        w.app.quick_open.visible = true;
        w.open_tabs(1);
        w.press_on({RegionKind(kind), 0, 0});
        bool closes = kind >= 6 && kind <= 45;
        SCOPED_TRACE(int(kind));
        EXPECT_EQ(w.app.quick_open.visible, !closes);
        if (closes) {
            EXPECT_TRUE(w.calls().empty());
            EXPECT_EQ(w.app.input_state.pointer_drag.kind, PointerDrag::Kind::None);
            EXPECT_FALSE(w.app.input_state.pending_tab_close);
        }
    }
}

TEST(PressRouting, ATreeNameEditIsOnlyCommittedSaveByItsOwnTargets) {
    struct Case {
        WindowRegion target;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {hit(RegionKind::MoreActions), {"commit_tree_edit"}},
        {hit(RegionKind::FindBar), {"commit_tree_edit"}},
        {hit(RegionKind::Tab, 0, 1), {"commit_tree_edit"}},
        {hit(RegionKind::TerminalLink), {"commit_tree_edit"}},
        {hit(RegionKind::Scrollbar, 1), {"commit_tree_edit"}},
        {hit(RegionKind::Scrollbar, 3), {}},
        {hit(RegionKind::Scrollbar, 4), {}},
        {hit(RegionKind::SidebarTarget), {"sidebar_panel_press 500 300"}},
        {hit(RegionKind::FieldBox), {}},
        {hit(RegionKind::QuickOpen), {"quick_open_press 500 300"}},
    };
    for (const Case& c : cases) {
        PressWindow w;
        w.open_tabs(1);
        w.app.tree_view.name_edit.emplace();
        w.press_on(c.target);
        SCOPED_TRACE(testing::Message() << int(c.target.kind) << " " << c.target.a);
        EXPECT_EQ(w.calls(), c.calls);
        EXPECT_FALSE(w.app.input_state.pending_tab_close);
        bool thumb = c.target.kind == RegionKind::Scrollbar && c.target.a >= 3;
        EXPECT_EQ(w.app.input_state.pointer_drag.kind, thumb ? PointerDrag::Kind::ScrollbarThumb : PointerDrag::Kind::None);
    }
}

TEST(PressRouting, TheChangePopupAndTheCoveringPagesComeBeforeTheWindowRegion) {
    PressWindow w;
    w.app.stand_ins.change_popup_open = true;
    w.app.stand_ins.change_popup_rect = render::Rect{100, 100, 200, 100};
    w.app.stand_ins.change_popup_buttons = {{{110, 110, 20, 20}, 4}};
    w.press_on(hit(RegionKind::SidebarToggle), 115, 115);
    w.press_on(hit(RegionKind::SidebarToggle), 200, 150);
    EXPECT_EQ(w.calls(), std::vector<std::string>{"change_popup_button 4"});
    EXPECT_EQ(w.target_asks, 0);
    w.press_on(hit(RegionKind::SidebarToggle), 500, 500);
    EXPECT_EQ(w.calls(),
              (std::vector<std::string>{"change_popup_button 4", "close_change_popup", "toggle_sidebar"}));

    PressWindow s;
    s.app.frame.settings_page_open = true;
    s.press_on(hit(RegionKind::SidebarToggle));
    s.app.frame.settings_page_open = false;
    s.app.git_form.emplace();
    s.press_on(hit(RegionKind::SidebarToggle));
    EXPECT_EQ(s.calls(), (std::vector<std::string>{"settings_page_press 500 300", "git_form_press 500 300"}));
    EXPECT_EQ(s.target_asks, 0);
}

TEST(PressRouting, PressesOnTheTerminalPanelAndTabsSetFocusAndTheCloseCandidate) {
    PressWindow w;
    w.open_tabs(2);
    w.app.layout.terminal_panel = {0, 500, 800, 300};
    w.app.focus = Focus::Editor;
    // The panel's header, outside the grid, only focuses the terminal.
    w.press_on(hit(RegionKind::TerminalPanel), 300, 510);
    EXPECT_EQ(w.app.focus, Focus::Terminal);
    EXPECT_TRUE(w.calls().empty());
    w.press_on(hit(RegionKind::TerminalPanel), 300, 700);
    EXPECT_EQ(w.calls(), std::vector<std::string>{"terminal_pointer_press 0 300 700"});

    w.press_on(hit(RegionKind::Tab, 1, 1));
    EXPECT_EQ(w.app.input_state.pending_tab_close, w.app.documents.documents[1].id);
    w.press_on(hit(RegionKind::Tab, 5, 1));
    EXPECT_FALSE(w.app.input_state.pending_tab_close);

    w.app.stand_ins.preview_has_input = true;
    w.press_on(hit(RegionKind::PreviewPane));
    EXPECT_TRUE(w.app.stand_ins.preview_has_input);
    w.press_on(hit(RegionKind::Swallowed));
    EXPECT_FALSE(w.app.stand_ins.preview_has_input);
}

} // namespace
