// The process object on the in-memory shell.

#include "zand-app/app/app.h"
#include "zand-app/app/app_host.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/close_request.h"
#include "zand-app/app/entry.h"
#include "zand-app/app/state/window_documents.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/workspace/state/folder_watch.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/build_version.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace zand;
using namespace zand::app;
using namespace zand::platform;
using namespace zand::shell;
using namespace std::chrono_literals;

namespace {

// Drives the process object through scripted events on an in-memory shell and checks routing,
// focus, shared state, hand-offs, closing and what the exit writes to disk; the last tests run the
// program's entry and its relaunch. A test registers windows, queues events and then calls `run`,
// which passes them to the host and collects what the checks read afterwards. Queued events wait
// for `run`, so windows, focus and callbacks have to be set up before it. The shell and the
// diagnostics stream are declared ahead of the host, which is built from both and therefore
// destroyed first.
struct Host {
    FakeShell shell;
    std::ostringstream diagnostics;
    AppHost host{shell.proxy(), Persistence{}, diagnostics};
    // Called after each scripted window event and each user event.
    std::function<void()> after_each;
    // Per such event, whether `after_event` ran for it: it empties the
    // request queue, which the test fills before each one.
    std::vector<bool> after_event_ran;

    // Builds an App on the shell's proxy, lets `register_window` take it over and returns the
    // entry that is now last in `host.windows`. The reference points into that container, so
    // callers finish with it before they add another window. `id` is the native id by which later
    // events name the window.
    App& add(uint32_t id, std::optional<std::filesystem::path> folder = {}) {
        App app = App::create(shell.proxy(), BenchRun{}, {});
        app.folder = std::move(folder); // the window's folder as the process records it
        register_window(host, id, std::move(app));
        return host.windows.back();
    }
    // Feeds the script to the host and returns once the loop has ended, because a close ended it
    // or because the script ran out. The exit records are written within this call, so a test can
    // read the state file as soon as it returns.
    ErrorOr<void> run() {
        return shell.run([&](ShellEvent&& e, ActiveLoop& loop) {
            auto* window_event = std::get_if<WindowEventFor>(&e);
            // The kind of event is read before `e` is moved into the host, since its contents may
            // be gone afterwards. Redraws are left out: frames drawn on the way then add no
            // entries to `after_event_ran`, and a test can expect one entry for each event it
            // queued.
            bool probed = std::holds_alternative<UserEventFor>(e) ||
                          (window_event && !std::holds_alternative<RedrawRequested>(window_event->event));
            // One request is enough as a marker. If the queue is empty after `handle_event`, the
            // work after events ran; if the request is still there, the host returned before
            // reaching that work.
            if (probed) host.shared->requests.set({PathMovedRequest{}});
            host.handle_event(std::move(e), loop);
            if (!probed) return;
            after_event_ran.push_back(host.shared->requests.borrow()->empty());
            // Clears a marker that the host left in place, so that a later event, such as a redraw
            // that sets none of its own, does not act on it.
            host.shared->requests.set({});
            if (after_each) after_each();
        });
    }
    // Queues a user event for one window, or for the focused one when `window` is empty. The
    // focused target carries no id; the host picks the window from its own focus record.
    void post(std::optional<uint32_t> window, UserEvent::Body body) {
        EventTarget target = window ? EventTarget::of(*window) : EventTarget::focused();
        shell.push(UserEventFor{std::make_unique<UserEvent>(target, std::move(body))});
    }
};

} // namespace

// The small sizes show the lower ends of the derivation. The defaults pair an editor size of 12
// with a line height of 18, a ratio that would turn 4 into 6, yet the result is 8. A UI size of 8
// likewise gives 8 and 7, less of a drop than the defaults' 13 to 12 and 10.
TEST(AppNew, FontSizesAndDefaults) {
    config::Settings s;
    s.editor.size = 4;
    s.ui.size = 8;
    FontSizes small = derive_font_sizes(s);
    EXPECT_EQ(small.editor_line_height, 8);
    EXPECT_EQ(small.ui_font_size_small, 8);
    EXPECT_EQ(small.ui_font_size_smaller, 7);
    EXPECT_EQ(derive_font_sizes(config::Settings{}).editor_line_height, 18);

    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    EXPECT_TRUE(app.needs_redraw);
    // The interval a new App starts with, before any monitor has been asked. Starting an animation
    // on a native window replaces it with one derived from the refresh rate.
    EXPECT_EQ(app.frame_interval, std::chrono::nanoseconds(16'667'000));
    EXPECT_FALSE(app.sidebar_visible);
    EXPECT_TRUE(app.recent_paths.empty());
}

TEST(AppNew, DocumentsGiveRecentPathsAndTheSidebar) {
    using P = std::optional<std::filesystem::path>;
    // The path is made canonical because the tree's root is compared as text further down; a
    // temporary directory reached through a symbolic link would otherwise differ in spelling.
    test_support::TempDir temp;
    std::filesystem::path folder = std::filesystem::canonical(temp.path());
    WindowDocuments documents;
    for (const char* path : {"x", "y", "x"})
        documents.list.documents.push_back(editor::Document::new_pending(++documents.list.last_id, path));
    // `active` is an index, so 2 is the third document, the second "x". The list of recent paths
    // starts from it and then adds "y"; the first "x" is a duplicate and does not appear again.
    documents.list.active = 2;
    // Opening a folder is what turns the sidebar on: the App made without documents in the test
    // above starts with it hidden.
    documents.folder = *workspace::FileTree::create(folder.string());
    App app = App::create(std::move(documents), std::nullopt, BenchRun{}, config::Settings{});
    EXPECT_EQ(app.recent_paths, (std::vector<std::filesystem::path>{"x", "y"}));
    EXPECT_EQ(app.documents.documents.size(), 3u);
    EXPECT_TRUE(app.sidebar_visible);
    EXPECT_EQ(app.folder, P(folder));
    ASSERT_TRUE(app.file_tree);
    EXPECT_EQ(app.file_tree->root, folder.string());
}

// The active document's path comes first, the others follow from the last to the first, and a
// repeated path keeps its earliest place. With nothing active, {p, q} simply reverses to {q, p}.
// Documents without a path contribute nothing, even when one of them is active.
TEST(AppNew, RecentPaths) {
    using P = std::optional<std::filesystem::path>;
    std::vector<P> xyx = {P("x"), P("y"), P("x")};
    EXPECT_EQ(derive_recent_paths(xyx, 2), (std::vector<std::filesystem::path>{"x", "y"}));
    std::vector<P> pq = {P("p"), P("q")};
    EXPECT_EQ(derive_recent_paths(pq, std::nullopt), (std::vector<std::filesystem::path>{"q", "p"}));
    std::vector<P> none = {P(), P()};
    EXPECT_TRUE(derive_recent_paths(none, 0).empty());
}

TEST(AppHost, WindowEventsRouteByNativeId) {
    Host h;
    h.add(0);
    h.add(1);
    std::vector<uint32_t> focused;
    // Records the focus after every probed event, so the vector has one entry per queued event in
    // order: 0 at the start, 1 after the press, 0 after the gain, then 0 twice more, because
    // losing the focus and an undeliverable event leave the record alone.
    h.after_each = [&] { focused.push_back(h.host.focused_id); };
    h.shell.push(WindowEventFor{999, FocusChanged{true}}); // nobody's: dropped
    h.shell.push_window_event(1, Button{true, 2});         // a press records the focus
    h.shell.push_window_event(0, FocusChanged{true});      // and so does a focus gain
    h.shell.push_window_event(1, FocusChanged{false});
    h.post(42, UserEvent::PreviewReady{}); // no such window: dropped
    ASSERT_TRUE(h.run());
    EXPECT_EQ(h.host.windows.size(), 2u);
    EXPECT_TRUE(h.host.focused_known);
    EXPECT_EQ(focused, (std::vector<uint32_t>{0, 1, 0, 0, 0}));
    // A dropped window event skips the work after events; a user event,
    // delivered or not, never does.
    EXPECT_EQ(h.after_event_ran, (std::vector<bool>{false, true, true, true, true}));
    // Both windows were created, cleared, presented and shown.
    ASSERT_EQ(h.shell.windows.size(), 2u);
    EXPECT_TRUE(h.shell.windows[0]->visible);
    EXPECT_EQ(h.shell.windows[0]->attributes.title, "zand");
    // The mask drops the top byte, so the check covers colour alone. The value is the background
    // of the default dark theme, which shows that the window was cleared before it was shown.
    EXPECT_EQ(h.shell.windows[0]->surfaces.at(0)->pixels.at(0) & 0xffffff, 0x15171cu);
}

TEST(AppHost, AnEventForAClosedWindowIsReleasedAndCounted) {
    Host h;
    h.add(0);
    // 64 characters go beyond the small-string buffer of the common standard libraries, so the
    // undeliverable event owns heap memory that has to be freed with it.
    h.post(42, UserEvent::TerminalInput{std::string(64, 'x'), 1});
    h.post(0, UserEvent::WatchEvent{});
    ASSERT_TRUE(h.run());
    EXPECT_EQ(h.host.dropped_events, 1u);
    ASSERT_EQ(h.host.windows.size(), 1u);
    // The deadline shows that the second event reached window 0 although the one before it had
    // nowhere to go.
    EXPECT_TRUE(h.host.windows[0].folder_watch.deadline);
}

TEST(AppHost, WindowUserEventsGoToTheirAddressee) {
    Host h;
    h.add(0);
    h.add(1);
    // The focus is set by hand here, with no event and no loop, because `addressee` works from the
    // host's fields alone. A target that names a window ignores the focus, and an unknown id gives
    // null rather than falling back to some other window.
    h.host.focused_id = 1;
    EXPECT_EQ(h.host.addressee(EventTarget::of(0))->window_id, 0u);
    EXPECT_EQ(h.host.addressee(EventTarget::focused())->window_id, 1u);
    EXPECT_EQ(h.host.addressee(EventTarget::of(42)), nullptr);
    // A recorded focus whose window is gone, and no recorded focus: the first.
    h.host.focused_id = 7;
    EXPECT_EQ(h.host.addressee(EventTarget::focused())->window_id, 0u);
    // With `focused_known` off the stored id counts for nothing: it names window 1, which exists,
    // and the answer is still window 0.
    h.host.focused_known = false;
    h.host.focused_id = 1;
    EXPECT_EQ(h.host.addressee(EventTarget::focused())->window_id, 0u);
    // The fallback to the first window needs a window, so an empty list gives null and callers
    // have to check for it.
    h.host.windows.clear();
    EXPECT_EQ(h.host.addressee(EventTarget::focused()), nullptr);
}

TEST(AppHost, UpdateNoteAndStatusMarkEveryWindow) {
    Host h;
    h.add(0);
    h.add(1);
    std::vector<std::vector<bool>> marks;
    // Reads each window's redraw flag and clears it, so that the marks taken after the second
    // event do not simply repeat those of the first.
    h.after_each = [&] {
        std::vector<bool> now;
        for (App& app : h.host.windows) {
            now.push_back(app.needs_redraw);
            app.needs_redraw = false;
        }
        marks.push_back(now);
    };
    h.post(std::nullopt, UserEvent::UpdateNote{"2.0"});
    // Addressed to window 0, yet both windows get marked: the status lives in the state that the
    // windows share, and each of them may show it.
    h.post(0, UserEvent::UpdateStatus{{4, "2.1"}});
    ASSERT_TRUE(h.run());
    EXPECT_EQ(*h.host.shared->update_note.borrow(), "2.0");
    EXPECT_EQ(*h.host.shared->update_status.borrow(), (UpdateStatus{4, "2.1"}));
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0], (std::vector<bool>{true, true}));
    EXPECT_EQ(marks[1], (std::vector<bool>{true, true}));
}

TEST(AppHost, HandOffAnswers) {
    Host h;
    h.add(0);
    // A listener still waiting hears yes; one that gave up first is never
    // told yes, so its client opens the files itself and nothing opens twice.
    auto waiting = make_oneshot_channel<bool>();
    auto gave_up = make_oneshot_channel<bool>();
    // A deadline of now has already passed, so the receiver gives up at once, before the event is
    // even queued. The host then finds nobody waiting and drops the sender, which the receiver
    // sees as Disconnected instead of as a value.
    EXPECT_FALSE(gave_up.receiver.recv_until_or_give_up(MonotonicClock::now()));
    h.post(std::nullopt, UserEvent::InstanceOpen{{}, std::move(waiting.sender)});
    h.post(std::nullopt, UserEvent::InstanceOpen{{}, std::move(gave_up.sender)});
    ASSERT_TRUE(h.run());
    EXPECT_EQ(waiting.receiver.try_recv().value, std::optional<bool>(true));
    EXPECT_EQ(gave_up.receiver.try_recv().state, RecvState::Disconnected);
    EXPECT_EQ(h.after_event_ran, (std::vector<bool>{true, true}));
}

TEST(AppHost, PendingQuitRefusesHandOffs) {
    Host h;
    h.add(0);
    // The quit waits for the window's answer.
    h.host.pending_quit = std::vector<uint32_t>{};
    // The quit under way is made of three parts set by hand: the pending quit itself, the window
    // being asked, and that window's unanswered question about unsaved work. Together they keep
    // the quit open while the hand-off arrives.
    h.host.asking = {0, AppHost::ASKING_ASKED};
    h.host.windows[0].pending_close.unsaved_answer = UnsavedQuestion{{CloseKind::LastWindow, {}, {}}, {}};
    auto [sender, receiver] = make_oneshot_channel<bool>();
    h.post(std::nullopt, UserEvent::InstanceOpen{{}, std::move(sender)});
    ASSERT_TRUE(h.run());
    // A refusal is an explicit false, not a dropped sender, so the client learns at once that this
    // process will not take its files.
    EXPECT_EQ(receiver.try_recv().value, std::optional<bool>(false));
}

TEST(AppHost, EarliestDeadlineWins) {
    Host h;
    // Occluded windows draw no first frame, which would reset the deadlines.
    for (auto [id, delay] : {std::pair{0u, 50ms}, std::pair{1u, 20ms}}) {
        App& app = h.add(id);
        // The reference from `add` is used up within the same turn of the loop, before the next
        // window is added.
        app.next_frame_at = monotonic_now() + delay;
        app.occluded = true;
    }
    ASSERT_TRUE(h.run());
    ASSERT_TRUE(h.shell.control_flow.wait_until);
    // An exact comparison works because the fake shell's clock stands still unless a test advances
    // it. Of the delays 50 ms and 20 ms the loop must wait for the shorter one, whichever window
    // holds it.
    EXPECT_EQ(*h.shell.control_flow.wait_until, monotonic_now() + 20ms);
}

TEST(AppHost, CloseOfTheLastWindowEndsTheLoop) {
    Host h;
    h.add(0);
    h.shell.push_window_event(0, CloseRequested{});
    h.shell.push_window_event(0, FocusChanged{true}); // never reached
    ASSERT_TRUE(h.run());
    EXPECT_TRUE(h.host.windows[0].quit_confirmed);
    // Two events were queued and one is left, so the loop stopped right after the close.
    EXPECT_EQ(h.shell.script.size(), 1u);
}

// One exit to play through: the windows open at that moment, the focused one, and the state file
// before and after. A window's position in `windows` is also its id. An unset restore setting
// behaves like true in the cases below.
struct ExitCase {
    const char* name;
    // Each window's folder ("" for none) and its editor.restoreFolder.
    std::vector<std::pair<std::string, std::optional<bool>>> windows;
    uint32_t focused;
    // `last` as the state file holds it when the run begins; it matters when the focused window
    // has no folder of its own.
    std::optional<std::filesystem::path> last_before;
    std::optional<std::filesystem::path> last_after;
    // The folders expected under `otherWindows`, without the one recorded as `last` by a focused
    // window that has a folder.
    std::vector<std::filesystem::path> other_windows;
};

TEST(AppHost, ExitRecordsFolders) {
    using P = std::optional<std::filesystem::path>;
    // The key window's restore setting decides for the whole process. In "restore off" window 1
    // has its setting unset, and still neither list keeps a folder; in "restore on" window 1 has
    // it off, and "/y" is recorded all the same.
    const std::vector<ExitCase> cases = {
        // The focused window's folder is recorded last, so it stays.
        {"focused first", {{"/x", {}}, {"/y", {}}}, 0, P(), P("/x"), {"/y"}},
        {"focused second", {{"/x", {}}, {"/y", {}}}, 1, P(), P("/y"), {"/x"}},
        // Restore off on the key window: nothing to reopen, no last folder.
        {"restore off", {{"/x", false}, {"/y", {}}}, 0, P("/x"), P(), {}},
        {"restore on", {{"/x", true}, {"/y", false}}, 0, P(), P("/x"), {"/y"}},
        // A focused window without a folder keeps `last` only while another
        // window shows it.
        {"no folder, shown", {{"", {}}, {"/y", {}}}, 0, P("/y"), P("/y"), {"/y"}},
        {"no folder, gone", {{"", {}}}, 0, P("/gone"), P(), {}},
        {"no folder, restore off", {{"", false}, {"/y", {}}}, 0, P("/y"), P(), {}},
    };
    for (const ExitCase& c : cases) {
        test_support::TempDir dir;
        auto state_path = dir / "state.json";
        config::AppState before;
        before.last = c.last_before;
        // No case expects "/stale", so every exit has to replace the old list, even when the new
        // one is empty.
        before.otherWindows = {"/stale"};
        ASSERT_TRUE(before.write(state_path));
        Host h;
        // The host and each window hold their own path to the state file, and both write at exit.
        // They are pointed at the same temporary file so that the records meet in one place.
        h.host.persistence.state_path = state_path;
        for (uint32_t id = 0; id < c.windows.size(); ++id) {
            auto& [folder, restore] = c.windows[id];
            App& app = h.add(id, folder.empty() ? P() : P(folder));
            app.state_path = state_path;
            app.settings.editor.restore_folder = restore;
        }
        h.host.focused_id = c.focused;
        // No events are queued: the loop ends by itself and goes straight to the exit records.
        ASSERT_TRUE(h.run());
        auto state = config::AppState::read(state_path);
        EXPECT_EQ(state.last, c.last_after) << c.name;
        EXPECT_EQ(state.otherWindows, c.other_windows) << c.name;
        // The key window's copy in memory must agree with the file, or a later write from that
        // copy would bring old entries back.
        EXPECT_EQ(h.host.key_window()->state.otherWindows, c.other_windows) << c.name;
    }
}

// A window whose folder was a linked worktree that is gone closes the
// folder and keeps its tabs; the main worktree, a worktree still there and
// a missing folder that was no worktree stay as they are.
TEST(AppHost, WindowsOfRemovedWorktreesCloseTheirFolder) {
    test_support::TempDir dir;
    const std::filesystem::path root = std::filesystem::canonical(dir.path());
    // Only "kept" exists on disk. "main" is missing just like "gone", so window 2 keeps its folder
    // for being the main worktree, the first in the list, and not for being there.
    std::filesystem::create_directories(root / "kept");
    const std::vector<git::GitWorktree> worktrees = {
        {(root / "main").native(), {}}, {(root / "gone").native(), {}}, {(root / "kept").native(), {}}};
    const std::filesystem::path folders[] = {root / "gone", root / "kept", root / "main", root / "elsewhere"};
    Host h;
    for (uint32_t id = 0; id < 4; ++id) {
        App& app = h.add(id, folders[id]);
        // Window 3 gets no worktree list, so its missing folder cannot be recognized as a removed
        // worktree and has to stay open.
        if (id < 3) app.git.worktrees = worktrees;
        app.documents.new_untitled();
    }
    close_folders_of_removed_worktrees(h.host);
    EXPECT_FALSE(h.host.windows[0].folder);
    EXPECT_EQ(h.host.windows[0].documents.documents.size(), 1u);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(h.host.windows[i].folder, folders[i]) << i;
}

TEST(AppHost, ExitIntoABlockedStateFolderSaysSoForEachRecord) {
    test_support::TempDir dir;
    // A plain file takes the place of the directory, so writing below it fails whatever the user's
    // rights, which would not hold for a directory with its permissions removed.
    std::ofstream(dir / "blocker") << "a file where the state folder should be";
    auto state_path = dir / "blocker" / "state.json";
    Host h;
    h.host.persistence.state_path = state_path;
    h.add(0, "/x").state_path = state_path;
    // These messages go to the process's standard error and not to the `diagnostics` stream of the
    // host, so they have to be captured there.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(h.run());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("zand: 无法记下最近打开的目录："), std::string::npos) << err;
    EXPECT_NE(err.find("zand: 无法记下开着的窗口："), std::string::npos) << err;
    // The folder, the window's session, the other windows.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 3) << err;
    // The window's copy still holds what the exit meant to record.
    EXPECT_EQ(h.host.windows[0].state.last, std::optional<std::filesystem::path>("/x"));
}

TEST(Entry, WindowCreationFailureEndsWithStatusOne) {
    // Its own folders: the exit must not touch the user's state.
    auto dir = std::filesystem::temp_directory_path() / ("zand-entry-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    ::setenv("XDG_STATE_HOME", dir.c_str(), 1);
    // Nor hand its start to an instance the user runs.
    ::unsetenv("XDG_RUNTIME_DIR");
    std::ostringstream out, err;
    FakeShell* made = nullptr;
    int status = run_zand(
        {},
        [&]() -> ErrorOr<std::unique_ptr<Shell>> {
            auto shell = std::make_unique<FakeShell>();
            // Makes the fake shell refuse to create a window. The start gets as far as a working
            // shell and fails one step later, and the text set here must come back in the reported
            // line.
            shell->create_error = Error::from_string("no room");
            made = shell.get();
            return std::unique_ptr<Shell>(std::move(shell));
        },
        out, err);
    (void)made;
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_STATE_HOME");
    // Cleans up before the checks, so the folder is gone whatever they find.
    std::filesystem::remove_all(dir);
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.str().find("zand: 无法创建窗口：no room\n"), std::string::npos) << err.str();
}

// `--version` prints the version and ends before anything else; `--help`
// lists it among the options.
TEST(Entry, VersionAndHelpPrintAndEnd) {
    // Asking for a shell fails here, so a status of 0 with nothing on the error stream shows that
    // these options never depend on one.
    auto no_window_system = []() -> ErrorOr<std::unique_ptr<Shell>> {
        return std::unexpected(Error::from_string("no display"));
    };
    std::ostringstream out, err;
    // The unknown option after `--version` would be an error if it were looked at; the version is
    // printed and the run ends with status 0.
    const std::vector<std::string> version = {"--version", "--bogus"};
    EXPECT_EQ(run_zand(version, no_window_system, out, err), 0);
    EXPECT_EQ(out.str(), "zand " + std::string(BUILD_VERSION) + "\n");
    EXPECT_EQ(err.str(), "");
    std::ostringstream help, help_err;
    const std::vector<std::string> asked = {"--help"};
    EXPECT_EQ(run_zand(asked, no_window_system, help, help_err), 0);
    EXPECT_NE(help.str().find("  --version  "), std::string::npos) << help.str();
}

// With `sh -c` the argument after the script becomes `$0`, so "sh" fills that place and the script
// finds the process id as `$1` and the program as `$2`. Leaving it out would shift both. The
// length check makes any change to the script's size show up here.
TEST(Entry, RelaunchCommand) {
    ProcessCommand command = relaunch_command(4242, "/opt/zand/new");
    EXPECT_EQ(command.program, "/bin/sh");
    EXPECT_EQ(RELAUNCH_SCRIPT.size(), 61u);
    EXPECT_EQ(command.args,
              (std::vector<std::string>{"-c", std::string(RELAUNCH_SCRIPT), "sh", "4242", "/opt/zand/new"}));
    EXPECT_EQ(command.stdin_mode, StdioMode::Null);
    EXPECT_EQ(command.stdout_mode, StdioMode::Null);
    EXPECT_EQ(command.stderr_mode, StdioMode::Null);
}

TEST(Entry, RelaunchedProgramStartsAfterItsParentIsGone) {
    test_support::TempDir dir;
    auto program = dir / "new-zand";
    auto report = dir / "report";
    // The new program writes what it saw, then moves the report into place.
    std::ofstream(program)
        << "#!/bin/sh\n"
           "fds=\"$(readlink /proc/$$/fd/0) $(readlink /proc/$$/fd/1) $(readlink /proc/$$/fd/2)\"\n"
           "kill -0 \"$OLD_PID\" 2>/dev/null && parent=alive || parent=gone\n"
           "echo \"$# $parent $$ $(cut -d' ' -f5 /proc/$$/stat) $fds\" > \"$REPORT.part\"\n"
           "mv \"$REPORT.part\" \"$REPORT\"\n";
    // The stream above was a temporary and is already closed, which matters because Linux refuses
    // to execute a file that is still open for writing. The execute bit is added here.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);

    // The forked child plays the old program: it asks for the relaunch and exits, while the test
    // process stays behind to read the report.
    pid_t parent = ::fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        // Streams the new program must not inherit.
        int file = ::open((dir / "inherited").c_str(), O_RDWR | O_CREAT, 0600);
        // Puts a regular file on all three standard streams, so that any stream passed on would
        // show up in the report as that file's path instead of /dev/null.
        for (int fd = 0; fd < 3; ++fd)
            ::dup2(file, fd);
        ::setenv("OLD_PID", std::to_string(::getpid()).c_str(), 1);
        ::setenv("REPORT", report.c_str(), 1);
        std::ostringstream err;
        // Any message from the relaunch becomes status 3, because the child cannot report through
        // the test framework. `_exit` keeps it from running the exit handlers it shares with the
        // test process.
        relaunch_shell(program, err);
        ::_exit(err.str().empty() ? 0 : 3);
    }
    int status = 0;
    // Collecting the child is needed for the result as well: until then it remains a zombie, `kill
    // -0` still succeeds on it, and the new program would see its parent as alive.
    ASSERT_EQ(::waitpid(parent, &status, 0), parent);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // The script polls every 0.2 s; wait generously on a loaded machine.
    for (int i = 0; i < 1500 && !std::filesystem::exists(report); ++i)
        std::this_thread::sleep_for(20ms);
    // The report was renamed within one directory, so once it exists it is complete and can be
    // read in a single pass.
    std::ifstream in(report);
    // Starts at a value the check below rejects, so that a report which was never read cannot pass
    // as zero arguments.
    size_t args = 9;
    std::string seen, fd0, fd1, fd2;
    pid_t pid = 0, group = 0;
    // The order matches the script's echo: argument count, parent state, pid, process group (the
    // fifth field of /proc/pid/stat), then the targets of the three streams.
    ASSERT_TRUE(in >> args >> seen >> pid >> group >> fd0 >> fd1 >> fd2) << "no report from the new program";
    EXPECT_EQ(args, 0u);
    EXPECT_EQ(seen, "gone");
    // A group of its own, away from ours, and null streams.
    EXPECT_EQ(group, pid);
    EXPECT_NE(group, ::getpgrp());
    EXPECT_EQ(fd0, "/dev/null");
    EXPECT_EQ(fd1, "/dev/null");
    EXPECT_EQ(fd2, "/dev/null");
}

// A relaunch that can't start says so in the user's language.
TEST(Entry, AFailedRelaunchIsReportedInTheUsersLanguage) {
    struct Case {
        zand::i18n::UiLanguage language;
        std::string prefix;
    };
    const Case cases[] = {
        {zand::i18n::UiLanguage::EnUS, "zand: Couldn’t restart: "},
        {zand::i18n::UiLanguage::ZhCN, "zand: 无法重新启动："},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        int pipe_fds[2];
        ASSERT_EQ(::pipe(pipe_fds), 0);
        // Language, resource limit and user id are changed in a child, where they cannot leak into
        // the other tests. The child sends the message back through a pipe and tells setup trouble
        // (4) from an incomplete write (5) by its status.
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::dup2(pipe_fds[1], STDOUT_FILENO);
            zand::i18n::set_current_ui_language(c.language);
            // No process may start; the limit binds only an unprivileged user.
            rlimit none{0, 0};
            // With a limit of zero processes the relaunch fails when it tries to start one. Root
            // is exempt from the limit, hence the switch to an unprivileged id on the next line.
            if (::setrlimit(RLIMIT_NPROC, &none) != 0) ::_exit(4);
            if (::getuid() == 0 && ::setuid(65534) != 0) ::_exit(4);
            std::ostringstream err;
            relaunch_shell("/nonexistent/zand", err);
            std::string line = err.str();
            ::_exit(::write(STDOUT_FILENO, line.data(), line.size()) == ssize_t(line.size()) ? 0 : 5);
        }
        ::close(pipe_fds[1]);
        std::string got;
        char buffer[512];
        // `read` returns 0 only when no write end is open any more, so the test's own copy had to
        // be closed first. Reading to the end before waiting also keeps a full pipe from blocking
        // the child.
        for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
            got.append(buffer, size_t(n));
        ::close(pipe_fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(got.starts_with(c.prefix)) << got;
        // The prefix and the newline account for `prefix.size() + 1` bytes, so anything longer has
        // to contain a description of the error.
        EXPECT_GT(got.size(), c.prefix.size() + 1) << got; // the error's text
        EXPECT_TRUE(got.ends_with("\n")) << got;
    }
}
