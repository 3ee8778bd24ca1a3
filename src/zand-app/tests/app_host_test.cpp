// The process object on the in-memory shell.

#include "zand-app/app/app_host.h"
#include "zand-app/app/entry.h"
#include "zand-config/app_state.h"
#include "zand-platform/shell/fake_shell.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace zand;
using namespace zand::app;
using namespace zand::platform;
using namespace std::chrono_literals;

namespace {

struct Host {
    FakeShell shell;
    std::ostringstream diagnostics;
    AppHost host{shell.proxy(), Persistence{}, diagnostics};

    App& add(uint32_t id, std::optional<std::filesystem::path> folder = {}) {
        App app = App::create(shell.proxy(), BenchRun{}, config::Settings{});
        app.folder = std::move(folder);
        register_window(host, id, std::move(app));
        return host.windows.back();
    }
    ErrorOr<void> run() {
        return shell.run([&](ShellEvent&& e, ActiveLoop& loop) { host.handle_event(std::move(e), loop); });
    }
};

} // namespace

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
    EXPECT_EQ(app.frame_interval, std::chrono::nanoseconds(16'667'000));
    EXPECT_FALSE(app.sidebar_visible);
}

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
    h.shell.push(WindowEventFor{999, CloseRequested{}});   // nobody's: dropped
    h.shell.push_window_event(1, Button{true, 0});           // records the focus
    h.shell.push(UserEventFor{std::make_unique<UserEvent>(std::nullopt, UpdateNoteEvent{"2.0"})});
    ASSERT_TRUE(h.run());
    EXPECT_EQ(h.host.windows.size(), 2u);
    EXPECT_TRUE(h.host.focused_known);
    EXPECT_EQ(h.host.focused_id, 1u);
    EXPECT_EQ(h.host.shared->update_note, "2.0");
    // Both windows were created, cleared, presented and shown.
    ASSERT_EQ(h.shell.windows.size(), 2u);
    EXPECT_TRUE(h.shell.windows[0]->visible);
    EXPECT_EQ(h.shell.windows[0]->attributes.title, "zand");
    EXPECT_EQ(h.shell.windows[0]->surfaces.at(0)->pixels.at(0) & 0xffffff, 0x15171cu);
}

TEST(AppHost, PendingQuitRefusesHandOffs) {
    Host h;
    h.add(0);
    h.host.pending_quit = std::vector<uint32_t>{};
    auto [sender, receiver] = make_channel<bool>();
    h.shell.push(UserEventFor{std::make_unique<UserEvent>(std::nullopt, InstanceOpenEvent{{}, sender})});
    ASSERT_TRUE(h.run());
    EXPECT_EQ(receiver.try_recv().value, std::optional<bool>(false));
}

TEST(AppHost, EarliestDeadlineWins) {
    Host h;
    h.add(0).next_frame_at = monotonic_now() + 50ms;
    h.add(1).next_frame_at = monotonic_now() + 20ms;
    ASSERT_TRUE(h.run());
    ASSERT_TRUE(h.shell.control_flow.wait_until);
    EXPECT_EQ(*h.shell.control_flow.wait_until, monotonic_now() + 20ms);
}

TEST(AppHost, CloseOfTheLastWindowEndsTheLoop) {
    Host h;
    h.add(0);
    h.shell.push_window_event(0, CloseRequested{});
    h.shell.push_window_event(0, FocusChanged{true}); // never reached
    ASSERT_TRUE(h.run());
    EXPECT_TRUE(h.host.windows[0].quit_confirmed);
    EXPECT_EQ(h.shell.script.size(), 1u);
}

TEST(AppHost, ExitRecordsFolders) {
    auto dir = std::filesystem::temp_directory_path() / ("zand-exit-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto state_path = dir / "state.json";
    Host h;
    h.host.persistence.state_path = state_path;
    App& a = h.add(0, "/x");
    a.state_path = state_path;
    App& b = h.add(1, "/y");
    b.state_path = state_path;
    h.host.focused_id = 0;
    ASSERT_TRUE(h.run());
    auto state = config::AppState::read(state_path);
    EXPECT_EQ(state.last, std::optional<std::filesystem::path>("/x"));
    EXPECT_EQ(state.otherWindows, std::vector<std::filesystem::path>{"/y"});
    std::filesystem::remove_all(dir);
}

TEST(Entry, WindowCreationFailureEndsWithStatusOne) {
    // Its own folders: the exit must not touch the user's state.
    auto dir = std::filesystem::temp_directory_path() / ("zand-entry-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    ::setenv("XDG_STATE_HOME", dir.c_str(), 1);
    std::ostringstream out, err;
    FakeShell* made = nullptr;
    int status = run_zand({}, [&]() -> ErrorOr<std::unique_ptr<Shell>> {
        auto shell = std::make_unique<FakeShell>();
        shell->create_error = Error::from_string("no room");
        made = shell.get();
        return std::unique_ptr<Shell>(std::move(shell));
    }, out, err);
    (void)made;
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_STATE_HOME");
    std::filesystem::remove_all(dir);
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.str().find("zand: 无法创建窗口：no room\n"), std::string::npos) << err.str();
}

TEST(Entry, RelaunchCommand) {
    ProcessCommand command = relaunch_command(4242, "/opt/zand/new");
    EXPECT_EQ(command.program, "/bin/sh");
    EXPECT_EQ(RELAUNCH_SCRIPT.size(), 61u);
    EXPECT_EQ(command.args, (std::vector<std::string>{"-c", std::string(RELAUNCH_SCRIPT), "sh", "4242", "/opt/zand/new"}));
    EXPECT_EQ(command.stdin_mode, StdioMode::Null);
    EXPECT_EQ(command.stdout_mode, StdioMode::Null);
    EXPECT_EQ(command.stderr_mode, StdioMode::Null);
}
