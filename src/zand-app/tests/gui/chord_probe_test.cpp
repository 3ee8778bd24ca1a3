// Keys typed with the X test extension, as a US keyboard sends them, reach
// the key bindings as the chords the table is written in: the unshifted
// char of the layout, and the keypad's keys as NumPad.

#include "zand-platform/testing/read_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Last: Xlib's macros would clash with the headers above.
#include "zand-shell/tests/x_tools.h"

namespace fs = std::filesystem;
using namespace zand::platform::test;
using namespace std::chrono_literals;

namespace {

using zand::test_support::slurp;

TEST(ChordProbe, XKeysGiveTheTablesChords) {
    fs::path out = fs::temp_directory_path() / ("zand-chord-probe-" + std::to_string(::getpid()));
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::execl(ZAND_CHORD_PROBE, ZAND_CHORD_PROBE, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string window = run_command_output(
        "timeout 60 xdotool search --sync --onlyvisible --name '^zand-chord-probe$' 2>/dev/null | head -n 1");
    while (!window.empty() && window.back() == '\n')
        window.pop_back();
    ASSERT_FALSE(window.empty());
    run_command_output("xdotool windowfocus --sync " + window +
                       " key ctrl+shift+bracketleft ctrl+shift+1 ctrl+shift+equal KP_Add 2>/dev/null");
    const std::string expect = "Ctrl+Shift+[\nCtrl+Shift+1\nCtrl+Shift+=\nNumPad+\n";
    std::string got;
    for (int i = 0; i < 200 && got.size() < expect.size(); ++i) {
        std::this_thread::sleep_for(50ms);
        got = slurp(out);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    fs::remove(out);
    EXPECT_EQ(got, expect);
}

} // namespace
