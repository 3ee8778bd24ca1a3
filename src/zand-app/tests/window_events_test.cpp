// The small rows of a window's events on the in-memory shell: focus gained
// and lost, modifiers, pointer moves and leaves, hovered files, and the
// kinds that change nothing.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/terminal_fixture.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-app/workspace/state/tree_commands.h"
#include "zand-config/settings.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using namespace zand::shell;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Feeds single window events to an app whose window lives in a fake shell, then checks the state
// each one leaves behind and whether it asks for a redraw. The tests seed state first, so that a
// change made by the event, or its absence, shows. Focus, caret and hover times come from the
// shell's clock, which moves only when a test advances it, so they compare exactly. The shell is
// declared before the app: it is built first and destroyed last, after the app that holds one of
// its windows.
struct Window {
    FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    Window() { give_window(shell, app); }
    void open(std::string content) { open_document(app, content); }
};

// A target with a hover effect, and one without.
constexpr PointerTarget BUTTON{PointerTargetKind(3), 1, 0};

// Three unfinished pointer actions are seeded together: a tree press whose drag has started, a
// field selection and a tab waiting to close. One focus loss must end them all, because the
// release may never reach this window.
TEST(WindowEvents, LosingTheFocusEndsEveryDrag) {
    Window w;
    w.open("a");
    w.open("b");
    w.app.input_state.tree_press = TreePress{"/p/a", {"/p/a"}, true, std::nullopt, false, {}};
    w.app.input_state.pointer_drag.kind = PointerDrag::Kind::FieldSelect;
    w.app.input_state.pending_tab_close = 2;
    // Cleared last, after opening and seeding, so that a true value below can only come from the
    // focus event.
    w.app.needs_redraw = false;
    w.app.handle_window_event(FocusChanged{false});
    EXPECT_FALSE(w.app.window_focused);
    EXPECT_FALSE(w.app.input_state.tree_press);
    EXPECT_FALSE(w.app.tree_view.drag);
    EXPECT_EQ(w.app.input_state.pointer_drag.kind, PointerDrag::Kind::None);
    // A release after coming back closes no tab.
    EXPECT_FALSE(w.app.input_state.pending_tab_close);
    EXPECT_TRUE(w.app.needs_redraw);
}

// Only the first case has both a shown panel and a tab at the active index. A hidden panel or an
// empty tab list must leave the terminal untold.
TEST(WindowEvents, GainingTheFocusCatchesUp) {
    struct Case {
        bool panel_shown;
        size_t terminal_tabs;
        bool notified;
    };
    const Case cases[] = {{true, 2, true}, {false, 2, false}, {true, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        Window w;
        // The focus has to go before the error is raised: an unfocused window keeps the text out
        // of its notices until the focus is back.
        w.app.handle_window_event(FocusChanged{false});
        // A repository whose refresh runs: a request asks for one more.
        w.app.git.repository_root = "/p";
        w.app.git.refresh_job = std::make_shared<platform::ProcessCancel>();
        w.app.terminal.visible = c.panel_shown;
        give_terminal_tabs(w.app, c.terminal_tabs);
        w.app.terminal.active = 1;
        // Zeroed so that a 2 found after the event was put there by it.
        for (TerminalTab& tab : w.app.terminal.tabs) tab.activity = 0;
        w.app.show_error_notice("disk full");
        EXPECT_FALSE(w.app.notices.error.text);
        // Moves the clock off the time the window was made, so the caret's blink start matches the
        // present only if regaining the focus restarted it.
        w.shell.clock->advance(1s);
        w.app.caret_visible = false;
        w.app.handle_window_event(FocusChanged{true});
        EXPECT_TRUE(w.app.window_focused);
        // Rechecked: without a watcher the Git status is listed afresh.
        EXPECT_TRUE(w.app.git.refresh_again);
        EXPECT_TRUE(w.app.git.full_refresh);
        // The count is tested first because the case without tabs has no tabs[1] to read.
        EXPECT_EQ(c.terminal_tabs > 1 && w.app.terminal.tabs[1].activity == 2, c.notified);
        EXPECT_EQ(w.app.notices.error.text, "disk full");
        EXPECT_FALSE(w.app.deferred_error);
        EXPECT_TRUE(w.app.caret_visible);
        EXPECT_EQ(w.app.caret_blink_start, monotonic_now());
    }
}

// The two flags are crossed to show that the effects are independent: the panel alone decides
// whether the link is dropped, the started press alone whether a drag appears. No pointer move is
// sent, so the modifier change by itself must bring up the drag.
TEST(WindowEvents, ModifiersReachTheTerminalAndATreeDrag) {
    struct Case {
        bool panel_shown;
        bool drag_started;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {false, false, {}},
        {true, false, {}},
        {false, true, {}},
        {true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        Window w;
        w.app.frame.pointer_x = 40;
        w.app.frame.pointer_y = 30;
        w.app.terminal.visible = c.panel_shown;
        w.app.input_state.tree_press = TreePress{"/p/a", {"/p/a"}, c.drag_started, std::nullopt, false, {}};
        // A shown panel looks for its link again: without Ctrl there is none.
        w.app.terminal.hovered_link = TerminalLinkTarget{};
        Modifiers right_alt{.alt = true, .right_alt = true};
        w.app.handle_window_event(ModifiersChanged{right_alt});
        EXPECT_EQ(w.app.input_state.modifiers, right_alt);
        EXPECT_EQ(w.app.terminal.hovered_link.has_value(), !c.panel_shown);
        // A started drag follows: the frame paints it from here on.
        EXPECT_EQ(w.app.tree_view.drag.has_value(), c.drag_started);
    }
}

TEST(WindowEvents, PointerMovesFollowTheHoverRule) {
    Window w;
    // The fake window and the event are given the same scale, so the app finds 2 whichever of them
    // it reads.
    w.shell.windows[0]->scale = 2;
    w.app.handle_window_event(ScaleFactorChanged{2});
    // Physical pixels in, logical pixels to the hit test: (40, 40) is the
    // sidebar toggle at (14, 12, 28, 28) at scale 2.
    const PointerTarget toggle{PointerTargetKind::SidebarToggle};
    // Seeded true, since a new hover target must reset it.
    w.app.frame.hover_redrawn = true;
    w.app.needs_redraw = false;
    w.app.handle_window_event(PointerMoved{40, 40});
    EXPECT_TRUE(w.app.frame.pointer_inside);
    EXPECT_EQ(w.app.frame.pointer_x, 20);
    EXPECT_EQ(w.app.frame.pointer_y, 20);
    EXPECT_EQ(w.app.frame.hover_target, toggle);
    EXPECT_EQ(w.app.frame.hover_since, monotonic_now());
    EXPECT_FALSE(w.app.frame.hover_redrawn);
    EXPECT_TRUE(w.app.needs_redraw);

    // The same target again changes nothing, not even the hover start.
    w.shell.clock->advance(100ms);
    w.app.needs_redraw = false;
    w.app.handle_window_event(PointerMoved{60, 40});
    // Physical 60 is logical 30, still inside the toggle, which spans 14 to 42.
    EXPECT_FALSE(w.app.needs_redraw);
    EXPECT_EQ(w.app.frame.hover_since, monotonic_now() - 100ms);

    // A target without a hover effect keeps no hover start.
    w.app.handle_window_event(PointerMoved{400, 40});
    // Logical x is now 200, well right of the toggle.
    EXPECT_EQ(w.app.frame.hover_target, PointerTarget{});
    EXPECT_FALSE(w.app.frame.hover_since);

    // Under an open context menu nothing else is hovered.
    w.app.frame.context_menu_open = true;
    // The same point that found the toggle above, so only the open menu can account for the empty
    // target.
    w.app.handle_window_event(PointerMoved{40, 40});
    EXPECT_EQ(w.app.frame.hover_target, PointerTarget{});
}

// The freeze and the hover go in every case, but a redraw is due only if something painted
// changes: a freeze that holds a width, or a target with a hover effect. A freeze without a width
// is dropped silently.
TEST(WindowEvents, LeavingClearsTheFrozenTabWidthsAndTheHover) {
    struct Case {
        std::optional<TabWidthFreeze> freeze;
        PointerTarget hover;
        bool redraw;
    };
    const Case cases[] = {
        {TabWidthFreeze{2, 120.0f}, {}, true},
        {TabWidthFreeze{2, std::nullopt}, {}, false},
        {std::nullopt, {}, false},
        {std::nullopt, BUTTON, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        Window w;
        w.app.frame.pointer_inside = true;
        w.app.input_state.tab_width_freeze = c.freeze;
        w.app.frame.hover_target = c.hover;
        w.app.needs_redraw = false;
        w.app.handle_window_event(PointerLeft{});
        EXPECT_FALSE(w.app.frame.pointer_inside);
        EXPECT_FALSE(w.app.input_state.tab_width_freeze);
        EXPECT_EQ(w.app.frame.hover_target, PointerTarget{});
        EXPECT_FALSE(w.app.frame.hover_since);
        EXPECT_EQ(w.app.needs_redraw, c.redraw);
    }
}

TEST(WindowEvents, HoveredFiles) {
    Window w;
    w.app.needs_redraw = false;
    w.app.handle_window_event(FileHovered{"/tmp/x.txt"});
    EXPECT_EQ(w.app.hovered_file, fs::path("/tmp/x.txt"));
    EXPECT_EQ(w.app.tree_commands.external_drop, ExternalDropTarget{});
    EXPECT_FALSE(w.app.needs_redraw) << "nowhere to drop it is no change";
    // Set again so that the cancel half stands by itself. With a file hovered, cancelling redraws;
    // the next test sends the same event with none hovered and expects no change.
    w.app.hovered_file = fs::path("/tmp/x.txt");
    w.app.handle_window_event(FileHoverCancelled{});
    EXPECT_FALSE(w.app.hovered_file);
    EXPECT_TRUE(w.app.needs_redraw);
}

TEST(WindowEvents, TheDoNothingKindsLeaveTheRedrawAlone) {
    const WindowEvent events[] = {Moved{10, 20}, PointerEntered{}, FileHoverCancelled{}};
    // Both starting values are needed: false shows that the event requests no redraw, true that it
    // does not swallow one already pending. With three events that makes six runs, each on a new
    // window.
    for (bool before : {false, true}) {
        for (const WindowEvent& event : events) {
            SCOPED_TRACE(testing::Message() << before << " kind " << event.index());
            Window w;
            w.app.needs_redraw = before;
            w.app.handle_window_event(event);
            EXPECT_EQ(w.app.needs_redraw, before);
        }
    }
}

} // namespace
