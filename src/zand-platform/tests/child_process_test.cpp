/*
 * Runs real shell processes to check their group, folder, environment, exit status and end of
 * life, then looks programs up in a search path built from temporary folders. The shell helper
 * pipes each child's standard output, which is how scripts report back to the test. Where an event
 * recorder is used, it is made before the children and asked last whether any kill followed a
 * reap. That order matters because a reaped pid can be given to an unrelated process.
 */
#include "process_events.h"

#include "zand-platform/child_process.h"
#include "zand-platform/executable_lookup.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zand::platform;
using namespace zand::platform::test;

namespace {

// Returns once the write end is closed everywhere, so a background process that inherited the pipe
// would hold it up. A read error also ends the loop, with the bytes so far.
std::string read_all(UniqueFd& fd) {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd.get(), buf, sizeof buf)) > 0)
        out.append(buf, size_t(n));
    return out;
}

ProcessCommand shell(std::string script) {
    ProcessCommand command;
    command.program = "sh";
    command.args = {"-c", std::move(script)};
    command.stdout_mode = StdioMode::Pipe;
    return command;
}

} // namespace

TEST(ChildProcess, OwnGroupFolderAndEnvironment) {
    // Field 5 of /proc/PID/stat is the process group, so the child's own pid on the first line
    // means that it leads its group. The last line reads "unset" only if HOME was not inherited.
    ProcessCommand command =
        shell("cut -d' ' -f5 /proc/$$/stat; pwd; echo \"$ZAND_TEST_VALUE\"; echo \"${HOME-unset}\"");
    command.cwd = "/tmp";
    // This list takes the place of the inherited environment, so it must carry a PATH for the
    // shell to find cut. set_env then adds to it.
    command.env = std::vector<EnvVar>{{"PATH", "/usr/bin:/bin"}};
    command.set_env("ZAND_TEST_VALUE", "a b");
    auto child = ChildProcess::spawn(command);
    ASSERT_TRUE(child) << child.error().describe();
    std::string out = read_all(child->stdout_pipe());
    auto status = child->wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(out, std::to_string(child->pid()) + "\n/tmp\na b\nunset\n");
}

TEST(ChildProcess, KillsOnlyWhileUnreaped) {
    EventRecorder recorder;
    auto child = MUST(ChildProcess::spawn(shell("exit 7")));
    std::string out = read_all(child.stdout_pipe());
    auto status = child.wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(WEXITSTATUS(*status), 7);
    EXPECT_TRUE(child.is_reaped());
    // Once reaped, the pid may be another process's, so a signal and a second wait are both
    // refused.
    EXPECT_FALSE(child.kill_group(SIGKILL));
    EXPECT_FALSE(child.wait());

    auto running = MUST(ChildProcess::spawn(shell("sleep 30")));
    auto early = running.try_wait();
    ASSERT_TRUE(early);
    // Two layers: the outer result says that the call worked, the inner one is empty while the
    // child still runs.
    EXPECT_FALSE(early->has_value());
    EXPECT_TRUE(running.kill_group(SIGTERM));
    auto late = running.wait();
    ASSERT_TRUE(late);
    EXPECT_EQ(WTERMSIG(*late), SIGTERM);
    recorder.expect_no_kill_after_reap();
}

TEST(ChildProcess, DroppingKillsTheGroupAndReaps) {
    EventRecorder recorder;
    pid_t pid = 0, grandchild = 0;
    {
        auto child = MUST(ChildProcess::spawn(shell("sleep 30 & echo $!; wait")));
        pid = child.pid();
        std::string line;
        char c;
        // Stops at the newline, byte by byte: reading to the end of the pipe would wait for the
        // sleep that holds it open.
        while (::read(child.stdout_pipe().get(), &c, 1) == 1 && c != '\n')
            line += c;
        grandchild = pid_t(std::stoi(line));
    }
    EXPECT_EQ(process_state(pid), 0) << "the child is reaped";
    // The grandchild died with the group; reaping an orphan is init's job.
    EXPECT_TRUE(eventually([&] {
        char state = process_state(grandchild);
        // Either gone or a zombie will do, as the time of the final reap is not in the test's
        // hands.
        return state == 0 || state == 'Z';
    }));
    recorder.expect_no_kill_after_reap();
}

TEST(ChildProcess, DetachedChildOutlivesItsHandle) {
    pid_t pid;
    {
        auto child = MUST(ChildProcess::spawn(shell("sleep 30")));
        pid = child.pid();
        child.detach();
        EXPECT_FALSE(child.kill_group(SIGKILL));
    }
    // Neither gone nor a zombie: the child is still running after its handle went.
    EXPECT_NE(process_state(pid), 0);
    EXPECT_NE(process_state(pid), 'Z');
    ::kill(pid, SIGKILL);
    int status;
    // Detaching does not change the parent, so the test has to reap the child itself. Getting the
    // pid back also shows that nothing reaped it earlier.
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
}

TEST(ExecutableLookup, PathEntriesAndPermissionBits) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zand-lookup-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so pattern holds the real folder from
    // here on.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    std::filesystem::path root = pattern;
    for (const char* dir : {"a", "b", "c", "d"})
        std::filesystem::create_directory(root / dir);
    auto make = [](const std::filesystem::path& p, mode_t mode) {
        std::ofstream(p) << "#!/bin/sh\n";
        ::chmod(p.c_str(), mode);
    };
    std::filesystem::create_directory(root / "a" / "tool"); // a folder of the name: skipped
    make(root / "b" / "tool", 0644);                        // no execute bit: skipped
    make(root / "c" / "tool", 0601);                        // only "other" may execute: found
    make(root / "d" / "real", 0755);
    std::filesystem::create_symlink(root / "d" / "real", root / "d" / "link");

    std::string a = (root / "a").string(), b = (root / "b").string(), c = (root / "c").string();
    // An empty and a relative entry sit between a and b. The search must pass over them and the
    // unusable tools in a and b, and end at c.
    std::string path = a + "::relative:" + b + ":" + c;
    EXPECT_EQ(find_executable_in_path(path, "tool"), c + "/tool");
    EXPECT_EQ(find_executable_in_path(path, "missing"), std::nullopt);
    // The trailing slash must not be doubled, and the link's own path is returned, not its
    // target's.
    EXPECT_EQ(find_executable_in_path((root / "d").string() + "/", "link"), (root / "d").string() + "/link");
    EXPECT_EQ(find_executable_in_path("", "sh"), std::nullopt);
    std::filesystem::remove_all(root);
}
