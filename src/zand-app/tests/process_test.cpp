// The built zand in a temporary HOME, as a script or a user starts it.

#include "zand-platform/testing/read_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// The status stays -1 unless the command is seen to exit normally.
struct Outcome {
    int status = -1;
    std::string out, err;
};

using zand::test_support::slurp;

class ZandProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's HOME.
        home = fs::temp_directory_path() /
               ("zand-proc-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short may have left this folder behind, and its settings or state
        // would change the outcome.
        fs::remove_all(home);
        fs::create_directories(home / ".config" / "zand");
        fs::create_directories(home / ".local" / "state" / "zand");
    }
    void TearDown() override { fs::remove_all(home); }

    // No display: DISPLAY and WAYLAND_DISPLAY unset, SDL told to use X11.
    Outcome run(const std::string& env, const std::string& args) {
        // env -i drops all inherited variables, so the language and display settings of the
        // machine running the tests cannot leak in. The test's own variables come after the fixed
        // ones. The cd makes relative arguments such as somefolder resolve inside HOME, and both
        // streams go to files there to be read afterwards.
        std::string command = "cd '" + home.string() + "' && env -i HOME='" + home.string() +
                              "' PATH=/usr/bin:/bin SDL_VIDEODRIVER=x11 LSAN_OPTIONS=suppressions=" +
                              ZAND_LSAN_SUPPRESSIONS + " " + env + " " + ZAND_BINARY + " " + args + " >'" +
                              (home / "out").string() + "' 2>'" + (home / "err").string() + "'";
        Outcome r;
        int raw = std::system(command.c_str());
        // The raw value is a wait status, not an exit code, and has to be unpacked before it can
        // be compared with 0, 1 or 2.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = slurp(home / "out");
        r.err = slurp(home / "err");
        return r;
    }
    // The stream is a temporary, so the text is flushed and the file closed by the end of the
    // statement, before a run reads it.
    void write_config(const std::string& text) { std::ofstream(home / ".config/zand/config.json") << text; }
    std::string last_line(const std::string& text) {
        std::string trimmed = text.substr(0, text.size() - (text.ends_with('\n') ? 1 : 0));
        return trimmed.substr(trimmed.rfind('\n') == std::string::npos ? 0 : trimmed.rfind('\n') + 1);
    }

    fs::path home;
};

} // namespace

TEST_F(ZandProcess, HelpAndUsageErrors) {
    Outcome help = run("LANG=C", "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage")) << help.out;
    EXPECT_TRUE(help.out.ends_with("\n"));
    EXPECT_EQ(help.err, "");
    // Arguments are judged from left to right: a --help that comes first wins over the unknown
    // option after it.
    for (std::string args : {"-h", "--help --bogus"}) {
        Outcome again = run("LANG=C", args);
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(again.out, help.out) << args;
    }
    std::string usage = help.out;
    // The reverse order: the bad option comes before --help, so it is reported with status 2.
    // "--waitx" and "-wn" show that a known option's prefix is not enough.
    for (std::string flag : {"--bogus", "-x", "--waitx", "-wn"}) {
        Outcome bad = run("LANG=C", flag + " --help");
        EXPECT_EQ(bad.status, 2) << flag;
        EXPECT_EQ(bad.out, "");
        // The same usage text as --help, but on the error stream and after the message and a blank
        // line.
        EXPECT_EQ(bad.err, "Unrecognized option: " + flag + "\n\n" + usage) << flag;
    }
    for (std::string wait : {"-w", "--wait"}) {
        Outcome bad = run("LANG=C", wait);
        EXPECT_EQ(bad.status, 2);
        EXPECT_EQ(bad.err, "--wait needs at least one file to wait for\n\n" + usage);
    }
}

TEST_F(ZandProcess, LanguageFromTheEnvironment) {
    // LANGUAGE is a list tried in order: French is passed over and Chinese taken, even though LANG
    // is C.
    EXPECT_TRUE(run("LANGUAGE=fr:zh LANG=C", "-x").err.starts_with("无法识别的选项"));
    // LC_MESSAGES takes precedence over LANG.
    EXPECT_TRUE(run("LC_MESSAGES=en_US.UTF-8 LANG=zh_CN.UTF-8", "-x").err.starts_with("Unrecognized option"));
}

TEST_F(ZandProcess, NoDisplayEndsWithStatusOne) {
    Outcome plain = run("LANG=C", "");
    EXPECT_EQ(plain.status, 1);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(plain.err.rfind("zand: Couldn’t start the window system: ", 0), 0u) << plain.err;
    EXPECT_NE(plain.err.find("SDL_Init"), std::string::npos);

    Outcome chinese = run("LANG=zh_CN.UTF-8", "");
    EXPECT_EQ(chinese.status, 1);
    EXPECT_TRUE(chinese.err.starts_with("zand: 无法启动窗口系统：")) << chinese.err;

    // After "--" the "-x" is no longer read as an option, so the start gets as far as the window
    // system and fails exactly like the one without arguments.
    Outcome dashes = run("LANG=C", "-- -x");
    EXPECT_EQ(dashes.status, 1);
    EXPECT_EQ(dashes.err, plain.err);
}

TEST_F(ZandProcess, SettingsProblemsComeFirst) {
    // A folder in place of the settings file cannot be read as one. The start still goes on, so
    // two lines are expected, with status 1.
    fs::create_directories(home / ".config/zand/config.json");
    Outcome folder = run("LANG=C", "");
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(std::count(folder.err.begin(), folder.err.end(), '\n'), 2) << folder.err;
    EXPECT_TRUE(folder.err.starts_with("zand: ")) << folder.err;
    // The folder has to go before write_config can create a file under the same name.
    fs::remove_all(home / ".config/zand/config.json");

    // Zero is just below the allowed 1 to 16. The value is ignored with a message and does not by
    // itself stop the start.
    write_config(R"({"editor":{"tabWidth":0}})");
    Outcome width = run("LANG=C", "");
    EXPECT_TRUE(width.err.starts_with("zand: editor.tabWidth 0 is outside the tab width range (1–16); ignored\n"))
        << width.err;

    // The settings problem is still told in the environment's English, while the later window
    // system error is already in the language the settings chose.
    write_config(R"({"language":"zh-CN","Editor":1})");
    Outcome language = run("LANG=C", "");
    EXPECT_TRUE(language.err.starts_with("zand: Unknown setting Editor; ignored\nzand: 无法启动窗口系统："))
        << language.err;
}

TEST_F(ZandProcess, BenchmarkEntryLineAndUntouchedState) {
    fs::path state = home / ".local/state/zand/state.json";
    std::ofstream(state) << "{\"last\": \"/nowhere\"}\n";
    std::string before = slurp(state);
    // A variable that is set but empty prints the entry line too.
    for (std::string value : {"startup", ""}) {
        auto wall = std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch());
        Outcome r = run("LANG=C ZAND_BENCH=" + value, "");
        auto after = std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch());
        std::string first = r.out.substr(0, r.out.find('\n'));
        std::string prefix = "ZAND main_entry_epoch_ms=";
        ASSERT_TRUE(first.starts_with(prefix)) << r.out;
        std::string number = first.substr(prefix.size());
        size_t dot = number.find('.');
        ASSERT_NE(dot, std::string::npos);
        // The count includes the dot, so 4 means exactly three decimals: "1234.567" has 8 chars
        // and its dot at 4.
        EXPECT_EQ(number.size() - dot, 4u) << first;
        EXPECT_GT(dot, 0u);
        EXPECT_EQ(number.find_first_not_of("0123456789."), std::string::npos) << first;
        // The stamp is the epoch time of the program's start: between the launch and the return.
        EXPECT_GE(std::stod(number), wall.count() - 1.0) << first;
        // The extra millisecond on both sides leaves room for rounding in the printed stamp.
        EXPECT_LE(std::stod(number), after.count() + 1.0) << first;
        // Compared as bytes, so even rewriting the same state in another format would fail here.
        EXPECT_EQ(slurp(state), before);
    }
}

TEST_F(ZandProcess, WaitingForAFolderEndsBeforeTheLoop) {
    fs::create_directories(home / "somefolder");
    Outcome r = run("LANG=C", "-w somefolder");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // The whole error output is compared. Without a display a window system error would have
    // followed, so its absence shows that the program ended before trying to open a window.
    EXPECT_EQ(r.err, "zand: Can’t wait for a folder; ignored somefolder\n"
                     "zand: None of the files could be opened, so there is nothing to wait for\n");
}
