// Programs started and let go of: they run where and with what they were
// given, a missing one is reported, and each is reaped once it ends, even one
// that reads its standard input to the end.

#include "process_events.h"

#include "zand-platform/detached_task.h"
#include "zand-platform/testing/read_file.h"
#include "zand-platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace zand;
using namespace zand::platform;
using namespace zand::platform::test;
namespace fs = std::filesystem;

namespace {

// The pid the script wrote on its first line, once the file is complete.
pid_t written_pid(const fs::path& path) {
    std::istringstream in(test_support::slurp(path));
    pid_t pid = 0;
    in >> pid;
    return pid;
}

bool reaped(const EventRecorder& recorder, pid_t pid) {
    return std::ranges::count(recorder.reaped(), pid) == 1;
}

} // namespace

TEST(SpawnDetachedTask, RunsInItsFolderWithItsArgumentsAndIsReaped) {
    test_support::TempDir dir;
    fs::create_directory(dir / "work");
    const fs::path out = dir / "out";
    EventRecorder recorder;
    ProcessCommand command;
    command.program = "sh";
    // The file appears whole: written aside, then renamed.
    command.args = {"-c", "printf '%s\\n%s\\n%s\\n' $$ \"$PWD\" \"$1\" > \"$2.tmp\" && mv \"$2.tmp\" \"$2\"",
                    "sh", "one two", out.string()};
    command.cwd = dir / "work";
    ASSERT_TRUE(spawn_detached_task(command));
    ASSERT_TRUE(eventually([&] { return fs::exists(out); }));
    const pid_t pid = written_pid(out);
    EXPECT_EQ(test_support::slurp(out), std::to_string(pid) + "\n" + (dir / "work").string() + "\none two\n");
    EXPECT_TRUE(eventually([&] { return reaped(recorder, pid); }));
    // The reap is reported just before the wait that removes the process.
    EXPECT_TRUE(eventually([&] { return process_state(pid) == 0; }));
}

TEST(SpawnDetachedTask, AStdinReaderEndsOnceLetGo) {
    test_support::TempDir dir;
    const fs::path out = dir / "out";
    EventRecorder recorder;
    ProcessCommand command;
    command.program = "sh";
    // Reads until end of input, then says who it was.
    command.args = {"-c", "cat > /dev/null; echo $$ > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"", "sh",
                    out.string()};
    command.stdin_mode = StdioMode::Pipe;
    ASSERT_TRUE(spawn_detached_task(command));
    ASSERT_TRUE(eventually([&] { return fs::exists(out); }));
    const pid_t pid = written_pid(out);
    EXPECT_TRUE(eventually([&] { return reaped(recorder, pid); }));
}

TEST(SpawnDetachedTask, AFailedStartIsReportedWithItsCause) {
    test_support::TempDir dir;
    struct Case {
        const char* what;
        ProcessCommand command;
        int code;
    };
    auto program = [](std::string name) {
        ProcessCommand command;
        command.program = std::move(name);
        return command;
    };
    ProcessCommand missing_folder = program("sh");
    missing_folder.args = {"-c", "true"};
    missing_folder.cwd = dir / "gone";
    const Case cases[] = {
        {"missing program", program("zand-no-such-program-here"), ENOENT},
        {"missing path", program((dir / "nothing").string()), ENOENT},
        {"missing working folder", missing_folder, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto started = spawn_detached_task(c.command);
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error().code(), c.code);
    }
}
