// Shell integration with the real shells: bash, zsh and fish started by the
// helper from Open messages, typed at like a user does.
#include "helper_fixture.h"

#include <fmt/format.h>

#include "zand-pty/helper_integration.h"

#include "zand-platform/executable_lookup.h"

#include <fstream>

namespace zand::pty::test {
namespace {

std::optional<std::string> find_shell(const std::string& name) {
    return platform::find_executable_in_path(HelperProcess::test_path(), name);
}

// A terminal running a shell with integration, and the commands typed into it.
class ShellSession {
  public:
    ShellSession(HelperProcess& h, uint16_t id, EditorMessage::Open open) : m_h(h), m_id(id) {
        open.integration_folder = (h.home() / "integration").string();
        h.send({std::move(open)});
        // The first prompt: typing before it would race the shell's start.
        m_ok = h.wait_until([&] { return !view().blocks.empty() || view().exit_status; });
    }
    bool started() const { return m_ok; }
    TerminalView& view() { return m_h.view(m_id); }
    // Command-block events can arrive a screen update ahead of the text they
    // describe, so a check of the screen waits for the text to land.
    bool shows(std::string_view needle) {
        return m_h.wait_until([&] { return view().shows(needle); });
    }
    // The blocks as text, for failure messages.
    std::string describe() {
        std::string out = view().text() + "\n";
        for (const WireCommandBlock& b : view().blocks)
            out += fmt::format("#{} lines {}/{}/{}/{} exit {} cmd [{}] in [{}]\n", b.block_id, b.prompt_line,
                               b.command_line, b.output_start.value_or(999), b.output_end.value_or(999),
                               b.exit_code.value_or(999), b.command, b.folder);
        return out;
    }

    // Types a line and waits for its block to end; the block, or nothing.
    std::optional<WireCommandBlock> run(const std::string& line) {
        size_t before = view().blocks.empty() ? 0 : view().blocks.back().block_id;
        m_h.type(m_id, line + "\r");
        std::optional<WireCommandBlock> found;
        m_h.wait_until([&] {
            for (const WireCommandBlock& b : view().blocks)
                if (b.block_id >= before && b.command == line && b.exit_code) found = b;
            // The next prompt has started too, so its OSC 7 has been seen.
            return found && view().blocks.back().block_id > found->block_id;
        });
        return found;
    }

  private:
    HelperProcess& m_h;
    uint16_t m_id;
    bool m_ok = false;
};

class ShellIntegration : public testing::TestWithParam<std::string> {};

TEST_P(ShellIntegration, CommandsBecomeBlocksWithTheirStatusTextAndFolder) {
    auto shell = find_shell(GetParam());
    if (!shell) GTEST_SKIP() << GetParam() << " is not installed (scripts/install-deps installs it)";
    HelperProcess h;
    ShellSession s(h, 1, h.open_message(1, *shell));
    ASSERT_TRUE(s.started()) << s.describe();

    auto t = s.run("true");
    ASSERT_TRUE(t) << s.describe();
    EXPECT_EQ(t->exit_code, 0u);
    EXPECT_EQ(t->folder, h.home().string());
    EXPECT_TRUE(t->output_start && t->output_end);
    auto f = s.run("false");
    ASSERT_TRUE(f) << s.describe();
    EXPECT_EQ(f->exit_code, 1u);
    auto e = s.run("echo a\\;b");
    ASSERT_TRUE(e) << s.describe();
    EXPECT_EQ(e->exit_code, 0u);
    EXPECT_LT(t->prompt_line, f->prompt_line);
    EXPECT_LT(f->prompt_line, e->prompt_line);

    // A folder whose name needs percent-encoding.
    auto dir = h.home() / "d é;x%41";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(s.run("cd 'd é;x%41'"));
    auto after = s.run("true");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->folder, dir.string());
    auto& events = s.view().events;
    EXPECT_NE(std::find(events.begin(), events.end(), TerminalEvent{TerminalEvent::Cwd{dir.string()}}), events.end());

    // The nonce never reaches the commands' environment.
    ASSERT_TRUE(s.run("env > ../env.txt"));
    std::string env = read_file(h.home() / "env.txt");
    EXPECT_NE(env.find("TERM_PROGRAM=zand"), std::string::npos);
    EXPECT_EQ(env.find("ZAND_NONCE"), std::string::npos);
    EXPECT_EQ(env.find("integration"), std::string::npos) << "the integration folder leaked:\n" << env;

    // A program that forges a command mark does not replace the typed line.
    std::string forged = "printf '\\033]133;C;nonce=00000000000000000000000000000000;cmdline_url=x\\007'";
    auto p = s.run(forged);
    ASSERT_TRUE(p) << s.describe();
    EXPECT_EQ(p->command, forged);
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellIntegration, testing::Values("bash", "zsh", "fish"));

// A stand-in for bash that writes down what it was started with.
std::filesystem::path fake_bash(const std::filesystem::path& home) {
    auto bin = home / "fake";
    std::filesystem::create_directories(bin);
    auto path = bin / "bash";
    std::ofstream(path) << "#!/bin/sh\n"
                           "echo \"$ZAND_NONCE\" >> \"$HOME/nonces\"\n"
                           "echo \"$*|${ZAND_BASH_LOGIN-unset}\" >> \"$HOME/args\"\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

TEST(ShellIntegrationFiles, EachSessionGetsANewNonceAndScriptsAreWrittenOnlyWhenChanged) {
    HelperProcess h;
    auto bash = fake_bash(h.home());
    auto folder = h.home() / "integration";
    auto script = folder / "bash" / "zand.bash";
    auto start = [&](uint16_t id, bool login, std::vector<std::string> args = {}) {
        auto open = h.open_message(id, bash.string(), std::move(args));
        open.login = login;
        open.integration_folder = folder.string();
        h.send({open});
        ASSERT_TRUE(h.wait_until([&] { return h.has_exited(id); }));
    };
    start(1, true);
    ASSERT_TRUE(std::filesystem::exists(script));
    // An old time stamp shows whether the next start writes the file again.
    auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(script, old);
    start(2, false);
    EXPECT_EQ(std::filesystem::last_write_time(script), old) << "an unchanged script was rewritten";
    // A script edited by hand is replaced.
    std::ofstream(script) << "edited";
    start(3, false);
    EXPECT_NE(read_file(script), "edited");
    // With an argument there is no integration.
    start(4, false, {"-c", "true"});

    std::istringstream nonces(read_file(h.home() / "nonces"));
    std::vector<std::string> n(4);
    for (std::string& line : n)
        std::getline(nonces, line);
    auto lower_hex = [](const std::string& s) {
        return s.size() == 32 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(lower_hex(n[size_t(i)])) << n[size_t(i)];
    EXPECT_NE(n[0], n[1]);
    EXPECT_NE(n[1], n[2]);
    EXPECT_EQ(n[3], "");
    std::string rcfile = "--rcfile " + script.string();
    EXPECT_EQ(read_file(h.home() / "args"),
              rcfile + "|1\n" + rcfile + "|unset\n" + rcfile + "|unset\n" + "-c true|unset\n");
}

TEST(ShellIntegrationFiles, AFolderThatCannotBeWrittenStartsTheShellWithoutIntegration) {
    HelperProcess h;
    auto bash = fake_bash(h.home());
    auto blocked = h.home() / "file";
    std::ofstream(blocked) << "not a folder";
    auto open = h.open_message(1, bash.string());
    open.integration_folder = blocked.string();
    h.send({open});
    ASSERT_TRUE(h.wait_until([&] { return h.has_exited(1); }));
    EXPECT_EQ(read_file(h.home() / "args"), "|unset\n");
    h.send({EditorMessage::Close{1}});
    EXPECT_EQ(h.wait_exit(), 0);
    EXPECT_EQ(h.stderr_text, "zand-pty: 无法写入 shell 集成脚本（" + blocked.string() +
                                 "）：Not a directory (os error 20)\n");
}

TEST(ShellIntegrationFiles, ZshGetsTheUsersZdotdirBack) {
    auto zsh = find_shell("zsh");
    if (!zsh) GTEST_SKIP() << "zsh is not installed (scripts/install-deps installs it)";
    HelperProcess h;
    auto user = h.home() / "zdot";
    std::filesystem::create_directories(user);
    // A prompt of the user's own: the default prompt (and its first, slow
    // completion set-up) stays out of this test.
    std::ofstream(user / ".zshrc") << "user_rc=read\nPS1='%# '\n";
    auto open = h.open_message(1, *zsh);
    open.environment.emplace_back("ZDOTDIR", user.string());
    ShellSession s(h, 1, open);
    ASSERT_TRUE(s.started()) << s.describe();
    ASSERT_TRUE(s.run("echo \"[$ZDOTDIR|${ZAND_ZDOTDIR-gone}|$user_rc]\""));
    EXPECT_TRUE(s.shows("[" + user.string() + "|gone|read]")) << s.describe();
}

TEST(ShellIntegrationFiles, BashAsALoginShellReadsTheLoginFiles) {
    auto bash = find_shell("bash");
    if (!bash) GTEST_SKIP() << "bash is not installed";
    HelperProcess h;
    std::ofstream(h.home() / ".bash_profile") << "profile_read=yes\n";
    std::ofstream(h.home() / ".bashrc") << "rc_read=yes\n";
    auto login = h.open_message(1, *bash);
    login.login = true;
    ShellSession a(h, 1, login);
    ShellSession b(h, 2, h.open_message(2, *bash));
    ASSERT_TRUE(a.started() && b.started());
    ASSERT_TRUE(a.run("echo \"[${profile_read-no}|${rc_read-no}|${ZAND_BASH_LOGIN-gone}]\""));
    ASSERT_TRUE(b.run("echo \"[${profile_read-no}|${rc_read-no}]\""));
    EXPECT_TRUE(a.shows("[yes|no|gone]")) << a.view().text();
    EXPECT_TRUE(b.shows("[no|yes]")) << b.view().text();
}

TEST(ShellIntegrationFiles, BashKeepsTheUsersPromptCommandAndLastArgument) {
    auto bash = find_shell("bash");
    if (!bash) GTEST_SKIP() << "bash is not installed";
    HelperProcess h;
    std::ofstream(h.home() / ".bashrc") << "PROMPT_COMMAND='user_pc=$((user_pc + 1))'\n";
    ShellSession s(h, 1, h.open_message(1, *bash));
    ASSERT_TRUE(s.started()) << s.describe();
    ASSERT_TRUE(s.run("echo a b"));
    // $_ is the user's, not the integration's.
    ASSERT_TRUE(s.run("echo \"[$_]\""));
    EXPECT_TRUE(s.shows("[b]")) << s.describe();
    // An empty line runs PROMPT_COMMAND at once: neither it nor the user's
    // entries count as a command.
    size_t blocks = s.view().blocks.size();
    h.type(1, "\r");
    ASSERT_TRUE(h.wait_until([&] { return s.view().blocks.size() > blocks; })) << s.describe();
    auto last = s.run("echo \"[$user_pc]\"");
    ASSERT_TRUE(last) << s.describe();
    EXPECT_TRUE(s.shows("[4]")) << s.describe();
    for (const WireCommandBlock& b : s.view().blocks)
        EXPECT_EQ(b.command.find("user_pc="), std::string::npos) << s.describe();
}

} // namespace
} // namespace zand::pty::test
