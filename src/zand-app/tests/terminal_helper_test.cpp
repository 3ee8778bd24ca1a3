// The terminal panel with helpers that are processes: missing ones, ones
// that end at once or never greet, and the real zand-pty running bash.

#include "zand-app/app/app_all.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/tests/terminal_fixture.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-platform/signals.h"
#include "zand-platform/testing/scoped_env.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <unistd.h>

namespace zand::app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using test_support::ScopedEnv;

// Writes an executable shell script for the panel to start as its helper. The stream is a
// temporary, so the file is flushed and closed before the permissions change and before anything
// runs it; owner_all brings the execute bit.
fs::path script(const fs::path& dir, std::string_view name, std::string_view body) {
    fs::path path = dir / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

// Drains the helper's messages and lays out and acknowledges what the frame
// would show, until `done` holds (true) or 20 s passed (false).
bool pump_until(shell::FakeShell& shell, App& app, const std::function<bool()>& done) {
    // The limit runs on the real clock because the helper is a real process; the app's own time is
    // the fake clock moved in the loop.
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        app.handle_helper_message();
        // Each turn moves the app 50 ms on while sleeping 5 ms, so panel animations end quickly
        // and the queued opens get a laid out panel.
        shell.clock->advance(50ms);
        app.relayout();
        app.after_terminal_frame();
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// Members are destroyed in reverse order, so the app goes first, then the shell whose window it
// uses, then the folder that holds its settings file.
struct Window {
    test_support::TempDir dir;
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    Window() {
        // As the program does at its start: a write to a helper that has
        // gone fails instead of ending the process.
        platform::ignore_sigpipe();
        test::give_window(shell, app);
        app.editor_font_metrics.zero_width = 8;
        app.fonts.editor_line_height = 17;
        // Settings saved during a test land in the temporary folder, not in the user's
        // configuration.
        app.settings_path = dir.path() / "config.json";
    }
};

TEST(TerminalHelperThread, AHelperThatCannotStartIsReported) {
    Window w;
    {
        // The variable holds for this block, so the two opens on the same window meet different
        // failures.
        ScopedEnv env("ZAND_PTY", (w.dir.path() / "missing").c_str());
        w.app.open_terminal_tab("");
        EXPECT_EQ(w.app.terminal.helper_error, "Couldn’t start the terminal helper: No such file or directory");
    }
    {
        // None beside this test program: the next open looks again.
        ScopedEnv env("ZAND_PTY", nullptr);
        w.app.open_terminal_tab("");
        EXPECT_EQ(w.app.terminal.helper_error, "The terminal helper zand-pty wasn’t found; reinstall zand");
    }
    EXPECT_FALSE(w.app.terminal.connection);
    // A failed start leaves its request queued, so both opens still wait for a helper that works.
    EXPECT_EQ(w.app.terminal.pending_opens.size(), 2u);
}

TEST(TerminalHelperThread, AHelperThatEndsAtOnceEndsThePanelsHelper) {
    // With tabs on show, the end is marked by helper_exited and the tabs stay to be restarted.
    // Without tabs there is nothing to keep, so it becomes a helper_error.
    for (bool with_tabs : {false, true}) {
        SCOPED_TRACE(with_tabs);
        Window w;
        ScopedEnv env("ZAND_PTY", script(w.dir.path(), "gone", "exit 0").c_str());
        if (with_tabs) give_terminal_tabs(w.app, 3);
        w.app.show_terminal_panel();
        // The start itself succeeds; the exit is noticed later, when pump_until drains the
        // helper's messages.
        ASSERT_TRUE(w.app.terminal.connection);
        ASSERT_TRUE(pump_until(w.shell, w.app, [&] { return !w.app.terminal.connection; }));
        EXPECT_EQ(w.app.terminal.helper_exited, with_tabs);
        EXPECT_EQ(w.app.terminal.helper_error.has_value(), !with_tabs);
        if (with_tabs) { EXPECT_EQ(w.app.terminal.tabs.size(), 3u); }
    }
}

TEST(TerminalHelperThread, AHelperThatNeverGreetsIsEndedAfterFiveSeconds) {
    Window w;
    // With exec the sleep takes over the shell's process, so the pid read below is the sleeping
    // program and ending it leaves no child behind.
    ScopedEnv env("ZAND_PTY", script(w.dir.path(), "silent", "exec sleep 100").c_str());
    w.app.open_terminal_tab("");
    ASSERT_TRUE(w.app.terminal.connection);
    // Copied now, because the connection that holds it is gone once the deadline has passed.
    pid_t pid = w.app.terminal.connection->pid;
    Instant started = w.shell.clock->now();
    // The instants are passed in, so five seconds need no waiting. True means the greeting is
    // still awaited, false that the wait is over: 4 s keeps the connection, 5 s ends it.
    EXPECT_TRUE(w.app.check_helper_deadline(started + 4s));
    EXPECT_TRUE(w.app.terminal.connection);

    testing::internal::CaptureStderr();
    EXPECT_FALSE(w.app.check_helper_deadline(started + 5s));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "zand: 终端助手未响应\n");
    EXPECT_FALSE(w.app.terminal.connection);
    EXPECT_EQ(w.app.terminal.helper_error, "The terminal helper exited");
    // Still queued for the next helper.
    EXPECT_EQ(w.app.terminal.pending_opens.size(), 1u);
    // Killed and reaped by its reader.
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    // Signal 0 delivers nothing and just asks whether the process exists. A killed process that
    // nobody has waited for still exists, so ESRCH shows it was reaped too.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

// The real helper with bash in a home of its own.
TEST(TerminalHelperThread, BashRunsInTheRealHelper) {
    Window w;
    fs::create_directories(w.dir.path() / "home");
    ScopedEnv pty("ZAND_PTY", ZAND_PTY_PROGRAM);
    // An empty home keeps the user's own bash startup files from changing what the screen shows.
    ScopedEnv home("HOME", (w.dir.path() / "home").c_str());
    ScopedEnv shell_path("SHELL", "/bin/bash");
    w.app.folder = w.dir.path();
    w.app.open_terminal_tab("");
    ASSERT_TRUE(pump_until(w.shell, w.app, [&] { return !w.app.terminal.tabs.empty(); }));
    // Compares whole rows, so output has to stand alone on its row to match.
    auto screen_has = [&](std::string_view text) {
        for (const TerminalRow& row : w.app.terminal.tabs[0].rows)
            if (row.text == text) return true;
        return false;
    };
    // The empty quotes vanish when bash runs the command, so the echoed command line cannot be
    // taken for the output "hi".
    w.app.send_terminal_input("echo h''i\r");
    EXPECT_TRUE(pump_until(w.shell, w.app, [&] { return screen_has("hi"); }));

    // The backslashes reach printf unexpanded, so the clipboard sequence (OSC 52) arises in the
    // program's output and not in the typed line. Its payload is base64, and the wait below
    // expects the decoded text.
    w.app.send_terminal_input("printf '\\e]52;c;aGk=\\a'\r");
    EXPECT_TRUE(pump_until(w.shell, w.app, [&] {
        return w.shell.clipboard->content && w.shell.clipboard->content->bytes == "hi";
    }));

    w.app.send_terminal_input("exit 3\r");
    // The tab stays in the list after its shell has ended, which is why its status can be read
    // here.
    ASSERT_TRUE(pump_until(w.shell, w.app, [&] { return w.app.terminal.tabs[0].exit_status.has_value(); }));
    EXPECT_EQ(w.app.terminal.tabs[0].exit_status, 3u);
    w.app.close_all_terminals();
}

} // namespace
} // namespace zand::app
