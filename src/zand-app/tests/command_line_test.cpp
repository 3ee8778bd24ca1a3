/*
 * Checks how command line arguments and the bench switch turn into values. Each test feeds literal
 * input to one of the parsing functions and compares the result, mostly from a table of cases.
 * Arguments go through parse_command_line, which returns either a filled CommandLine or a
 * UsageError, and single file arguments through parse_file_argument. One test writes real files,
 * because a name that exists on disk is taken whole.
 */
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace zand::app;

namespace {
std::expected<CommandLine, UsageError> parse(std::vector<std::string> args) { return parse_command_line(args); }
// Line and column are zero-based here while the arguments count from one, so "file.txt:10:3" is
// entry("file.txt", 9, 2).
OpenRequestEntry entry(std::string path, std::optional<uint64_t> line = {}, std::optional<uint64_t> column = {}) {
    return {line, column, std::move(path)};
}
} // namespace

TEST(CommandLine, Switches) {
    auto both = parse({"-w", "-"});
    ASSERT_TRUE(both);
    EXPECT_TRUE(both->wait);
    EXPECT_TRUE(both->read_stdin);
    EXPECT_TRUE(both->files.empty());

    // The unknown option after --help or --version is no error. In UsageErrors the unknown one
    // stands first and wins over --help.
    auto help = parse({"--help", "--bogus"});
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->help);
    auto version = parse({"--version", "--bogus"});
    ASSERT_TRUE(version);
    EXPECT_TRUE(version->version);
    EXPECT_FALSE(version->help);

    auto n = parse({"--new-instance", "a"});
    ASSERT_TRUE(n);
    EXPECT_TRUE(n->new_instance);
    EXPECT_EQ(n->files, std::vector{entry("a")});
}

TEST(CommandLine, UsageErrors) {
    // Short switches can't be run together and a longer word is no match, so "-wn" and "--waitx"
    // are reported whole.
    for (std::string flag : {"--bogus", "-x", "--waitx", "-wn"}) {
        auto result = parse({flag, "--help"});
        ASSERT_FALSE(result) << flag;
        EXPECT_EQ(result.error().kind, UsageError::Kind::UnknownOption);
        EXPECT_EQ(result.error().flag, flag);
    }
    for (std::string wait : {"-w", "--wait"}) {
        auto result = parse({wait});
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, UsageError::Kind::WaitNeedsFile);
    }
}

TEST(CommandLine, PathsThatLookLikeOptions) {
    auto after = parse({"--", "-x", "-"});
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->read_stdin);
    EXPECT_EQ(after->files, (std::vector{entry("-x"), entry("-")}));

    // An empty argument and one that isn't valid UTF-8 are paths, even with a leading dash.
    auto odd = parse({"", std::string("-\xff")});
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->files, (std::vector{entry(""), entry("-\xff")}));
}

TEST(CommandLine, FileArgumentForms) {
    struct Case {
        std::string arg;
        OpenRequestEntry want;
    };
    // A zero is no line number: "a.rs:0:5" gives up only its 5, and "a.rs:5:0" stays whole. The
    // largest 64-bit number still parses and loses one; the next one up overflows and stays part
    // of the name.
    std::vector<Case> cases = {
        {"file.txt:10:3", entry("file.txt", 9, 2)},
        {"file.txt:10", entry("file.txt", 9)},
        {"a.rs:0:5", entry("a.rs:0", 4)},
        {"a.rs:5:0", entry("a.rs:5:0")},
        {":7", entry(":7")},
        {"a.rs:", entry("a.rs:")},
        {"a.rs:18446744073709551616", entry("a.rs:18446744073709551616")},
        {"a.rs:18446744073709551615", entry("a.rs", 18446744073709551614ull)},
        {"a.rs:+5", entry("a.rs:+5")},
        {"\xff:3", entry("\xff:3")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_file_argument(c.arg), c.want) << c.arg;
}

TEST(CommandLine, ExistingNamesOpenAsThemselves) {
    auto dir = std::filesystem::temp_directory_path() / ("zand-cli-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (std::string name : {"file.txt:10", "notes:12"}) {
        std::string path = (dir / name).string();
        // The temporary stream closes at the end of the statement, so the file exists before the
        // argument is parsed.
        std::ofstream(path) << "x";
        EXPECT_EQ(parse_file_argument(path), entry(path));
    }
    std::filesystem::remove_all(dir);
}

TEST(BenchMode, Values) {
    struct Case {
        const char* value;
        BenchMode mode;
        std::string text;
        bool set;
    };
    // Only the first colon splits mode from text. A null value alone counts as not set.
    std::vector<Case> cases = {
        {nullptr, BenchMode::None, "", false},    {"\xff", BenchMode::None, "", true},
        {"startup", BenchMode::Startup, "", true}, {"scroll", BenchMode::Scroll, "", true},
        {"search:", BenchMode::Search, "", true},  {"picker", BenchMode::Picker, "", true},
        {"find:x", BenchMode::Find, "x", true},    {"highlight", BenchMode::Highlight, "", true},
        {"", BenchMode::Other, "", true},          {"Startup", BenchMode::Other, "", true},
        {"search:find:x", BenchMode::Search, "find:x", true},
        {"terminal:seq 1 9", BenchMode::Terminal, "seq 1 9", true},
    };
    for (const Case& c : cases) {
        BenchSwitch got = read_bench_mode(c.value);
        EXPECT_EQ(got.run.mode, c.mode) << (c.value ? c.value : "(unset)");
        EXPECT_EQ(got.run.text, c.text);
        EXPECT_EQ(got.set, c.set);
    }
}

TEST(BenchMode, EntryLine) {
    using namespace std::chrono;
    EXPECT_EQ(bench_entry_line(system_clock::time_point(milliseconds(1700000000123))),
              "ZAND main_entry_epoch_ms=1700000000123.000\n");
    // 1500 microseconds are 1.5 milliseconds, printed with three decimals.
    EXPECT_EQ(bench_entry_line(system_clock::time_point(microseconds(1500))), "ZAND main_entry_epoch_ms=1.500\n");
}
