/*
 * Checks where the environment for external tools comes from: a login shell's dump between two
 * markers, a fallback PATH when that fails, or variables handed in and used as they are. Stub
 * shells log their arguments beside themselves, so a test can tell whether and how one ran, and
 * Capture collects the diagnostics. Later tests share one ToolEnvironment between threads, build
 * child environments and look programs up, where the answer can be pending until the capture is
 * done.
 */
#include "zand-i18n/testing/english_messages.h"
#include "zand-platform/testing/temp_folder.h"

#include "zand-tools/login_environment.h"
#include "zand-tools/process_error_text.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using namespace zand::tools;
using namespace zand::test_support;
using zand::platform::EnvVar;
using namespace std::chrono_literals;

namespace {

using Vars = std::vector<EnvVar>;

// A login shell that records its arguments and $ZAND_RESOLVING_ENVIRONMENT
// beside itself, then runs `body`.
std::string stub_shell(const TempFolder& folder, const std::string& body) {
    // The log lines come before `body`, so they exist even when the body fails or hangs. They are
    // appended, so a second run would show as extra lines.
    return folder.write("shell",
                        "#!/bin/sh\n"
                        "here=$(dirname \"$0\")\n"
                        "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$here/args\"; done\n"
                        "printf '%s\\n' \"$ZAND_RESOLVING_ENVIRONMENT\" >> \"$here/resolving\"\n" +
                            body + "\n",
                        0755);
}

// Must outlive each capture made with its options, because the diagnostic callback holds `this`.
struct Capture {
    // Guards `diagnostics` while the callback appends; the tests read it without the lock once the
    // capture has returned.
    std::mutex mutex;
    std::string diagnostics;
    LoginCaptureOptions options(Vars own, std::chrono::nanoseconds timeout = 60s) {
        LoginCaptureOptions o;
        o.own_environment = std::move(own);
        o.timeout = timeout;
        o.diagnostic = [this](std::string_view line) {
            std::lock_guard lock(mutex);
            diagnostics += line;
        };
        return o;
    }
};

// The whole expected line, newline included. Its frame stays Chinese even in a test that switches
// messages to English; only the failure text inside follows the language.
std::string no_environment_line(const std::string& failure) {
    return "zand: 无法取得登录 shell 的环境（" + failure + "），外部程序按默认的 PATH 找\n";
}

} // namespace

TEST(LoginEnvironment, TermSetMeansNoShellRuns) {
    TempFolder folder;
    std::string shell = stub_shell(folder, "exit 1");
    Capture capture;
    // An empty TERM still counts as set. If the shell did run, `exit 1` would leave an args file
    // and a diagnostic, and both are checked below.
    Vars own = {{"SHELL", shell}, {"TERM", ""}, {"PATH", "/nowhere"}};
    LoginEnvironment env = capture_login_shell_environment(capture.options(own));
    EXPECT_EQ(env.vars, own);
    EXPECT_FALSE(std::filesystem::exists(folder / "args"));
    EXPECT_EQ(capture.diagnostics, "");
}

TEST(LoginEnvironment, ShellDumpBetweenMarkers) {
    TempFolder folder;
    // Text outside the markers is dropped. Inside, entries end with NUL, and those without "=",
    // with an empty name or with a name that is not UTF-8 are left out, as are variables that
    // describe the shell itself, such as PWD and SHLVL.
    std::string shell = stub_shell(
        folder, "printf 'Welcome!\\n__ZAND_ENVIRONMENT__'\n"
                "printf 'A=1\\000NOEQUALS\\000\\377BAD=x\\000=empty\\000_=skip\\000PWD=/x\\000'\n"
                "printf 'OLDPWD=/y\\000SHLVL=2\\000ZAND_RESOLVING_ENVIRONMENT=1\\000B=\\376v\\000'\n"
                "printf 'PATH=/usr/bin:/bin\\000C=last'\n"
                "printf '__ZAND_ENVIRONMENT__bye\\n'");
    Capture capture;
    LoginEnvironment env =
        capture_login_shell_environment(capture.options({{"SHELL", shell}, {"PATH", "/usr/bin:/bin"}}));
    // A bad byte in a value is replaced by U+FFFD, while one in a name costs the entry. C has no
    // closing NUL before the marker and still counts.
    Vars expected = {{"A", "1"}, {"B", "\xEF\xBF\xBDv"}, {"PATH", "/usr/bin:/bin"}, {"C", "last"}};
    EXPECT_EQ(env.vars, expected);
    EXPECT_EQ(capture.diagnostics, "");
    // `command` keeps a shell function called env from taking over, and -0 ends entries with NUL
    // so that values may hold newlines.
    EXPECT_EQ(read_text(folder / "args"),
              "-i\n-l\n-c\nprintf '__ZAND_ENVIRONMENT__'; command env -0; printf '__ZAND_ENVIRONMENT__'\n");
    // The variable is set while the shell runs, yet it is filtered from the result above.
    EXPECT_EQ(read_text(folder / "resolving"), "1\n");
}

TEST(LoginEnvironment, DumpWithoutPathFallsBack) {
    TempFolder folder;
    // The dump is well formed but has no PATH, which counts as a failure: A=1 is thrown away too
    // and the own environment is used.
    std::string shell = stub_shell(folder, "printf '__ZAND_ENVIRONMENT__A=1\\000__ZAND_ENVIRONMENT__'");
    std::string home = folder.mkdir("home");
    std::filesystem::create_directories(home + "/.cargo/bin");
    // Which of the usual folders exist depends on the host, so the expected PATH is built with the
    // same existence check.
    auto usual = [](std::vector<std::string> candidates) {
        std::string path = "/usr/bin:/bin";
        for (const std::string& c : candidates)
            if (std::filesystem::is_directory(c)) path += ":" + c;
        return path;
    };
    struct Case {
        bool with_home;
        std::string path;
    };
    const Case cases[] = {
        {true, usual({"/opt/homebrew/bin", "/usr/local/bin", home + "/.cargo/bin"})},
        {false, usual({"/opt/homebrew/bin", "/usr/local/bin"})},
    };
    for (const Case& c : cases) {
        Capture capture;
        Vars own = {{"SHELL", shell}, {"PATH", "/usr/bin:/bin"}, {"LANG", "C"}};
        if (c.with_home) own.push_back({"HOME", home});
        LoginEnvironment env = capture_login_shell_environment(capture.options(own));
        EXPECT_EQ(capture.diagnostics, no_environment_line("shell 未输出环境变量"));
        Vars expected = {{"SHELL", shell}, {"LANG", "C"}};
        if (c.with_home) expected.push_back({"HOME", home});
        // PATH is taken out of its place and added again at the end, hence the order SHELL, LANG,
        // HOME, PATH.
        expected.push_back({"PATH", c.path});
        EXPECT_EQ(env.vars, expected);
    }
    // An entry already listed (by components) is not added again.
    Vars listed = fallback_environment({{"PATH", "/usr/local//bin/:/opt/homebrew/bin/."}});
    // By components "/usr/local//bin/" is /usr/local/bin and the final "/." adds nothing, so PATH
    // keeps its spelling.
    EXPECT_EQ(listed, (Vars{{"PATH", "/usr/local//bin/:/opt/homebrew/bin/."}}));
    // A HOME with ":" cannot be written into PATH: none is set.
    TempFolder odd;
    std::string colon = odd.mkdir("a:b");
    // The folder exists, so only the colon keeps it out: PATH splits at ":", and the entry would
    // fall into two wrong ones.
    std::filesystem::create_directories(colon + "/go/bin");
    Vars no_path = fallback_environment({{"HOME", colon}});
    EXPECT_EQ(no_path, (Vars{{"HOME", colon}}));
}

TEST(LoginEnvironmentThread, HangingShellIsKilledAtTheTimeout) {
    EnglishMessages english;
    TempFolder folder;
    // exec lets sleep take over the shell's own process, so the kill reaches it and no child is
    // left running.
    std::string shell = stub_shell(folder, "exec sleep 30");
    Capture capture;
    LoginEnvironment env = capture_login_shell_environment(
        capture.options({{"SHELL", shell}, {"PATH", "/usr/bin:/bin"}}, 300ms));
    std::string timeout = process_error_text({zand::platform::ProcessErrorKind::Timeout, {}});
    EXPECT_EQ(timeout, "Timed out");
    EXPECT_EQ(capture.diagnostics, no_environment_line(timeout));
    ASSERT_NE(env.get("PATH"), nullptr);
    // rfind from position 0 tests for a prefix; the host's usual folders may follow.
    EXPECT_EQ(env.get("PATH")->rfind("/usr/bin:/bin", 0), 0u);
}

TEST(LoginEnvironmentThread, ConcurrentFirstUsersShareOneCapture) {
    TempFolder folder;
    // The pause keeps the first run going while the other threads arrive, so a second capture
    // would leave a second "run" line.
    std::string shell =
        stub_shell(folder, "echo run >> \"$here/runs\"; sleep 0.2\n"
                           "printf '__ZAND_ENVIRONMENT__PATH=/only\\000__ZAND_ENVIRONMENT__'");
    Capture capture;
    auto tools =
        ToolEnvironment::create(std::nullopt, capture.options({{"SHELL", shell}, {"PATH", "/usr/bin:/bin"}}));
    // Before the first login() a lookup answers Pending: it neither waits nor claims that the
    // program is missing.
    EXPECT_EQ(find_tool_by_name(*tools, "sh"), ToolPresence::Pending);
    EXPECT_FALSE(std::filesystem::exists(folder / "args")) << "find_tool never starts the capture";
    std::vector<std::thread> threads;
    // Each thread writes its own slot and the slots are read after the joins, so no lock is
    // needed.
    std::vector<const LoginEnvironment*> seen(8);
    for (size_t i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { seen[i] = &tools->login(); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(read_text(folder / "runs"), "run\n");
    for (const LoginEnvironment* env : seen)
        EXPECT_EQ(env->vars, (Vars{{"PATH", "/only"}}));
    EXPECT_TRUE(tools->login_captured());
    // The same lookup is settled now: PATH is just /only, which has no sh.
    EXPECT_EQ(find_tool_by_name(*tools, "sh"), ToolPresence::NotFound);
}

TEST(LoginEnvironment, ChildEnvironmentAndLookup) {
    TempFolder folder;
    // The folders on PATH are tried in turn: a/tool is a folder, b/tool has no execute bit, and
    // the empty and relative entries are passed over, which leaves c/tool.
    folder.mkdir("a/tool");
    folder.write("b/tool", "#!/bin/sh\n", 0644);
    // Mode 0601 gives execute to others but not to the owner, so the lookup has to accept it on
    // that bit alone.
    std::string found = folder.write("c/tool", "#!/bin/sh\n", 0601);
    std::string path = (folder / "a") + "::rel/bin:" + (folder / "b") + ":" + (folder / "c");

    Vars own = {{"TERM", "xterm"}, {"PATH", path}, {"NO_COLOR", "0"}, {"X", "y"}};
    auto tools = ToolEnvironment::create(std::nullopt, LoginCaptureOptions{own, {}, 60s, {}});
    zand::platform::ProcessCommand command = build_child_environment(*tools, "git");
    EXPECT_EQ(command.program, "git");
    ASSERT_TRUE(command.env);
    // NO_COLOR is overwritten where it stands, "0" becoming "1"; where it is missing it goes at
    // the end, as the explicit case below shows.
    EXPECT_EQ(*command.env, (Vars{{"TERM", "xterm"}, {"PATH", path}, {"NO_COLOR", "1"}, {"X", "y"}}));
    EXPECT_EQ(find_in_path(*tools, "tool"), found);
    EXPECT_EQ(find_tool(*tools, ToolSpec::name("tool")), ToolPresence::Found);

    // With explicit variables nothing is captured and nothing is pending.
    auto explicit_tools = ToolEnvironment::create(
        Vars{{"PATH", (folder / "c")}}, LoginCaptureOptions{{{"SHELL", "/nonexistent"}}, {}, 60s, {}});
    EXPECT_EQ(find_tool_by_name(*explicit_tools, "tool"), ToolPresence::Found);
    EXPECT_EQ(find_tool_by_name(*explicit_tools, "missing"), ToolPresence::NotFound);
    // Lookups and child environments have run by now, yet explicit variables never count as a
    // capture.
    EXPECT_FALSE(explicit_tools->login_captured());
    EXPECT_EQ(*build_child_environment(*explicit_tools, "x").env,
              (Vars{{"PATH", (folder / "c")}, {"NO_COLOR", "1"}}));

    // Paths are checked, never looked up.
    EXPECT_EQ(find_tool_cached(*explicit_tools, ToolSpec::path(found)), found);
    // The file exists, but without an execute bit a direct path is refused just as in a PATH
    // search.
    EXPECT_EQ(find_tool_cached(*explicit_tools, ToolSpec::path((folder / "b/tool"))), std::nullopt);
    EXPECT_EQ(find_tool(*explicit_tools, ToolSpec::resolved((folder / "a/tool"), folder.path(), false)),
              ToolPresence::NotFound);
}

TEST(LoginEnvironment, ProcessErrorTexts) {
    EnglishMessages english;
    using zand::platform::Error;
    using zand::platform::ProcessErrorKind;
    EXPECT_EQ(process_error_text({ProcessErrorKind::TooLarge, {}}), "Too much output");
    EXPECT_EQ(process_error_text({ProcessErrorKind::Cancelled, {}}), "Cancelled");
    // A spawn failure shows the system's text for the errno, without the call name or the path.
    EXPECT_EQ(process_error_text({ProcessErrorKind::Spawn, Error::from_errno(ENOENT, "posix_spawn", "x")}),
              "No such file or directory");
}
