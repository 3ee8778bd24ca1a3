// The built zand on a virtual X server, as a new user starts it: its window
// as the X tools see it, its benchmark runs, and its first editor.

#include "zand-platform/testing/read_file.h"
#include "zand-platform/tests/support/private_bus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
// GCC 12 takes the moved-from std::function in regex's own states for
// uninitialized: a false warning inside the library.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <set>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>

// Last: Xlib's macros would clash with the headers above.
#include "zand-shell/tests/x_tools.h"

namespace fs = std::filesystem;
using namespace zand::platform::test;
using namespace zand::shell::test;
using namespace std::chrono_literals;

namespace {

using zand::test_support::slurp;

// The smallest box holding every pixel in which two dumps of one window
// differ, above row `limit`; none when they are equal there.
struct Box {
    uint32_t left = 0, top = 0, right = 0, bottom = 0;
};
// Grows `box` (none: empty) to hold the pixel (x, y).
void include(std::optional<Box>& box, uint32_t x, uint32_t y) {
    if (!box) box = Box{x, y, x, y};
    box->left = std::min(box->left, x);
    box->right = std::max(box->right, x);
    box->top = std::min(box->top, y);
    box->bottom = std::max(box->bottom, y);
}
// The status bar of a 1280 × 820 window starts here; its items fade when
// they change, on their own time.
constexpr uint32_t STATUS_BAR_TOP = 794;
// Only rows from `top` and columns left of `right` are compared.
std::optional<Box> differing_box(const std::string& a, const std::string& b, uint32_t limit = UINT32_MAX,
                                 uint32_t top = 0, uint32_t right = UINT32_MAX) {
    if (a.size() < 100 || b.size() < 100) return Box{};
    uint32_t width = std::min(be32(a, 16), right), height = std::min(be32(a, 20), limit);
    std::optional<Box> box;
    for (uint32_t y = top; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            if (xwd_pixel(a, x, y) != xwd_pixel(b, x, y)) include(box, x, y);
        }
    return box;
}

// The CPU time a process has used, in clock ticks.
uint64_t cpu_ticks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    uint64_t utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return utime + stime;
}

class ZandWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        home = fs::temp_directory_path() / ("zand-gui-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(home);
        fs::create_directories(home / ".config" / "zand");
        fs::create_directories(home / ".local" / "state" / "zand");
    }
    void TearDown() override {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        fs::remove_all(home);
    }

    // Starts zand in the temporary home with extra variables; with
    // `stdin_fd`, that is its standard input; with `cwd`, it starts there
    // instead of in the home.
    void start(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {},
               int stdin_fd = -1, const fs::path& cwd = {}) {
        pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::setenv("HOME", home.c_str(), 1);
            ::unsetenv("XDG_CONFIG_HOME");
            ::unsetenv("XDG_STATE_HOME");
            ::unsetenv("ZAND_THEME");
            ::unsetenv("ZAND_BENCH");
            // No hand-off to an instance outside the test; a test that wants
            // one names a runtime folder of its own.
            ::unsetenv("XDG_RUNTIME_DIR");
            // Leak reports stay on; the list of suppressions used does not.
            std::string lsan = ::getenv("LSAN_OPTIONS") ? ::getenv("LSAN_OPTIONS") : "";
            ::setenv("LSAN_OPTIONS", (lsan + (lsan.empty() ? "" : ":") + "print_suppressions=0").c_str(), 1);
            for (auto& [name, value] : env)
                ::setenv(name.c_str(), value.c_str(), 1);
            if (::chdir((cwd.empty() ? home : cwd).c_str()) != 0) ::_exit(126);
            int out = ::open((home / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = ::open((home / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, 1);
            ::dup2(err, 2);
            if (stdin_fd >= 0) ::dup2(stdin_fd, 0);
            std::vector<char*> argv = {const_cast<char*>(ZAND_BINARY)};
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(ZAND_BINARY, argv.data());
            ::_exit(127);
        }
    }
    // Runs xdotool with the given commands.
    void keys(const std::string& what) { run_command_output("xdotool " + what + " 2>/dev/null"); }
    // Saves the window as a PNG in the temporary folder, for a person to look
    // at, and prints its path.
    void keep(unsigned long window, const std::string& name) {
        const fs::path kept = fs::temp_directory_path() / name;
        run_command_output("xwd -silent -id " + std::to_string(window) + " | convert xwd:- " + kept.string() +
                           " 2>/dev/null");
        std::cout << kept.string() << "\n";
    }
    // Exit status, or -1 after a timeout or a signal.
    int wait(std::chrono::seconds limit = 120s) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }
    // The visible window whose title matches `name`.
    unsigned long mapped_window(const std::string& name = "^zand$") {
        std::string out = run_command_output("timeout 60 xdotool search --sync --onlyvisible --name '" +
                                             name + "' 2>/dev/null");
        return std::strtoul(out.c_str(), nullptr, 10);
    }
    std::string dump(unsigned long id) { return run_command_output("xwd -silent -id " + std::to_string(id)); }
    // The window once it has stayed the same for a while.
    std::string settled(unsigned long id) {
        std::string last = dump(id), now;
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(300ms);
            now = dump(id);
            if (now == last) break;
            last = now;
        }
        return now;
    }
    // The window's dump once `done` accepts it, or the last one after 30 s.
    template <class Done> std::string dump_when(unsigned long id, Done done) {
        std::string shot;
        for (int i = 0; i < 300; ++i) {
            if (i > 0) std::this_thread::sleep_for(100ms);
            shot = dump(id);
            if (done(shot)) break;
        }
        return shot;
    }
    uint32_t pixel(const std::string& xwd, uint32_t x, uint32_t y) {
        return xwd_pixel(xwd, x, y).value_or(0) & 0xffffff;
    }
    std::string tool(const std::string& command, unsigned long id) {
        return run_command_output(command + " -id " + std::to_string(id) + " 2>/dev/null");
    }
    // Points at the window, gives it the keyboard, then runs the xdotool
    // commands given (as "type 'text'" or "key ctrl+s").
    void focus_and(unsigned long id, const std::string& then) {
        std::string window = std::to_string(id);
        run_command_output("xdotool mousemove --window " + window + " 400 300 windowfocus --sync " + window +
                           " " + then + " 2>/dev/null");
    }
    int close_and_wait(unsigned long id) {
        send_delete_window(id);
        return wait(60s);
    }
    // Ctrl+Shift+V, then true once the state file records Preview mode.
    bool switch_to_preview(unsigned long id) {
        focus_and(id, "key ctrl+shift+v");
        const fs::path state = home / ".local/state/zand/state.json";
        for (int i = 0; i < 300; ++i) {
            std::this_thread::sleep_for(100ms);
            if (slurp(state).find("\"previewMode\": \"preview\"") != std::string::npos) return true;
        }
        return false;
    }
    // The file's text once it reads `expected`, or its last text after 30 s.
    std::string text_once(const fs::path& file, const std::string& expected) {
        std::string text;
        for (int i = 0; i < 300 && text != expected; ++i) {
            std::this_thread::sleep_for(100ms);
            text = slurp(file);
        }
        return text;
    }

    fs::path home;
    pid_t pid = -1;
};

} // namespace

// A pipe holding `text`, its writing end closed.
int pipe_holding(const std::string& text) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    EXPECT_EQ(::write(fds[1], text.data(), text.size()), ssize_t(text.size()));
    ::close(fds[1]);
    return fds[0];
}

// `zand -` shows what was piped in in its tab: the window differs from one
// given nothing only below the tab strip.
TEST_F(ZandWindow, PipedTextShowsInTheStandardInputTab) {
    std::string shots[2];
    const std::string inputs[] = {"", "first line\nsecond line\n"};
    for (int i = 0; i < 2; ++i) {
        int fd = pipe_holding(inputs[i]);
        start({"-"}, {}, fd);
        ::close(fd);
        unsigned long id = mapped_window();
        ASSERT_NE(id, 0u);
        // Until the frame stops changing: the window maps before its first
        // frame, and the text arrives after it.
        std::string last;
        for (int tries = 0; tries < 300; ++tries) {
            std::this_thread::sleep_for(200ms);
            std::string now = dump(id);
            bool settled = now == last && (i == 0 || now != shots[0]);
            last = std::move(now);
            if (settled) break;
        }
        shots[i] = last;
        EXPECT_EQ(close_and_wait(id), 0);
        EXPECT_EQ(slurp(home / "err"), "");
    }
    std::optional<Box> box = differing_box(shots[0], shots[1], STATUS_BAR_TOP);
    ASSERT_TRUE(box) << "the piped text never showed";
    // The two lines of text, nothing else above the status bar.
    EXPECT_GE(box->top, 30u);
    EXPECT_LT(box->bottom, 200u);
}

// As git's editor: the process ends, with 0, once the tab it was given
// closes (Ctrl+K Ctrl+W closes every tab), the window not closed by hand.
TEST_F(ZandWindow, AWaitEndsWhenItsTabCloses) {
    std::ofstream(home / "message.txt") << "subject\n\nbody\n";
    start({"-w", "message.txt:3:2"});
    unsigned long id = mapped_window();
    ASSERT_NE(id, 0u);
    // A loaded machine can take the window's focus late and lose the keys
    // sent before it; pressing them again once the window has its focus is
    // what a user would do.
    int status = -1;
    for (int attempt = 0; attempt < 6 && status == -1; ++attempt) {
        focus_and(id, "key ctrl+k ctrl+w");
        status = wait(10s);
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(slurp(home / "err"), "");
}

TEST_F(ZandWindow, MappedWithItsAttributesAndTheme) {
    start({});
    unsigned long id = mapped_window();
    ASSERT_NE(id, 0u);
    EXPECT_NE(tool("xprop WM_NAME", id).find("\"zand\""), std::string::npos);
    std::string hints = tool("xprop WM_NORMAL_HINTS", id);
    EXPECT_NE(hints.find("minimum size: 640 by 420"), std::string::npos) << hints;
    std::string info = tool("xwininfo", id);
    EXPECT_NE(info.find("Width: 1280"), std::string::npos) << info;
    EXPECT_NE(info.find("Height: 820"), std::string::npos) << info;
    std::string xwd = dump(id);
    EXPECT_EQ(pixel(xwd, 2, 2), 0x15171cu);
    // Below the start page, which a pointer in the middle of the screen may
    // hover.
    EXPECT_EQ(pixel(xwd, 640, 700), 0x1b1e24u);
    EXPECT_EQ(close_and_wait(id), 0);
    EXPECT_EQ(slurp(home / "err"), "");
}

TEST_F(ZandWindow, LightThemeAndMissingFonts) {
    std::ofstream(home / ".config/zand/config.json")
        << R"({"editor": {"font": "NoSuchFont"}, "ui": {"font": "NoSuchUI"}})";
    start({}, {{"ZAND_THEME", "light"}});
    unsigned long id = mapped_window();
    ASSERT_NE(id, 0u);
    EXPECT_EQ(pixel(dump(id), 2, 2), 0xe9ebefu);
    EXPECT_EQ(close_and_wait(id), 0);
    EXPECT_EQ(slurp(home / "err"),
              "zand: Couldn’t use the configured fonts editor.font “NoSuchFont”, ui.font "
              "“NoSuchUI”; using the default font instead (press Ctrl+, to open Settings)\n");
}

TEST_F(ZandWindow, DoubleScaleFromXftDpi) {
    ASSERT_EQ(std::system("echo 'Xft.dpi: 192' | xrdb -merge"), 0);
    // The server keeps its resources between tests (-noreset): take the
    // setting back out so the windows of later tests open at scale 1.
    struct RemoveDpi {
        ~RemoveDpi() { (void)std::system("echo 'Xft.dpi:' | xrdb -remove"); }
    } remove_dpi;
    start({});
    unsigned long id = mapped_window();
    ASSERT_NE(id, 0u);
    std::string info = tool("xwininfo", id);
    EXPECT_NE(info.find("Width: 2560"), std::string::npos) << info;
    EXPECT_NE(info.find("Height: 1640"), std::string::npos) << info;
    EXPECT_EQ(close_and_wait(id), 0);
}

TEST_F(ZandWindow, BenchmarkRunsLeaveStateAlone) {
    std::string state = R"({"recent": ["/nowhere"]})";
    std::ofstream(home / ".local/state/zand/state.json") << state;
    start({}, {{"ZAND_BENCH", "startup"}});
    EXPECT_EQ(wait(), 0);
    std::regex startup(
        "ZAND main_entry_epoch_ms=[0-9]+\\.[0-9]{3}\nZAND first_present_epoch_ms=[0-9]+\\.[0-9]{3}\n");
    EXPECT_TRUE(std::regex_match(slurp(home / "out"), startup)) << slurp(home / "out");

    {
        std::ofstream big(home / "big.cpp");
        for (int i = 0; i < 20000; ++i) {
            if (i % 40 == 0) big << "int f" << i << "(int v) {\n";
            big << "    v += " << i << "; // a line long enough to scroll through\n";
            if (i % 40 == 39) big << "}\n";
        }
    }
    start({"big.cpp"}, {{"ZAND_BENCH", "scroll"}});
    EXPECT_EQ(wait(), 0);
    std::string out = slurp(home / "out");
    std::regex scroll(
        "ZAND scroll_frames=300 p50_ms=[0-9]+\\.[0-9]{2} p95_ms=[0-9]+\\.[0-9]{2} max_ms=[0-9]+\\.[0-9]{2}");
    std::string last = out.substr(out.rfind('\n', out.size() - 2) + 1);
    last.pop_back();
    EXPECT_TRUE(std::regex_match(last, scroll)) << out;
    EXPECT_EQ(slurp(home / ".local/state/zand/state.json"), state);

    // Colouring a 100,000-line C file to its end prints one progress line
    // once every row shown is coloured.
    std::regex progress(
        "ZAND progress_ms=[0-9]+\\.[0-9] progress_frames=[0-9]+ progress_cpu_ms=[0-9]+\\.[0-9]");
    auto progress_lines = [&](const std::string& text) {
        size_t lines = 0;
        std::istringstream each(text);
        for (std::string l; std::getline(each, l);)
            lines += std::regex_match(l, progress);
        return lines;
    };
    {
        std::ofstream big(home / "big.c");
        for (int i = 0; i < 100000; ++i)
            big << (i % 20 == 0 ? "/* block */ static int f(int a) {" : "    a += 1; /* step */ }") << '\n';
    }
    start({"big.c"}, {{"ZAND_BENCH", "highlight"}});
    EXPECT_EQ(wait(120s), 0);
    out = slurp(home / "out");
    EXPECT_EQ(progress_lines(out), 1u) << out;

    // Finding a word through 100 MB prints one progress line once the
    // search has reached the end.
    {
        std::ofstream big(home / "big.txt");
        const std::string line(99, 'w');
        for (int i = 0; i < 1000000; ++i)
            big << (i == 700000 ? "a needle in the hay" + line.substr(19) : line) << '\n';
    }
    start({"big.txt"}, {{"ZAND_BENCH", "find:needle"}});
    EXPECT_EQ(wait(300s), 0);
    out = slurp(home / "out");
    EXPECT_EQ(progress_lines(out), 1u) << out;
    EXPECT_EQ(slurp(home / ".local/state/zand/state.json"), state);
}

TEST_F(ZandWindow, ShowsACodeFileColouredAndScrolls) {
    {
        std::ofstream notes(home / "notes.py");
        notes << "# a comment\nname = \"a string\"\ndef f():\n    return 42\n";
        for (int i = 0; i < 100; ++i)
            notes << "value_" << i << " = " << i << "\n";
    }
    start({"notes.py"});
    // The file's folder, the home folder, is the window's and titles it.
    unsigned long id = mapped_window("^~/$");
    ASSERT_NE(id, 0u);
    // Token colours of the dark default theme (slots 83 to 91).
    const std::set<uint32_t> tokens = {0xd4d8df, 0xd7915c, 0x6ddad6, 0x75b18b, 0xc28ec4,
                                       0x7f8796, 0x6fb7f0, 0xe4cf7a, 0xf9aeb9};
    // The window can map before its first frame is drawn, so look until the
    // colours show (a loaded machine can take seconds per sanitized frame).
    std::string before;
    std::set<uint32_t> seen, all;
    for (int i = 0; i < 300 && seen.size() < 4; ++i) {
        if (i > 0) std::this_thread::sleep_for(100ms);
        before = dump(id);
        seen.clear();
        all.clear();
        for (uint32_t y = 46; y < 200; ++y)
            for (uint32_t x = 6; x < 600; ++x) {
                uint32_t p = pixel(before, x, y);
                all.insert(p);
                if (tokens.count(p)) seen.insert(p);
            }
    }
    EXPECT_GE(seen.size(), 4u);
    EXPECT_GT(all.size(), 1u);

    run_command_output("xdotool mousemove --window " + std::to_string(id) + " 400 300 click 5 2>/dev/null");
    std::string after;
    for (int i = 0; i < 300 && (after.empty() || after == before); ++i) {
        std::this_thread::sleep_for(100ms);
        after = dump(id);
    }
    EXPECT_NE(after, before);
    EXPECT_EQ(close_and_wait(id), 0);
}

TEST_F(ZandWindow, TakesTypingAndSaves) {
    std::ofstream(home / "notes.py") << "x = 1\n";
    start({"notes.py"});
    unsigned long id = mapped_window("^~/$");
    ASSERT_NE(id, 0u);
    focus_and(id, "type 'y = 2'");
    run_command_output("xdotool key Return type '# ok' 2>/dev/null");
    run_command_output("xdotool key ctrl+s 2>/dev/null");
    std::string saved;
    for (int i = 0; i < 300 && saved != "y = 2\n# okx = 1\n"; ++i) {
        std::this_thread::sleep_for(100ms);
        saved = slurp(home / "notes.py");
    }
    EXPECT_EQ(saved, "y = 2\n# okx = 1\n");
    EXPECT_EQ(close_and_wait(id), 0);
    EXPECT_EQ(slurp(home / "err"), "");
}

TEST_F(ZandWindow, KeysRunCommandsAndThePaletteFindsThem) {
    std::ofstream(home / ".config/zand/config.json") << R"({"darkTheme": "midnight"})";
    std::ofstream(home / "notes.py") << "a = 1\nb = 2\n";
    start({"notes.py"}, {{"ZAND_THEME", "dark"}});
    unsigned long id = mapped_window("^~/$");
    ASSERT_NE(id, 0u);
    auto saved_as = [&](const std::string& expected) {
        std::string saved;
        for (int i = 0; i < 300 && saved != expected; ++i) {
            std::this_thread::sleep_for(100ms);
            saved = slurp(home / "notes.py");
        }
        return saved;
    };
    focus_and(id, "key ctrl+slash alt+Down ctrl+s");
    EXPECT_EQ(saved_as("b = 2\n# a = 1\n"), "b = 2\n# a = 1\n");

    // The commented line is drawn in the theme's comment colour, below the
    // first row's text (light grey: the identifiers' 0xcccccc, smoothed).
    constexpr uint32_t COMMENT = 0x6a9955;
    auto light_grey = [](uint32_t p) {
        uint32_t r = p >> 16 & 0xff, g = p >> 8 & 0xff, b = p & 0xff;
        return std::min({r, g, b}) >= 0xb0 && std::max({r, g, b}) - std::min({r, g, b}) <= 12;
    };
    std::optional<uint32_t> comment_top, text_top;
    for (int i = 0; i < 300 && !comment_top; ++i) {
        if (i > 0) std::this_thread::sleep_for(100ms);
        std::string xwd = dump(id);
        for (uint32_t y = 46; y < 200 && !comment_top; ++y)
            for (uint32_t x = 6; x < 600; ++x) {
                uint32_t p = pixel(xwd, x, y);
                if (light_grey(p) && !text_top) text_top = y;
                if (p == COMMENT) {
                    comment_top = y;
                    break;
                }
            }
    }
    ASSERT_TRUE(comment_top);
    ASSERT_TRUE(text_top);
    EXPECT_GE(*comment_top, *text_top + 10);

    // A key a run: all three in one run once left the file unsaved on a
    // loaded machine.
    for (const char* key : {"ctrl+z", "ctrl+z", "ctrl+s"})
        run_command_output(std::string("xdotool key ") + key + " 2>/dev/null");
    EXPECT_EQ(saved_as("a = 1\nb = 2\n"), "a = 1\nb = 2\n");

    // The palette runs the command by its name.
    run_command_output("xdotool key ctrl+shift+p 2>/dev/null");
    run_command_output("xdotool type 'toggle comment' 2>/dev/null");
    run_command_output("xdotool key Return ctrl+s 2>/dev/null");
    EXPECT_EQ(saved_as("# a = 1\nb = 2\n"), "# a = 1\nb = 2\n");
    EXPECT_EQ(close_and_wait(id), 0);
    EXPECT_EQ(slurp(home / "err"), "");
}

// The FNV-1a 64 of a folder's path names its backup set.
std::string backup_set_name(const std::string& folder) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : folder)
        hash = (hash ^ c) * 0x100000001b3ull;
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return name;
}

TEST_F(ZandWindow, APlainStartReopensTheLastSessionWithItsBackups) {
    fs::create_directories(home / "proj");
    std::string proj = fs::canonical(home / "proj").string();
    std::ofstream(proj + "/a.txt") << "a on disk\n";
    fs::path state = home / ".local/state/zand/state.json";
    std::ofstream(state) << R"({"last": ")" << proj << R"(", "sessions": [{"folder": ")" << proj
                         << R"(", "files": [")" << proj << R"(/a.txt"], "active": 0}]})";
    fs::path set = home / ".local/state/zand/backups" / backup_set_name(proj);
    fs::create_directories(set);
    std::ofstream(set / "untitled-1-2-3")
        << "zand-backup 1 {\"anchor\":0,\"eol\":\"lf\",\"head\":0,\"tab\":1}\ndraft";

    start({});
    // The last folder is the window's and titles it.
    unsigned long id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    EXPECT_EQ(close_and_wait(id), 0);
    EXPECT_EQ(slurp(home / "err"), "");
    // The session comes back with the restored untitled tab, whose backup
    // the window kept.
    std::string recorded = slurp(state);
    std::string files = "\"files\": [\n        \"" + proj +
                        "/a.txt\",\n        {\n          \"untitled\": \"untitled-1-2-3\"";
    EXPECT_NE(recorded.find(files), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("\"last\": \"" + proj + "\""), std::string::npos) << recorded;
    // The close's backup pass may rewrite the header (it names the
    // encoding); the text stays.
    std::string kept = slurp(set / "untitled-1-2-3");
    EXPECT_EQ(kept.substr(0, 14), "zand-backup 1 ") << kept;
    EXPECT_TRUE(kept.ends_with("}\ndraft")) << kept;
}

// With hot exit off nothing keeps unsaved text, so closing asks first, in
// the save question: it takes the keys, so that what is typed while it is
// open goes nowhere, and Escape closes it, leaving the window open to save.
TEST_F(ZandWindow, ClosingWithUnsavedTextAsksFirst) {
    std::ofstream(home / ".config/zand/config.json") << R"({"editor": {"hotExit": false}})";
    std::ofstream(home / "notes.txt") << "x = 1\n";
    start({"notes.txt"});
    unsigned long id = mapped_window("^~/$");
    ASSERT_NE(id, 0u);
    // The question is on the screen once the window is dimmed under it: keys
    // sent before that may reach the editor first.
    constexpr uint32_t BACKGROUND = 0x1b1e24, DIMMED = 0x101216;
    auto wait_until = [&](uint32_t colour) {
        for (int i = 0; i < 300 && pixel(dump(id), 1000, 700) != colour; ++i)
            std::this_thread::sleep_for(100ms);
    };
    focus_and(id, "type 'typed '");
    // The question takes the keys: what is typed under it is dropped, Escape
    // cancels, and a second close asks again.
    send_delete_window(id);
    wait_until(DIMMED);
    run_command_output("xdotool type 'lost ' 2>/dev/null");
    run_command_output("xdotool key Escape 2>/dev/null");
    wait_until(BACKGROUND);
    send_delete_window(id);
    wait_until(DIMMED);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "the close ended the program";
    EXPECT_EQ(slurp(home / "notes.txt"), "x = 1\n");
    // Enter saves and closes.
    run_command_output("xdotool key Return 2>/dev/null");
    EXPECT_EQ(wait(60s), 0);
    EXPECT_EQ(slurp(home / "notes.txt"), "typed x = 1\n");
    EXPECT_EQ(slurp(home / "err"), "");

    // Ctrl+D: don't save.
    start({"notes.txt"});
    id = mapped_window("^~/$");
    ASSERT_NE(id, 0u);
    focus_and(id, "type 'again '");
    send_delete_window(id);
    wait_until(DIMMED);
    run_command_output("xdotool key ctrl+d 2>/dev/null");
    EXPECT_EQ(wait(60s), 0);
    EXPECT_EQ(slurp(home / "notes.txt"), "typed x = 1\n");
    EXPECT_EQ(slurp(home / "err"), "");
}

// Ended from outside, by a signal or by another client destroying its
// window, the program keeps what was typed as a backup that a plain start
// restores: saving there writes the typed text.
TEST_F(ZandWindow, TextTypedBeforeAKillOrADestroyedWindowComesBack) {
    struct Way {
        const char* name;
        std::string (*end)(pid_t, unsigned long);
        int status;
    };
    const Way ways[] = {
        {"kill -TERM",
         [](pid_t p, unsigned long) { return run_command_output("kill -TERM " + std::to_string(p)); },
         128 + SIGTERM},
        {"kill -HUP",
         [](pid_t p, unsigned long) { return run_command_output("kill -HUP " + std::to_string(p)); },
         128 + SIGHUP},
        // Ctrl+C in the terminal that started it.
        {"kill -INT",
         [](pid_t p, unsigned long) { return run_command_output("kill -INT " + std::to_string(p)); },
         128 + SIGINT},
        {"xdotool windowclose",
         [](pid_t, unsigned long id) {
             return run_command_output("xdotool windowclose " + std::to_string(id));
         },
         0},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        fs::remove_all(home / ".local/state/zand");
        fs::create_directories(home / ".local/state/zand");
        fs::create_directories(home / "proj");
        std::ofstream(home / "proj/a.txt") << "a on disk\n";
        start({"proj/a.txt"});
        unsigned long id = mapped_window("^~/proj$");
        ASSERT_NE(id, 0u);
        std::string before = dump(id);
        // Pixels of the first line that changed: the caret's blink alone
        // changes few (the line's band is there before and after).
        auto first_line_changed = [&](const std::string& shot) {
            size_t n = 0;
            for (uint32_t y = 46; y < 80; ++y)
                for (uint32_t x = 303; x < 1270; ++x)
                    n += pixel(shot, x, y) != pixel(before, x, y);
            return n;
        };
        focus_and(id, "type 'typed '");
        // The typing has reached the program once its window shows it.
        std::string after = before;
        for (int i = 0; i < 100 && first_line_changed(after) < 150; ++i) {
            std::this_thread::sleep_for(100ms);
            after = dump(id);
        }
        ASSERT_GE(first_line_changed(after), 150u);
        way.end(pid, id);
        EXPECT_EQ(wait(60s), way.status);
        EXPECT_EQ(slurp(home / "proj/a.txt"), "a on disk\n");

        start({});
        id = mapped_window("^~/proj$");
        ASSERT_NE(id, 0u);
        focus_and(id, "key ctrl+s");
        std::string saved;
        for (int i = 0; i < 100 && saved != "typed a on disk\n"; ++i) {
            std::this_thread::sleep_for(100ms);
            saved = slurp(home / "proj/a.txt");
        }
        EXPECT_EQ(saved, "typed a on disk\n");
        EXPECT_EQ(close_and_wait(id), 0);
    }
}

namespace {

// An X server of a test's own, which the test may kill; while it lives the
// X tools of the test talk to it.
class OwnXServer {
  public:
    OwnXServer() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten",
                     "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // The server writes its display number once it accepts clients.
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.empty()) return;
        display = ":" + number;
        if (const char* old = std::getenv("DISPLAY")) m_old_display = old;
        ::setenv("DISPLAY", display.c_str(), 1);
    }
    ~OwnXServer() {
        kill();
        if (m_old_display) ::setenv("DISPLAY", m_old_display->c_str(), 1);
    }
    void kill() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    std::string display;

  private:
    pid_t m_pid = -1;
    std::optional<std::string> m_old_display;
};

} // namespace

// The X server going away ends the program, but only once it has kept
// what was typed: the backup and the session are on disk, and a plain start
// on another server brings the text back, where saving writes it.
TEST_F(ZandWindow, TheXServerGoingAwayKeepsTheTypedText) {
    fs::create_directories(home / "proj");
    std::ofstream(home / "proj/a.txt") << "a on disk\n";
    {
        OwnXServer server;
        ASSERT_FALSE(server.display.empty());
        start({"proj/a.txt"}, {{"DISPLAY", server.display}});
        unsigned long id = mapped_window("^~/proj$");
        ASSERT_NE(id, 0u);
        std::string before = dump(id);
        auto first_line_changed = [&](const std::string& shot) {
            size_t n = 0;
            for (uint32_t y = 46; y < 80; ++y)
                for (uint32_t x = 303; x < 1270; ++x)
                    n += pixel(shot, x, y) != pixel(before, x, y);
            return n;
        };
        focus_and(id, "type 'typed '");
        std::string after = before;
        for (int i = 0; i < 100 && first_line_changed(after) < 150; ++i) {
            std::this_thread::sleep_for(100ms);
            after = dump(id);
        }
        ASSERT_GE(first_line_changed(after), 150u);
        // Typed well within the periodic pass's second: the text is only
        // in the window.
        server.kill();
        EXPECT_EQ(wait(60s), 1);
    }
    EXPECT_NE(slurp(home / "err").find("zand: lost the connection to the X server\n"), std::string::npos)
        << slurp(home / "err");
    EXPECT_EQ(slurp(home / "proj/a.txt"), "a on disk\n");
    std::vector<std::string> bodies;
    for (const auto& entry : fs::recursive_directory_iterator(home / ".local/state/zand/backups"))
        if (entry.is_regular_file() && entry.path().filename().string().find("lock") == std::string::npos) {
            std::string bytes = slurp(entry.path());
            bodies.push_back(bytes.substr(bytes.find('\n') + 1));
        }
    EXPECT_EQ(bodies, std::vector<std::string>{"typed a on disk\n"});
    EXPECT_NE(slurp(home / ".local/state/zand/state.json").find((home / "proj/a.txt").string()),
              std::string::npos)
        << slurp(home / ".local/state/zand/state.json");

    start({});
    unsigned long id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    focus_and(id, "key ctrl+s");
    EXPECT_EQ(text_once(home / "proj/a.txt", "typed a on disk\n"), "typed a on disk\n");
    EXPECT_EQ(close_and_wait(id), 0);
}

// After a key the caret shows, then hides: the frames differ only where it
// stands. Ten seconds after the last key it stays shown and the idle window
// sleeps.
TEST_F(ZandWindow, TheCaretBlinksThenRestsAndTheIdleWindowSleeps) {
    std::ofstream(home / "notes.py") << "a = 1\nb = 2\n";
    start({"notes.py"});
    unsigned long id = mapped_window("^~/$");
    ASSERT_NE(id, 0u);
    focus_and(id, "key End");
    auto pressed = std::chrono::steady_clock::now();
    std::string shown = dump(id);
    std::optional<Box> caret;
    for (int i = 0; i < 40 && !caret; ++i) {
        std::this_thread::sleep_for(50ms);
        caret = differing_box(shown, dump(id), STATUS_BAR_TOP);
    }
    ASSERT_TRUE(caret) << "the caret never hid";
    EXPECT_LE(caret->right - caret->left, 4u);
    EXPECT_LE(caret->bottom - caret->top, 30u);

    std::this_thread::sleep_until(pressed + 10500ms);
    std::string rest = dump(id);
    EXPECT_FALSE(differing_box(shown, rest, STATUS_BAR_TOP)) << "the resting caret is not shown";
    uint64_t before = cpu_ticks(pid);
    std::this_thread::sleep_for(3s);
    uint64_t used = cpu_ticks(pid) - before;
    EXPECT_FALSE(differing_box(rest, dump(id)));
    // Under 1 % of a core: 30 ms of 3 s, in ticks of 10 ms.
    EXPECT_LE(used, 3u);
    EXPECT_EQ(close_and_wait(id), 0);
}

namespace {

// A window manager on the test's X server for as long as it lives: moving a
// window by its title area needs one.
class WindowManager {
  public:
    explicit WindowManager(const fs::path& home) {
        m_pid = ::fork();
        if (m_pid == 0) {
            ::setenv("HOME", home.c_str(), 1);
            int log = ::open((home / "wm.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(log, 1);
            ::dup2(log, 2);
            ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Running once it names itself on the root window.
        for (int i = 0; i < 200 && !running(); ++i)
            std::this_thread::sleep_for(50ms);
    }
    ~WindowManager() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    bool running() const {
        return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0 &&
               run_command_output("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") !=
                   std::string::npos;
    }

  private:
    pid_t m_pid = -1;
};

// A window's top-left corner on the screen, as xwininfo tells it.
std::pair<int, int> screen_position(unsigned long id) {
    std::string info = run_command_output("xwininfo -id " + std::to_string(id) + " 2>/dev/null");
    auto number_after = [&](const std::string& label) {
        size_t at = info.find(label);
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + label.size());
    };
    return {number_after("Absolute upper-left X:"), number_after("Absolute upper-left Y:")};
}

// The rows of text between `left` and `right` in a dump: each run of pixel
// lines holding ink (a pixel unlike the line's colour at `right`), with the
// rightmost ink of the run.
struct TextRow {
    uint32_t top = 0, right = 0;
};
std::vector<TextRow> text_rows(const std::string& xwd, uint32_t left, uint32_t right, uint32_t top,
                               uint32_t bottom) {
    std::vector<TextRow> rows;
    bool inside = false;
    for (uint32_t y = top; y < bottom; ++y) {
        auto background = xwd_pixel(xwd, right, y);
        std::optional<uint32_t> ink;
        for (uint32_t x = left; x < right; ++x)
            if (xwd_pixel(xwd, x, y) != background) ink = x;
        if (!ink) {
            inside = false;
            continue;
        }
        if (!inside) rows.push_back({y, *ink});
        inside = true;
        rows.back().right = std::max(rows.back().right, *ink);
    }
    return rows;
}

} // namespace

// What a new user tries first, with a window manager as on a desktop:
// typing shows in the editor, the wheel scrolls three rows a notch, the top
// band drags the window, and closing it ends the program.
TEST_F(ZandWindow, TriedAsANewUserWould) {
    WindowManager manager(home);
    ASSERT_TRUE(manager.running()) << slurp(home / "wm.log");
    // Line i holds i letters, so a row's width tells which line it shows.
    {
        std::ofstream notes(home / "notes.txt");
        for (int i = 1; i <= 80; ++i)
            notes << std::string(size_t(i), 'x') << '\n';
    }
    start({"notes.txt"});
    unsigned long id = mapped_window("^~/$");
    ASSERT_NE(id, 0u);

    // Typed text shows in the editor area: more than a caret's width of
    // change below the top band (where the tab takes its modified mark).
    std::string before = dump(id);
    std::optional<Box> typed;
    focus_and(id, "type 'typed by hand '");
    for (int i = 0; i < 300 && (!typed || typed->right - typed->left < 40); ++i) {
        std::this_thread::sleep_for(100ms);
        typed = differing_box(before, dump(id), UINT32_MAX, 46);
    }
    ASSERT_TRUE(typed);
    EXPECT_GE(typed->right - typed->left, 40u);

    // Three notches: the second row then shows the line nine below its own.
    constexpr uint32_t RIGHT = 1100, BOTTOM = 760;
    std::vector<TextRow> rows = text_rows(dump(id), typed->left, RIGHT, 46, BOTTOM);
    ASSERT_GE(rows.size(), 12u);
    run_command_output("xdotool mousemove --window " + std::to_string(id) +
                       " 400 300 click 5 click 5 click 5 2>/dev/null");
    std::vector<TextRow> scrolled;
    for (int i = 0; i < 300; ++i) {
        std::this_thread::sleep_for(100ms);
        scrolled = text_rows(dump(id), typed->left, RIGHT, 46, BOTTOM);
        if (scrolled.size() > 2 && scrolled[1].right == rows[10].right) break;
    }
    ASSERT_GT(scrolled.size(), 2u);
    EXPECT_EQ(scrolled[1].right, rows[10].right);
    EXPECT_NE(rows[9].right, rows[10].right);
    EXPECT_NE(rows[11].right, rows[10].right);

    // Dragging the top band moves the window with the pointer.
    auto [x0, y0] = screen_position(id);
    std::string window = std::to_string(id);
    run_command_output("xdotool mousemove --window " + window + " 600 20 mousedown 1 2>/dev/null");
    std::this_thread::sleep_for(1s);
    run_command_output(
        "xdotool mousemove_relative 50 50 sleep 0.3 mousemove_relative 50 50 sleep 0.5 mouseup 1 "
        "2>/dev/null");
    std::pair<int, int> moved;
    for (int i = 0; i < 100; ++i) {
        moved = screen_position(id);
        if (moved == std::pair{x0 + 100, y0 + 100}) break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(moved, (std::pair{x0 + 100, y0 + 100})) << "from " << x0 << ", " << y0;

    EXPECT_EQ(close_and_wait(id), 0);
}

// The preview command on a Markdown file is remembered in state.json and
// by the next start; on a text file it only says that there is no preview.
TEST_F(ZandWindow, ThePreviewModeAsANewUserTogglesIt) {
    std::ofstream(home / "notes.md") << "# Notes\n\nSome text.\n\n| a | b |\n|---|---|\n| 1 | 2 |\n";
    std::ofstream(home / "a.txt") << "plain text\n";
    const fs::path state = home / ".local/state/zand/state.json";
    const std::vector<std::pair<std::string, std::string>> light = {{"ZAND_THEME", "light"}};
    auto state_has = [&](const std::string& what) {
        for (int i = 0; i < 300; ++i) {
            if (slurp(state).find(what) != std::string::npos) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    };
    auto state_lacks_mode = [&] {
        for (int i = 0; i < 300; ++i) {
            std::string text = slurp(state);
            if (!text.empty() && text.find("previewMode") == std::string::npos) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    };
    // Rows of ink in the editor's text column, right of the gutter and below
    // the tab strip (the sidebar's file list would count as rows too).
    auto ink_rows = [&](const std::string& shot) { return text_rows(shot, 360, 1000, 60, 600).size(); };

    start({"notes.md"}, light);
    unsigned long id = mapped_window("^~/$");
    ASSERT_NE(id, 0u);
    const size_t source_rows = ink_rows(settled(id));
    EXPECT_GE(source_rows, 3u) << "the source shows";
    focus_and(id, "key ctrl+shift+v");
    EXPECT_TRUE(state_has("\"previewMode\": \"preview\"")) << slurp(state);
    focus_and(id, "key ctrl+shift+v");
    EXPECT_TRUE(state_lacks_mode()) << slurp(state);
    focus_and(id, "key ctrl+shift+v");
    EXPECT_TRUE(state_has("\"previewMode\": \"preview\"")) << slurp(state);
    EXPECT_EQ(close_and_wait(id), 0);

    // A new start shows the file in Preview: its source is gone from the
    // editor area (the preview's painting comes later).
    start({"notes.md"}, light);
    id = mapped_window("^~/$");
    ASSERT_NE(id, 0u);
    std::string shot = dump_when(id, [&](const std::string& s) { return ink_rows(s) < source_rows; });
    EXPECT_LT(ink_rows(shot), source_rows);
    keep(id, "zand-preview-mode-notes.png");
    EXPECT_EQ(close_and_wait(id), 0);

    // A text file: a notice and no write.
    start({"a.txt"}, light);
    id = mapped_window("^~/$");
    ASSERT_NE(id, 0u);
    const std::string before = settled(id);
    // The backup pass records the new tab list first; the preview command
    // must not write after that.
    EXPECT_TRUE(state_has("a.txt\"")) << slurp(state);
    const std::string kept = slurp(state);
    focus_and(id, "key ctrl+shift+v");
    // The notice takes the status bar; a blinking caret lies above it.
    auto notice_shown = [&](const std::string& s) {
        std::optional<Box> box = differing_box(before, s, UINT32_MAX, STATUS_BAR_TOP);
        return box && box->right - box->left > 100;
    };
    shot = dump_when(id, notice_shown);
    EXPECT_TRUE(notice_shown(shot));
    keep(id, "zand-preview-mode-text.png");
    EXPECT_EQ(slurp(state), kept);
    EXPECT_NE(kept.find("\"previewMode\": \"preview\""), std::string::npos);
    EXPECT_EQ(close_and_wait(id), 0);
    EXPECT_EQ(slurp(home / "err"), "");
}

// A list edited through its preview: Enter continues it with the next
// number, as the saved file shows.
TEST_F(ZandWindow, EnterInTheEditablePreviewContinuesAList) {
    std::ofstream(home / "list.md") << "1. a\n";
    start({"list.md:1:5"});
    unsigned long id = mapped_window("^~/$");
    ASSERT_NE(id, 0u);
    settled(id);
    focus_and(id, "key ctrl+shift+v");
    // The parse of the preview arrives from a job; let it land first.
    settled(id);
    run_command_output("xdotool key Return type b 2>/dev/null");
    run_command_output("xdotool key ctrl+s 2>/dev/null");
    std::string saved;
    for (int i = 0; i < 300 && saved != "1. a\n2. b\n"; ++i) {
        std::this_thread::sleep_for(100ms);
        saved = slurp(home / "list.md");
    }
    EXPECT_EQ(saved, "1. a\n2. b\n");
    EXPECT_EQ(close_and_wait(id), 0);
    EXPECT_EQ(slurp(home / "err"), "");
}

namespace {

// Another start of zand beside the running one, in the same home and
// runtime folder; its exit status, or -1 after a timeout or a signal.
int run_second(const fs::path& home, const std::vector<std::string>& args) {
    pid_t child = ::fork();
    if (child == 0) {
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_STATE_HOME");
        ::unsetenv("ZAND_BENCH");
        if (::chdir(home.c_str()) != 0) ::_exit(126);
        int log = ::open((home / "second.err").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::dup2(log, 2);
        std::vector<char*> argv = {const_cast<char*>(ZAND_BINARY)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(ZAND_BINARY, argv.data());
        ::_exit(127);
    }
    for (int i = 0; i < 3000; ++i) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(20ms);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
}

// The visible windows of zand, by id.
std::set<unsigned long> zand_windows() {
    std::istringstream out(run_command_output("xdotool search --onlyvisible --class zand 2>/dev/null"));
    std::set<unsigned long> ids;
    for (unsigned long id = 0; out >> id;)
        ids.insert(id);
    return ids;
}

} // namespace

// One process for every window, as a user meets it from a terminal: a file
// given to a second start opens in the running window, a folder in a second
// window of the same process, and a plain start after Ctrl+Q brings both
// back.
TEST_F(ZandWindow, SecondStartsHandTheirFilesToTheRunningOne) {
    WindowManager manager(home);
    ASSERT_TRUE(manager.running()) << slurp(home / "wm.log");
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(home / "proj/src");
    fs::create_directories(home / "other");
    {
        std::ofstream main(home / "proj/src/main.c");
        for (int i = 1; i <= 40; ++i)
            main << "int line_" << i << " = " << i * 7 << "; /* " << std::string(size_t(i), 'x') << " */\n";
    }
    std::vector<std::pair<std::string, std::string>> env = {{"XDG_RUNTIME_DIR", (home / "run").string()}};
    start({"proj"}, env);
    unsigned long first = mapped_window("^~/proj$");
    ASSERT_NE(first, 0u);
    // The listener is up once its socket is.
    for (int i = 0; i < 500 && !fs::exists(home / "run/zand-app.sock"); ++i)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(fs::exists(home / "run/zand-app.sock"));
    std::string before = dump(first);

    // The file opens in the running window; the second start maps nothing.
    EXPECT_EQ(run_second(home, {"proj/src/main.c:12:3"}), 0) << slurp(home / "second.err");
    std::optional<Box> changed;
    for (int i = 0; i < 300 && (!changed || changed->right - changed->left < 200); ++i) {
        std::this_thread::sleep_for(100ms);
        changed = differing_box(before, dump(first));
    }
    ASSERT_TRUE(changed);
    EXPECT_GE(changed->right - changed->left, 200u);
    EXPECT_EQ(zand_windows(), std::set<unsigned long>{first});

    // A folder maps a second window, of the same process.
    EXPECT_EQ(run_second(home, {"other"}), 0) << slurp(home / "second.err");
    unsigned long second = mapped_window("^~/other$");
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    auto owner = [](unsigned long id) {
        return run_command_output("xdotool getwindowpid " + std::to_string(id) + " 2>/dev/null");
    };
    EXPECT_EQ(owner(second), owner(first));

    // Ctrl+Q ends the process; a plain start maps both windows again.
    focus_and(second, "key ctrl+q");
    EXPECT_EQ(wait(60s), 0) << slurp(home / "err");
    start({}, env);
    EXPECT_NE(mapped_window("^~/proj$"), 0u);
    EXPECT_NE(mapped_window("^~/other$"), 0u);
    EXPECT_EQ(zand_windows().size(), 2u);
    focus_and(mapped_window("^~/proj$"), "key ctrl+q");
    EXPECT_EQ(wait(60s), 0) << slurp(home / "err");
}

namespace {

// Pixels in the box unlike `background`.
size_t ink(const std::string& xwd, uint32_t left, uint32_t right, uint32_t top, uint32_t bottom,
           uint32_t background) {
    size_t n = 0;
    for (uint32_t y = top; y < bottom; ++y)
        for (uint32_t x = left; x < right; ++x)
            if ((xwd_pixel(xwd, x, y).value_or(0) & 0xffffff) != background) ++n;
    return n;
}

// Runs of inked columns in the band, apart by at least `gap` clean columns:
// the words a row shows, as [first, last] column pairs.
std::vector<std::pair<uint32_t, uint32_t>> ink_clusters(const std::string& xwd, uint32_t left, uint32_t right,
                                                        uint32_t top, uint32_t bottom, uint32_t background,
                                                        uint32_t gap) {
    std::vector<std::pair<uint32_t, uint32_t>> clusters;
    uint32_t clean = gap;
    for (uint32_t x = left; x < right; ++x) {
        bool inked = ink(xwd, x, x + 1, top, bottom, background) > 0;
        if (inked && clean >= gap) clusters.push_back({x, x});
        if (inked) clusters.back().second = x;
        clean = inked ? 0 : clean + 1;
    }
    return clusters;
}

// The right end of the last label in the tab strip, right of the sidebar.
uint32_t tab_labels_end(const std::string& xwd) {
    auto words = ink_clusters(xwd, 306, 1170, 14, 38, xwd_pixel(xwd, 1165, 20).value_or(0) & 0xffffff, 8);
    return words.empty() ? 0u : words.back().second;
}

// The brightest channel sum in the box.
uint32_t brightest(const std::string& xwd, uint32_t left, uint32_t right, uint32_t top, uint32_t bottom) {
    uint32_t best = 0;
    for (uint32_t y = top; y < bottom; ++y)
        for (uint32_t x = left; x < right; ++x) {
            uint32_t p = xwd_pixel(xwd, x, y).value_or(0);
            best = std::max(best, ((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff));
        }
    return best;
}

std::string window_size(unsigned long id) {
    std::string info = run_command_output("xwininfo -id " + std::to_string(id) + " 2>/dev/null");
    size_t w = info.find("Width:"), h = info.find("Height:");
    if (w == std::string::npos || h == std::string::npos) return "";
    return std::to_string(std::atoi(info.c_str() + w + 6)) + "x" +
           std::to_string(std::atoi(info.c_str() + h + 7));
}

} // namespace

// Killed outright, the program leaves its session as it was a second
// before: a plain start reopens the files opened since it began, a clean
// one as well as one with unsaved text, with the same tab active.
TEST_F(ZandWindow, TabsOpenedBeforeAKillComeBack) {
    fs::create_directories(home / "proj");
    const std::string proj = fs::canonical(home / "proj").string();
    std::ofstream(proj + "/alpha.txt") << "alpha text\n";
    std::ofstream(proj + "/beta.txt") << "beta text\n";
    const fs::path state = home / ".local/state/zand/state.json";
    start({"proj"});
    unsigned long id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    // Quick open, the name, Enter; done once the strip's labels reach
    // further right.
    // Tried again while the file list is still being read.
    auto open_by_name = [&](const std::string& name) {
        const uint32_t end = tab_labels_end(dump(id));
        for (int attempt = 0; attempt < 5; ++attempt) {
            focus_and(id, "key ctrl+p");
            std::this_thread::sleep_for(300ms);
            keys("type " + name);
            std::this_thread::sleep_for(700ms);
            keys("key Return");
            for (int i = 0; i < 30; ++i) {
                std::this_thread::sleep_for(100ms);
                if (tab_labels_end(dump(id)) > end + 20) return;
            }
            keys("key Escape");
        }
        ADD_FAILURE() << name << " never opened";
    };
    open_by_name("alpha");
    open_by_name("beta");
    keys("type 'unsaved '");
    // Back to the first tab, which stays clean.
    keys("key ctrl+Prior");
    std::string recorded;
    for (int i = 0; i < 300; ++i) {
        std::this_thread::sleep_for(100ms);
        recorded = slurp(state);
        if (recorded.find(proj + "/alpha.txt") != std::string::npos &&
            recorded.find(proj + "/beta.txt") != std::string::npos &&
            recorded.find("\"active\": 0") != std::string::npos)
            break;
    }
    ASSERT_NE(recorded.find(proj + "/beta.txt"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("\"active\": 0"), std::string::npos) << recorded;
    const std::string before = dump(id);
    keep(id, "zand-before-kill.png");
    ::kill(pid, SIGKILL);
    EXPECT_EQ(wait(60s), -1);

    start({});
    id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    const uint32_t strip_background = pixel(before, 1165, 20);
    const auto labels = [&](const std::string& s) { return ink_clusters(s, 306, 1170, 14, 38, strip_background, 8); };
    const std::string after = dump_when(id, [&](const std::string& s) { return labels(s) == labels(before); });
    keep(id, "zand-after-kill.png");
    EXPECT_GE(labels(before).size(), 2u);
    EXPECT_EQ(labels(after), labels(before)) << "the same tabs, the same one active";
    // The first tab's text is shown (the caret may blink in either).
    const uint32_t text_background = pixel(before, 1000, 300);
    const size_t shown = ink(after, 360, 700, 46, 64, text_background),
                 was = ink(before, 360, 700, 46, 64, text_background);
    EXPECT_GT(shown, 100u);
    EXPECT_LT(std::max(shown, was) - std::min(shown, was), 60u);
    EXPECT_EQ(close_and_wait(id), 0);
    EXPECT_NE(slurp(state).find(proj + "/alpha.txt"), std::string::npos);
}

// The frame around the text as a new user meets it: the start page of a
// plain start and its New File action, the tabs and the status bar of two
// files, and the window buttons the program draws.
TEST_F(ZandWindow, TheChromeAsANewUserMeetsIt) {
    WindowManager manager(home);
    ASSERT_TRUE(manager.running()) << slurp(home / "wm.log");
    constexpr uint32_t BACKGROUND = 0x1b1e24;
    start({});
    unsigned long id = mapped_window();
    ASSERT_NE(id, 0u);
    // At 1280 × 820 the start page's content is 420 px wide from x 430, its
    // top at y 280: title, version, then the action rows from y 384, 32 high,
    // each with its shortcut in a pill that ends at x 844.
    const uint32_t rows[] = {400, 432, 464, 496};
    std::string shot;
    for (int i = 0; i < 300; ++i) {
        if (i > 0) std::this_thread::sleep_for(100ms);
        shot = dump(id);
        if (pixel(shot, 841, rows[3]) != BACKGROUND) break;
    }
    uint32_t pill = pixel(shot, 841, rows[0]);
    EXPECT_NE(pill, BACKGROUND);
    for (uint32_t row : rows) {
        EXPECT_EQ(pixel(shot, 841, row), pill) << row;
        EXPECT_GT(ink(shot, 466, 560, row - 8, row + 8, BACKGROUND), 20u) << "label of row " << row;
        EXPECT_GT(ink(shot, 800, 840, row - 6, row + 6, pill), 5u) << "shortcut of row " << row;
    }
    EXPECT_GT(ink(shot, 440, 520, 284, 310, BACKGROUND), 40u) << "title";
    EXPECT_GT(ink(shot, 440, 560, 318, 331, BACKGROUND), 20u) << "version";

    // New File opens a tab in place of the start page.
    run_command_output("xdotool mousemove --window " + std::to_string(id) + " 640 432 click 1 2>/dev/null");
    for (int i = 0; i < 300 && ink(shot, 440, 520, 284, 310, BACKGROUND) > 0; ++i) {
        std::this_thread::sleep_for(100ms);
        shot = dump(id);
    }
    EXPECT_EQ(ink(shot, 440, 520, 284, 310, BACKGROUND), 0u);
    EXPECT_GT(ink(shot, 46, 300, 13, 39, pixel(shot, 1000, 20)), 20u) << "the new tab";
    EXPECT_EQ(close_and_wait(id), 0);

    // Two files: two tabs, the active one's label brighter, and the status
    // bar's facts of the active file.
    std::ofstream(home / "a.txt") << "alpha\n";
    std::ofstream(home / "b.txt") << "beta\n";
    start({"a.txt", "b.txt"});
    id = mapped_window("^~/$");
    ASSERT_NE(id, 0u);
    auto status_words = [&] { return ink_clusters(shot, 640, 1266, 800, 814, pixel(shot, 639, 807), 8); };
    for (int i = 0; i < 300; ++i) {
        if (i > 0) std::this_thread::sleep_for(100ms);
        shot = dump(id);
        if (status_words().size() >= 5) break;
    }
    // Position, line ending, encoding, indentation and language at least.
    EXPECT_GE(status_words().size(), 5u);
    // The tab labels are the first two words of the top band right of the
    // sidebar toggle; the active one, b.txt, the brighter.
    auto labels = ink_clusters(shot, 46, 1170, 14, 38, pixel(shot, 1000, 20), 8);
    ASSERT_GE(labels.size(), 2u);
    EXPECT_GT(brightest(shot, labels[1].first, labels[1].second + 1, 14, 38),
              brightest(shot, labels[0].first, labels[0].second + 1, 14, 38));
    EXPECT_GE(labels[1].first - labels[0].first, 80u) << "tabs are at least 80 px wide";

    // The window buttons: maximise, restore, minimise, then close.
    std::string window = std::to_string(id);
    run_command_output("xdotool mousemove --window " + window + " 1224 26 click 1 2>/dev/null");
    std::string size;
    for (int i = 0; i < 100 && (size = window_size(id)) == "1280x820"; ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_NE(size, "1280x820");
    int width = std::atoi(size.c_str());
    run_command_output("xdotool mousemove --window " + window + " " + std::to_string(width - 56) +
                       " 26 click 1 2>/dev/null");
    for (int i = 0; i < 100 && (size = window_size(id)) != "1280x820"; ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(size, "1280x820");
    run_command_output("xdotool mousemove --window " + window + " 1194 26 click 1 2>/dev/null");
    std::string state;
    for (int i = 0; i < 100 && state.find("Iconic") == std::string::npos; ++i) {
        std::this_thread::sleep_for(100ms);
        state = tool("xprop WM_STATE", id);
    }
    EXPECT_NE(state.find("Iconic"), std::string::npos) << state;
    run_command_output("xdotool windowactivate --sync " + window + " 2>/dev/null");
    std::this_thread::sleep_for(300ms);
    run_command_output("xdotool mousemove --window " + window + " 1254 26 click 1 2>/dev/null");
    EXPECT_EQ(wait(60s), 0);
    EXPECT_EQ(slurp(home / "err"), "");
}

// The layers floating over the editor as a new user meets them: the command
// palette zooms in at the top of the editor area and shrinks away on Escape,
// a failed save's error shows in a box at the top right until it goes after
// 5 s, and with hot exit off the question of a close dims the window under
// its card.
TEST_F(ZandWindow, FloatingLayersAsANewUserMeetsThem) {
    WindowManager manager(home);
    ASSERT_TRUE(manager.running()) << slurp(home / "wm.log");
    constexpr uint32_t BACKGROUND = 0x1b1e24, CARD = 0x23272e, SELECTED = 0x36393e, ACCENT = 0x78aef2,
                       DIMMED = 0x101216;
    std::ofstream(home / ".config/zand/config.json") << R"({"editor": {"hotExit": false}})";
    fs::create_directories(home / "sub");
    std::ofstream(home / "sub/notes.py") << "def f():\n    return 1\n";
    start({"sub/notes.py"});
    unsigned long id = mapped_window("^~/sub$");
    ASSERT_NE(id, 0u);
    auto shot_when = [&](auto done) { return dump_when(id, done); };
    auto count = [&](const std::string& shot, uint32_t left, uint32_t right, uint32_t top, uint32_t bottom,
                     uint32_t colour) {
        size_t n = 0;
        for (uint32_t y = top; y < bottom; ++y)
            for (uint32_t x = left; x < right; ++x)
                n += pixel(shot, x, y) == colour;
        return n;
    };

    // At 1280 × 820 the palette's card spans x 509 to 1069 from y 54: ">" in
    // its field, then rows 24 px apart from y 96, labels left, key hints
    // right; the first row is the selected one.
    // The editor before: text and the caret line's band, unchanged once
    // two shots agree.
    std::string last;
    const std::string editor = shot_when([&](const std::string& s) {
        bool settled = s == last;
        last = s;
        return settled;
    });
    auto changed = [&](const std::string& shot, uint32_t left, uint32_t right, uint32_t top,
                       uint32_t bottom) {
        size_t n = 0;
        for (uint32_t y = top; y < bottom; ++y)
            for (uint32_t x = left; x < right; ++x)
                n += pixel(shot, x, y) != pixel(editor, x, y);
        return n;
    };
    focus_and(id, "key ctrl+shift+p");
    std::string shot = shot_when([&](const std::string& s) { return pixel(s, 800, 200) == CARD; });
    EXPECT_EQ(pixel(shot, 800, 200), CARD);
    EXPECT_EQ(pixel(shot, 1100, 200), BACKGROUND) << "right of the card";
    EXPECT_GT(ink(shot, 549, 562, 62, 82, CARD), 5u) << "the > in the field";
    for (uint32_t row : {131u, 155u, 179u}) {
        EXPECT_GT(ink(shot, 549, 650, row - 7, row + 7, CARD), 20u) << "label of row " << row;
        EXPECT_GT(ink(shot, 990, 1056, row - 7, row + 7, CARD), 10u) << "key hint of row " << row;
    }

    // "comment" leaves one row, its matched letters in the accent colour and
    // its key hint at the right.
    run_command_output("xdotool type --delay 20 comment 2>/dev/null");
    shot = shot_when([&](const std::string& s) { return pixel(s, 800, 200) == BACKGROUND; });
    EXPECT_GT(count(shot, 549, 860, 100, 116, ACCENT), 5u) << "matched letters";
    EXPECT_GT(ink(shot, 1000, 1056, 100, 116, SELECTED), 10u) << "key hint";

    // Escape: the card shrinks away and leaves the editor as it was.
    run_command_output("xdotool key Escape 2>/dev/null");
    shot = shot_when([&](const std::string& s) { return pixel(s, 800, 108) == BACKGROUND; });
    EXPECT_EQ(changed(shot, 509, 1070, 54, 127), 0u);

    // The file's folder turned into a file: saving fails, and the error
    // shows in a box at the top right of the editor area, for 5 s.
    run_command_output("xdotool type 'x' 2>/dev/null");
    fs::remove_all(home / "sub");
    std::ofstream(home / "sub") << "a file\n";
    run_command_output("xdotool key ctrl+s 2>/dev/null");
    shot = shot_when([&](const std::string& s) { return pixel(s, 1100, 80) == CARD; });
    EXPECT_EQ(pixel(shot, 1100, 80), CARD) << "the error's box";
    EXPECT_GT(ink(shot, 1000, 1250, 62, 80, CARD), 50u) << "its message";
    auto shown = std::chrono::steady_clock::now();
    shot = shot_when([&](const std::string& s) { return pixel(s, 1100, 80) == BACKGROUND; });
    EXPECT_EQ(pixel(shot, 1100, 80), BACKGROUND);
    EXPECT_GE(std::chrono::steady_clock::now() - shown, 4s);

    // Closing with the unsaved edit asks: the window dims under the card of
    // the question and its three buttons; Ctrl+D closes without saving.
    send_delete_window(id);
    // The backdrop can reach its colour a frame before the card is opaque.
    shot = shot_when([&](const std::string& s) {
        return pixel(s, 1000, 700) == DIMMED && pixel(s, 640, 460) == BACKGROUND;
    });
    EXPECT_EQ(pixel(shot, 1000, 700), DIMMED);
    EXPECT_EQ(pixel(shot, 640, 460), BACKGROUND) << "the question's card";
    EXPECT_EQ(ink_clusters(shot, 420, 860, 436, 452, BACKGROUND, 6).size(), 3u) << "its buttons";
    run_command_output("xdotool key ctrl+d 2>/dev/null");
    EXPECT_EQ(wait(60s), 0);
    EXPECT_NE(slurp(home / "err").find("notes.py"), std::string::npos) << slurp(home / "err");
    EXPECT_EQ(slurp(home / "sub"), "a file\n");
}

// The sidebar's splitter as a new user meets it: dragged 100 px to the
// right, the editor area starts 100 px further right; a double press puts
// the sidebar back at 300 px; dragged far to the left, the sidebar hides.
TEST_F(ZandWindow, SidebarSplitterDragsDoublePressesAndHides) {
    WindowManager manager(home);
    ASSERT_TRUE(manager.running()) << slurp(home / "wm.log");
    constexpr uint32_t BACKGROUND = 0x1b1e24;
    fs::create_directories(home / "proj");
    std::ofstream(home / "proj/main.c") << "int main(void) { return 0; }\n";
    start({"proj"});
    unsigned long id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    const std::string window = std::to_string(id);
    // Where the editor area's fill starts, halfway down the window: the
    // left end of the run of its colour that reaches the right margin (the
    // sidebar's own fill may have that colour too, but the gap before the
    // editor area has not).
    auto fill_start = [&](const std::string& shot) {
        uint32_t x = 1270;
        while (x > 0 && pixel(shot, x - 1, 400) == BACKGROUND)
            --x;
        return x;
    };
    auto shot_at = [&](uint32_t want) {
        std::string shot;
        for (int i = 0; i < 300; ++i) {
            if (i > 0) std::this_thread::sleep_for(100ms);
            shot = dump(id);
            if (fill_start(shot) == want) break;
        }
        return shot;
    };
    auto drag = [&](int from, int to) {
        run_command_output("xdotool mousemove --window " + window + " " + std::to_string(from) +
                           " 400 sleep 0.2 mousedown 1 sleep 0.2 mousemove --window " + window + " " +
                           std::to_string((from + to) / 2) + " 400 sleep 0.2 mousemove --window " + window +
                           " " + std::to_string(to) + " 400 sleep 0.2 mouseup 1 2>/dev/null");
    };

    // A folder shows the sidebar at 300 px: the splitter is the 6 px strip
    // around x 300 and the editor area starts at 303.
    EXPECT_EQ(fill_start(shot_at(303)), 303u);
    drag(300, 400);
    EXPECT_EQ(fill_start(shot_at(403)), 403u);
    run_command_output("xdotool mousemove --window " + window +
                       " 400 400 sleep 0.2 click --repeat 2 --delay 60 1 2>/dev/null");
    EXPECT_EQ(fill_start(shot_at(303)), 303u);
    drag(300, 50);
    EXPECT_EQ(fill_start(shot_at(6)), 6u);

    send_delete_window(id);
    EXPECT_EQ(wait(60s), 0);
}

// The sidebar as a new user meets it: the view switcher and the folder's
// title button with its coloured badge above the tree's rows, one row band
// lit by the pointer, the title button's fill under it, and the tab's
// modified dot that a save takes away again.
TEST_F(ZandWindow, TheSidebarAsANewUserMeetsIt) {
    WindowManager manager(home);
    ASSERT_TRUE(manager.running()) << slurp(home / "wm.log");
    fs::create_directories(home / "proj/src");
    std::ofstream(home / "proj/a.txt") << "alpha\n";
    std::ofstream(home / "proj/b.txt") << "beta\n";
    std::ofstream(home / "proj/src/one.txt") << "one\n";
    start({"proj", "proj/a.txt"});
    unsigned long id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    const std::string window = std::to_string(id);
    // The sidebar's own fill, sampled low in its list where no row reaches.
    std::string shot;
    uint32_t panel = 0;
    auto row_ink = [&](uint32_t row) {
        const uint32_t top = 78 + 24 * row;
        return ink(shot, 54, 280, top + 4, top + 20, panel);
    };
    for (int i = 0; i < 300; ++i) {
        if (i > 0) std::this_thread::sleep_for(100ms);
        shot = dump(id);
        panel = pixel(shot, 150, 600);
        if (row_ink(2) > 20) break;
    }
    // Rows src, a.txt and b.txt at 24 px steps from y 78; none below them.
    for (uint32_t row = 0; row < 3; ++row)
        EXPECT_GT(row_ink(row), 20u) << "row " << row;
    EXPECT_EQ(row_ink(3), 0u);
    // The switcher's buttons in the top band, right of the sidebar toggle.
    EXPECT_GT(ink(shot, 48, 290, 15, 37, pixel(shot, 46, 26)), 20u) << "view switcher";
    // The badge: a saturated colour group at the header's left; the name
    // right of it.
    size_t saturated = 0;
    for (uint32_t y = 46; y < 78; ++y)
        for (uint32_t x = 14; x < 46; ++x) {
            uint32_t p = pixel(shot, x, y);
            int r = int(p >> 16 & 0xff), g = int(p >> 8 & 0xff), b = int(p & 0xff);
            if (std::max({r, g, b}) - std::min({r, g, b}) > 60) ++saturated;
        }
    EXPECT_GT(saturated, 100u) << "the folder's badge";
    EXPECT_GT(ink(shot, 46, 120, 52, 72, panel), 20u) << "the folder's name";

    // The pointer over b.txt lights that row's band alone (in the sidebar;
    // the editor's caret blinks on its own time).
    const std::string before = shot;
    run_command_output("xdotool mousemove --window " + window + " 150 138 2>/dev/null");
    std::optional<Box> lit;
    for (int i = 0; i < 100 && !lit; ++i) {
        std::this_thread::sleep_for(100ms);
        shot = dump(id);
        lit = differing_box(before, shot, STATUS_BAR_TOP, 0, 300);
    }
    ASSERT_TRUE(lit);
    EXPECT_GE(lit->top, 126u);
    EXPECT_LE(lit->bottom, 150u);

    // Over the title button its fill shows left of the badge.
    const uint32_t plain = pixel(shot, 16, 62);
    run_command_output("xdotool mousemove --window " + window + " 60 62 2>/dev/null");
    for (int i = 0; i < 100 && pixel(shot, 16, 62) == plain; ++i) {
        std::this_thread::sleep_for(100ms);
        shot = dump(id);
    }
    EXPECT_NE(pixel(shot, 16, 62), plain) << "the title button's hover fill";

    // Typing marks the tab modified; saving restores its earlier look.
    auto tab_strip = [&](const std::string& xwd) {
        std::string band;
        for (uint32_t y = 8; y < 44; ++y)
            for (uint32_t x = 306; x < 1100; ++x)
                band += std::to_string(pixel(xwd, x, y)) + ",";
        return band;
    };
    focus_and(id, "");
    std::this_thread::sleep_for(300ms);
    const std::string clean = tab_strip(dump(id));
    focus_and(id, "type x");
    std::string modified;
    for (int i = 0; i < 100 && (modified = tab_strip(dump(id))) == clean; ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_NE(modified, clean) << "the modified dot";
    focus_and(id, "key ctrl+s");
    std::string saved;
    for (int i = 0; i < 100 && (saved = tab_strip(dump(id))) != clean; ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(saved, clean) << "saving takes the dot away";
    EXPECT_EQ(slurp(home / "proj/a.txt"), "xalpha\n");

    send_delete_window(id);
    EXPECT_EQ(wait(60s), 0);
}

// Another program's new file shows up in the tree by itself: the folder is
// watched, the change released after its debounce and the folder listed
// again in the background.
TEST_F(ZandWindow, AFileMadeElsewhereAppearsInTheTree) {
    WindowManager manager(home);
    ASSERT_TRUE(manager.running()) << slurp(home / "wm.log");
    fs::create_directories(home / "proj");
    std::ofstream(home / "proj/a.txt") << "alpha\n";
    std::ofstream(home / "proj/b.txt") << "beta\n";
    start({"proj"});
    unsigned long id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    std::string shot;
    uint32_t panel = 0;
    auto row_ink = [&](uint32_t row) {
        const uint32_t top = 78 + 24 * row;
        return ink(shot, 54, 280, top + 4, top + 20, panel);
    };
    auto until = [&](auto done) {
        for (int i = 0; i < 300; ++i) {
            if (i > 0) std::this_thread::sleep_for(100ms);
            shot = dump(id);
            panel = pixel(shot, 150, 600);
            if (done()) return;
        }
    };
    until([&] { return row_ink(1) > 20; });
    ASSERT_GT(row_ink(1), 20u) << "b.txt";
    ASSERT_EQ(row_ink(2), 0u);

    std::ofstream(home / "proj/new.txt") << "";
    until([&] { return row_ink(2) > 20; });
    EXPECT_GT(row_ink(2), 20u) << "new.txt's row";

    send_delete_window(id);
    EXPECT_EQ(wait(60s), 0);
}

// Working across the folder as a new user would: a file row dragged onto a
// folder row moves the file there once the question is answered, and a word
// searched from the sidebar is replaced in every file after the Replace All
// question.
TEST_F(ZandWindow, DragAndReplaceAllAsANewUserTriesThem) {
    WindowManager manager(home);
    ASSERT_TRUE(manager.running()) << slurp(home / "wm.log");
    fs::create_directories(home / "proj/src");
    std::ofstream(home / "proj/a.txt") << "alpha needle\n";
    std::ofstream(home / "proj/b.txt") << "beta needle needle\n";
    start({"proj"});
    unsigned long id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    const std::string window = std::to_string(id);
    std::string shot;
    uint32_t panel = 0;
    auto row_ink = [&](uint32_t row) {
        const uint32_t top = 78 + 24 * row;
        return ink(shot, 54, 280, top + 4, top + 20, panel);
    };
    auto until = [&](auto done) {
        for (int i = 0; i < 300; ++i) {
            if (i > 0) std::this_thread::sleep_for(100ms);
            shot = dump(id);
            panel = pixel(shot, 150, 600);
            if (done()) return true;
        }
        return false;
    };
    // Rows src, a.txt and b.txt.
    ASSERT_TRUE(until([&] { return row_ink(2) > 20; })) << "b.txt's row";

    // b.txt (row 2) onto src (row 0), in steps as a hand moves.
    run_command_output("xdotool mousemove --window " + window + " 150 138 mousedown 1 2>/dev/null");
    for (int y : {134, 128, 120, 110, 100, 92, 90}) {
        run_command_output("xdotool mousemove --window " + window + " 152 " + std::to_string(y) +
                           " 2>/dev/null");
        std::this_thread::sleep_for(50ms);
    }
    // A question dims the whole window; its default answer is Enter's.
    const uint32_t plain = pixel(dump(id), 1000, 650);
    auto answer_question = [&] {
        ASSERT_TRUE(until([&] { return pixel(shot, 1000, 650) != plain; })) << "the question";
        focus_and(id, "key Return");
    };
    run_command_output("xdotool mouseup 1 2>/dev/null");
    answer_question();
    const auto moved = home / "proj/src/b.txt";
    for (int i = 0; i < 100 && fs::exists(home / "proj/b.txt"); ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(fs::exists(home / "proj/b.txt"));
    EXPECT_EQ(slurp(moved), "beta needle needle\n");

    // The search panel: the query, then its replace field and Replace All.
    focus_and(id, "key ctrl+shift+f type needle");
    // A header row with its file and a match row below it at least.
    EXPECT_TRUE(until([&] { return row_ink(2) > 20; })) << "the result rows";
    run_command_output("xdotool mousemove --window " + window + " 25 93 click 1 2>/dev/null");
    std::this_thread::sleep_for(300ms);
    run_command_output("xdotool type pin 2>/dev/null");
    std::this_thread::sleep_for(300ms);
    run_command_output("xdotool mousemove --window " + window + " 277 125 click 1 2>/dev/null");
    answer_question();
    for (int i = 0; i < 100 && slurp(moved) != "beta pin pin\n"; ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(slurp(moved), "beta pin pin\n");
    EXPECT_EQ(slurp(home / "proj/a.txt"), "alpha pin\n");

    send_delete_window(id);
    EXPECT_EQ(wait(60s), 0);
}

// Context menus as a new user meets them: a secondary press on a file's row
// in the tree opens its menu beside the pointer, with New File first and
// the shortcuts of Copy, Rename and Delete right-aligned; Down lights the
// first item, and Escape takes the menu away and leaves the window as it
// was.
TEST_F(ZandWindow, ContextMenusAsANewUserMeetsThem) {
    WindowManager manager(home);
    ASSERT_TRUE(manager.running()) << slurp(home / "wm.log");
    constexpr uint32_t CARD = 0x23272e;
    fs::create_directories(home / "proj");
    std::ofstream(home / "proj/a.txt") << "alpha\n";
    start({"proj", "proj/a.txt"});
    unsigned long id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    const std::string window = std::to_string(id);
    auto at = [&](uint32_t x, uint32_t y, const std::string& then) {
        run_command_output("xdotool mousemove --window " + window + " " + std::to_string(x) + " " +
                           std::to_string(y) + " " + then + " 2>/dev/null");
    };
    auto shot_when = [&](auto done) { return dump_when(id, done); };
    // Equal below the top band and above the status bar, but for at most
    // a caret's blink.
    auto alike = [&](const std::string& a, const std::string& b) {
        std::optional<Box> box = differing_box(a, b, STATUS_BAR_TOP, 46);
        return !box || box->right - box->left < 3;
    };
    // a.txt is the tree's only row, 24 px from y 78.
    constexpr uint32_t X = 150, Y = 96;
    shot_when([&](const std::string& s) { return ink(s, 54, 280, 82, 98, pixel(s, 150, 600)) > 20; });
    // Selected first, so that the menu's press changes nothing beneath it.
    at(X, Y, "click 1");
    std::string before = dump(id);
    before = shot_when([&](const std::string& s) {
        bool still = alike(before, s);
        before = s;
        return still;
    });

    // The menu: a card whose top left corner is at the pointer.
    at(X, Y, "click 3");
    constexpr uint32_t GAP = Y + 5 + 48 + 1; // in the first separator's row
    std::string shot = shot_when([&](const std::string& s) { return pixel(s, X + 4, GAP) == CARD; });
    std::this_thread::sleep_for(300ms);
    shot = dump(id);
    ASSERT_EQ(pixel(shot, X + 4, GAP), CARD) << "the menu's card";
    uint32_t left = X + 4, top = GAP, right = X + 4;
    while (left > 0 && pixel(shot, left - 1, GAP) == CARD)
        --left;
    while (top > 0 && pixel(shot, X + 12, top - 1) == CARD)
        --top;
    while (right < 1279 && pixel(shot, right + 1, GAP) == CARD)
        ++right;
    EXPECT_LE(std::max(left, X) - std::min(left, X), 1u) << left;
    EXPECT_LE(std::max(top, Y) - std::min(top, Y), 1u) << top;
    EXPECT_GE(right - left, 150u) << "the card's width";
    // A file's items from the card's top 5 px down: New File, New Folder |
    // Reveal, Open in Terminal | Cut, Copy, Paste | Copy Path, Copy
    // Relative Path | Rename, Delete; each 24 high, separators 9.
    const uint32_t tops[] = {0, 24, 57, 81, 114, 138, 162, 195, 219, 252, 276};
    auto row_top = [&](size_t i) { return Y + 5 + tops[i]; };
    for (size_t i = 0; i < 11; ++i)
        EXPECT_GT(ink(shot, X + 20, X + 80, row_top(i) + 6, row_top(i) + 18, CARD), 10u) << "row " << i;
    // Left of the separators, which start 10 px in.
    uint32_t bottom = GAP;
    while (bottom < 819 && pixel(shot, X + 6, bottom + 1) == CARD)
        ++bottom;
    EXPECT_LE(std::max(bottom + 1 - top, 310u) - std::min(bottom + 1 - top, 310u), 2u) << "the card's height";
    // New File has no shortcut; Copy, Rename and Delete end theirs at one
    // right margin, "F2" the narrowest.
    EXPECT_EQ(ink(shot, right - 50, right, row_top(0) + 6, row_top(0) + 18, CARD), 0u) << "New File";
    std::vector<std::pair<uint32_t, uint32_t>> keys;
    for (size_t row : {5, 9, 10}) {
        auto words = ink_clusters(shot, X + 20, right, row_top(row) + 6, row_top(row) + 18, CARD, 8);
        ASSERT_GE(words.size(), 2u) << "label and shortcut of row " << row;
        keys.push_back(words.back());
    }
    for (auto& key : keys) {
        EXPECT_LE(key.second, right - 10);
        EXPECT_LE(std::max(key.second, keys[0].second) - std::min(key.second, keys[0].second), 1u);
    }
    EXPECT_LT(keys[1].second - keys[1].first, keys[0].second - keys[0].first) << "F2 against Ctrl+C";
    EXPECT_LT(keys[1].second - keys[1].first, keys[2].second - keys[2].first) << "F2 against Delete";

    // Down lights New File.
    run_command_output("xdotool key Down 2>/dev/null");
    shot = shot_when([&](const std::string& s) { return pixel(s, X + 6, row_top(0) + 12) != CARD; });
    EXPECT_NE(pixel(shot, X + 6, row_top(0) + 12), CARD) << "the highlight";

    // Escape: the window as before the menu.
    run_command_output("xdotool key Escape 2>/dev/null");
    shot = shot_when([&](const std::string& s) { return alike(before, s); });
    EXPECT_TRUE(alike(before, shot)) << "the menu is gone";

    send_delete_window(id);
    EXPECT_EQ(wait(60s), 0);
}

// Editing as a new user first tries it: carets added below, typing at all of
// them, undo and redo as one step, replace all from the find bar, and copy
// and paste through the system clipboard as another program sees it.
TEST_F(ZandWindow, EditingAsANewUserTriesIt) {
    std::ofstream(home / "notes.txt") << "a1\na2\na3\n";
    start({"notes.txt"});
    unsigned long id = mapped_window("^~/$");
    ASSERT_NE(id, 0u);
    const std::string window = std::to_string(id);
    // The second line's word, "xb2", on screen.
    constexpr uint32_t WORD_X = 370, WORD_Y = 73;
    // One xdotool run a step.
    auto saved_as = [&](const std::string& expected) {
        std::string saved;
        for (int i = 0; i < 300 && saved != expected; ++i) {
            std::this_thread::sleep_for(100ms);
            saved = slurp(home / "notes.txt");
        }
        return saved;
    };
    auto clipboard_is = [&](const std::string& expected) {
        std::string text;
        for (int i = 0; i < 100 && text != expected; ++i) {
            std::this_thread::sleep_for(100ms);
            text = run_command_output("xclip -selection clipboard -o 2>/dev/null");
        }
        return text;
    };

    // Two carets added below the first; "x" typed at all three is one step.
    focus_and(id, "key shift+alt+Down");
    keys("key shift+alt+Down");
    keys("type x");
    keys("key ctrl+s");
    EXPECT_EQ(saved_as("xa1\nxa2\nxa3\n"), "xa1\nxa2\nxa3\n");
    keys("key ctrl+z");
    keys("key ctrl+s");
    EXPECT_EQ(saved_as("a1\na2\na3\n"), "a1\na2\na3\n");
    keys("key ctrl+shift+z");
    keys("key ctrl+s");
    EXPECT_EQ(saved_as("xa1\nxa2\nxa3\n"), "xa1\nxa2\nxa3\n");

    // The find bar: opened on the empty last line it has no query; "a"
    // selects the first match, which seeds the bar opened again, now with
    // its replace field focused.
    keys("key Escape");
    keys("key ctrl+End");
    std::string before = dump(id);
    keys("key ctrl+h");
    keys("type a");
    keys("key ctrl+h");
    keys("type b");
    std::optional<Box> bar;
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(100ms);
        bar = differing_box(before, dump(id), STATUS_BAR_TOP, 46);
        if (bar && bar->bottom - bar->top >= 60 && bar->right - bar->left >= 200) break;
    }
    ASSERT_TRUE(bar) << "the find bar";
    EXPECT_GE(bar->bottom - bar->top, 60u) << "two rows: find and replace";
    EXPECT_GE(bar->right - bar->left, 200u);
    EXPECT_GT(bar->right, 1000u) << "at the editor's right";
    keys("key ctrl+alt+Return");
    keys("key Escape");
    keys("key ctrl+s");
    EXPECT_EQ(saved_as("xb1\nxb2\nxb3\n"), "xb1\nxb2\nxb3\n");

    // Copy everything, then a word chosen by a double press.
    keys("key ctrl+a");
    keys("key ctrl+c");
    EXPECT_EQ(clipboard_is("xb1\nxb2\nxb3\n"), "xb1\nxb2\nxb3\n");
    keys("mousemove --window " + window + " " + std::to_string(WORD_X) + " " + std::to_string(WORD_Y) +
         " click --repeat 2 1");
    keys("key ctrl+c");
    EXPECT_EQ(clipboard_is("xb2"), "xb2");

    // Text another program put on the clipboard pastes exactly.
    // xclip stays behind to serve the text: it must not hold the output pipe.
    run_command_output("printf 'from\\tthere \\303\\251' | xclip -selection clipboard -i >/dev/null 2>&1");
    keys("key ctrl+End");
    keys("key ctrl+v");
    keys("key ctrl+s");
    EXPECT_EQ(saved_as("xb1\nxb2\nxb3\nfrom\tthere \xc3\xa9"), "xb1\nxb2\nxb3\nfrom\tthere \xc3\xa9");
    EXPECT_EQ(close_and_wait(id), 0);
    EXPECT_EQ(slurp(home / "err"), "");
}

// A middle-button drag over the text selects a column: typed text replaces
// the same columns of every line the drag crossed, and no others.
TEST_F(ZandWindow, AMiddleDragInTheTextSelectsAColumn) {
    const std::string line = "0123456789", original = line + "\n" + line + "\n" + line + "\n" + line + "\n";
    std::ofstream(home / "grid.txt") << original;
    start({"grid.txt"});
    unsigned long id = mapped_window("^~/$");
    ASSERT_NE(id, 0u);
    const std::string window = std::to_string(id);
    // Rows are 18 px from y 46; the text starts near x 361.
    auto at = [&](uint32_t x, uint32_t row) {
        return "mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(46 + 18 * row + 9);
    };
    focus_and(id, "");
    keys(at(380, 0) + " mousedown 2 " + at(400, 1) + " " + at(420, 2) + " mouseup 2");
    keep(id, "zand-middle-drag-selected.png");
    keys("type -");
    keep(id, "zand-middle-drag.png");
    keys("key ctrl+s");
    std::string saved = original;
    for (int i = 0; i < 300 && saved == original; ++i) {
        std::this_thread::sleep_for(100ms);
        saved = slurp(home / "grid.txt");
    }
    std::vector<std::string> lines;
    std::istringstream rows(saved);
    for (std::string row; std::getline(rows, row);)
        lines.push_back(row);
    ASSERT_EQ(lines.size(), 4u) << saved;
    EXPECT_EQ(lines[1], lines[0]) << saved;
    EXPECT_EQ(lines[2], lines[0]) << saved;
    EXPECT_EQ(lines[3], line) << "below the drag";
    EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), '-'), 1) << saved;
    EXPECT_LT(lines[0].size(), line.size()) << "more than one column was selected: " << saved;
    EXPECT_FALSE(lines[0].starts_with("-")) << "the column starts where the press was: " << saved;
    EXPECT_EQ(close_and_wait(id), 0);
    EXPECT_EQ(slurp(home / "err"), "");
}

// A second window opens 28 px below and right of the first, not over it,
// also when the first fills the screen's corner: it gives up size rather
// than being pushed back over the first.
TEST_F(ZandWindow, ASecondWindowOpensBesideTheFirst) {
    fs::create_directories(home / "proj");
    start({"proj"});
    unsigned long first = mapped_window("^~/proj$");
    ASSERT_NE(first, 0u);
    auto geometry = [&](unsigned long id) {
        std::map<std::string, long> out;
        std::istringstream lines(
            run_command_output("xdotool getwindowgeometry --shell " + std::to_string(id) + " 2>/dev/null"));
        std::string line;
        while (std::getline(lines, line))
            if (size_t eq = line.find('='); eq != std::string::npos)
                out[line.substr(0, eq)] = std::strtol(line.c_str() + eq + 1, nullptr, 10);
        return out;
    };
    // The screen is 3000 × 2000; the window 1280 × 820 in its bottom right.
    keys("windowmove --sync " + std::to_string(first) + " 1720 1180");
    std::map<std::string, long> at;
    for (int i = 0; i < 100; ++i) {
        at = geometry(first);
        if (at["X"] == 1720 && at["Y"] == 1180) break;
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_EQ(at["X"], 1720);
    ASSERT_EQ(at["Y"], 1180);
    focus_and(first, "key ctrl+shift+n");
    unsigned long second = mapped_window("^zand$");
    ASSERT_NE(second, 0u);
    std::map<std::string, long> placed = geometry(second);
    EXPECT_EQ(placed["X"], 1748);
    EXPECT_EQ(placed["Y"], 1208);
    EXPECT_EQ(placed["WIDTH"], 3000 - 1748) << "all of it on the screen";
    EXPECT_EQ(placed["HEIGHT"], 2000 - 1208);
    keep(second, "zand-second-window.png");
    send_delete_window(second);
    EXPECT_EQ(close_and_wait(first), 0);
    EXPECT_EQ(slurp(home / "err"), "");
}

// A large text through the system clipboard as another program sees it:
// 20 MB copied by xclip pastes whole, and a copy of it is taken whole by
// xclip again; both go in pieces (INCR), being above the X request size.
TEST_F(ZandWindow, ALargeTextGoesThroughTheClipboardWhole) {
    std::string text;
    for (int i = 0; text.size() < size_t(20'000'000); ++i)
        text += "line " + std::to_string(i) + " from another program, \xE4\xB8\xAD\xE6\x96\x87\tand tabs\n";
    std::ofstream(home / "theirs.txt", std::ios::binary) << text;
    std::ofstream(home / "big.txt", std::ios::binary).flush();
    start({"big.txt"});
    unsigned long id = mapped_window("^~/$");
    ASSERT_NE(id, 0u);
    // xclip stays behind to serve the text: it must not hold the output pipe.
    run_command_output("xclip -selection clipboard -i '" + (home / "theirs.txt").string() + "' >/dev/null 2>&1");
    focus_and(id, "key ctrl+v");
    std::string saved;
    for (int i = 0; i < 600 && saved.size() != text.size(); ++i) {
        if (i % 10 == 0) keys("key ctrl+s");
        std::this_thread::sleep_for(100ms);
        saved = slurp(home / "big.txt");
    }
    EXPECT_EQ(saved.size(), text.size());
    EXPECT_TRUE(saved == text) << "the paste differs";

    // Back the other way, one char longer, so that what xclip takes can only
    // be the window's copy: all of it copied, xclip takes it whole.
    keys("key ctrl+End");
    keys("type !");
    keys("key ctrl+a");
    keys("key ctrl+c");
    text += "!";
    const fs::path out = home / "xclip-out.txt";
    std::string taken;
    for (int i = 0; i < 150 && taken.size() != text.size(); ++i) {
        std::this_thread::sleep_for(200ms);
        run_command_output("xclip -selection clipboard -o > '" + out.string() + "' 2>/dev/null");
        taken = slurp(out);
    }
    EXPECT_EQ(taken.size(), text.size());
    EXPECT_TRUE(taken == text) << "the copy differs";
    EXPECT_EQ(close_and_wait(id), 0);
    EXPECT_EQ(slurp(home / "err"), "");
}

// The editor area as a reader meets it: a caret on a blank line deep inside
// a function keeps the function's head pinned over the text, with a shadow
// under it, and the caret's row has a band across the pane that no other
// row has.
TEST_F(ZandWindow, TheEditorAreaAsAReaderMeetsIt) {
    fs::create_directories(home / "proj");
    {
        std::ofstream deep(home / "proj/deep.cpp");
        deep << "// a deep file\n#include <cstdio>\n\nint outer() {\n";
        for (int i = 5; i < 150; ++i)
            deep << "    int v" << i << " = " << i << ";\n";
        deep << "\n";
        for (int i = 151; i < 180; ++i)
            deep << "    int w" << i << " = " << i << ";\n";
        deep << "    return 0;\n}\n";
    }
    start({"proj/deep.cpp:150"});
    unsigned long id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    // Until two shots agree: the file has loaded and coloured.
    std::string shot, last;
    for (int i = 0; i < 300; ++i) {
        std::this_thread::sleep_for(200ms);
        shot = dump(id);
        if (shot == last) break;
        last = shot;
    }
    // A column right of every line's text, down the text area.
    constexpr uint32_t X = 1100, TOP = 46, BOTTOM = 780;
    std::map<uint32_t, size_t> colours;
    for (uint32_t y = TOP; y < BOTTOM; ++y)
        ++colours[pixel(shot, X, y)];
    const uint32_t background = std::max_element(colours.begin(), colours.end(), [](auto& a, auto& b) {
                                    return a.second < b.second;
                                })->first;
    // Runs of rows unlike the background along the column.
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    for (uint32_t y = TOP; y < BOTTOM; ++y) {
        if (pixel(shot, X, y) == background) continue;
        if (!runs.empty() && runs.back().second == y) {
            runs.back().second = y + 1;
        } else {
            runs.push_back({y, y + 1});
        }
    }
    // One band, one row high, right under the pinned row at the top.
    ASSERT_EQ(runs.size(), 1u) << "rows unlike the background: " << runs.size();
    const uint32_t band_top = runs[0].first, row = runs[0].second - runs[0].first;
    EXPECT_GE(row, 12u);
    EXPECT_LE(row, 24u);
    EXPECT_EQ(band_top, TOP + row);
    // The pinned row holds the function's head from column 0; the rows
    // under the band hold indented lines: only the guide stands at column 0.
    auto words = [&](uint32_t top) {
        return ink_clusters(shot, 310, 1270, top + 2, top + row - 2, background, 12);
    };
    const auto head = words(TOP), body = words(band_top + row);
    ASSERT_GE(head.size(), 2u);
    ASSERT_GE(body.size(), 3u);
    EXPECT_EQ(head[1].first, body[1].first) << "column 0";
    EXPECT_GT(head[1].second - head[1].first, 40u) << "the head's text";
    EXPECT_LE(body[1].second - body[1].first, 2u) << "a guide";
    // Line numbers end at one right edge (give or take a glyph's side
    // bearing).
    EXPECT_LE(std::max(head[0].second, body[0].second) - std::min(head[0].second, body[0].second), 2u);
    EXPECT_EQ(close_and_wait(id), 0);
    EXPECT_EQ(slurp(home / "err"), "");
}

// Folding one region with Ctrl+Shift+[ as a new user does: its body goes,
// and its header shows the folded chevron in the gutter and the placeholder
// after its text, as Fold All shows them.
TEST_F(ZandWindow, FoldingOneRegionShowsItsMarkerAndPlaceholder) {
    {
        std::ofstream code(home / "fold.c");
        for (int i = 0; i < 20; ++i)
            code << "int f" << i << "() {\n    x;\n}\n";
    }
    // The caret on the first block's header, the view's top row: the fold
    // closes the rows under it with its animation.
    start({"fold.c:1:3"});
    unsigned long id = mapped_window("^~/$");
    ASSERT_NE(id, 0u);
    const std::string before = settled(id);
    // The text area's first two rows; x = 1000 lies right of every line.
    constexpr uint32_t LEFT = 318, CLEAR = 1000, HEADER_TOP = 48, HEADER_BOTTOM = 62, NEXT_TOP = 66,
                       NEXT_BOTTOM = 80;
    // Pixels in the box unlike the row's colour at CLEAR, and the row's runs
    // of such columns as words.
    auto inked = [&](const std::string& s, uint32_t left, uint32_t right, uint32_t top, uint32_t bottom) {
        size_t n = 0;
        for (uint32_t y = top; y < bottom; ++y)
            for (uint32_t x = left; x < right; ++x)
                n += pixel(s, x, y) != pixel(s, CLEAR, y);
        return n;
    };
    auto words = [&](const std::string& s, uint32_t top, uint32_t bottom) {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        uint32_t clean = 12;
        for (uint32_t x = LEFT; x < CLEAR; ++x) {
            const bool ink = inked(s, x, x + 1, top, bottom) > 0;
            if (ink && clean >= 12) out.push_back({x, x});
            if (ink) out.back().second = x;
            clean = ink ? 0 : clean + 1;
        }
        return out;
    };
    // The header before: its line number, then its code.
    const auto header = words(before, HEADER_TOP, HEADER_BOTTOM);
    ASSERT_EQ(header.size(), 2u);
    const uint32_t number_end = header[0].second, code_start = header[1].first, code_end = header[1].second;
    auto chevron = [&](const std::string& s) {
        return inked(s, number_end + 3, code_start - 3, HEADER_TOP, HEADER_BOTTOM);
    };
    auto placeholder = [&](const std::string& s) {
        return inked(s, code_end + 3, code_end + 60, HEADER_TOP, HEADER_BOTTOM);
    };
    EXPECT_EQ(chevron(before), 0u);
    EXPECT_EQ(placeholder(before), 0u);

    focus_and(id, "key ctrl+shift+bracketleft");
    const std::string after =
        dump_when(id, [&](const std::string& s) { return chevron(s) > 10 && placeholder(s) > 100; });
    keep(id, "zand-fold-one-region.png");
    EXPECT_GT(chevron(after), 10u) << "the folded chevron";
    EXPECT_GT(placeholder(after), 100u) << "the placeholder";
    // The body went: under the header, the indented line (a one-pixel guide
    // at column 0) gave way to the closing brace.
    const auto next_before = words(before, NEXT_TOP, NEXT_BOTTOM);
    const auto next_after = words(after, NEXT_TOP, NEXT_BOTTOM);
    ASSERT_GE(next_before.size(), 2u);
    ASSERT_GE(next_after.size(), 2u);
    EXPECT_LE(next_before[1].second - next_before[1].first, 2u);
    EXPECT_GT(next_after[1].second - next_after[1].first, 2u);
    EXPECT_EQ(close_and_wait(id), 0);
    EXPECT_EQ(slurp(home / "err"), "");
}

// Navigation as a new user tries it, in folders of three C files where
// geom.c defines `area` and the others call it: F12 on a call opens geom.c
// with the name selected, Ctrl+Alt+- goes back to the call, and F12 on the
// definition lists the two calls in a popup under its line, which typing
// narrows and Escape closes.
TEST_F(ZandWindow, NavigationAsANewUserTriesIt) {
    const std::string GEOM = "int area(int w) { return w * w; }\n";
    const std::string UTIL = "int half(int x) { return area(x) / 2; }\n";
    // Column 12 of line 2 is inside the call's `area`.
    const std::string MAIN = "int main(void) {\n  return area(3);\n}\n";
    auto folder_of_three = [&](const std::string& name) {
        fs::create_directories(home / name);
        std::ofstream(home / name / "geom.c") << GEOM;
        std::ofstream(home / name / "util.c") << UTIL;
        std::ofstream(home / name / "main.c") << MAIN;
        return home / name;
    };
    auto file_becomes = [&](const fs::path& path, const std::string& expected) {
        std::string text;
        for (int i = 0; i < 300 && text != expected; ++i) {
            std::this_thread::sleep_for(100ms);
            text = slurp(path);
        }
        return text;
    };
    unsigned long id = 0;
    auto shot_when = [&](auto done) { return dump_when(id, done); };
    // The editor's rows are 18 px from y 46. main.c has text on its third
    // line; geom.c has none there, not even a line number.
    constexpr uint32_t TEXT_LEFT = 304, TEXT_RIGHT = 1100, ROW = 18, LINE_1 = 46;
    auto third_line_inked = [&](const std::string& shot) {
        constexpr uint32_t top = LINE_1 + 2 * ROW;
        return ink(shot, TEXT_LEFT, TEXT_RIGHT, top + 2, top + ROW - 2,
                   pixel(shot, TEXT_RIGHT, top + ROW / 2)) > 0;
    };

    // From the folder, main.c last with its caret on the call.
    const fs::path nav = folder_of_three("nav");
    start({"geom.c", "util.c", "main.c:2:12"}, {}, -1, nav);
    id = mapped_window("^~/nav$");
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(third_line_inked(shot_when(third_line_inked))) << "main.c shows";

    // F12: geom.c shows with `area` selected, which typing replaces.
    focus_and(id, "key F12");
    ASSERT_FALSE(third_line_inked(shot_when([&](const std::string& s) { return !third_line_inked(s); })))
        << "geom.c shows";
    keys("type zone");
    keys("key ctrl+s");
    const std::string renamed = "int zone(int w) { return w * w; }\n";
    EXPECT_EQ(file_becomes(nav / "geom.c", renamed), renamed);

    // Ctrl+Alt+- goes back to main.c's caret, where "Q" lands, and types no
    // minus of its own.
    keys("key ctrl+alt+minus");
    ASSERT_TRUE(third_line_inked(shot_when(third_line_inked))) << "main.c shows again";
    keys("type Q");
    keys("key ctrl+s");
    const std::string typed = "int main(void) {\n  return arQea(3);\n}\n";
    EXPECT_EQ(file_becomes(nav / "main.c", typed), typed);
    EXPECT_EQ(slurp(nav / "util.c"), UTIL);
    EXPECT_EQ(close_and_wait(id), 0);
    EXPECT_EQ(slurp(home / "err"), "");

    // The usages in a fresh folder, from a start that leaves the last
    // session's tabs behind: the caret inside the definition's name.
    fs::remove_all(home / ".local" / "state" / "zand");
    fs::create_directories(home / ".local" / "state" / "zand");
    const fs::path uses = folder_of_three("uses");
    start({"geom.c:1:6"}, {}, -1, uses);
    id = mapped_window("^~/uses$");
    ASSERT_NE(id, 0u);
    focus_and(id, "");
    std::string last;
    const std::string before = shot_when([&](const std::string& s) {
        bool settled = s == last;
        last = s;
        return settled;
    });
    // The popup's card: the pixels that turned the card colour. It has a
    // 36 px header, 12 px of margins and a 28 px footer around 24 px rows.
    constexpr uint32_t CARD = 0x23272e, FIXED = 76, ROW_OF_PLACES = 24;
    auto card = [&](const std::string& shot) {
        std::optional<Box> box;
        for (uint32_t y = LINE_1; y < STATUS_BAR_TOP; ++y)
            for (uint32_t x = TEXT_LEFT; x < 1270; ++x) {
                if (pixel(shot, x, y) != CARD || pixel(before, x, y) == CARD) continue;
                if (!box) box = Box{x, y, x, y};
                box->left = std::min(box->left, x);
                box->right = std::max(box->right, x);
                box->bottom = y;
            }
        return box;
    };
    auto rows = [&](const Box& b) { return (int(b.bottom - b.top + 1) - int(FIXED)) / int(ROW_OF_PLACES); };
    // The card once two shots agree on it (it slides in as it opens).
    auto settled_card = [&](auto done) {
        std::optional<Box> previous;
        shot_when([&](const std::string& s) {
            std::optional<Box> box = card(s);
            bool settled =
                box && previous && done(*box) && box->top == previous->top && box->bottom == previous->bottom;
            previous = box;
            return settled;
        });
        return previous;
    };

    // F12 on the definition: the popup opens 4 px under its line and lists
    // two rows, one for each calling file.
    focus_and(id, "key F12");
    std::optional<Box> opened = settled_card([&](const Box& b) { return rows(b) >= 2; });
    ASSERT_TRUE(opened) << "the usages popup";
    EXPECT_EQ(opened->top, LINE_1 + ROW + 4) << "right under the caret's line";
    EXPECT_EQ(rows(*opened), 2);
    EXPECT_EQ((opened->bottom - opened->top + 1 - FIXED) % ROW_OF_PLACES, 0u) << opened->bottom;
    // Kept for a human look.
    const fs::path kept = fs::temp_directory_path() / "zand-places-popup.png";
    run_command_output("xwd -silent -id " + std::to_string(id) + " | convert xwd:- " + kept.string() +
                       " 2>/dev/null");
    std::cout << "the usages popup: " << kept.string() << "\n";

    // "util" keeps util.c's row only: the popup is one row shorter.
    keys("type util");
    std::optional<Box> narrowed = settled_card([&](const Box& b) { return b.bottom < opened->bottom; });
    ASSERT_TRUE(narrowed);
    EXPECT_EQ(narrowed->top, opened->top);
    EXPECT_EQ(rows(*narrowed), 1);

    // Escape closes it, and the editor under the line is as it was.
    keys("key Escape");
    shot_when([&](const std::string& s) { return !differing_box(before, s, STATUS_BAR_TOP, LINE_1 + ROW); });
    EXPECT_FALSE(differing_box(before, dump(id), STATUS_BAR_TOP, LINE_1 + ROW)) << "the popup closed";
    EXPECT_EQ(close_and_wait(id), 0);
    EXPECT_EQ(slurp(uses / "geom.c"), GEOM);
    EXPECT_EQ(slurp(home / "err"), "");
}

// Documents from the pane as a new user tries them: a long pipe fills the
// standard-input tab and copies whole; a folder without tabs shows the
// welcome's rows centred in the editor area; a file manager's file list
// pasted into a Markdown note becomes a link to the file.
TEST_F(ZandWindow, DocumentsFromThePaneAsANewUserTriesThem) {
    auto clipboard = [] { return run_command_output("xclip -selection clipboard -o 2>/dev/null"); };

    // `seq 1 100000 | zand -`, the pipe's reading end as standard input.
    std::string numbers;
    for (int i = 1; i <= 100000; ++i)
        numbers += std::to_string(i) + "\n";
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::thread writer([&, out = fds[1]] {
        for (size_t at = 0; at < numbers.size();) {
            ssize_t n = ::write(out, numbers.data() + at, numbers.size() - at);
            if (n <= 0) break;
            at += size_t(n);
        }
        ::close(out);
    });
    start({"-"}, {}, fds[0]);
    ::close(fds[0]);
    unsigned long id = mapped_window();
    ASSERT_NE(id, 0u);
    writer.join();
    // Ctrl+A, Ctrl+C until the whole output is on the clipboard: the tab
    // fills while the user can already select.
    std::string copied;
    for (int attempt = 0; attempt < 60 && copied != numbers; ++attempt) {
        focus_and(id, "key ctrl+a ctrl+c");
        std::this_thread::sleep_for(250ms);
        copied = clipboard();
    }
    EXPECT_EQ(copied.size(), numbers.size());
    EXPECT_TRUE(copied == numbers) << "the clipboard holds exactly what was piped in";
    EXPECT_EQ(close_and_wait(id), 0);
    EXPECT_EQ(slurp(home / "err"), "");

    // A folder and no tab: the welcome's seven rows, 36 px apart, 280 px
    // wide, centred in the editor area right of the sidebar, which spans x
    // 303 to 1273 and y 46 to 794 in a 1280 × 820 window.
    fs::create_directories(home / "proj");
    std::ofstream(home / "proj" / "b c.txt") << "bee\n";
    std::ofstream(home / "proj" / "notes.md") << "# Notes\n";
    start({"proj"});
    id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    constexpr uint32_t AREA_TOP = 46;
    std::string shot;
    std::optional<Box> rows;
    for (int i = 0; i < 300; ++i) {
        if (i > 0) std::this_thread::sleep_for(100ms);
        shot = dump(id);
        const uint32_t background = pixel(shot, 1270, AREA_TOP + 10);
        rows.reset();
        for (uint32_t y = AREA_TOP + 10; y < STATUS_BAR_TOP - 10; ++y)
            for (uint32_t x = 320; x < 1260; ++x) {
                if (pixel(shot, x, y) == background) continue;
                if (!rows) rows = Box{x, y, x, y};
                rows->left = std::min(rows->left, x);
                rows->right = std::max(rows->right, x);
                rows->bottom = y;
            }
        if (rows && rows->bottom - rows->top > 200) break;
    }
    const fs::path kept = fs::temp_directory_path() / "zand-editor-welcome.png";
    run_command_output("xwd -silent -id " + std::to_string(id) + " | convert xwd:- " + kept.string() +
                       " 2>/dev/null");
    std::cout << "the editor welcome: " << kept.string() << "\n";
    ASSERT_TRUE(rows) << "the welcome shows";
    EXPECT_GT(rows->bottom - rows->top, 6u * 36 - 20) << "seven rows";
    EXPECT_LE(rows->bottom - rows->top, 7u * 36);
    EXPECT_LE(rows->right - rows->left + 1, 280u) << "the list's width";
    EXPECT_GT(rows->right - rows->left + 1, 240u) << "labels at the left, chips at the right";
    EXPECT_NEAR((rows->left + rows->right) / 2.0, (303 + 1273) / 2.0, 3) << "centred across";
    EXPECT_NEAR((rows->top + rows->bottom) / 2.0, (46 + 794) / 2.0, 6) << "centred down";
    EXPECT_EQ(close_and_wait(id), 0);

    // notes.md open, a file list put by another program: Ctrl+V links the
    // file, Ctrl+S writes the link.
    start({"proj", "proj/notes.md"});
    id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    const std::string list = "file://" + (home / "proj").string() + "/b%20c.txt";
    run_command_output("printf '%s' '" + list +
                       "' | xclip -selection clipboard -t text/uri-list -i >/dev/null 2>&1");
    const std::string linked = "[b c.txt](<b c.txt>)# Notes\n";
    // Keys sent before the window has its focus are lost; sent again once
    // nothing changed, as a user would.
    std::string saved = "# Notes\n";
    for (int attempt = 0; attempt < 6 && saved == "# Notes\n"; ++attempt) {
        focus_and(id, "key ctrl+v ctrl+s");
        for (int i = 0; i < 50 && saved == "# Notes\n"; ++i) {
            std::this_thread::sleep_for(100ms);
            saved = slurp(home / "proj" / "notes.md");
        }
    }
    EXPECT_EQ(saved, linked);
    EXPECT_EQ(close_and_wait(id), 0);
    EXPECT_EQ(slurp(home / "err"), "");
}

namespace {

// The backup files of every set under the state folder, locks left out.
std::vector<fs::path> backup_files(const fs::path& home) {
    std::vector<fs::path> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(home / ".local/state/zand/backups", error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        // Locks and a pass's temporary files are no backups.
        if (it->is_regular_file() && it->path().extension() != ".lock" && it->path().extension() != ".tmp")
            files.push_back(it->path());
    return files;
}

} // namespace

// Backups never outlive a save, even when a pass failed; text that another
// program's change meets after a crash waits under the disk-conflict bar,
// and keeping it makes the next save plain.
TEST_F(ZandWindow, UnsavedTextAndTheFileOnDiskAsANewUserMeetsThem) {
    fs::create_directories(home / "proj");
    std::ofstream(home / "proj/a.txt") << "a on disk\n";
    auto await_backup = [&] {
        std::vector<fs::path> files;
        for (int i = 0; i < 300 && files.empty(); ++i) {
            std::this_thread::sleep_for(100ms);
            files = backup_files(home);
        }
        return files;
    };
    auto await_file = [&](const std::string& text) {
        std::string saved;
        for (int i = 0; i < 300 && saved != text; ++i) {
            std::this_thread::sleep_for(100ms);
            saved = slurp(home / "proj/a.txt");
        }
        return saved;
    };

    start({"proj/a.txt"});
    unsigned long id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    const std::string clean = dump(id);
    focus_and(id, "type 'typed '");
    std::vector<fs::path> files = await_backup();
    ASSERT_EQ(files.size(), 1u);
    const fs::path set = files[0].parent_path();

    // One pass finds a file where its set should be: it fails, and says so
    // in the box at the top right.
    fs::rename(set, set.string() + ".away");
    std::ofstream(set) << "not a folder";
    focus_and(id, "type 'more '");
    auto notice_ink = [&](const std::string& s) { return ink(s, 900, 1260, 60, 84, pixel(clean, 1000, 70)); };
    std::string shot =
        dump_when(id, [&](const std::string& s) { return notice_ink(s) > notice_ink(clean) + 200; });
    EXPECT_GT(notice_ink(shot), notice_ink(clean) + 200) << "the failure's notice";
    fs::remove(set);
    fs::rename(set.string() + ".away", set);
    ASSERT_EQ(backup_files(home).size(), 1u) << "the first pass's file is back";
    focus_and(id, "key ctrl+s");
    EXPECT_EQ(await_file("typed more a on disk\n"), "typed more a on disk\n");
    // The file is written before the backups go.
    for (int i = 0; i < 300 && !backup_files(home).empty(); ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(backup_files(home).empty()) << "a save leaves no backup behind";

    // Typed again, backed up, killed.
    focus_and(id, "type 'again '");
    ASSERT_EQ(await_backup().size(), 1u);
    ::kill(pid, SIGKILL);
    EXPECT_EQ(wait(60s), -1);

    // The same start with the file as it was shows the text alone; with the
    // file changed by another program, the bar over it.
    start({"proj/a.txt"});
    id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    const std::string restored = dump_when(id, [&](const std::string& s) {
        return ink(s, 360, 700, 47, 63, pixel(clean, 700, 55)) >
               ink(clean, 360, 700, 47, 63, pixel(clean, 700, 55));
    });
    ::kill(pid, SIGKILL);
    EXPECT_EQ(wait(60s), -1);
    std::ofstream(home / "proj/a.txt") << "changed on disk\n";
    start({"proj/a.txt"});
    id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    // The bar's lower rows, below the first line with its blinking caret;
    // waited for until the bar is painted in full.
    const uint32_t bar_top = 67, bar_bottom = 92;
    const std::string conflict = dump_when(id, [&](const std::string& s) {
        std::optional<Box> box = differing_box(restored, s, bar_bottom, bar_top);
        return box && box->right - box->left > 400;
    });
    std::optional<Box> bar = differing_box(restored, conflict, bar_bottom, bar_top);
    ASSERT_TRUE(bar) << "the disk-conflict bar";
    EXPECT_GT(bar->right - bar->left, 400u);

    // Keep My Changes, the bar's last button, at its right end.
    run_command_output("xdotool mousemove --window " + std::to_string(id) + " " +
                       std::to_string(bar->right - 50) + " " + std::to_string(bar->top + 4) +
                       " click 1 2>/dev/null");
    shot =
        dump_when(id, [&](const std::string& s) { return !differing_box(restored, s, bar_bottom, bar_top); });
    EXPECT_FALSE(differing_box(restored, shot, bar_bottom, bar_top)) << "the bar is gone";
    focus_and(id, "key ctrl+s");
    EXPECT_EQ(await_file("typed more again a on disk\n"), "typed more again a on disk\n")
        << "written at the first save, without a question";
    EXPECT_EQ(close_and_wait(id), 0);
}

// A folder's files as a new user meets them: quick open finds main.c, its
// tab takes typing and saves; a close asks about unsaved text, Don't Save
// closes the tab and reopening brings back the saved text; a file another
// program changed is not overwritten unasked; `.editorconfig` rules apply on
// save.
TEST_F(ZandWindow, DocumentsInTheWindowAsANewUserTriesThem) {
    fs::create_directories(home / "proj/src");
    std::ofstream(home / "proj/src/main.c") << "int main(void) {\n    return 0;\n}\n";
    std::ofstream(home / "proj/src/util.c") << "other\n";
    auto await_file = [&](const fs::path& file, const std::string& text) {
        std::string saved;
        for (int i = 0; i < 300 && saved != text; ++i) {
            std::this_thread::sleep_for(100ms);
            saved = slurp(file);
        }
        return saved;
    };
    // The card or dialog over the editor: a wide box that differs from
    // `before` within the rows given.
    auto wide_change = [&](const std::string& before, uint32_t top, uint32_t bottom) {
        return [&before, top, bottom](const std::string& s) {
            std::optional<Box> box = differing_box(before, s, bottom, top);
            return box && box->right - box->left > 400;
        };
    };

    start({"proj"});
    unsigned long id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    const std::string start_page = dump(id);
    focus_and(id, "key ctrl+p");
    keys("type mai");
    std::string shot = dump_when(id, wide_change(start_page, 50, 130));
    std::optional<Box> card = differing_box(start_page, shot, 130, 50);
    ASSERT_TRUE(card) << "the quick-open card";
    EXPECT_GT(card->right - card->left, 400u);
    keys("key Return");
    // The tab strip names the file once it is open.
    const std::string opened = dump_when(id, [&](const std::string& s) {
        std::optional<Box> tab = differing_box(start_page, s, 40, 10, 500);
        return tab && tab->right > 330;
    });
    keys("type '// typed'");
    keys("key Return ctrl+s");
    EXPECT_EQ(await_file(home / "proj/src/main.c", "// typed\nint main(void) {\n    return 0;\n}\n"),
              "// typed\nint main(void) {\n    return 0;\n}\n");

    // Unsaved text: Ctrl+W asks over the dimmed window; Ctrl+D is Don't Save.
    keys("type more");
    const std::string typed = dump_when(id, [&](const std::string& s) { return s != opened; });
    keys("key ctrl+w");
    // The card can show a frame before the backdrop's fade has begun.
    shot = dump_when(id, [&](const std::string& s) {
        return wide_change(typed, 330, 490)(s) && pixel(s, 300, 700) != pixel(typed, 300, 700);
    });
    std::optional<Box> dialog = differing_box(typed, shot, 490, 330);
    ASSERT_TRUE(dialog) << "the unsaved question";
    EXPECT_NE(pixel(shot, 300, 700), pixel(typed, 300, 700)) << "the backdrop dims the window";
    keys("key ctrl+d");
    shot = dump_when(id, [&](const std::string& s) { return !differing_box(start_page, s, 40, 10, 500); });
    EXPECT_FALSE(differing_box(start_page, shot, 40, 10, 500)) << "no tab is left";
    EXPECT_EQ(slurp(home / "proj/src/main.c"), "// typed\nint main(void) {\n    return 0;\n}\n");
    keys("key ctrl+shift+t");
    shot = dump_when(id, [&](const std::string& s) {
        std::optional<Box> tab = differing_box(start_page, s, 40, 10, 500);
        return tab && tab->right > 330;
    });
    EXPECT_TRUE(differing_box(start_page, shot, 40, 10, 500)) << "the tab is back";

    // Changed by another program: Ctrl+S asks; Escape keeps the other
    // program's text on disk.
    std::this_thread::sleep_for(1100ms);
    std::ofstream(home / "proj/src/main.c") << "changed by another program\n";
    keys("type x");
    const std::string edited = dump(id);
    keys("key ctrl+s");
    shot = dump_when(id, wide_change(edited, 330, 490));
    EXPECT_TRUE(differing_box(edited, shot, 490, 330)) << "the conflict question";
    keys("key Escape");
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(slurp(home / "proj/src/main.c"), "changed by another program\n");

    // `end_of_line = crlf` for the folder: a save writes CR LF.
    std::ofstream(home / "proj/.editorconfig") << "[*]\nend_of_line = crlf\n";
    keys("key ctrl+p");
    keys("type util");
    std::this_thread::sleep_for(500ms);
    keys("key Return");
    std::this_thread::sleep_for(500ms);
    keys("type line");
    keys("key Return ctrl+s");
    EXPECT_EQ(await_file(home / "proj/src/util.c", "line\r\nother\r\n"), "line\r\nother\r\n");
    ::kill(pid, SIGKILL);
    EXPECT_EQ(wait(60s), -1);
}

// Formatting as a new user tries it. A minified JSON file and a user's
// command for JSON: Ctrl+Shift+I spreads the one long line over indented
// rows, and Ctrl+S writes exactly what the tool prints. A Python file in a
// project that asks for a formatter nobody installed: the error notice's
// button opens a tab that says how to install it.
TEST_F(ZandWindow, FormattingAsANewUserTriesIt) {
    if (run_command_output("command -v jq").empty()) GTEST_SKIP() << "jq is not installed";
    WindowManager manager(home);
    ASSERT_TRUE(manager.running()) << slurp(home / "wm.log");
    const std::string minified = R"({"name":"zand","tags":["a","b"],"nested":{"depth":2,"ok":true}})";
    fs::create_directories(home / "proj");
    std::ofstream(home / "proj/data.json") << minified;
    std::ofstream(home / ".config/zand/config.json") << R"({"format":{"commands":{"JSON":"jq ."}}})";
    const std::string by_hand = run_command_output("jq . < " + (home / "proj/data.json").string());
    ASSERT_FALSE(by_hand.empty());
    // The editor's rows, counted by their numbers in the gutter right of the
    // sidebar (indent guides join the text's rows into one block of ink).
    auto rows = [](const std::string& shot) {
        return text_rows(shot, 312, 348, 45, STATUS_BAR_TOP - 4).size();
    };
    // Kept for a human look.

    start({"proj/data.json"});
    unsigned long id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    std::string shot = dump_when(id, [&](const std::string& s) { return rows(s) >= 1; });
    const size_t before = rows(shot);
    focus_and(id, "key ctrl+shift+i");
    shot = dump_when(id, [&](const std::string& s) { return rows(s) >= before + 6; });
    keep(id, "zand-format-json.png");
    EXPECT_GE(rows(shot), before + 6) << "jq's indented lines";
    keys("key ctrl+s");
    std::string saved;
    for (int i = 0; i < 100 && saved != by_hand; ++i) {
        std::this_thread::sleep_for(100ms);
        saved = slurp(home / "proj/data.json");
    }
    EXPECT_EQ(saved, by_hand);
    send_delete_window(id);
    EXPECT_EQ(wait(60s), 0);

    if (!run_command_output("command -v black").empty()) GTEST_SKIP() << "black is installed";
    fs::create_directories(home / "py");
    std::ofstream(home / "py/pyproject.toml") << "[tool.black]\nline-length = 88\n";
    std::ofstream(home / "py/a.py") << "x=1\n";
    fs::remove(home / ".config/zand/config.json");
    start({"py/a.py"});
    id = mapped_window("^~/py$");
    ASSERT_NE(id, 0u);
    const std::string plain = dump_when(id, [&](const std::string& s) { return rows(s) >= 1; });
    const size_t one_line = rows(plain);
    focus_and(id, "key ctrl+shift+i");
    // The notice at the top right of the editor, its button at its right
    // end; the caret's blink on the left is no part of it.
    std::optional<Box> notice;
    auto find_notice = [&](const std::string& s) {
        notice.reset();
        for (uint32_t y = 40; y < 200; ++y)
            for (uint32_t x = 700; x < 1280; ++x) {
                if (xwd_pixel(plain, x, y) == xwd_pixel(s, x, y)) continue;
                if (!notice) notice = Box{x, y, x, y};
                notice->left = std::min(notice->left, x);
                notice->right = std::max(notice->right, x);
                notice->top = std::min(notice->top, y);
                notice->bottom = std::max(notice->bottom, y);
            }
        return notice && notice->right - notice->left > 200;
    };
    shot = dump_when(id, find_notice);
    keep(id, "zand-format-notice.png");
    ASSERT_TRUE(notice) << "the error notice";
    const uint32_t button_y = (notice->top + notice->bottom) / 2;
    keys("mousemove --window " + std::to_string(id) + " " + std::to_string(notice->right - 24) + " " +
         std::to_string(button_y) + " click 1");
    shot = dump_when(id, [&](const std::string& s) { return rows(s) >= one_line + 5; });
    keep(id, "zand-format-install-hint.png");
    EXPECT_GE(rows(shot), one_line + 5) << "the install hint's lines";
    send_delete_window(id);
    EXPECT_EQ(wait(60s), 0);
}

// The pids of a process's children.
std::vector<pid_t> children_of(pid_t pid) {
    std::vector<pid_t> out;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::istringstream list(slurp(task.path() / "children"));
        for (pid_t child; list >> child;)
            out.push_back(child);
    }
    return out;
}
std::string process_name(pid_t pid) {
    std::string name = slurp("/proc/" + std::to_string(pid) + "/comm");
    while (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

TEST_F(ZandWindow, TheTerminalAsANewUserTriesIt) {
    WindowManager manager(home);
    ASSERT_TRUE(manager.running()) << slurp(home / "wm.log");
    fs::create_directories(home / "proj");
    std::ofstream(home / "proj/notes.txt") << "notes\n";
    // The terminal is a module the user switches on.
    std::ofstream(home / ".config/zand/config.json") << R"({"terminal":{"enabled":true}})";

    start({"proj/notes.txt"}, {{"SHELL", "/bin/bash"}});
    unsigned long id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    const std::string before = dump_when(
        id, [&](const std::string& s) { return text_rows(s, 312, 348, 45, STATUS_BAR_TOP - 4).size() >= 1; });
    focus_and(id, "key ctrl+grave");
    // The panel takes the lower part of the editor area: its header starts
    // well above the status bar (its body shares the editor's background, so
    // only the header and the prompt differ from before).
    std::string shot = dump_when(id, [&](const std::string& s) {
        std::optional<Box> changed = differing_box(before, s, STATUS_BAR_TOP - 4, 400);
        return changed && changed->top + 150 < STATUS_BAR_TOP;
    });
    keep(id, "zand-terminal-panel.png");
    std::optional<Box> changed = differing_box(before, shot, STATUS_BAR_TOP - 4, 400);
    ASSERT_TRUE(changed) << "the panel's room";
    EXPECT_LT(changed->top + 150, STATUS_BAR_TOP);

    // zand runs its helper, which runs bash.
    pid_t helper = -1, shell = -1;
    for (int i = 0; i < 200 && shell < 0; ++i) {
        std::this_thread::sleep_for(50ms);
        for (pid_t child : children_of(pid))
            if (process_name(child) == "zand-pty") {
                helper = child;
                for (pid_t grandchild : children_of(child))
                    if (process_name(grandchild) == "bash") shell = grandchild;
            }
    }
    ASSERT_GT(helper, 0) << "zand-pty under zand";
    ASSERT_GT(shell, 0) << "bash under zand-pty";

    keys("type --delay 30 'echo hi > out.txt'");
    keys("key Return");
    std::string written;
    for (int i = 0; i < 200 && written != "hi\n"; ++i) {
        std::this_thread::sleep_for(50ms);
        written = slurp(home / "proj/out.txt");
    }
    EXPECT_EQ(written, "hi\n");
    send_delete_window(id);
    EXPECT_EQ(wait(60s), 0);
    // Closing the window ended the helper and its shell.
    for (int i = 0; i < 100 && ::kill(helper, 0) == 0; ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_NE(::kill(helper, 0), 0);
}

// The terminal's painting as a new user meets it: a coloured run and `ls`
// colours in the grid, then a failed compile whose error location the next
// error key selects and Enter opens in the editor.
TEST_F(ZandWindow, TheTerminalPaintsAndOpensAnErrorLocation) {
    WindowManager manager(home);
    ASSERT_TRUE(manager.running()) << slurp(home / "wm.log");
    fs::create_directories(home / "proj/docs");
    std::ofstream(home / "proj/notes.txt") << "notes\n";
    std::ofstream(home / "proj/a.c") << "int main(void) { return missing; }\n";
    std::ofstream(home / ".config/zand/config.json") << R"({"terminal":{"enabled":true}})";
    // The longest run of pixels on one row that `is` accepts, below `top`.
    auto longest_run = [&](const std::string& shot, uint32_t top, auto is) {
        uint32_t best = 0;
        for (uint32_t y = top; y < STATUS_BAR_TOP; ++y) {
            uint32_t run = 0;
            for (uint32_t x = 0; x < 1280; ++x) {
                run = is(pixel(shot, x, y)) ? run + 1 : 0;
                best = std::max(best, run);
            }
        }
        return best;
    };
    // The themes' reds are soft: well above green and blue.
    auto red = [](uint32_t p) {
        int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
        return r > 150 && r > g + 60 && r > b + 60;
    };

    start({"proj/notes.txt"}, {{"SHELL", "/bin/bash"}});
    unsigned long id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    const std::string before = dump_when(
        id, [&](const std::string& s) { return text_rows(s, 312, 348, 45, STATUS_BAR_TOP - 4).size() >= 1; });
    focus_and(id, "key ctrl+grave");
    // The header with its tab, and the prompt in the grid.
    std::string shot = dump_when(id, [&](const std::string& s) {
        std::optional<Box> changed = differing_box(before, s, STATUS_BAR_TOP - 4, 500);
        return changed && changed->bottom - changed->top > 150 &&
               text_rows(s, 20, 1200, changed->top + 45, STATUS_BAR_TOP - 4).size() >= 1;
    });
    keep(id, "zand-terminal-prompt.png");
    std::optional<Box> panel = differing_box(before, shot, STATUS_BAR_TOP - 4, 400);
    ASSERT_TRUE(panel) << "the panel's room";
    const uint32_t panel_top = panel->top;
    EXPECT_GE(text_rows(shot, 20, 1200, panel_top + 45, STATUS_BAR_TOP - 4).size(), 1u) << "the prompt";

    // A red run of 60 cells.
    keys("type --delay 20 \"printf '\\\\e[41m%60s\\\\e[0m\\\\n' ''\"");
    keys("key Return");
    shot = dump_when(id, [&](const std::string& s) { return longest_run(s, panel_top, red) > 300; });
    keep(id, "zand-terminal-red.png");
    EXPECT_GT(longest_run(shot, panel_top, red), 300u) << "60 red cells";

    // `ls` in colour: the folder in the palette's blue.
    auto blue = [](uint32_t p) {
        int r = (p >> 16) & 0xff, b = p & 0xff;
        return b > 150 && b > r + 50;
    };
    keys("type --delay 20 'ls --color=always'");
    keys("key Return");
    shot = dump_when(id, [&](const std::string& s) { return longest_run(s, panel_top, blue) >= 2; });
    keep(id, "zand-terminal-ls.png");
    EXPECT_GE(longest_run(shot, panel_top, blue), 2u) << "the folder's colour";

    // A failed compile, next error, Enter: a.c opens in the editor above.
    keys("type --delay 20 'cc -c a.c -o /dev/null'");
    keys("key Return");
    std::this_thread::sleep_for(3s);
    const std::string compiled = dump(id);
    keys("key F8");
    std::this_thread::sleep_for(1s);
    keys("key Return");
    shot = dump_when(id, [&](const std::string& s) {
        std::optional<Box> changed = differing_box(compiled, s, panel_top - 10, 60);
        return changed && changed->bottom - changed->top > 10;
    });
    keep(id, "zand-terminal-error-opened.png");
    std::optional<Box> editor_changed = differing_box(compiled, shot, panel_top - 10, 60);
    ASSERT_TRUE(editor_changed) << "a.c opened above the panel";
    send_delete_window(id);
    EXPECT_EQ(wait(60s), 0);
}

// Git as a new user meets it: in a repository with a modified and a new
// file, the Git panel lists both in their colours, and a message typed with
// Ctrl+Enter commits them.
TEST_F(ZandWindow, TheCommitPanelCommitsWhatChanged) {
    WindowManager manager(home);
    ASSERT_TRUE(manager.running()) << slurp(home / "wm.log");
    const fs::path repo = home / "proj";
    fs::create_directories(repo);
    auto git = [&](const std::string& args) {
        return run_command_output("GIT_CONFIG_NOSYSTEM=1 HOME=" + home.string() + " git -C " + repo.string() +
                                  " " + args + " 2>&1");
    };
    git("init -q -b main");
    git("config user.name Tester");
    git("config user.email tester@example.invalid");
    std::ofstream(repo / "a.txt") << "one\n";
    git("add a.txt");
    git("commit -q -m first");
    std::ofstream(repo / "a.txt") << "one\ntwo\n";
    std::ofstream(repo / "new.txt") << "new\n";
    std::ofstream(home / ".config/zand/config.json") << R"({"git":{"enabled":true}})";
    // Pixels of the sidebar close to a theme colour (the default dark
    // theme's modified and added colours).
    auto sidebar_pixels = [&](const std::string& shot, uint32_t rgb) {
        size_t count = 0;
        for (uint32_t y = 40; y < STATUS_BAR_TOP; ++y)
            for (uint32_t x = 0; x < 300; ++x) {
                const uint32_t p = pixel(shot, x, y);
                int dr = int((p >> 16) & 0xff) - int((rgb >> 16) & 0xff);
                int dg = int((p >> 8) & 0xff) - int((rgb >> 8) & 0xff);
                int db = int(p & 0xff) - int(rgb & 0xff);
                if (std::abs(dr) < 28 && std::abs(dg) < 28 && std::abs(db) < 28) ++count;
            }
        return count;
    };
    constexpr uint32_t MODIFIED = 0x72a7ec, ADDED = 0x5fbfa0;

    start({"proj/a.txt"}, {{"GIT_CONFIG_NOSYSTEM", "1"}});
    unsigned long id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    const std::string before = dump_when(
        id, [&](const std::string& s) { return text_rows(s, 312, 348, 45, STATUS_BAR_TOP - 4).size() >= 1; });
    focus_and(id, "key ctrl+shift+g");
    std::string shot = dump_when(id, [&](const std::string& s) {
        std::optional<Box> changed = differing_box(before, s, STATUS_BAR_TOP, 40, 300);
        return changed && changed->bottom - changed->top > 40 && sidebar_pixels(s, MODIFIED) >= 3 &&
               sidebar_pixels(s, ADDED) >= 3;
    });
    keep(id, "zand-commit-panel.png");
    EXPECT_GE(sidebar_pixels(shot, MODIFIED), 3u) << "a.txt's row in the modified colour";
    EXPECT_GE(sidebar_pixels(shot, ADDED), 3u) << "new.txt's row in the added colour";

    keys("type --delay 30 'Second change'");
    keys("key ctrl+Return");
    std::string subject;
    for (int i = 0; i < 200 && subject != "Second change\n"; ++i) {
        std::this_thread::sleep_for(100ms);
        subject = git("log -1 --format=%s");
    }
    EXPECT_EQ(subject, "Second change\n");
    EXPECT_EQ(git("status --porcelain"), "");
    shot = dump(id);
    keep(id, "zand-commit-panel-committed.png");
    send_delete_window(id);
    EXPECT_EQ(wait(60s), 0);
}

// A commit-panel button as a new user rests the pointer on it: half a
// second later a card below it names what it does, and it goes when the
// pointer leaves.
TEST_F(ZandWindow, ACommitPanelButtonShowsItsTooltip) {
    WindowManager manager(home);
    ASSERT_TRUE(manager.running()) << slurp(home / "wm.log");
    const fs::path repo = home / "proj";
    fs::create_directories(repo);
    auto git = [&](const std::string& args) {
        return run_command_output("GIT_CONFIG_NOSYSTEM=1 HOME=" + home.string() + " git -C " + repo.string() +
                                  " " + args + " 2>&1");
    };
    git("init -q -b main");
    git("config user.name Tester");
    git("config user.email tester@example.invalid");
    std::ofstream(repo / "a.txt") << "one\n";
    git("add a.txt");
    git("commit -q -m first");
    std::ofstream(repo / "a.txt") << "one\ntwo\n";
    std::ofstream(home / ".config/zand/config.json") << R"({"git":{"enabled":true}})";

    start({"proj/a.txt"}, {{"GIT_CONFIG_NOSYSTEM", "1"}});
    unsigned long id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    const std::string first = dump_when(
        id, [&](const std::string& s) { return text_rows(s, 312, 348, 45, STATUS_BAR_TOP - 4).size() >= 1; });
    focus_and(id, "key ctrl+shift+g");
    dump_when(id, [&](const std::string& s) {
        std::optional<Box> changed = differing_box(first, s, STATUS_BAR_TOP, 40, 300);
        return changed && changed->bottom - changed->top > 40;
    });
    // The panel's history button: 24 px square, 80 px from the 300 px
    // sidebar's right edge, 50 px down.
    constexpr uint32_t BUTTON_X = 220, BUTTON_Y = 50, BUTTON = 24;
    const std::string window = std::to_string(id);
    run_command_output("xdotool mousemove --window " + window + " 600 400 2>/dev/null");
    const std::string before = settled(id);
    run_command_output("xdotool mousemove --window " + window + " " + std::to_string(BUTTON_X + BUTTON / 2) + " " +
                       std::to_string(BUTTON_Y + BUTTON / 2) + " 2>/dev/null");
    // The card: below the button, centred on it, in the floating-box fill
    // (the dark theme's #23272e) with its text inked on it.
    constexpr uint32_t CARD = 0x23272e;
    constexpr uint32_t CARD_TOP = BUTTON_Y + BUTTON + 6;
    auto card_shown = [&](const std::string& s) {
        return pixel(s, BUTTON_X + BUTTON / 2, CARD_TOP + 2) == CARD &&
               ink(s, BUTTON_X - 40, BUTTON_X + BUTTON + 40, CARD_TOP + 4, CARD_TOP + 22, CARD) > 20;
    };
    const std::string shot = dump_when(id, card_shown);
    keep(id, "zand-commit-panel-tooltip.png");
    ASSERT_TRUE(card_shown(shot)) << "no tooltip card below the history button";
    EXPECT_FALSE(card_shown(before));
    // Only the button's hover and the card below it changed.
    const std::optional<Box> changed = differing_box(before, shot, STATUS_BAR_TOP);
    ASSERT_TRUE(changed);
    EXPECT_GE(changed->top, BUTTON_Y);
    EXPECT_LE(changed->bottom, CARD_TOP + 26 + 24) << "the card is one line high, with its shadow";
    // The card is centred on the button and holds one row of text, "Git
    // log" and its key apart.
    uint32_t left = BUTTON_X + BUTTON / 2, right = left;
    while (left > 0 && pixel(shot, left - 1, CARD_TOP + 2) == CARD) --left;
    while (pixel(shot, right + 1, CARD_TOP + 2) == CARD) ++right;
    // (The panel sits a few pixels inside the 300 px column.)
    EXPECT_NEAR(double(left + right) / 2, BUTTON_X + BUTTON / 2.0, 6);
    EXPECT_GT(right - left, 60u);
    const std::vector<TextRow> rows = text_rows(shot, left + 2, right - 2, CARD_TOP + 2, CARD_TOP + 24);
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_GE(ink_clusters(shot, left + 2, right - 2, CARD_TOP + 2, CARD_TOP + 24, CARD, 12).size(), 2u)
        << "the label and the shortcut";

    run_command_output("xdotool mousemove --window " + window + " 600 400 2>/dev/null");
    const std::string after = dump_when(id, [&](const std::string& s) { return !card_shown(s); });
    EXPECT_FALSE(card_shown(after)) << "the card goes with the pointer";
    send_delete_window(id);
    EXPECT_EQ(wait(60s), 0);
}

TEST_F(ZandWindow, ConflictsAndChangeMarkersAsANewUserMeetsThem) {
    WindowManager manager(home);
    ASSERT_TRUE(manager.running()) << slurp(home / "wm.log");
    auto git_in = [&](const fs::path& repo) {
        return [this, repo](const std::string& args) {
            return run_command_output("GIT_CONFIG_NOSYSTEM=1 HOME=" + home.string() + " git -C " +
                                      repo.string() + " " + args + " 2>&1");
        };
    };
    auto make_repo = [&](const fs::path& repo) {
        fs::create_directories(repo);
        auto git = git_in(repo);
        git("init -q -b main");
        git("config user.name Tester");
        git("config user.email tester@example.invalid");
    };
    std::ofstream(home / ".config/zand/config.json") << R"({"git":{"enabled":true}})";

    // 1. Two changed lines of a committed file: bars in the gutter's change
    // strip beside them (18 to 11 px left of the gutter's right edge), none
    // beside the lines between.
    const fs::path proj = home / "proj";
    make_repo(proj);
    std::ofstream(proj / "a.txt") << "one\ntwo\nthree\nfour\nfive\n";
    git_in(proj)("add a.txt");
    git_in(proj)("commit -q -m first");
    std::ofstream(proj / "a.txt") << "one\nTWO\nthree\nFOUR\nfive\n";
    // The gutter of a six-line file ends at x 353, right of the sidebar.
    constexpr uint32_t LINE_1 = 46, ROW = 18, GUTTER_RIGHT = 353, EMPTY_LINE = 5;
    // Pixels of the strip on a line that differ from the same place on the
    // empty last line, which is unchanged and holds no caret.
    auto strip_marks = [&](const std::string& shot, uint32_t line) {
        size_t count = 0;
        for (uint32_t y = LINE_1 + line * ROW + 2; y < LINE_1 + (line + 1) * ROW - 2; ++y)
            for (uint32_t x = GUTTER_RIGHT - 18; x < GUTTER_RIGHT - 11; ++x)
                count += pixel(shot, x, y) != pixel(shot, x, y + (EMPTY_LINE - line) * ROW);
        return count;
    };
    start({"proj/a.txt"}, {{"GIT_CONFIG_NOSYSTEM", "1"}});
    unsigned long id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    std::string shot = dump_when(
        id, [&](const std::string& s) { return strip_marks(s, 1) >= 20 && strip_marks(s, 3) >= 20; });
    keep(id, "zand-change-markers.png");
    EXPECT_GE(strip_marks(shot, 1), 20u) << "the bar beside TWO";
    EXPECT_GE(strip_marks(shot, 3), 20u) << "the bar beside FOUR";
    EXPECT_EQ(strip_marks(shot, 2), 0u) << "no bar beside three";
    EXPECT_EQ(strip_marks(shot, 4), 0u) << "no bar beside five";
    send_delete_window(id);
    EXPECT_EQ(wait(60s), 0);

    // 2. A file a merge left in conflict: the merge card's rightmost button
    // is Accept All Incoming, then (the markers gone, git still listing the
    // file unmerged) Mark as Resolved.
    const fs::path merge = home / "merge";
    make_repo(merge);
    auto git = git_in(merge);
    std::ofstream(merge / "b.txt") << "base\n";
    git("add b.txt");
    git("commit -q -m base");
    git("checkout -q -b feature");
    std::ofstream(merge / "b.txt") << "theirs\n";
    git("commit -q -am theirs");
    git("checkout -q main");
    std::ofstream(merge / "b.txt") << "ours\n";
    git("commit -q -am ours");
    git("merge -q feature");
    ASSERT_EQ(git("status --porcelain"), "UU b.txt\n");
    start({"merge/b.txt"}, {{"GIT_CONFIG_NOSYSTEM", "1"}});
    id = mapped_window("^~/merge$");
    ASSERT_NE(id, 0u);
    // The card: its box right of the editor's middle, 8 px under the top.
    constexpr uint32_t CARD_TOP = 46 + 8, BUTTON_Y = CARD_TOP + 6 + 12, RIGHT_BUTTON_X = 1280 - 8 - 8 - 12;
    auto card_shown = [&](const std::string& s) {
        size_t differing = 0;
        for (uint32_t x = 900; x < 1270; ++x)
            differing += pixel(s, x, BUTTON_Y) != pixel(s, x, CARD_TOP - 4);
        return differing > 100;
    };
    const std::string conflicted = dump_when(id, card_shown);
    keep(id, "zand-merge-card.png");
    ASSERT_TRUE(card_shown(conflicted)) << "the merge card";
    keys("mousemove --window " + std::to_string(id) + " " + std::to_string(RIGHT_BUTTON_X) + " " +
         std::to_string(BUTTON_Y) + " click 1");
    shot = dump_when(id, [&](const std::string& s) { return card_shown(s) && s != conflicted; });
    keep(id, "zand-merge-card-resolved.png");
    keys("mousemove --window " + std::to_string(id) + " " + std::to_string(RIGHT_BUTTON_X) + " " +
         std::to_string(BUTTON_Y) + " click 1");
    std::string status;
    for (int i = 0; i < 200 && status != "M  b.txt\n"; ++i) {
        std::this_thread::sleep_for(100ms);
        status = git("status --porcelain");
    }
    EXPECT_EQ(status, "M  b.txt\n");
    EXPECT_EQ(slurp(merge / "b.txt"), "theirs\n");
    keep(id, "zand-merge-resolved.png");
    send_delete_window(id);
    EXPECT_EQ(wait(60s), 0);
}

// Blame as a new user turns it on from the palette: the text moves right by
// the column, and the column shows who made the commit.
TEST_F(ZandWindow, BlameAsANewUserTriesIt) {
    WindowManager manager(home);
    ASSERT_TRUE(manager.running()) << slurp(home / "wm.log");
    const fs::path repo = home / "proj";
    fs::create_directories(repo);
    auto git = [&](const std::string& args) {
        return run_command_output("GIT_CONFIG_NOSYSTEM=1 HOME=" + home.string() + " git -C " + repo.string() +
                                  " " + args + " 2>&1");
    };
    git("init -q -b main");
    git("config user.name Tester");
    git("config user.email tester@example.invalid");
    std::ofstream(repo / "a.txt") << "alpha line\nbeta line\n";
    git("add a.txt");
    git("commit -q -m 'Add two lines'");
    std::ofstream(home / ".config/zand/config.json") << R"({"git":{"enabled":true}})";
    // The editor's rows right of its left edge, short of the overview ruler.
    auto rows = [](const std::string& shot) { return text_rows(shot, 310, 1200, 45, STATUS_BAR_TOP - 4); };

    start({"proj/a.txt"}, {{"GIT_CONFIG_NOSYSTEM", "1"}});
    unsigned long id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    const std::string before = dump_when(id, [&](const std::string& s) { return rows(s).size() >= 2; });
    keep(id, "zand-blame-before.png");
    const std::vector<TextRow> plain = rows(before);
    ASSERT_GE(plain.size(), 2u);
    focus_and(id, "key ctrl+shift+p");
    keys("type --delay 30 'git: blame'");
    keys("key Return");
    // Until the palette has shrunk away and the text moved.
    const std::string shot = dump_when(id, [&](const std::string& s) {
        const std::vector<TextRow> now = rows(s);
        return !now.empty() && now[0].right == plain[0].right + 176;
    });
    keep(id, "zand-blame.png");
    const std::vector<TextRow> blamed = rows(shot);
    ASSERT_GE(blamed.size(), 1u);
    EXPECT_EQ(blamed[0].right, plain[0].right + 176) << "the first line's end, 176 px further right";
    // The column at the gutter's left: the first pixels that changed; the
    // author's name a little right of its age bar, on the first line's row
    // (ink: unlike the pixel just above the row's text).
    const std::optional<Box> changed = differing_box(before, shot, STATUS_BAR_TOP, 45, 1200);
    ASSERT_TRUE(changed);
    size_t ink = 0;
    const uint32_t row_top = blamed[0].top;
    for (uint32_t y = row_top; y < row_top + 14; ++y)
        for (uint32_t x = changed->left + 10; x < changed->left + 120; ++x)
            ink += xwd_pixel(shot, x, y) != xwd_pixel(shot, x, row_top - 2);
    EXPECT_GT(ink, 20u) << "the author's name in the column";
    send_delete_window(id);
    EXPECT_EQ(wait(60s), 0);
}

// Git diff tabs as a new user opens them from the palette: the changed file's
// diff adds one tab, asking again adds none, and a file equal to HEAD opens
// no tab.
TEST_F(ZandWindow, DiffTabsAsANewUserOpensThem) {
    WindowManager manager(home);
    ASSERT_TRUE(manager.running()) << slurp(home / "wm.log");
    const fs::path repo = home / "proj";
    fs::create_directories(repo);
    auto git = [&](const std::string& args) {
        return run_command_output("GIT_CONFIG_NOSYSTEM=1 HOME=" + home.string() + " git -C " + repo.string() +
                                  " " + args + " 2>&1");
    };
    git("init -q -b main");
    git("config user.name Tester");
    git("config user.email tester@example.invalid");
    std::ofstream(repo / "f.txt") << "first line\nsecond line\nthird line\n";
    std::ofstream(repo / "g.txt") << "unchanged\n";
    git("add f.txt g.txt");
    git("commit -q -m first");
    std::ofstream(repo / "f.txt") << "first line, changed\nsecond line\nthird line\n";
    std::ofstream(home / ".config/zand/config.json") << R"({"git":{"enabled":true}})";
    // The tab strip right of the sidebar, and the end of its last label.
    auto strip = [&](const std::string& xwd) {
        std::string band;
        for (uint32_t y = 8; y < 44; ++y)
            for (uint32_t x = 306; x < 1170; ++x)
                band += std::to_string(pixel(xwd, x, y)) + ",";
        return band;
    };
    auto show_changes = [&] {
        keys("key ctrl+shift+p");
        keys("type --delay 30 'git: show changes'");
        keys("key Return");
    };

    start({"proj/f.txt", "proj/g.txt"}, {{"GIT_CONFIG_NOSYSTEM", "1"}});
    unsigned long id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    dump_when(id, [&](const std::string& s) {
        return text_rows(s, 312, 1200, 45, STATUS_BAR_TOP - 4).size() >= 1;
    });
    focus_and(id, "");
    const std::string two_files = settled(id);
    keep(id, "zand-diff-tabs-start.png");

    // g.txt, active, is equal to HEAD: a notice, no tab.
    show_changes();
    std::string shot = dump_when(id, [&](const std::string& s) {
        return differing_box(two_files, s, STATUS_BAR_TOP, 44).has_value();
    });
    shot = settled(id);
    keep(id, "zand-diff-tabs-identical.png");
    EXPECT_EQ(strip(shot), strip(two_files)) << "no tab for a file equal to HEAD";

    // f.txt: one more tab, at the end of the strip.
    keys("key ctrl+Prior");
    const std::string on_f = settled(id);
    show_changes();
    shot = dump_when(id, [&](const std::string& s) { return tab_labels_end(s) > tab_labels_end(on_f) + 40; });
    const std::string with_diff = settled(id);
    keep(id, "zand-diff-tabs-opened.png");
    EXPECT_GT(tab_labels_end(with_diff), tab_labels_end(on_f) + 40) << "a third tab";

    // Back on f.txt and asked again: the same tab shows again, none is
    // added.
    keys("key ctrl+Prior");
    keys("key ctrl+Prior");
    const std::string back = settled(id);
    EXPECT_NE(strip(back), strip(with_diff)) << "f.txt active again";
    show_changes();
    shot = dump_when(id, [&](const std::string& s) { return strip(s) == strip(with_diff); });
    shot = settled(id);
    keep(id, "zand-diff-tabs-again.png");
    EXPECT_EQ(strip(shot), strip(with_diff)) << "the diff tab active again, no fourth tab";
    send_delete_window(id);
    EXPECT_EQ(wait(60s), 0);
}

// The history of a repository as a new user opens it: Ctrl+9 adds the
// "Git Log" tab, Down selects the commit below the newest and Enter opens its
// changed file as a diff tab.
TEST_F(ZandWindow, HistoryTabAsANewUserOpensIt) {
    WindowManager manager(home);
    ASSERT_TRUE(manager.running()) << slurp(home / "wm.log");
    const fs::path repo = home / "proj";
    fs::create_directories(repo);
    const std::string git_env =
        "GIT_CONFIG_NOSYSTEM=1 HOME=" + home.string() + " git -C " + repo.string() + " ";
    run_command_output(git_env + "init -q -b main 2>&1");
    {
        // 300 commits, each changing one of five files.
        std::ofstream stream(home / "history.fi");
        for (int i = 1; i <= 300; ++i) {
            const std::string content = "line " + std::to_string(i) + "\n";
            stream << "commit refs/heads/main\nmark :" << i << "\ncommitter Tester <tester@example.invalid> "
                   << 1'700'000'000 + i * 60 << " +0000\ndata 11\ncommit "
                   << (i < 100 ? i < 10 ? "00" : "0" : "") << i << "\n";
            if (i > 1) stream << "from :" << i - 1 << "\n";
            stream << "M 100644 inline f" << i % 5 << ".txt\ndata " << content.size() << "\n"
                   << content << "\n";
        }
    }
    ASSERT_EQ(std::system((git_env + "fast-import --quiet < " + (home / "history.fi").string()).c_str()), 0);
    run_command_output(git_env + "reset -q --hard 2>&1");
    std::ofstream(home / ".config/zand/config.json") << R"({"git":{"enabled":true}})";

    start({"proj/f1.txt"}, {{"GIT_CONFIG_NOSYSTEM", "1"}});
    unsigned long id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    dump_when(id, [&](const std::string& s) {
        return text_rows(s, 312, 1200, 45, STATUS_BAR_TOP - 4).size() >= 1;
    });
    focus_and(id, "");
    const std::string one_file = settled(id);
    keep(id, "zand-history-start.png");

    keys("key ctrl+9");
    std::string shot = dump_when(
        id, [&](const std::string& s) { return tab_labels_end(s) > tab_labels_end(one_file) + 40; });
    const std::string with_log = settled(id);
    keep(id, "zand-history-log.png");
    EXPECT_GT(tab_labels_end(with_log), tab_labels_end(one_file) + 40) << "a \"Git Log\" tab";
    EXPECT_TRUE(differing_box(one_file, with_log, STATUS_BAR_TOP, 44).has_value()) << "the log shows";

    keys("key Down");
    keys("key Return");
    shot = dump_when(id,
                     [&](const std::string& s) { return tab_labels_end(s) > tab_labels_end(with_log) + 40; });
    const std::string with_diff = settled(id);
    keep(id, "zand-history-diff.png");
    EXPECT_GT(tab_labels_end(with_diff), tab_labels_end(with_log) + 40) << "the commit's file as a diff tab";
    send_delete_window(id);
    EXPECT_EQ(wait(60s), 0);
}

namespace {

// Pixels of exactly `colour` in the box.
size_t pixels_of(const std::string& xwd, uint32_t left, uint32_t right, uint32_t top, uint32_t bottom,
                 uint32_t colour) {
    size_t n = 0;
    for (uint32_t y = top; y < bottom; ++y)
        for (uint32_t x = left; x < right; ++x)
            if ((xwd_pixel(xwd, x, y).value_or(0) & 0xffffff) == colour) ++n;
    return n;
}

// The first row of the box holding `colour`, if any.
std::optional<uint32_t> first_row_of(const std::string& xwd, uint32_t left, uint32_t right, uint32_t top,
                                     uint32_t bottom, uint32_t colour) {
    for (uint32_t y = top; y < bottom; ++y)
        if (pixels_of(xwd, left, right, y, y + 1, colour) > 0) return y;
    return std::nullopt;
}

} // namespace

TEST_F(ZandWindow, DiffAndHistoryTabsAsANewUserMeetsThem) {
    WindowManager manager(home);
    ASSERT_TRUE(manager.running()) << slurp(home / "wm.log");
    const fs::path repo = home / "proj";
    fs::create_directories(repo);
    const std::string git = "GIT_CONFIG_NOSYSTEM=1 HOME=" + home.string() + " git -C " + repo.string() + " ";
    run_command_output(git + "init -q -b main 2>&1");
    std::string text;
    for (int i = 1; i <= 30; ++i)
        text += "line " + std::to_string(i) + "\n";
    {
        // A file, then a branch merged back into main.
        std::ofstream stream(home / "merged.fi");
        auto commit = [&](const std::string& ref, int mark, int from, int merge, const std::string& file,
                          const std::string& content) {
            stream << "commit " << ref << "\nmark :" << mark << "\ncommitter Tester <tester@example.invalid> "
                   << 1'700'000'000 + mark * 60 << " +0000\ndata 6\nstep " << mark << "\n";
            if (from) stream << "from :" << from << "\n";
            if (merge) stream << "merge :" << merge << "\n";
            if (!file.empty())
                stream << "M 100644 inline " << file << "\ndata " << content.size() << "\n"
                       << content << "\n";
        };
        commit("refs/heads/main", 1, 0, 0, "f.txt", text);
        commit("refs/heads/topic", 2, 1, 0, "g.txt", "g\n");
        commit("refs/heads/main", 3, 1, 0, "h.txt", "h\n");
        commit("refs/heads/main", 4, 3, 2, "", "");
    }
    ASSERT_EQ(std::system((git + "fast-import --quiet < " + (home / "merged.fi").string()).c_str()), 0);
    run_command_output(git + "reset -q --hard 2>&1");
    // "line 3" deleted near the top, a line added near the end.
    std::string changed = text;
    changed.erase(changed.find("line 3\n"), 7);
    changed.insert(changed.find("line 28\n"), "added here\n");
    std::ofstream(repo / "f.txt") << changed;
    std::ofstream(home / ".config/zand/config.json") << R"({"git":{"enabled":true}})";

    start({"proj/f.txt"}, {{"GIT_CONFIG_NOSYSTEM", "1"}});
    unsigned long id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    dump_when(id, [&](const std::string& s) {
        return text_rows(s, 312, 1200, 45, STATUS_BAR_TOP - 4).size() >= 1;
    });
    focus_and(id, "");
    const std::string file = settled(id);

    // The command palette's "Git: Open Changes".
    keys("key ctrl+shift+p");
    std::this_thread::sleep_for(500ms);
    keys("type 'Open Changes'");
    std::this_thread::sleep_for(300ms);
    keys("key Return");
    constexpr uint32_t LEFT = 306, RIGHT = 1280, TOP = 90, MIDDLE = (LEFT + RIGHT) / 2;
    constexpr uint32_t ADDED = 0x253535, DELETED = 0x382c2e, DELETED_EDGE = 0x66413e;
    dump_when(id, [&](const std::string& s) {
        return pixels_of(s, MIDDLE, RIGHT, TOP, STATUS_BAR_TOP, ADDED) > 0;
    });
    const std::string diff = settled(id);
    keep(id, "zand-diff-tab.png");
    EXPECT_GT(pixels_of(diff, LEFT, MIDDLE, TOP, STATUS_BAR_TOP, DELETED), 1000u) << "the deleted row, left";
    EXPECT_GT(pixels_of(diff, MIDDLE, RIGHT, TOP, STATUS_BAR_TOP, ADDED), 1000u) << "the added row, right";
    EXPECT_EQ(pixels_of(diff, MIDDLE + 40, RIGHT, TOP, STATUS_BAR_TOP, DELETED), 0u)
        << "no deleted row, right";

    // Each change: a click on the right text of its row, then Revert Change.
    const std::string window = std::to_string(id);
    auto click_right = [&](uint32_t y) {
        run_command_output("xdotool mousemove --window " + window + " " + std::to_string(MIDDLE + 120) + " " +
                           std::to_string(y) + " click 1 2>/dev/null");
        std::this_thread::sleep_for(300ms);
        keys("key ctrl+k ctrl+r");
    };
    const std::optional<uint32_t> added = first_row_of(diff, MIDDLE + 40, RIGHT, TOP, STATUS_BAR_TOP, ADDED);
    ASSERT_TRUE(added);
    click_right(*added + 6);
    std::string shot = dump_when(id, [&](const std::string& s) {
        return pixels_of(s, MIDDLE, RIGHT, TOP, STATUS_BAR_TOP, ADDED) == 0;
    });
    EXPECT_EQ(pixels_of(shot, MIDDLE, RIGHT, TOP, STATUS_BAR_TOP, ADDED), 0u) << "the added line reverted";
    // The deleted line's place on the right is a thin line in its ramp; the
    // right text's row below it is the line after the deleted one.
    const std::string one_left = settled(id);
    const std::optional<uint32_t> gap =
        first_row_of(one_left, MIDDLE + 40, RIGHT, TOP, STATUS_BAR_TOP, DELETED_EDGE);
    ASSERT_TRUE(gap);
    click_right(*gap + 9);
    shot = dump_when(id, [&](const std::string& s) {
        return pixels_of(s, LEFT, MIDDLE, TOP, STATUS_BAR_TOP, DELETED) == 0;
    });
    keep(id, "zand-diff-reverted.png");
    keys("key ctrl+s");
    std::string quiet;
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(100ms);
        quiet = run_command_output(git + "diff --quiet && echo same");
        if (quiet.find("same") != std::string::npos) break;
    }
    EXPECT_NE(quiet.find("same"), std::string::npos)
        << "both changes reverted and saved: " << slurp(repo / "f.txt");

    // The history: a commit list with two lanes.
    keys("key ctrl+9");
    dump_when(id, [&](const std::string& s) { return tab_labels_end(s) > tab_labels_end(diff) + 40; });
    const std::string log = settled(id);
    keep(id, "zand-history-lanes.png");
    // Lines and dots in a lane's colour, or in it dimmed to 55 % over the
    // list (every lane but the selected commit's).
    const uint32_t PAIRS[] = {0xf2949f, 0xf5b07e, 0xebcb72, 0x9ad3a2, 0x7dd3cb,
                              0x86c5ee, 0x9fb4f7, 0xc4a8f2, 0xeba0d2, 0xb6bfcc};
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 2) return false;
        return true;
    };
    auto dimmed = [](uint32_t c) {
        const uint32_t list = 0x1b1e24;
        uint32_t out = 0;
        for (int shift : {0, 8, 16})
            out |= uint32_t(std::lround(((c >> shift) & 0xff) * 0.55 + ((list >> shift) & 0xff) * 0.45))
                   << shift;
        return out;
    };
    size_t lane_colours = 0;
    for (uint32_t colour : PAIRS) {
        size_t n = 0;
        for (uint32_t y = TOP; y < TOP + 200; ++y)
            for (uint32_t x = LEFT; x < LEFT + 60; ++x) {
                const uint32_t p = pixel(log, x, y);
                if (near(p, colour) || near(p, dimmed(colour))) ++n;
            }
        if (n >= 10) ++lane_colours;
    }
    EXPECT_GE(lane_colours, 2u) << "the merged branch draws its own lane";
    send_delete_window(id);
    EXPECT_EQ(wait(60s), 0);
}

// The desktop around the window, on a session bus of the test's own: the
// portal's light appearance turns the automatic theme light, a file moved
// to the trash from the tree leaves it and is listed by the desktop's own
// trash tool, Open without a file chooser asks for the path in the window,
// and a build without a release key never fetches a feed even from an
// AppImage.
TEST_F(ZandWindow, TheDesktopAsANewUserMeetsIt) {
    if (auto why = zand::platform::testing::PrivateBus::unavailable()) GTEST_SKIP() << *why;
    if (run_command_output("command -v trash-list").empty())
        GTEST_SKIP() << "trash-list (trash-cli) is missing";
    WindowManager manager(home);
    ASSERT_TRUE(manager.running()) << slurp(home / "wm.log");
    zand::platform::testing::PrivateBus bus;
    fs::create_directories(home / "proj");
    std::ofstream(home / "proj/a.txt") << "alpha\n";
    std::ofstream(home / "proj/b.txt") << "beta\n";
    // A recording curl first on PATH, and an "AppImage" to run from.
    fs::create_directories(home / "bin");
    std::ofstream(home / "bin/curl") << "#!/bin/sh\necho \"$@\" >> \"$HOME/curl-ran\"\nexit 1\n";
    fs::permissions(home / "bin/curl", fs::perms::owner_all);
    std::ofstream(home / "Editor.AppImage") << "#!/bin/sh\n";
    fs::permissions(home / "Editor.AppImage", fs::perms::owner_all);

    // The portal answers "prefer light"; it serves no file chooser.
    const std::string portal = "DBUS_SESSION_BUS_ADDRESS=" + bus.address() + " " + ZAND_FAKE_PORTAL +
                               " --color-scheme 2 --no-file-chooser";
    FILE* portal_out = ::popen(portal.c_str(), "r");
    ASSERT_NE(portal_out, nullptr);
    char ready[16] = {};
    ASSERT_NE(std::fgets(ready, sizeof ready, portal_out), nullptr) << "the fake portal did not start";
    const std::vector<std::pair<std::string, std::string>> env = {
        {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
        {"XDG_DATA_HOME", (home / "data").string()},
        {"APPIMAGE", (home / "Editor.AppImage").string()},
        {"PATH", (home / "bin").string() + ":" + std::getenv("PATH")}};
    const auto started = std::chrono::steady_clock::now();
    start({"proj"}, env);
    unsigned long id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    auto bright = [&](const std::string& s, uint32_t x, uint32_t y) {
        const uint32_t p = pixel(s, x, y);
        return (p >> 16 & 0xff) > 0xc0 && (p >> 8 & 0xff) > 0xc0 && (p & 0xff) > 0xc0;
    };
    std::string shot = dump_when(id, [&](const std::string& s) { return bright(s, 800, 500); });
    keep(id, "zand-desktop-light.png");
    EXPECT_TRUE(bright(shot, 800, 500))
        << std::hex << pixel(shot, 800, 500) << ": the editor area follows the portal";

    // a.txt's row, then Delete and the question's default answer.
    const std::string window = std::to_string(id);
    const uint32_t panel = pixel(shot, 150, 600);
    auto row_ink = [&](const std::string& s, uint32_t row) {
        const uint32_t top = 78 + 24 * row;
        return ink(s, 54, 280, top + 4, top + 20, panel);
    };
    shot = dump_when(id, [&](const std::string& s) { return row_ink(s, 1) > 20; });
    ASSERT_GT(row_ink(shot, 1), 20u) << "a.txt and b.txt in the tree";
    run_command_output("xdotool mousemove --window " + window + " 150 90 click 1 2>/dev/null");
    std::this_thread::sleep_for(300ms);
    keys("key Delete");
    std::this_thread::sleep_for(500ms);
    keys("key Return");
    shot = dump_when(id, [&](const std::string& s) { return row_ink(s, 1) == 0; });
    EXPECT_EQ(row_ink(shot, 1), 0u) << "one row left in the tree";
    EXPECT_FALSE(fs::exists(home / "proj/a.txt"));
    const std::string listed =
        run_command_output("XDG_DATA_HOME=" + (home / "data").string() + " trash-list 2>&1");
    EXPECT_NE(listed.find((home / "proj/a.txt").string()), std::string::npos) << listed;

    // Open with no file chooser: the window's own prompt asks for the path,
    // and Escape takes it away.
    const std::string before = settled(id);
    focus_and(id, "key ctrl+o");
    std::optional<Box> prompt;
    for (int i = 0; i < 100 && !prompt; ++i) {
        std::this_thread::sleep_for(100ms);
        prompt = differing_box(before, dump(id), STATUS_BAR_TOP, 45);
    }
    keep(id, "zand-desktop-no-chooser.png");
    ASSERT_TRUE(prompt) << "the path prompt after Ctrl+O";
    EXPECT_LT(prompt->top, 120u) << "at the top of the editor area";
    keys("key Escape");

    // Past the update timer's first wait: no release key, so no fetch.
    std::this_thread::sleep_until(started + 7s);
    EXPECT_FALSE(fs::exists(home / "curl-ran")) << slurp(home / "curl-ran");
    send_delete_window(id);
    EXPECT_EQ(wait(60s), 0);
    // The portal serves until its bus ends.
    bus.stop();
    ::pclose(portal_out);

    // Without a portal the automatic theme stays dark.
    zand::platform::testing::PrivateBus quiet;
    std::vector<std::pair<std::string, std::string>> no_portal = env;
    no_portal[0].second = quiet.address();
    start({"proj"}, no_portal);
    id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    shot = settled(id);
    EXPECT_EQ(pixel(shot, 800, 500), 0x1b1e24u);
    send_delete_window(id);
    EXPECT_EQ(wait(60s), 0);
}

// Without a file chooser on the desktop, saving an untitled tab asks for the
// path at the top of the window: typed relative to the folder, the file is
// written there; another file of that name is replaced only after the
// question over the dimmed window.
TEST_F(ZandWindow, SavingWithoutAFileChooserAsksForThePathInTheWindow) {
    fs::create_directories(home / "proj");
    const fs::path first = home / "proj/notes/first.txt";
    constexpr uint32_t DIMMED = 0x101216;
    start({"proj"});
    unsigned long id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    // A wide card across the top of the editor area, unlike `before`.
    auto prompt_over = [&](const std::string& before) {
        return dump_when(id, [&](const std::string& s) {
            std::optional<Box> box = differing_box(before, s, 110, 46, 1270);
            return box && box->right - box->left > 400;
        });
    };
    focus_and(id, "key ctrl+n");
    keys("type 'first draft'");
    const std::string typed = dump_when(id, [&](const std::string& s) {
        std::optional<Box> box = differing_box(s, dump(id), 110, 46);
        return !box || box->right - box->left < 20;
    });
    keys("key ctrl+s");
    std::string shot = prompt_over(typed);
    keep(id, "zand-save-prompt.png");
    std::optional<Box> card = differing_box(typed, shot, 110, 46, 1270);
    ASSERT_TRUE(card) << "the path prompt";
    EXPECT_GT(card->right - card->left, 400u);
    // The proposed name is selected: typing replaces it.
    keys("type notes/first.txt");
    keys("key Return");
    EXPECT_EQ(text_once(first, "first draft"), "first draft");

    focus_and(id, "key ctrl+n");
    keys("type 'second'");
    const std::string second = dump_when(id, [&](const std::string& s) { return s != shot; });
    keys("key ctrl+s");
    prompt_over(second);
    keys("type notes/first.txt");
    keys("key Return");
    shot = dump_when(id, [&](const std::string& s) { return pixel(s, 1000, 700) == DIMMED; });
    keep(id, "zand-save-replace.png");
    ASSERT_EQ(pixel(shot, 1000, 700), DIMMED) << "the replace question";
    EXPECT_EQ(slurp(first), "first draft");
    keys("key Return");
    EXPECT_EQ(text_once(first, "second"), "second");
    EXPECT_EQ(close_and_wait(id), 0);
    EXPECT_EQ(slurp(home / "err"), "");
}

// A table edited in the preview: Tab in its last cell adds a row, the
// typed text lands in that row's first cell, Ctrl+S writes it.
TEST_F(ZandWindow, TabInATablesLastCellAddsARowInThePreview) {
    std::ofstream(home / "table.md") << "| a | b |\n|---|---|\n| 1 | 2 |\n";
    start({"table.md:3:7"});
    unsigned long id = mapped_window("^~/$");
    ASSERT_NE(id, 0u);
    settled(id);
    ASSERT_TRUE(switch_to_preview(id)) << slurp(home / ".local/state/zand/state.json");
    // The table's parse comes from a background job; the window is still
    // once it has been taken in.
    settled(id);
    focus_and(id, "key Tab type x");
    run_command_output("xdotool key ctrl+s 2>/dev/null");
    const std::string expected = "| a | b |\n|---|---|\n| 1 | 2 |\n| x |  |\n";
    std::string saved;
    for (int i = 0; i < 300 && saved != expected; ++i) {
        std::this_thread::sleep_for(100ms);
        saved = slurp(home / "table.md");
    }
    EXPECT_EQ(saved, expected);
    EXPECT_EQ(close_and_wait(id), 0);
    EXPECT_EQ(slurp(home / "err"), "");
}

namespace {

// A horizontal run of one colour, `left` to `right` (exclusive), on row `y`.
struct Rule {
    uint32_t y = 0, left = 0, right = 0;
};

// The horizontal lines one pixel thick, at least `min_len` long: runs of
// pixels unlike the row's colour at `right` and unlike the pixels just above
// and below them.
std::vector<Rule> thin_rules(const std::string& xwd, uint32_t left, uint32_t right, uint32_t top,
                             uint32_t bottom, uint32_t min_len) {
    std::vector<Rule> rules;
    for (uint32_t y = top + 1; y + 1 < bottom; ++y) {
        const auto background = xwd_pixel(xwd, right, y);
        auto on_line = [&](uint32_t x) {
            const auto p = xwd_pixel(xwd, x, y);
            return p != background && p != xwd_pixel(xwd, x, y - 1) && p != xwd_pixel(xwd, x, y + 1);
        };
        for (uint32_t x = left; x < right;) {
            if (!on_line(x)) {
                ++x;
                continue;
            }
            const uint32_t start = x;
            while (x < right && on_line(x))
                ++x;
            if (x - start >= min_len) rules.push_back({y, start, x});
        }
    }
    return rules;
}

// A grid of 1-px lines: three or more rules of one extent, and three or more
// columns holding ink from the first of them to the last.
bool has_lattice(const std::string& xwd, uint32_t left, uint32_t right, uint32_t top, uint32_t bottom) {
    std::map<std::pair<uint32_t, uint32_t>, std::vector<uint32_t>> by_extent;
    for (const Rule& r : thin_rules(xwd, left, right, top, bottom, 40))
        by_extent[{r.left, r.right}].push_back(r.y);
    for (const auto& [extent, ys] : by_extent) {
        if (ys.size() < 3) continue;
        size_t columns = 0;
        for (uint32_t x = extent.first; x < extent.second; ++x) {
            const auto background = xwd_pixel(xwd, right, ys.front() + 2);
            bool full = true;
            for (uint32_t y = ys.front(); y <= ys.back() && full; ++y)
                full = xwd_pixel(xwd, x, y) != background;
            columns += full;
        }
        if (columns >= 3) return true;
    }
    return false;
}

// The smallest box holding every pixel of one colour, if any.
std::optional<Box> box_of_colour(const std::string& xwd, uint32_t colour) {
    std::optional<Box> box;
    const uint32_t width = be32(xwd, 16), height = be32(xwd, 20);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            if ((xwd_pixel(xwd, x, y).value_or(0) & 0xffffff) == colour) include(box, x, y);
        }
    return box;
}

} // namespace

// The preview as a new user first sees it: a table drawn as a lattice of
// thin lines (which the source does not show) and a fraction with its bar.
TEST_F(ZandWindow, ThePreviewDrawsTablesAndFractions) {
    std::ofstream(home / "notes.md")
        << "$$\\frac{a+b}{c+d}$$\n\n| a | b |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |\n";
    start({"notes.md"}, {{"ZAND_THEME", "light"}});
    unsigned long id = mapped_window("^~/$");
    ASSERT_NE(id, 0u);
    constexpr uint32_t LEFT = 310, RIGHT = 1260, TOP = 60, BOTTOM = 780;
    const std::string source = settled(id);
    EXPECT_FALSE(has_lattice(source, LEFT, RIGHT, TOP, BOTTOM));
    focus_and(id, "key ctrl+shift+v");
    const std::string shot =
        dump_when(id, [&](const std::string& s) { return has_lattice(s, LEFT, RIGHT, TOP, BOTTOM); });
    keep(id, "zand-preview-table-fraction.png");
    EXPECT_TRUE(has_lattice(shot, LEFT, RIGHT, TOP, BOTTOM));

    // The fraction's bar: a short rule above the table with ink over it and
    // under it.
    std::map<std::pair<uint32_t, uint32_t>, size_t> extents;
    for (const Rule& r : thin_rules(shot, LEFT, RIGHT, TOP, BOTTOM, 40))
        ++extents[{r.left, r.right}];
    bool bar = false;
    for (const Rule& r : thin_rules(shot, LEFT, RIGHT, TOP, BOTTOM, 12)) {
        if (extents[{r.left, r.right}] >= 3 || r.right - r.left > 200) continue; // the table's own
        auto ink_between = [&](uint32_t y0, uint32_t y1) {
            for (uint32_t y = y0; y < y1; ++y)
                for (uint32_t x = r.left; x < r.right; ++x)
                    if (xwd_pixel(shot, x, y) != xwd_pixel(shot, RIGHT, y)) return true;
            return false;
        };
        if (ink_between(r.y - 25, r.y - 1) && ink_between(r.y + 2, r.y + 26)) bar = true;
    }
    EXPECT_TRUE(bar);
    EXPECT_EQ(close_and_wait(id), 0);
    EXPECT_EQ(slurp(home / "err"), "");
}

namespace {

// A fraction's bar: the first run of ink at least `min_len` long in one row
// whose columns hold ink both above it and below it within `reach` rows
// (the numerator and the denominator). The row's colour at `right` is the
// background.
std::optional<Rule> fraction_bar(const std::string& xwd, uint32_t left, uint32_t right, uint32_t top,
                                 uint32_t bottom, uint32_t min_len, uint32_t reach) {
    for (uint32_t y = top + reach; y + reach < bottom; ++y) {
        const auto background = xwd_pixel(xwd, right, y);
        for (uint32_t x = left; x < right;) {
            if (xwd_pixel(xwd, x, y) == background) {
                ++x;
                continue;
            }
            const uint32_t start = x;
            while (x < right && xwd_pixel(xwd, x, y) != background)
                ++x;
            if (x - start < min_len) continue;
            auto inked = [&](uint32_t y0, uint32_t y1) {
                for (uint32_t yy = y0; yy < y1; ++yy)
                    for (uint32_t xx = start; xx < x; ++xx)
                        if (xwd_pixel(xwd, xx, yy) != xwd_pixel(xwd, right, yy)) return true;
                return false;
            };
            if (inked(y - reach, y - 1) && inked(y + 3, y + reach)) return Rule{y, start, x};
        }
    }
    return std::nullopt;
}

} // namespace

// A fraction alone in a Markdown file, as a new user first writes one: the
// preview draws its bar between the numerator and the denominator, at
// scale 1 and at scale 2.
TEST_F(ZandWindow, AFractionInThePreviewHasItsBarAtBothScales) {
    std::ofstream(home / "frac.md") << "$$\\frac{a+b}{c+d}$$\n";
    struct RemoveDpi {
        ~RemoveDpi() { (void)std::system("echo 'Xft.dpi:' | xrdb -remove"); }
    } remove_dpi;
    for (const uint32_t scale : {1u, 2u}) {
        if (scale == 2) { ASSERT_EQ(std::system("echo 'Xft.dpi: 192' | xrdb -merge"), 0); }
        // Each start opens the source first.
        fs::remove(home / ".local/state/zand/state.json");
        start({"frac.md"}, {{"ZAND_THEME", "light"}});
        unsigned long id = mapped_window("^~/$");
        ASSERT_NE(id, 0u);
        settled(id);
        ASSERT_TRUE(switch_to_preview(id)) << slurp(home / ".local/state/zand/state.json");
        const uint32_t left = 310 * scale, right = 1260 * scale, top = 60 * scale, bottom = 780 * scale;
        // Wider than any glyph of the parts, narrower than the fraction.
        const uint32_t min_len = 20 * scale, reach = 30 * scale;
        const std::string shot = dump_when(
            id, [&](const std::string& s) { return fraction_bar(s, left, right, top, bottom, min_len, reach); });
        keep(id, "zand-preview-fraction-x" + std::to_string(scale) + ".png");
        EXPECT_TRUE(fraction_bar(shot, left, right, top, bottom, min_len, reach)) << "scale " << scale;
        EXPECT_EQ(close_and_wait(id), 0);
        EXPECT_EQ(slurp(home / "err"), "");
    }
}

// A task box clicked in the preview is ticked in the source, and Ctrl+S
// writes it.
TEST_F(ZandWindow, ATaskBoxClickedInThePreviewIsTicked) {
    std::ofstream(home / "todo.md") << "- [ ] task\n";
    start({"todo.md"}, {{"ZAND_THEME", "light"}});
    unsigned long id = mapped_window("^~/$");
    ASSERT_NE(id, 0u);
    settled(id);
    ASSERT_TRUE(switch_to_preview(id)) << slurp(home / ".local/state/zand/state.json");
    const std::string shot = settled(id);
    // The box is the leftmost ink of the first row of the preview (the
    // editor panel starts right of x = 303).
    constexpr uint32_t PANEL_LEFT = 310;
    std::vector<TextRow> rows = text_rows(shot, PANEL_LEFT, 1260, 60, 780);
    ASSERT_FALSE(rows.empty());
    uint32_t box_left = 1260;
    for (uint32_t y = rows[0].top; y < rows[0].top + 14; ++y)
        for (uint32_t x = PANEL_LEFT; x < box_left; ++x)
            if (xwd_pixel(shot, x, y) != xwd_pixel(shot, 1260, y)) box_left = x;
    ASSERT_LT(box_left, 1260u);
    keep(id, "zand-preview-task.png");
    run_command_output("xdotool mousemove --window " + std::to_string(id) + " " +
                       std::to_string(box_left + 6) + " " + std::to_string(rows[0].top + 6) +
                       " click 1 2>/dev/null");
    settled(id);
    keep(id, "zand-preview-task-clicked.png");
    run_command_output("xdotool key ctrl+s 2>/dev/null");
    EXPECT_EQ(text_once(home / "todo.md", "- [x] task\n"), "- [x] task\n");
    EXPECT_EQ(close_and_wait(id), 0);
    EXPECT_EQ(slurp(home / "err"), "");
}

// Pictures open in the image pane: a PNG at its size in the middle of the
// pane, an SVG drawn in its colours.
TEST_F(ZandWindow, PicturesShowInTheImagePane) {
    ASSERT_EQ(
        std::system(
            ("convert -size 100x100 xc:'#ff0000' " + (home / "red.png").string() + " 2>/dev/null").c_str()),
        0);
    std::ofstream(home / "pic.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
           "<rect width=\"100\" height=\"100\" fill=\"#0000ff\"/>"
           "<circle cx=\"50\" cy=\"50\" r=\"30\" fill=\"#ff0000\"/></svg>\n";
    const std::vector<std::pair<std::string, std::string>> light = {{"ZAND_THEME", "light"}};

    start({"red.png"}, light);
    unsigned long id = mapped_window("^~/$");
    ASSERT_NE(id, 0u);
    std::string shot =
        dump_when(id, [&](const std::string& s) { return box_of_colour(s, 0xff0000).has_value(); });
    keep(id, "zand-image-pane-png.png");
    std::optional<Box> red = box_of_colour(shot, 0xff0000);
    ASSERT_TRUE(red);
    EXPECT_EQ(red->right - red->left + 1, 100u);
    EXPECT_EQ(red->bottom - red->top + 1, 100u);
    // The pane's colour all around, as far out on each side: the square
    // stands near the pane's middle.
    const uint32_t pane = pixel(shot, red->left - 20, red->top - 20);
    EXPECT_NE(pane, 0xff0000u);
    for (auto [x, y] :
         {std::pair{red->right + 20, red->top - 20}, std::pair{red->left - 20, red->bottom + 20},
          std::pair{red->right + 20, red->bottom + 20}, std::pair{red->left - 150, red->top + 50},
          std::pair{red->right + 150, red->top + 50}})
        EXPECT_EQ(pixel(shot, x, y), pane) << x << ", " << y;
    EXPECT_EQ(close_and_wait(id), 0);

    // An SVG opens as its source; the preview command shows it.
    auto previewed = [&](const char* file, auto shown) {
        start({file}, light);
        unsigned long window = mapped_window("^~/$");
        if (window == 0) return std::pair(window, std::string());
        std::string s = settled(window);
        if (!shown(s)) {
            focus_and(window, "key ctrl+shift+v");
            s = dump_when(window, shown);
        }
        return std::pair(window, s);
    };
    std::tie(id, shot) = previewed("pic.svg", [&](const std::string& s) {
        return box_of_colour(s, 0x0000ff).has_value() && box_of_colour(s, 0xff0000).has_value();
    });
    ASSERT_NE(id, 0u);
    keep(id, "zand-image-pane-svg.png");
    std::optional<Box> square = box_of_colour(shot, 0x0000ff), disc = box_of_colour(shot, 0xff0000);
    ASSERT_TRUE(square && disc);
    EXPECT_GT(disc->left, square->left);
    EXPECT_LT(disc->right, square->right);
    EXPECT_GT(disc->top, square->top);
    EXPECT_LT(disc->bottom, square->bottom);
    // A disc: its bounding box's corner shows the square.
    EXPECT_EQ(pixel(shot, disc->left + 1, disc->top + 1), 0x0000ffu);
    EXPECT_EQ(close_and_wait(id), 0);

    EXPECT_EQ(slurp(home / "err"), "");
}

namespace {

// The table pane's grid: 1-px rules running across the pane to its right
// edge (so the lattice check of the Markdown table, which samples the
// background there, does not see them), crossed by three or more column
// lines that run from the second rule to the last (the first row holds the
// selected cell, whose border covers a line).
bool has_pane_grid(const std::string& xwd, uint32_t left, uint32_t right, uint32_t top, uint32_t bottom) {
    auto px = [&](uint32_t x, uint32_t y) { return xwd_pixel(xwd, x, y).value_or(0) & 0xffffff; };
    std::vector<uint32_t> rules;
    for (uint32_t y = top + 1; y + 1 < bottom; ++y) {
        const uint32_t c = px(right, y);
        if (c == px(right, y - 1) || c == px(right, y + 1)) continue;
        bool across = true;
        for (uint32_t x = (left + right) / 2; x <= right && across; ++x)
            across = px(x, y) == c;
        if (across) rules.push_back(y);
    }
    if (rules.size() < 3) return false;
    size_t columns = 0;
    for (uint32_t x = left + 1; x < (left + right) / 2; ++x) {
        bool line = true;
        for (uint32_t y = rules[1] + 1; y < rules.back() && line; ++y)
            if (std::find(rules.begin(), rules.end(), y) == rules.end())
                line = px(x, y) != px(x - 1, y) && px(x, y) != px(x + 1, y);
        columns += line;
    }
    return columns >= 3;
}

} // namespace

// A CSV file opens as its text; the preview command shows it as the table
// pane's grid of cells.
TEST_F(ZandWindow, ACsvFileShowsAsAGrid) {
    std::ofstream(home / "data.csv") << "name,count,price\napples,12,1.5\npears,7,2.25\nplums,30,0.8\n";
    start({"data.csv"}, {{"ZAND_THEME", "light"}});
    unsigned long id = mapped_window("^~/$");
    ASSERT_NE(id, 0u);
    constexpr uint32_t LEFT = 310, RIGHT = 1260, TOP = 60, BOTTOM = 780;
    const std::string source = settled(id);
    EXPECT_FALSE(has_pane_grid(source, LEFT, RIGHT, TOP, BOTTOM));
    focus_and(id, "key ctrl+shift+v");
    const std::string shot =
        dump_when(id, [&](const std::string& s) { return has_pane_grid(s, LEFT, RIGHT, TOP, BOTTOM); });
    keep(id, "zand-table-pane-csv.png");
    EXPECT_TRUE(has_pane_grid(shot, LEFT, RIGHT, TOP, BOTTOM));
    EXPECT_EQ(close_and_wait(id), 0);
    EXPECT_EQ(slurp(home / "err"), "");
}

// The settings page as someone opening it for the first time uses it from
// the keyboard: every change is in config.json at once, beside the keys the
// program does not know.
TEST_F(ZandWindow, TheSettingsPageAsANewUserTriesIt) {
    const fs::path config = home / ".config/zand/config.json";
    std::ofstream(config) << "{\n  \"unknownKey\": 7\n}\n";
    std::ofstream(home / "notes.py") << "print('notes')\n";
    start({"notes.py"});
    unsigned long id = mapped_window("^~/$");
    ASSERT_NE(id, 0u);
    const std::string before = settled(id);
    auto brightness = [](uint32_t rgb) { return (rgb >> 16 & 0xff) + (rgb >> 8 & 0xff) + (rgb & 0xff); };
    const uint32_t edge = pixel(before, 2, 2);

    // The panel opens over a scrim that darkens the window to its edges.
    focus_and(id, "key ctrl+comma");
    std::string open = dump_when(id, [&](const std::string& shot) { return pixel(shot, 2, 2) != edge; });
    open = settled(id);
    EXPECT_LT(brightness(pixel(open, 2, 2)), brightness(edge));

    auto file_holds = [&](const std::string& text) {
        for (int i = 0; i < 100; ++i) {
            if (slurp(config).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    };
    auto times = [](int n, const std::string& key) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += " " + key;
        return out;
    };
    // Down through Appearance and Editor to Word Wrap, and Space.
    keys("key --delay 60" + times(14, "Down") + " space");
    EXPECT_TRUE(file_holds("\"wordWrap\": true")) << slurp(config);
    EXPECT_NE(slurp(config).find("\"editor\": {\n    \"wordWrap\": true\n  }"), std::string::npos);
    EXPECT_NE(slurp(config).find("\"unknownKey\": 7"), std::string::npos);

    // Back up to the theme mode, one step right: the light theme.
    keys("key --delay 60" + times(14, "Up") + " Right");
    EXPECT_TRUE(file_holds("\"theme\": \"light\"")) << slurp(config);
    EXPECT_NE(slurp(config).find("\"unknownKey\": 7"), std::string::npos);

    keys("key Escape");
    std::string closed =
        dump_when(id, [&](const std::string& shot) { return pixel(shot, 2, 2) == 0xe9ebefu; });
    EXPECT_EQ(pixel(closed, 2, 2), 0xe9ebefu);
    EXPECT_EQ(close_and_wait(id), 0);
}

// Diagrams in the preview as a new user first sees them: a flowchart's two
// boxes joined by its edge, a pie's wedges in the first two colours, and a
// kind the preview does not draw left as its code.
TEST_F(ZandWindow, ThePreviewDrawsFlowchartsAndPies) {
    std::ofstream(home / "pie.md") << "```mermaid\ngraph TD\nA[Start] --> B[Stop]\n```\n\n"
                                      "```mermaid\npie\n\"Dogs\" : 60\n\"Cats\" : 40\n```\n\n"
                                      "```mermaid\ngantt\ntitle Plan\n```\n";
    start({"pie.md"}, {{"ZAND_THEME", "light"}});
    unsigned long id = mapped_window("^~/$");
    ASSERT_NE(id, 0u);
    settled(id);
    ASSERT_TRUE(switch_to_preview(id)) << slurp(home / ".local/state/zand/state.json");
    constexpr uint32_t NODE_FILL = 0xececff, NODE_BORDER = 0x9370db, EDGE = 0x333333;
    constexpr uint32_t FIRST_SLICE = 0x4e79a7, SECOND_SLICE = 0xf28e2b;
    const std::string shot = dump_when(id, [&](const std::string& s) {
        return box_of_colour(s, NODE_FILL) && box_of_colour(s, FIRST_SLICE) && box_of_colour(s, SECOND_SLICE);
    });
    keep(id, "zand-preview-diagrams.png");
    std::optional<Box> nodes = box_of_colour(shot, NODE_FILL), border = box_of_colour(shot, NODE_BORDER);
    ASSERT_TRUE(nodes && border);
    ASSERT_TRUE(box_of_colour(shot, FIRST_SLICE) && box_of_colour(shot, SECOND_SLICE));
    // The two boxes, one above the other: a column of the fill colour with
    // a gap between, where the edge's line colour shows.
    const uint32_t middle = (nodes->left + nodes->right) / 2;
    std::vector<uint32_t> fill_rows;
    for (uint32_t y = nodes->top; y <= nodes->bottom; ++y)
        if ((xwd_pixel(shot, middle, y).value_or(0) & 0xffffff) == NODE_FILL) fill_rows.push_back(y);
    ASSERT_FALSE(fill_rows.empty());
    bool gap_with_edge = false;
    for (size_t i = 1; i < fill_rows.size(); ++i) {
        if (fill_rows[i] - fill_rows[i - 1] < 8) continue;
        for (uint32_t y = fill_rows[i - 1] + 1; y < fill_rows[i]; ++y)
            for (uint32_t x = middle - 2; x <= middle + 2; ++x)
                if ((xwd_pixel(shot, x, y).value_or(0) & 0xffffff) == EDGE) gap_with_edge = true;
    }
    EXPECT_TRUE(gap_with_edge);
    EXPECT_EQ(close_and_wait(id), 0);
    EXPECT_EQ(slurp(home / "err"), "");
}

// An SVG shown side by side: the picture stands in the pane right of its
// source, which stays beside it.
TEST_F(ZandWindow, AnSvgShowsBesideItsSource) {
    std::ofstream(home / "pic.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
           "<rect width=\"100\" height=\"100\" fill=\"#0000ff\"/>"
           "<circle cx=\"50\" cy=\"50\" r=\"30\" fill=\"#ff0000\"/></svg>\n";
    std::ofstream(home / ".local/state/zand/state.json") << R"({"previewMode": "split"})";
    start({"pic.svg"}, {{"ZAND_THEME", "light"}});
    unsigned long id = mapped_window("^~/$");
    ASSERT_NE(id, 0u);
    auto drawn = [&](const std::string& s) {
        return box_of_colour(s, 0x0000ff).has_value() && box_of_colour(s, 0xff0000).has_value();
    };
    std::string shot = dump_when(id, drawn);
    keep(id, "zand-svg-side-by-side.png");
    ASSERT_TRUE(drawn(shot)) << "the picture in the side pane";
    std::optional<Box> square = box_of_colour(shot, 0x0000ff), disc = box_of_colour(shot, 0xff0000);
    // In the right half, the disc inside the square.
    EXPECT_GT(square->left, 640u);
    EXPECT_GT(disc->left, square->left);
    EXPECT_LT(disc->right, square->right);
    EXPECT_EQ(pixel(shot, disc->left + 1, disc->top + 1), 0x0000ffu);
    // The source's lines left of the pane.
    EXPECT_GE(text_rows(shot, 360, 600, 46, 200).size(), 1u);
    EXPECT_EQ(close_and_wait(id), 0);
    EXPECT_EQ(slurp(home / "err"), "");
}

namespace {

// The box of the active tab's fill in the tab strip of a dark window.
std::optional<Box> active_tab_box(const std::string& xwd) {
    constexpr uint32_t ACTIVE_TAB_FILL = 0x23314a;
    std::optional<Box> box;
    for (uint32_t y = 13; y < 39; ++y)
        for (uint32_t x = 0; x < be32(xwd, 16); ++x)
            if ((xwd_pixel(xwd, x, y).value_or(0) & 0xffffff) == ACTIVE_TAB_FILL) include(box, x, y);
    return box;
}

} // namespace

// More tabs than the strip holds: the first one active, then a new tab at
// the end scrolls the strip until it shows whole.
TEST_F(ZandWindow, ATabOpenedOffTheStripIsScrolledIntoView) {
    std::vector<std::string> files;
    for (int i = 1; i <= 16; ++i) {
        std::string name = "file-" + std::to_string(100 + i) + ".txt";
        std::ofstream(home / name) << name << "\n";
        files.push_back(name);
    }
    start(files);
    unsigned long id = mapped_window("^~/$");
    ASSERT_NE(id, 0u);
    std::string shot = settled(id);
    std::optional<Box> active = active_tab_box(shot);
    ASSERT_TRUE(active) << "an active tab in view";
    if (active->left > 640) {
        // The last tab: the next one is the first.
        focus_and(id, "key ctrl+Next");
        shot = dump_when(id, [&](const std::string& s) {
            std::optional<Box> box = active_tab_box(s);
            return box && box->left < 640;
        });
        active = active_tab_box(shot);
        ASSERT_TRUE(active && active->left < 640) << "the first tab, at the strip's start";
    }
    const uint32_t strip_start = active->left;
    focus_and(id, "key ctrl+n");
    shot = dump_when(id, [&](const std::string& s) {
        std::optional<Box> box = active_tab_box(s);
        return box && box->left > 640 && box->right - box->left + 1 >= 80;
    });
    shot = settled(id);
    keep(id, "zand-tab-revealed.png");
    active = active_tab_box(shot);
    ASSERT_TRUE(active) << "the new tab in view";
    EXPECT_GT(active->left, 640u);
    EXPECT_GE(active->right - active->left + 1, 80u) << "whole, not cut at the strip's end";
    EXPECT_GT(active->left, strip_start);
    EXPECT_EQ(slurp(home / "err"), "");
}

// A file changed on disk under unsaved text: its bar sits at the top right of
// the editor, and the command palette opened over it shows its input whole,
// as it does without the bar.
TEST_F(ZandWindow, ThePaletteDrawsAboveTheChangedOnDiskBar) {
    fs::create_directories(home / "proj");
    std::ofstream(home / "proj/a.txt") << "a on disk\n";
    start({"proj/a.txt"});
    unsigned long id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    focus_and(id, "type 'typed '");
    const std::string typed = settled(id);
    focus_and(id, "key ctrl+shift+p");
    const std::string palette = settled(id);
    // The card with its shadow; its input row is the top 36 px of the card.
    std::optional<Box> card = differing_box(typed, palette, STATUS_BAR_TOP);
    ASSERT_TRUE(card) << "the palette";
    focus_and(id, "key Escape");
    settled(id);

    std::ofstream(home / "proj/a.txt") << "changed on disk\n";
    // The bar's box at the top right, below the first line with its caret.
    const uint32_t bar_top = 67, bar_bottom = 92;
    const std::string conflict = dump_when(id, [&](const std::string& s) {
        std::optional<Box> box = differing_box(typed, s, bar_bottom, bar_top);
        return box && box->right - box->left > 400;
    });
    std::optional<Box> bar = differing_box(typed, conflict, bar_bottom, bar_top);
    ASSERT_TRUE(bar && bar->right - bar->left > 400) << "the disk-conflict bar";
    // The right half of the input row, clear of the card's shadow and of
    // the query's blinking caret at its left.
    const uint32_t left = (card->left + card->right) / 2, right = card->right - 24, top = card->top + 16;
    ASSERT_LT(bar->left, right) << "the bar lies under the palette's place";

    focus_and(id, "key ctrl+shift+p");
    const std::string over = settled(id);
    keep(id, "zand-palette-over-conflict-bar.png");
    // The input row as it was without the bar.
    std::optional<Box> changed;
    for (uint32_t y = top; y < top + 30; ++y)
        for (uint32_t x = left; x < right; ++x)
            if (xwd_pixel(palette, x, y) != xwd_pixel(over, x, y)) include(changed, x, y);
    EXPECT_FALSE(changed) << "the bar shows through the palette's input at " << changed->left << ", "
                          << changed->top;
    // Closing the palette shows the bar again, until it is answered.
    focus_and(id, "key Escape");
    EXPECT_TRUE(differing_box(typed, settled(id), bar_bottom, bar_top));
    EXPECT_EQ(slurp(home / "err"), "");
}

namespace {

// The colour most pixels of the box have.
uint32_t commonest(const std::string& xwd, uint32_t left, uint32_t right, uint32_t top, uint32_t bottom) {
    std::map<uint32_t, size_t> counts;
    for (uint32_t y = top; y < bottom; ++y)
        for (uint32_t x = left; x < right; ++x)
            ++counts[xwd_pixel(xwd, x, y).value_or(0) & 0xffffff];
    auto most = std::max_element(counts.begin(), counts.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == counts.end() ? 0u : most->first;
}

// The shells the window's terminal helper runs, once there are `count`.
std::vector<pid_t> terminal_shells(pid_t zand, size_t count) {
    std::vector<pid_t> shells;
    for (int i = 0; i < 300 && shells.size() < count; ++i) {
        if (i > 0) std::this_thread::sleep_for(50ms);
        shells.clear();
        for (pid_t child : children_of(zand))
            if (process_name(child) == "zand-pty")
                for (pid_t grandchild : children_of(child))
                    if (process_name(grandchild) == "bash") shells.push_back(grandchild);
    }
    return shells;
}

} // namespace

// Two files another program changed while their unsaved text waited in
// backups: a start on the folder names both in the notice, under the bar of
// the active tab, and every tab offers the bar's choices for its own file:
// Use Version on Disk takes the other program's text in one, Keep My Changes
// keeps the typed text in the other, whose save then writes it unasked.
TEST_F(ZandWindow, FilesChangedOnDiskSinceTheirBackupsOfferTheirChoicesAtStart) {
    fs::create_directories(home / "proj");
    const std::string proj = fs::canonical(home / "proj").string();
    const fs::path set = home / ".local/state/zand/backups" / backup_set_name(proj);
    fs::create_directories(set);
    // Backups as a window writes them over the files as they are: with the
    // files' times, so that a start shows the typed text alone.
    const std::vector<std::string> names = {"a.txt", "b.txt"};
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string file = proj + "/" + names[i];
        std::ofstream(file) << names[i] << " on disk\n";
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        std::ofstream(set / backup_set_name(file))
            << "zand-backup 1 {\"anchor\":0,\"eol\":\"lf\",\"head\":0,\"mtime\":[" << st.st_mtim.tv_sec << ","
            << st.st_mtim.tv_nsec << "],\"path\":\"" << file << "\",\"tab\":" << i << "}\n"
            << names[i] << " typed\n";
    }
    start({"proj"});
    unsigned long id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    // The typed text on the first line, which the caret's blinking leaves
    // inked either way.
    const auto text_ink = [&](const std::string& s) { return ink(s, 360, 700, 47, 63, pixel(s, 700, 55)); };
    const std::string restored = dump_when(id, [&](const std::string& s) { return text_ink(s) > 100; });
    ASSERT_GT(text_ink(restored), 100u);
    ::kill(pid, SIGKILL);
    EXPECT_EQ(wait(60s), -1);

    for (const std::string& name : names) {
        std::ofstream(proj + "/" + name) << name << " changed elsewhere\n";
        fs::last_write_time(proj + "/" + name, fs::last_write_time(proj + "/" + name) + 5s);
    }
    start({"proj"});
    id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    // The bar's lower rows, below the first line with its blinking caret;
    // the notice's box 8 px under the bar.
    const uint32_t bar_top = 67, bar_bottom = 92, notice_top = 104, notice_bottom = 128;
    const auto bar_shown = [&](const std::string& s) {
        std::optional<Box> box = differing_box(restored, s, bar_bottom, bar_top);
        return box && box->right - box->left > 400;
    };
    const std::string conflict = dump_when(id, [&](const std::string& s) {
        return bar_shown(s) && differing_box(restored, s, notice_bottom, notice_top);
    });
    keep(id, "zand-restored-conflicts.png");
    std::optional<Box> bar = differing_box(restored, conflict, bar_bottom, bar_top);
    ASSERT_TRUE(bar_shown(conflict)) << "the disk-conflict bar of the active tab";
    std::optional<Box> notice = differing_box(restored, conflict, notice_bottom, notice_top);
    ASSERT_TRUE(notice) << "the notice naming the files, under the bar";
    EXPECT_GT(notice->right - notice->left, 300u);

    // The bar's words on its face: the message, then the three buttons
    // (Compare, Use Version on Disk, Keep My Changes) whose labels stand
    // farther apart than the words of one label.
    const uint32_t face = commonest(conflict, bar->left, bar->right, bar->top + 10, bar->top + 12);
    const auto words = ink_clusters(conflict, bar->left + 40, bar->right - 12, bar->top + 2, bar->top + 12,
                                    face, 12);
    ASSERT_GE(words.size(), 4u) << "the message and three buttons";
    const auto press = [&](std::pair<uint32_t, uint32_t> word) {
        run_command_output("xdotool mousemove --window " + std::to_string(id) + " " +
                           std::to_string((word.first + word.second) / 2) + " " +
                           std::to_string(bar->top + 6) + " click 1 2>/dev/null");
    };
    // Use Version on Disk in the active tab, the later file's.
    press(words[words.size() - 2]);
    std::string shot = dump_when(id, [&](const std::string& s) { return !bar_shown(s); });
    keep(id, "zand-restored-conflict-took-disk.png");
    EXPECT_FALSE(bar_shown(shot)) << "the bar is gone with its conflict";
    EXPECT_NE(text_ink(shot), text_ink(restored)) << "the other program's text";

    // The other tab has a bar of its own; Keep My Changes there.
    focus_and(id, "key ctrl+Prior");
    shot = dump_when(id, bar_shown);
    keep(id, "zand-restored-conflict-other-tab.png");
    ASSERT_TRUE(bar_shown(shot)) << "the bar of the other file";
    bar = differing_box(restored, shot, bar_bottom, bar_top);
    run_command_output("xdotool mousemove --window " + std::to_string(id) + " " +
                       std::to_string(bar->right - 50) + " " + std::to_string(bar->top + 4) +
                       " click 1 2>/dev/null");
    shot = dump_when(id, [&](const std::string& s) { return !bar_shown(s); });
    EXPECT_FALSE(bar_shown(shot)) << "kept";
    focus_and(id, "key ctrl+s");
    EXPECT_EQ(text_once(proj + "/a.txt", "a.txt typed\n"), "a.txt typed\n") << "saved without a question";

    // Nothing is left unsaved: both files as chosen, no backup behind.
    EXPECT_EQ(close_and_wait(id), 0);
    EXPECT_EQ(slurp(proj + "/b.txt"), "b.txt changed elsewhere\n");
    EXPECT_EQ(backup_files(home), std::vector<fs::path>{});
    EXPECT_EQ(slurp(home / "err"), "");
}

// Terminal tabs as a user leaves them come back after a restart: both tabs,
// the one renamed with its name, in the panel shown as it was.
TEST_F(ZandWindow, TerminalTabsComeBackAfterARestart) {
    WindowManager manager(home);
    ASSERT_TRUE(manager.running()) << slurp(home / "wm.log");
    fs::create_directories(home / "proj");
    std::ofstream(home / "proj/notes.txt") << "notes\n";
    std::ofstream(home / ".config/zand/config.json") << R"({"terminal":{"enabled":true}})";
    const std::vector<std::pair<std::string, std::string>> env = {{"SHELL", "/bin/bash"}};

    start({"proj"}, env);
    unsigned long id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    settled(id);
    focus_and(id, "key ctrl+grave");
    ASSERT_EQ(terminal_shells(pid, 1).size(), 1u) << "the first terminal";
    keys("key ctrl+shift+t");
    ASSERT_EQ(terminal_shells(pid, 2).size(), 2u) << "the second terminal";
    // The second tab renamed: a double press on it opens its name, which
    // typing replaces.
    settled(id);
    run_command_output("xdotool mousemove --window " + std::to_string(id) +
                       " 470 570 click --repeat 2 --delay 80 1 2>/dev/null");
    std::this_thread::sleep_for(300ms);
    keys("type --delay 20 'server'");
    settled(id);
    keep(id, "zand-terminal-tab-renaming.png");
    keys("key Return");
    settled(id);
    keep(id, "zand-terminal-tabs-before-restart.png");
    EXPECT_EQ(close_and_wait(id), 0);

    const fs::path state = home / ".local/state/zand/state.json";
    const std::string proj = fs::canonical(home / "proj").string();
    std::string recorded = slurp(state);
    EXPECT_TRUE(std::regex_search(recorded, std::regex(R"re("names": \[\s*"",\s*"server"\s*\])re"))) << recorded;
    EXPECT_NE(recorded.find("\"open\": true"), std::string::npos) << recorded;

    // A plain start reopens the folder, and with it both terminals.
    start({}, env);
    id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    EXPECT_EQ(terminal_shells(pid, 2).size(), 2u) << "both terminals come back";
    settled(id);
    keep(id, "zand-terminal-tabs-after-restart.png");
    EXPECT_EQ(close_and_wait(id), 0);
    EXPECT_EQ(slurp(home / "err"), "");
    // Recorded again as they came back: the name stayed.
    recorded = slurp(state);
    EXPECT_NE(recorded.find("\"server\""), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("\"" + proj + "\""), std::string::npos) << recorded;
}

// Cells selected in a table preview paste into another program as
// tab-separated text, a row per line.
TEST_F(ZandWindow, ATablesSelectedCellsPasteElsewhereAsTabSeparatedText) {
    std::ofstream(home / "data.csv") << "name,count,price\napples,12,1.5\npears,7,2.25\n";
    start({"data.csv"});
    unsigned long id = mapped_window("^~/$");
    ASSERT_NE(id, 0u);
    settled(id);
    ASSERT_TRUE(switch_to_preview(id)) << slurp(home / ".local/state/zand/state.json");
    settled(id);
    focus_and(id, "key shift+Right shift+Down");
    settled(id);
    keep(id, "zand-table-selection.png");
    keys("key ctrl+c");
    const fs::path out = home / "xclip-out.txt";
    std::string taken;
    for (int i = 0; i < 100 && taken != "name\tcount\napples\t12\n"; ++i) {
        std::this_thread::sleep_for(100ms);
        run_command_output("xclip -selection clipboard -o > '" + out.string() + "' 2>/dev/null");
        taken = slurp(out);
    }
    EXPECT_EQ(taken, "name\tcount\napples\t12\n");
    EXPECT_EQ(close_and_wait(id), 0);
    EXPECT_EQ(slurp(home / "err"), "");
}

// A file renamed in the tree is found by quick open under its new name
// right away: opened from there, typed into and saved, the renamed file
// changes.
TEST_F(ZandWindow, QuickOpenFindsARenamedFileAtOnce) {
    fs::create_directories(home / "proj");
    std::ofstream(home / "proj/draft.txt") << "draft\n";
    start({"proj"});
    unsigned long id = mapped_window("^~/proj$");
    ASSERT_NE(id, 0u);
    settled(id);
    // The tree's only row, then F2 and the new name.
    const std::string window = std::to_string(id);
    run_command_output("xdotool mousemove --window " + window + " 120 90 click 1 2>/dev/null");
    keys("key F2");
    std::this_thread::sleep_for(200ms);
    keys("key ctrl+a");
    keys("type --delay 20 'renamed.txt'");
    keys("key Return");
    for (int i = 0; i < 100 && !fs::exists(home / "proj/renamed.txt"); ++i)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(fs::exists(home / "proj/renamed.txt"));
    keys("key ctrl+p");
    keys("type --delay 20 'renamed'");
    std::this_thread::sleep_for(300ms);
    keep(id, "zand-quick-open-renamed.png");
    keys("key Return");
    std::this_thread::sleep_for(300ms);
    keys("key ctrl+Home");
    keys("type x");
    keys("key ctrl+s");
    EXPECT_EQ(text_once(home / "proj/renamed.txt", "xdraft\n"), "xdraft\n");
    EXPECT_FALSE(fs::exists(home / "proj/draft.txt"));
    EXPECT_EQ(close_and_wait(id), 0);
    EXPECT_EQ(slurp(home / "err"), "");
}
