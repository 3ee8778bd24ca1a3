// The window's clock on the fake shell's clock: what App::before_wait does
// when each instant comes due, and the deadline it gives the loop.

#include "window_fixture.h"

#include "zand-app/app/state/timed_work.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/format/state/format_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/git/state/blame_state.h"
#include "zand-app/git/state/git_view_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/terminal_fixture.h"
#include "zand-app/workspace/state/folder_watch.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-app/workspace/state/search_restart.h"
#include "zand-app/workspace/state/tree_commands.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/format_message.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>

using namespace zand;
using namespace zand::app;
using namespace zand::shell;
using namespace std::chrono_literals;

namespace {

struct Clocked {
    FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    Clocked() {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        test::give_window(shell, app);
        app.needs_redraw = false;
    }
    Instant now() const { return monotonic_now(); }
    void advance(std::chrono::nanoseconds by) { shell.clock->advance(by); }
    void open_text() {
        app.documents.documents.push_back(
            editor::Document::new_document(++app.documents.last_id, platform::Rope("word here\n")));
        app.documents.active = 0;
        app.focus = Focus::Editor;
        app.relayout();
    }
    FakeWindow& window() { return *shell.windows.at(0); }
    size_t redraw_requests() { return size_t(std::ranges::count(window().calls, "request_redraw")); }
};

} // namespace

TEST(TimedWork, AnIdleWindowSleepsUntilAnEvent) {
    Clocked c;
    EXPECT_EQ(c.app.before_wait(), std::nullopt);
    c.advance(1h);
    EXPECT_EQ(c.app.before_wait(), std::nullopt);
    EXPECT_FALSE(c.app.needs_redraw);
}

// Blinks every 530 ms from the last key, visible first, and stops shown
// 10 s after it; a key starts the phases over.
TEST(TimedWork, TheCaretBlinksUntilTenSecondsAfterTheLastKey) {
    Clocked c;
    c.open_text();
    Instant start = c.app.caret_blink_start;
    for (int step = 0; step < 40; ++step) {
        Instant now = c.now();
        std::optional<Instant> next = c.app.before_wait();
        if (now - start >= 10s) {
            EXPECT_EQ(next, std::nullopt) << step;
            EXPECT_TRUE(c.app.caret_visible);
            break;
        }
        ASSERT_TRUE(next) << step;
        EXPECT_GT(*next, now);
        EXPECT_LE(*next - now, 530ms);
        EXPECT_EQ(c.app.caret_visible, ((now - start) / 530ms) % 2 == 0) << step;
        c.shell.clock->set(*next);
    }
    EXPECT_EQ(c.app.before_wait(), std::nullopt);

    // A key, then the first 530 ms shown, the next hidden.
    c.app.handle_window_event(
        KeyInput{test::begin_input(c.app, test::key(NamedKey::ArrowRight)).value(), false});
    EXPECT_EQ(c.app.caret_blink_start, c.now());
    EXPECT_EQ(c.app.before_wait(), c.now() + 530ms);
    EXPECT_TRUE(c.app.caret_visible);
    c.advance(529ms);
    (void)c.app.before_wait();
    EXPECT_TRUE(c.app.caret_visible);
    c.advance(1ms);
    c.app.needs_redraw = false;
    EXPECT_EQ(c.app.before_wait(), c.now() + 530ms);
    EXPECT_FALSE(c.app.caret_visible);
    EXPECT_TRUE(c.app.needs_redraw);
}

// Where the caret cannot blink it stays as it is asked to, and asks for no
// wake-up.
TEST(TimedWork, TheCaretIsSteadyWhereItCannotBlink) {
    struct Case {
        const char* what;
        std::function<void(App&)> set;
        bool visible;
    };
    std::vector<Case> cases = {
        {"unfocused window", [](App& a) { a.handle_window_event(FocusChanged{false}); }, false},
        {"tree focus", [](App& a) { a.focus = Focus::FileTree; }, true},
        {"composing", [](App& a) { a.input_state.preedit_editor = "ni"; }, true},
        {"occluded", [](App& a) { a.occluded = true; }, true},
        {"terminal without a tab", [](App& a) { a.focus = Focus::Terminal; }, true},
        {"exited terminal",
         [](App& a) {
             a.focus = Focus::Terminal;
             give_terminal_tabs(a, 1);
             a.terminal.tabs[0].exit_status = 0;
         },
         true},
    };
    for (const Case& k : cases) {
        Clocked c;
        c.open_text();
        c.advance(600ms); // the hidden phase
        k.set(c.app);
        EXPECT_EQ(c.app.before_wait(), std::nullopt) << k.what;
        EXPECT_EQ(c.app.caret_visible, k.visible) << k.what;
    }
    // A field focus blinks without a document.
    Clocked field;
    field.app.focus = Focus::FindField;
    EXPECT_EQ(field.app.before_wait(), field.now() + 530ms);
}

// A tooltip target: nothing before 500 ms, then exactly one redraw.
TEST(TimedWork, HoverRedrawsOnceAfterHalfASecond) {
    Clocked c;
    c.app.set_pointer_target(PointerTarget{PointerTargetKind::SidebarToggle});
    c.app.needs_redraw = false;
    EXPECT_EQ(c.app.before_wait(), c.now() + 500ms);
    c.advance(499ms);
    EXPECT_EQ(c.app.before_wait(), c.now() + 1ms);
    EXPECT_FALSE(c.app.needs_redraw);
    c.advance(1ms);
    EXPECT_EQ(c.app.before_wait(), std::nullopt);
    EXPECT_TRUE(c.app.needs_redraw);
    c.app.needs_redraw = false;
    c.advance(2s);
    EXPECT_EQ(c.app.before_wait(), std::nullopt);
    EXPECT_FALSE(c.app.needs_redraw);
}

// The strip scrolls in proportion to how deep the pointer is in its 32 px
// edge zone, 10 px a frame at most.
TEST(TimedWork, ATabDraggedToAnEdgeScrollsTheStrip) {
    struct Case {
        float x;
        float scroll_after;
    };
    // Strip from x 100, 600 wide, scrolled 500 of 2000 - 600.
    for (Case k : {Case{100 + 32 - 40, 490}, Case{100 + 32 - 16, 495}, Case{100 + 600 - 32 + 16, 505},
                   Case{100 + 600 - 32 + 80, 510}, Case{300, 500}}) {
        Clocked c;
        c.app.layout.tab_strip = {100, 6, 600, 40};
        c.app.tab_strip.content_width = 2000;
        c.app.tab_strip.scroll = 500;
        c.app.tab_strip.drag = TabDrag{true};
        c.app.frame.pointer_x = k.x;
        std::optional<Instant> next = c.app.before_wait();
        EXPECT_FLOAT_EQ(c.app.tab_strip.scroll, k.scroll_after) << k.x;
        bool moved = k.scroll_after != 500;
        EXPECT_EQ(next, moved ? std::optional(c.now() + c.app.frame_interval) : std::nullopt) << k.x;
        // A scroll re-evaluates the drag, which ends: its tab is not open.
        EXPECT_EQ(c.app.tab_strip.drag.has_value(), !moved) << k.x;
        EXPECT_EQ(c.app.needs_redraw, moved) << k.x;
    }
    // Nothing left to scroll at the start.
    Clocked c;
    c.app.layout.tab_strip = {100, 6, 600, 40};
    c.app.tab_strip.content_width = 2000;
    c.app.tab_strip.drag = TabDrag{true};
    c.app.frame.pointer_x = 100;
    EXPECT_EQ(c.app.before_wait(), std::nullopt);
    EXPECT_EQ(c.app.tab_strip.scroll, 0);
}

// The tree's 24 px bands scroll from their inner edge: 12 px inside the top
// edge 6 px a frame, the edge itself 12 px.
TEST(TimedWork, ATreeDragNearAnEdgeScrollsTheTree) {
    test_support::TempDir dir;
    for (int i = 0; i < 60; ++i)
        std::ofstream(dir / ("f" + std::to_string(100 + i)));
    struct Case {
        float y;
        float scroll_after;
    };
    // The list from y 80, 480 high, scrolled 200 of 61 × 24 - 480.
    for (Case k :
         {Case{80 + 12, 194}, Case{80, 188}, Case{80 + 24, 200}, Case{300, 200}, Case{80 + 480 - 12, 206}}) {
        Clocked c;
        c.app.file_tree = *workspace::FileTree::create(dir.path().string());
        ASSERT_EQ(c.app.file_tree->rows.size(), 60u);
        c.app.layout.file_tree = {6, 80, 300, 480};
        c.app.tree_view.scroll_y = 200;
        c.app.tree_view.drag = TreeDrag{true, std::nullopt};
        c.app.input_state.tree_press =
            TreePress{"/elsewhere/x", {"/elsewhere/x"}, true, std::nullopt, false, {}};
        c.app.frame.pointer_x = 50;
        c.app.frame.pointer_y = k.y;
        std::optional<Instant> next = c.app.before_wait();
        EXPECT_FLOAT_EQ(c.app.tree_view.scroll_y, k.scroll_after) << k.y;
        bool moved = k.scroll_after != 200;
        EXPECT_EQ(next, moved ? std::optional(c.now() + c.app.frame_interval) : std::nullopt) << k.y;
        // The drag follows the scroll: its target is found again.
        EXPECT_EQ(c.app.input_state.tree_press->drop_target.has_value(), moved) << k.y;
    }
}

// A folder the drag rests over opens after 600 ms, once.
TEST(TimedWork, ATreeDragOpensTheFolderItRestsOver) {
    test_support::TempDir dir;
    std::filesystem::create_directory(dir.path() / "sub");
    Clocked c;
    c.app.file_tree = *workspace::FileTree::create(dir.path().string());
    ASSERT_EQ(c.app.file_tree->rows.size(), 1u);
    std::string path = c.app.file_tree->rows[0].path();
    // Paths match by their components.
    std::string spelled = path;
    spelled.insert(spelled.rfind('/'), "/");
    c.app.tree_view.drag = TreeDrag{true, TreeDrag::ExpandTarget{spelled, c.now()}};
    EXPECT_EQ(c.app.before_wait(), c.now() + 600ms);
    c.advance(600ms);
    EXPECT_EQ(c.app.before_wait(), std::nullopt);
    EXPECT_TRUE(c.app.file_tree->rows[0].expanded);
    EXPECT_FALSE(c.app.tree_view.drag->expand_target);
}

// Expired without a native window, an error notice goes without a closing
// animation; with one it slides away showing its button's label.
TEST(TimedWork, AnExpiredErrorNoticeClosesWithItsLabel) {
    Clocked c;
    c.app.show_error_notice("Formatter missing");
    c.app.notices.error.action =
        NoticeAction{NoticeAction::Install{{"black"}, std::nullopt}};
    c.app.notices.error.expiry = c.now() + 10s;
    c.app.notices.error.action_button = Rect{1, 2, 3, 4};
    EXPECT_EQ(c.app.before_wait(), c.now() + 10s);
    c.advance(10s);
    c.app.needs_redraw = false;
    (void)c.app.before_wait();
    EXPECT_TRUE(c.app.needs_redraw);
    const ErrorNotice& error = c.app.notices.error;
    EXPECT_FALSE(error.text);
    EXPECT_FALSE(error.action);
    EXPECT_FALSE(error.action_button);
    ASSERT_TRUE(error.closing);
    EXPECT_EQ(error.closing->text, "Formatter missing");
    EXPECT_EQ(error.closing->action_label, i18n::format_message_current("workspace-notice-install", {}));
    EXPECT_EQ(error.closing->closing.duration, std::chrono::nanoseconds(110ms));
    // The frame after the slide drops it.
    c.advance(110ms);
    c.app.redraw();
    EXPECT_FALSE(c.app.notices.error.closing);

    App windowless = App::create(std::nullopt, BenchRun{}, config::Settings{});
    windowless.show_error_notice("Couldn’t save");
    c.advance(5s);
    (void)windowless.before_wait();
    EXPECT_FALSE(windowless.notices.error.text);
    EXPECT_FALSE(windowless.notices.error.closing);
}

// Step 25: a window nobody can see asks for no redraw, unless a benchmark
// runs; its timers keep running.
TEST(TimedWork, AHiddenWindowNeverAsksForARedraw) {
    for (bool hidden : {false, true}) {
        Clocked c;
        (hidden ? c.app.hidden : c.app.occluded) = true;
        c.app.show_notice("Saved");
        size_t before = c.redraw_requests();
        (void)c.app.before_wait();
        c.advance(4s);
        EXPECT_EQ(c.app.before_wait(), std::nullopt);
        EXPECT_FALSE(c.app.notices.info.text) << "the notice expired";
        EXPECT_EQ(c.redraw_requests(), before) << hidden;
    }
    Clocked bench;
    bench.app.occluded = true;
    bench.app.bench.mode = BenchMode::Scroll;
    bench.app.needs_redraw = true;
    size_t before = bench.redraw_requests();
    (void)bench.app.before_wait();
    EXPECT_EQ(bench.redraw_requests(), before + 1);
}

// The other subsystems' timers: each comes due once and is
// carried out by its owner's operation, or joins the deadline.
TEST(TimedWork, TheOtherTimersJoinOrRun) {
    Clocked c;
    Instant t = c.now();
    c.app.git_view.committed_oid = CommittedOid{"abc1234", t + 1600ms};
    c.app.terminal.resize_deadline = t + 50ms;
    c.app.folder_watch.watcher.emplace();
    c.app.folder_watch.watcher->batch->notified = true;
    c.app.folder_watch.deadline = t + 100ms;
    // Blame of documents no longer open.
    c.app.blame.shown = {7, 3, 9};
    c.app.blame.rerun_at = {{7, t + 30ms}, {3, t + 30ms}, {9, t + 2s}};
    c.app.scrollbars[4].last_scroll = t;
    c.app.formatting.jobs.push_back(FormatJobEntry{.document = 1, .started = t, .text = {}, .cancel = {}});
    c.app.git_view.details_loading_at = t + 300ms;
    c.app.search_restart.search_deadline = t + 300ms;
    EXPECT_EQ(c.app.before_wait(), t + 30ms);

    c.advance(30ms);
    EXPECT_EQ(c.app.before_wait(), t + 50ms) << "the blame due was tried and dropped";
    EXPECT_EQ(c.app.blame.shown, (std::set<uint64_t>{9}));
    EXPECT_EQ(c.app.blame.rerun_at.size(), 1u);

    c.advance(2s);
    c.app.needs_redraw = false;
    EXPECT_EQ(c.app.before_wait(), std::nullopt);
    EXPECT_TRUE(c.app.needs_redraw);
    EXPECT_FALSE(c.app.git_view.committed_oid);
    EXPECT_FALSE(c.app.terminal.resize_deadline) << "the deferred resize was carried out";
    EXPECT_FALSE(c.app.folder_watch.watcher->batch->notified) << "the batch was taken";
    // The search started over (tests/field_keys_test.cpp follows it).
    EXPECT_FALSE(c.app.search_restart.search_deadline);
    EXPECT_FALSE(c.app.scrollbars[4].last_scroll);
    EXPECT_TRUE(c.app.formatting.jobs[0].shown);
    EXPECT_FALSE(c.app.git_view.details_loading_at);

    // A running search polls every 100 ms; a foreign file every frame.
    auto [sender, receiver] = platform::make_channel<workspace::SearchMessage>();
    c.app.search_panel.results->search.emplace(std::move(receiver), std::make_shared<std::atomic<bool>>(false),
                                               std::make_shared<std::atomic<bool>>(false), std::nullopt);
    EXPECT_EQ(c.app.before_wait(), c.now() + 100ms);
    c.app.hovered_file = "/tmp/a.txt";
    EXPECT_EQ(c.app.before_wait(), c.now() + 16'667'000ns);
    EXPECT_TRUE(c.app.tree_commands.external_drop);
}

TEST(TimedWorkDeathTest, AnInstantPastTheClockEndsTheProcess) {
    EXPECT_DEATH((void)instant_after(Instant::max() - 1s, 2s), "passes the end of the clock");
    EXPECT_EQ(instant_after(Instant() + 1s, 2s), Instant() + 3s);
}
