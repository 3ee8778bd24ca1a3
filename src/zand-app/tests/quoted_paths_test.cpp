// File names typed into a terminal's shell: one word with the name's exact
// bytes, and never a control byte that the line editor would act on.

#include "zand-app/terminal/quoted_paths.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-pty/tests/helper_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
namespace fs = std::filesystem;

namespace {

const struct {
    std::string name, quoted;
} QUOTED[] = {
    {"it's here.txt", "'it'\\''s here.txt' "},
    {"plain-name_1.txt", "plain-name_1.txt "},
    {"", "'' "},
    {"/srv/a%b+c,d:e=f@g~h", "/srv/a%b+c,d:e=f@g~h "},
    {"/home/\xc3\xbc/\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xd9\xa3.txt",
     "/home/\xc3\xbc/\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xd9\xa3.txt "}, // letters and an Arabic digit
    {"a b", "'a b' "},
    {"$(touch x)`y`;*?!", "'$(touch x)`y`;*?!' "},
    {"a\xc2\xa0"
     "b",
     "'a\xc2\xa0"
     "b' "},                   // no-break space: quoted, not escaped
    {"~user/x", "'~user/x' "}, // the shell would expand a leading ~ or =
    {"=ls", "'=ls' "},
    {"x\ny", "$'x\\x0ay' "},
    {"\x1b[31m", "$'\\x1b[31m' "},
    {"x\x15touch pwned\n", "$'x\\x15touch pwned\\x0a' "},
    {"a\x7f", "$'a\\x7f' "},
    {"a\xc2\x85"
     "b",
     "$'a\\xc2\\x85b' "},
    {"a\xff"
     "b",
     "$'a\\xffb' "},
    {"\xc3\xa9\xe2\x82", "$'\xc3\xa9\\xe2\\x82' "}, // a cut-off sequence
    {"it's\t\\", "$'it\\'s\\x09\\\\' "},
};

// What bash reads back from each quoted word, run as one script.
std::vector<std::string> bash_reads(const std::vector<std::string>& quoted) {
    test_support::TempDir dir;
    fs::path script = dir.path() / "script";
    {
        std::ofstream out(script, std::ios::binary);
        for (const std::string& q : quoted)
            out << "printf '%s\\0' " << q << "\n";
    }
    std::string command = "bash --norc --noprofile " + script.string();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string output;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
        output.append(buf, n);
    ::pclose(pipe);
    std::vector<std::string> names;
    for (size_t start = 0, end; (end = output.find('\0', start)) != std::string::npos; start = end + 1)
        names.push_back(output.substr(start, end - start));
    return names;
}

// The first forbidden byte's offset: a control byte, DEL or an encoded
// U+0080 to U+009F.
std::optional<size_t> forbidden_byte(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x20 || b == 0x7f) return i;
        if (b == 0xc2 && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xe0) == 0x80) return i;
    }
    return std::nullopt;
}

// Names from pieces the quoting treats differently: plain letters, symbols
// of the bare set and of the shell, quotes and backslashes, controls, C1
// chars, multi-byte letters and stray bytes.
std::vector<std::string> random_names(size_t count) {
    const std::vector<std::string> pieces = {"a",
                                             "Z",
                                             "7",
                                             "/",
                                             ".",
                                             "-",
                                             "_",
                                             "~",
                                             "=",
                                             " ",
                                             "'",
                                             "\\",
                                             "\"",
                                             "$",
                                             "`",
                                             "!",
                                             "*",
                                             "(",
                                             "\n",
                                             "\t",
                                             "\x15",
                                             "\x1b",
                                             "\x03",
                                             "\x7f",
                                             "\xc2\x85",
                                             "\xc2\x9b",
                                             "\xc3\xa9",
                                             "\xe6\x97\xa5",
                                             "\xf0\x9f\x98\x80",
                                             "\xff",
                                             "\xc3",
                                             "\x80",
                                             "\xed\xa0\x80",
                                             "%",
                                             "'\\''",
                                             "$'",
                                             "\\x41"};
    std::mt19937 random(43);
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i) {
        std::string name;
        size_t length = random() % 12;
        for (size_t k = 0; k < length; ++k)
            name += pieces[random() % pieces.size()];
        names.push_back(std::move(name));
    }
    return names;
}

} // namespace

TEST(Quoting, NamesBecomeOneWordFollowedByASpace) {
    for (const auto& c : QUOTED)
        EXPECT_EQ(quoted_path(c.name), c.quoted) << c.name;
}

TEST(Quoting, NoControlByteLeavesAndBashReadsTheExactBytes) {
    std::vector<std::string> names = random_names(1000);
    for (const auto& c : QUOTED)
        names.push_back(c.name);
    std::vector<std::string> quoted;
    for (const std::string& name : names) {
        quoted.push_back(quoted_path(name));
        EXPECT_EQ(forbidden_byte(quoted.back()), std::nullopt) << quoted.back();
    }
    std::vector<std::string> read = bash_reads(quoted);
    ASSERT_EQ(read.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(read[i], names[i]) << quoted[i];
}

TEST(Quoting, HostileNamesTypedIntoAnInteractiveShellRunNothing) {
    test_support::TempDir work;
    pty::test::HelperProcess helper;
    auto open = helper.open_message(1, "/bin/bash", {"--norc", "--noprofile", "-i"});
    open.working_folder = work.path().string();
    helper.send({open});
    ASSERT_TRUE(helper.wait_until([&] { return helper.view(1).shows("bash-"); })) << helper.view(1).text();

    const std::string hostile[] = {"x\x15touch pwned\n", "x'; touch pwned; '"};
    for (size_t i = 0; i < std::size(hostile); ++i)
        helper.type(1, "printf %s " + quoted_path(hostile[i]) + "> out" + std::to_string(i) + "\r");
    helper.type(1, "touch done\r");
    ASSERT_TRUE(helper.wait_until([&] { return fs::exists(work.path() / "done"); })) << helper.view(1).text();
    EXPECT_FALSE(fs::exists(work.path() / "pwned"));
    for (size_t i = 0; i < std::size(hostile); ++i)
        EXPECT_EQ(pty::test::read_file(work.path() / ("out" + std::to_string(i))), hostile[i]);
}
