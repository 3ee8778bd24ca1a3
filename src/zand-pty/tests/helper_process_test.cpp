// The helper as a process: hello, how it ends, exits of children, failed
// starts and closing.
#include "helper_fixture.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

namespace zand::pty::test {
namespace {

bool process_exists(pid_t pid) {
    // Signal 0 delivers nothing and just checks the pid. Any error but ESRCH, such as a lack of
    // permission, still means that the process is there. So does a child that has ended but was
    // not reaped.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

// Waits for a file a child writes (the child's own signal of progress).
bool wait_for_file(HelperProcess& h, const std::filesystem::path& p) {
    // The shell creates the file before echo writes to it, so existence alone would let a reader
    // see it empty.
    return h.wait_until([&] { return std::filesystem::exists(p) && !read_file(p).empty(); });
}

TEST(HelperProcess, HelloIsFirstAndEndOfInputHangsUpChildrenAndExitsZero) {
    HelperProcess h;
    ASSERT_FALSE(h.messages.empty());
    auto* hello = std::get_if<HelperMessage::Hello>(&h.messages[0].value);
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->magic, HELLO_MAGIC);
    EXPECT_EQ(hello->version, 3u);
    EXPECT_EQ(hello->helper_version, "0.1.452");

    auto ready = h.home() / "ready", hup = h.home() / "hup";
    // The child writes "ready" after it has set its trap. Closing the input earlier could hang up
    // a shell that has no trap yet, and "hup" would never be written.
    h.open(1, "/bin/sh",
           {"-c", "trap 'echo hup > \"$HOME/hup\"; exit 0' HUP; echo up > \"$HOME/ready\"; while :; do sleep 0.05; done"});
    ASSERT_TRUE(wait_for_file(h, ready));
    h.close_input();
    EXPECT_EQ(h.wait_exit(), 0);
    EXPECT_EQ(h.stderr_text, "");
    // The helper is gone by now, so its output can no longer pace the wait:
    // the child's trap may still be writing.
    bool hung_up = false;
    // Up to 200 looks with 50 ms between them, about 10 seconds; the first look does not sleep.
    for (int i = 0; i < 200 && !hung_up; ++i) {
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        hung_up = std::filesystem::exists(hup) && !read_file(hup).empty();
    }
    EXPECT_TRUE(hung_up) << "the child got no SIGHUP";
}

TEST(HelperProcess, ABrokenFrameEndsItWithOneLineAndStatusZero) {
    HelperProcess h;
    // The explicit length keeps the four zero bytes; as a plain C string they would be empty. They
    // read as a frame of length zero, which is refused.
    h.send_bytes(std::string("\0\0\0\0", 4));
    EXPECT_EQ(h.wait_exit(), 0);
    EXPECT_EQ(h.stderr_text, "zand-pty: 终端协议数据有误：消息长度无效\n");
    EXPECT_EQ(h.messages.size(), 1u) << "nothing after the hello";
}

TEST(HelperProcess, AnEditorThatStopsReadingEndsItWithStatusOne) {
    HelperProcess h;
    // Closed before the open, so that whatever the helper sends about this terminal hits a pipe
    // without a reader.
    h.close_output();
    h.open(1, "/bin/sh", {"-c", "echo output; sleep 30"});
    EXPECT_EQ(h.wait_exit(), 1);
    EXPECT_EQ(h.stderr_text, "zand-pty: Broken pipe (os error 32)\n");
}

TEST(HelperProcess, AChildsOutputAndExitStatusArrive) {
    HelperProcess h;
    h.open(1, "/bin/sh", {"-c", "printf hi; exit 3"});
    // Waits for the exit and the text together, so the test does not depend on which of them
    // arrives first.
    ASSERT_TRUE(h.wait_until([&] { return h.has_exited(1) && h.view(1).row(0) == "hi"; }));
    EXPECT_EQ(h.view(1).exit_status, 3u);
    EXPECT_EQ(h.view(1).row(0), "hi");
}

// The shell signals itself through $$. SIGTERM gives 128 + 15 = 143 and SIGKILL 128 + 9 = 137.
TEST(HelperProcess, AChildEndedBySignalNReports128PlusN) {
    HelperProcess h;
    h.open(1, "/bin/sh", {"-c", "kill -TERM $$"});
    h.open(2, "/bin/sh", {"-c", "kill -KILL $$"});
    ASSERT_TRUE(h.wait_until([&] { return h.has_exited(1) && h.has_exited(2); }));
    EXPECT_EQ(h.view(1).exit_status, 128u + SIGTERM);
    EXPECT_EQ(h.view(2).exit_status, 128u + SIGKILL);
}

// A bare name that the search does not find and a path that cannot be started give different
// errors. All four go to the view of the id that was asked for.
TEST(HelperProcess, FailedStartsAnswerErrorsAndKeepTheHelperRunning) {
    HelperProcess h;
    h.open(1, "no-such-prog");
    h.open(2, "/no/such");
    auto with_empty_path = h.open_message(3, "sh");
    // The empty PATH belongs to the terminal's environment, and "sh" is not found: the search goes
    // by that environment.
    with_empty_path.environment = {{"PATH", ""}};
    h.send({with_empty_path});
    // The length of 4 keeps the NUL inside the argument. Program arguments end at a NUL, so this
    // one could not be passed on whole.
    auto with_nul = h.open_message(4, "/bin/sh", {std::string("-c\0x", 4)});
    h.send({with_nul});
    ASSERT_TRUE(h.wait_until([&] {
        return !h.view(1).errors.empty() && !h.view(2).errors.empty() && !h.view(3).errors.empty() &&
               !h.view(4).errors.empty();
    }));
    EXPECT_EQ(h.view(1).errors, std::vector<std::string>{"未找到程序「no-such-prog」"});
    EXPECT_EQ(h.view(2).errors, std::vector<std::string>{"无法启动「/no/such」：No such file or directory (os error 2)"});
    EXPECT_EQ(h.view(3).errors, std::vector<std::string>{"未找到程序「sh」"});
    EXPECT_EQ(h.view(4).errors, std::vector<std::string>{"无法启动「/bin/sh」：参数中包含 NUL 字符"});

    // Still running with no terminal: a later start works, and an Open for a
    // used id fails without touching the terminal that has it.
    h.open(5, "/bin/sh", {"-c", "echo started; sleep 30"});
    ASSERT_TRUE(h.wait_until([&] { return h.view(5).shows("started"); }));
    h.open(5, "/bin/sh", {"-c", "echo second"});
    ASSERT_TRUE(h.wait_until([&] { return !h.view(5).errors.empty(); }));
    EXPECT_EQ(h.view(5).errors, std::vector<std::string>{"终端 5 已存在"});
    EXPECT_FALSE(h.view(5).shows("second"));
    // Messages for ids that do not exist are ignored.
    h.send({EditorMessage::Input{77, "x", 0}});
    // Closing an unknown id must not count as closing the last terminal, for terminal 5 is still
    // open.
    h.send({EditorMessage::Close{78}});
    h.send({EditorMessage::RowsRequest{79, 1, 0, 10}});

    // After the last Close the helper ends by itself.
    h.send({EditorMessage::Close{5}});
    EXPECT_EQ(h.wait_exit(), 0);
    EXPECT_EQ(h.view(77).updates + h.view(79).updates, 0u);
}

TEST(HelperProcess, AFileThatCannotBeExecutedIsAStartError) {
    HelperProcess h;
    auto script = h.home() / "not-executable";
    // The temporary stream closes at the end of the statement, so the script is complete before
    // the open. It is created without execute permission, hence error 13.
    std::ofstream(script) << "#!/bin/sh\n";
    h.open(1, script.string());
    ASSERT_TRUE(h.wait_until([&] { return !h.view(1).errors.empty(); }));
    EXPECT_EQ(h.view(1).errors[0], "无法启动「" + script.string() + "」：Permission denied (os error 13)");
    EXPECT_FALSE(h.has_exited(1)) << "a failed start sends no Exited";
}

TEST(HelperProcess, AnExitedTerminalStaysUntilCloseWhichSendsNoSignal) {
    HelperProcess h;
    h.open(1, "/bin/sh", {"-c", "echo done"});
    h.open(2, "/bin/sh", {"-c", "sleep 30"});
    ASSERT_TRUE(h.wait_until([&] { return h.has_exited(1) && h.view(1).shows("done"); }));
    // The exited terminal still answers: a resize reaches its screen.
    h.send({EditorMessage::Resize{1, {40, 10, 0, 0}}});
    ASSERT_TRUE(h.wait_until([&] { return h.view(1).columns == 40 && h.view(1).rows == 10; }));
    EXPECT_TRUE(h.view(1).shows("done"));
    size_t exited = 0;
    // Counts over all messages since the start, so an Exited sent again after the resize would
    // show.
    for (const HelperMessage& m : h.messages)
        exited += std::holds_alternative<HelperMessage::Exited>(m.value);
    EXPECT_EQ(exited, 1u);
    // Terminal 1 has already exited but still counts as open; the helper ends after both are
    // closed.
    h.send({EditorMessage::Close{1}});
    h.send({EditorMessage::Close{2}});
    EXPECT_EQ(h.wait_exit(), 0);
}

TEST(HelperProcess, CloseKillsAChildThatIgnoresSigHupAfterAboutHalfASecond) {
    HelperProcess h;
    auto pid_file = h.home() / "pid";
    // The pid is written after the trap is set, so once the file has content the child is sure to
    // ignore SIGHUP.
    h.open(1, "/bin/sh", {"-c", "trap '' HUP; echo $$ > \"$HOME/pid\"; while :; do sleep 1; done"});
    ASSERT_TRUE(wait_for_file(h, pid_file));
    pid_t child = std::stoi(read_file(pid_file));
    auto closed_at = Clock::now();
    h.send({EditorMessage::Close{1}});
    EXPECT_EQ(h.wait_exit(), 0);
    auto took = Clock::now() - closed_at;
    // 50 ms of slack below the nominal 500.
    EXPECT_GE(took, 450ms) << "SIGKILL came before the 500 ms";
    // An unreaped child would still count as existing, so this asks for more than the kill.
    EXPECT_FALSE(process_exists(child));
}

} // namespace
} // namespace zand::pty::test
