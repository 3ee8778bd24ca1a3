#include "process_events.h"

#include "zand-platform/pipe.h"
#include "zand-platform/process_runner.h"
#include "zand-platform/signals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace zand::platform;
using namespace zand::platform::test;
using namespace std::chrono_literals;

namespace {

ProcessRequest shell(std::string script, StdioMode stderr_mode = StdioMode::Pipe) {
    ProcessRequest request;
    request.command.program = "sh";
    request.command.args = {"-c", std::move(script)};
    request.command.stderr_mode = stderr_mode;
    request.timeout = 60s;
    return request;
}

int exit_code(const ProcessOutput& output) {
    return WIFEXITED(output.status) ? WEXITSTATUS(output.status) : -1;
}

std::string temp_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zand-process-XXXXXX").string();
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    return pattern;
}

} // namespace

TEST(ProcessRunnerThread, OutputUpToTheLimitPerStream) {
    EventRecorder recorder;
    struct Case {
        const char* redirect;
        size_t bytes;
        bool too_large;
    };
    const Case cases[] = {
        {"", PROCESS_OUTPUT_LIMIT, false},
        {"", PROCESS_OUTPUT_LIMIT + 1, true},
        {" >&2", PROCESS_OUTPUT_LIMIT, false},
        {" >&2", PROCESS_OUTPUT_LIMIT + 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.redirect) + " " + std::to_string(c.bytes));
        auto result = run_process(shell("head -c " + std::to_string(c.bytes) + " /dev/zero" + c.redirect));
        if (c.too_large) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().kind, ProcessErrorKind::TooLarge);
            continue;
        }
        ASSERT_TRUE(result);
        EXPECT_EQ(exit_code(*result), 0);
        const std::string& bytes = *c.redirect ? result->stderr : result->stdout;
        EXPECT_EQ(bytes.size(), c.bytes);
        EXPECT_EQ(bytes.find_first_not_of('\0'), std::string::npos);
        EXPECT_TRUE((*c.redirect ? result->stdout : result->stderr).empty());
    }
    recorder.expect_no_kill_after_reap();
}

// A run's own limit, below a read chunk and between the buffer's growth
// steps, holds for each stream like the default.
TEST(ProcessRunnerThread, ARequestsOwnOutputLimit) {
    struct Case {
        size_t limit;
        const char* redirect;
        size_t bytes;
        bool too_large;
    };
    const size_t odd = 5 * PROCESS_READ_CHUNK + 123;
    const Case cases[] = {
        {1000, "", 1000, false},       {1000, "", 1001, true},       {1000, " >&2", 1001, true},
        {odd, "", odd, false},         {odd, "", odd + 1, true},     {odd, " >&2", odd, false},
        {0, "", 0, false},             {0, "", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.limit) + c.redirect + " " + std::to_string(c.bytes));
        ProcessRequest request = shell("head -c " + std::to_string(c.bytes) + " /dev/zero" + c.redirect);
        request.output_limit = c.limit;
        auto result = run_process(std::move(request));
        if (c.too_large) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().kind, ProcessErrorKind::TooLarge);
            continue;
        }
        ASSERT_TRUE(result);
        EXPECT_EQ(exit_code(*result), 0);
        EXPECT_EQ((*c.redirect ? result->stderr : result->stdout).size(), c.bytes);
    }
}

TEST(ProcessRunnerThread, ExitStatusAndStreams) {
    EventRecorder recorder;
    auto failed = run_process(shell("echo e >&2; exit 3"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(exit_code(*failed), 3);
    EXPECT_EQ(failed->stderr, "e\n");
    EXPECT_EQ(failed->stdout, "");

    // Standard error set to null: nothing collected.
    auto discarded = run_process(shell("echo out; echo e >&2", StdioMode::Null));
    ASSERT_TRUE(discarded);
    EXPECT_EQ(discarded->stdout, "out\n");
    EXPECT_EQ(discarded->stderr, "");

    // Empty input: standard input is null, so a reader sees its end at once.
    auto empty_input = run_process(shell("cat; echo done"));
    ASSERT_TRUE(empty_input);
    EXPECT_EQ(empty_input->stdout, "done\n");

    // Input is written while output is read (more than a pipe holds either way).
    ProcessRequest echo = shell("cat");
    echo.input.assign(1u << 20, 'x');
    auto echoed = run_process(echo);
    ASSERT_TRUE(echoed);
    EXPECT_EQ(echoed->stdout, echo.input);

    // A child that stops reading its input does not hold the run, and the
    // broken pipe does not end us even where SIGPIPE is not ignored.
    ProcessRequest early = shell("head -c 3");
    early.input.assign(8u << 20, 'y');
    auto head = run_process(early);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->stdout, "yyy");
    recorder.expect_no_kill_after_reap();
}

TEST(ProcessRunnerThread, TimeoutKillsAndReaps) {
    EventRecorder recorder;
    for (bool waiter_thread : {false, true}) {
        SCOPED_TRACE(waiter_thread ? "waiter thread" : "pidfd");
        use_exit_watch_thread(waiter_thread);
        recorder.clear();
        ProcessRequest request;
        request.command.program = "sleep";
        request.command.args = {"30"};
        request.timeout = 500ms;
        auto result = run_process(request);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, ProcessErrorKind::Timeout);
        std::vector<pid_t> reaped = recorder.reaped();
        ASSERT_EQ(reaped.size(), 1u);
        EXPECT_EQ(process_state(reaped[0]), 0) << "no zombie left";
        recorder.expect_no_kill_after_reap();

        // A quick exit is seen either way.
        auto quick = run_process(shell("echo $((6 * 7)); exit 4"));
        ASSERT_TRUE(quick);
        EXPECT_EQ(quick->stdout, "42\n");
        EXPECT_EQ(exit_code(*quick), 4);
    }
    use_exit_watch_thread(false);
}

TEST(ProcessRunnerThread, GroupKilledAfterTheShellExits) {
    EventRecorder recorder;
    // The background sleep keeps the pipe: the group is killed 200 ms after
    // the shell's exit, which ends the output.
    auto result = run_process(shell("sleep 30 & echo x"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->stdout, "x\n");

    // A descendant that left the group keeps the pipe past every wait. The
    // shell waits for it to exist, so a slow machine cannot kill the group
    // before setsid ran; it writes only after the run's time-out.
    std::string folder = temp_folder();
    std::string pid_file = folder + "/pid";
    ProcessRequest escaped = shell("setsid sh -c 'echo $$ > " + pid_file +
                                   "; sleep 3; head -c 70000000 /dev/zero' & while [ ! -s " + pid_file +
                                   " ]; do sleep 0.01; done; echo x");
    escaped.timeout = 2s;
    auto timed_out = run_process(escaped);
    ASSERT_FALSE(timed_out);
    EXPECT_EQ(timed_out.error().kind, ProcessErrorKind::Timeout);
    // After the run returned, that descendant writes past the limit: the
    // reader overflows and must not kill the (reaped) group.
    pid_t escaped_pid = 0;
    ASSERT_TRUE(eventually([&] {
        std::ifstream in(pid_file);
        return bool(in >> escaped_pid);
    }));
    EXPECT_TRUE(eventually([&] {
        char state = process_state(escaped_pid);
        return state == 0 || state == 'Z';
    }));
    recorder.expect_no_kill_after_reap();
    std::filesystem::remove_all(folder);
}

TEST(ProcessRunnerThread, Cancellation) {
    EventRecorder recorder;
    // From another thread while the child runs.
    {
        auto cancel = std::make_shared<ProcessCancel>();
        ProcessRequest request = shell("sleep 30");
        request.cancel = cancel;
        std::thread canceller([&] {
            ASSERT_TRUE(eventually([&] { return cancel->registered_group().has_value(); }));
            cancel_process_group(*cancel);
        });
        auto result = run_process(request);
        canceller.join();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, ProcessErrorKind::Cancelled);
        EXPECT_FALSE(cancel->registered_group());
        // Every later run on the handle is cancelled too.
        auto again = run_process(request);
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error().kind, ProcessErrorKind::Cancelled);
    }
    // Before the call.
    {
        auto cancel = std::make_shared<ProcessCancel>();
        cancel_process_group(*cancel);
        EXPECT_TRUE(is_cancelled(*cancel));
        ProcessRequest request = shell("echo never");
        request.cancel = cancel;
        auto result = run_process(request);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, ProcessErrorKind::Cancelled);
    }
    // Racing the exit: whichever wins, no kill reaches a reaped group.
    for (int i = 0; i < 40; ++i) {
        auto cancel = std::make_shared<ProcessCancel>();
        ProcessRequest request;
        request.command.program = "true";
        request.cancel = cancel;
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(50 * i));
            cancel_process_group(*cancel);
        });
        auto result = run_process(request);
        canceller.join();
        if (!result) {
            EXPECT_EQ(result.error().kind, ProcessErrorKind::Cancelled);
        }
    }
    recorder.expect_no_kill_after_reap();
}

TEST(ProcessRunnerThread, ChildStartsClean) {
    ignore_sigpipe();
    // grep is started by us directly and reads its own status: a shell in
    // between would block every signal around each command it starts, and
    // clear its own mask for the commands themselves.
    ProcessRequest status;
    status.command.program = "grep";
    status.command.args = {"-E", "^(SigIgn|SigBlk)", "/proc/self/status"};
    status.timeout = 60s;
    auto signals = run_process(status);
    ASSERT_TRUE(signals);
    std::istringstream signal_lines(signals->stdout);
    // /proc lists SigBlk before SigIgn.
    std::string blocked, ignored;
    ASSERT_TRUE(std::getline(signal_lines, blocked) && std::getline(signal_lines, ignored));
    auto mask = [](const std::string& line) {
        return std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
    };
    ASSERT_EQ(blocked.rfind("SigBlk:", 0), 0u) << blocked;
    EXPECT_EQ(mask(blocked), 0u) << blocked;
    ASSERT_EQ(ignored.rfind("SigIgn:", 0), 0u) << ignored;
    EXPECT_EQ(mask(ignored) & (1ull << (SIGPIPE - 1)), 0u) << ignored;

    // The shell's descriptors, listed by a child of its own.
    auto result = run_process(shell("echo $$; ls /proc/$$/fd"));
    ASSERT_TRUE(result);
    std::istringstream lines(result->stdout);
    std::string pid, fd, fds;
    ASSERT_TRUE(std::getline(lines, pid));
    while (std::getline(lines, fd))
        fds += fd + " ";
    EXPECT_EQ(fds, "0 1 2 ");
}

TEST(ProcessRunnerThread, StartFailuresNameTheProgram) {
    ProcessRequest missing;
    missing.command.program = "/nonexistent-zand/tool";
    auto result = run_process(missing);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ProcessErrorKind::Spawn);
    EXPECT_EQ(result.error().error.code(), ENOENT);
    EXPECT_NE(result.error().error.describe().find("/nonexistent-zand/tool"), std::string::npos);

    ProcessRequest unknown_name;
    unknown_name.command.program = "zand-no-such-program";
    auto by_name = run_process(unknown_name);
    ASSERT_FALSE(by_name);
    EXPECT_EQ(by_name.error().error.code(), ENOENT);

    std::string folder = temp_folder();
    std::string script = folder + "/script";
    std::ofstream(script) << "#!/bin/sh\necho hi\n";
    ::chmod(script.c_str(), 0644);
    ProcessRequest not_executable;
    not_executable.command.program = script;
    auto denied = run_process(not_executable);
    ASSERT_FALSE(denied);
    EXPECT_EQ(denied.error().kind, ProcessErrorKind::Spawn);
    EXPECT_EQ(denied.error().error.code(), EACCES);
    std::filesystem::remove_all(folder);
}

TEST(ProcessRunnerThread, OverflowKillsOnlyThroughAnOpenGuard) {
    ignore_sigpipe();
    EventRecorder recorder;
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed guard" : "open guard");
        auto pipe = MUST(make_pipe());
        std::thread writer([fd = std::move(pipe.write)] {
            std::string block(1u << 20, 'z');
            for (size_t done = 0; done <= PROCESS_OUTPUT_LIMIT;) {
                ssize_t n = ::write(fd.get(), block.data(), block.size());
                if (n <= 0) return;
                done += size_t(n);
            }
        });
        // A group id above any pid_max: the kill itself finds nobody.
        ProcessRunGuard guard(4194304 + 17);
        if (closed) guard.close();
        std::atomic<bool> overflow{false};
        std::string bytes = read_pipe_limited(std::move(pipe.read), guard, overflow);
        writer.join();
        EXPECT_TRUE(overflow.load());
        EXPECT_LE(bytes.size(), PROCESS_OUTPUT_LIMIT);
        EXPECT_GT(bytes.size(), PROCESS_OUTPUT_LIMIT - PROCESS_READ_CHUNK);
        size_t kills = 0;
        for (const RecordedEvent& e : recorder.events())
            kills += e.event == ProcessEvent::GroupKilled && e.id == guard.pgid();
        // The open guard killed once; the closed one added nothing.
        EXPECT_EQ(kills, 1u);
    }
}
