// File names typed into a terminal's shell: one word with the name's exact
// bytes in the shell it was written for, nothing run in any shell, and never
// a control byte that the line editor would act on. Real bash, zsh and fish
// read the words back.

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

// The same name in each form: POSIX shells, fish, any other.
const struct {
    std::string name, posix, fish, other;
} BY_SHELL[] = {
    {"\\'; touch x; #", "\\\\\\''; touch x; #' ", "\\\\\\''; touch x; #' ", "\\\\\\''; touch x; #' "},
    {"a\\b", "'a'\\\\'b' ", "'a'\\\\'b' ", "'a'\\\\'b' "},
    {"it's", "'it'\\''s' ", "'it'\\''s' ", "'it'\\''s' "},
    {"hi!", "'hi!' ", "'hi!' ", "'hi'\\! "},
    {"x\ny", "$'x\\x0ay' ", "'x'\\x0a'y' ", "$'x\\x0ay' "},
    {"\\\xff'", "$'\\\\\\xff\\'' ", "\\\\\\xff\\' ", "$'\\\\\\xff\\'' "},
    {"%self", "'%self' ", "'%self' ", "'%self' "},
    {"a%b", "a%b ", "a%b ", "a%b "},
    {"a=~/x", "'a=~/x' ", "'a=~/x' ", "'a=~/x' "},
    {"PATH=a:~/b", "'PATH=a:~/b' ", "'PATH=a:~/b' ", "'PATH=a:~/b' "},
    {"", "'' ", "'' ", "'' "},
};

// Names made to end a quote early or run something in some shell; any that
// ran would make `canary` in the working folder.
const std::vector<std::string> HOSTILE = {
    "\\'; touch canary; #",
    "'; touch canary; '",
    "\"; touch canary; \"",
    "\\\"; touch canary; #",
    "$(touch canary)",
    "${HOME}$HOME",
    "`touch canary`",
    "a|touch canary",
    "a;touch canary",
    "a&touch canary&",
    "(touch canary)",
    "x\ntouch canary\n",
    "x'\ntouch canary\n'",
    "\\\ntouch canary\n",
    "x\x15touch canary\r",
    "-n",
    "--help",
    "-",
    "\\",
    "\\\\",
    "'",
    "''",
    "\\'",
    "'\\''",
    "a\\",
    "$'\\x41'",
    "\\x41",
    "%self",
    "a=~",
    "x=a:~",
    "~",
    "=ls",
    "!!",
    "a!b!",
    "#",
    "a#b",
    "*",
    "[a]",
    "{a,b}",
    "a b\tc",
    "a\xff"
    "b",
    "\xc3",
    "\xe2\x82",
    "\xed\xa0\x80",
    "\xc2\x85\xc2\x9b",
    "\xef\x98\x81", // where fish keeps stray bytes internally
    "\xe6\x97\xa5\xe6\x9c\xac '\xe8\xaa\x9e",
};

struct Shell {
    const char* label;
    std::vector<std::string> command; // the script's path follows
    ShellSyntax syntax;
};
// zsh runs once more with RC_QUOTES, which reads '' inside quotes as a quote.
const Shell SHELLS[] = {
    {"bash", {"bash", "--norc", "--noprofile"}, ShellSyntax::Posix},
    {"zsh", {"zsh", "-f"}, ShellSyntax::Posix},
    {"zsh -o rcquotes", {"zsh", "-f", "-o", "rcquotes"}, ShellSyntax::Posix},
    {"fish", {"fish", "--no-config"}, ShellSyntax::Fish},
};

std::string run_output(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string output;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
        output.append(buf, n);
    ::pclose(pipe);
    return output;
}

// What the shell reads back from each quoted word, run as one script in
// `folder`: a shell stops at a line it cannot parse, so fewer names come back.
std::vector<std::string> shell_reads(const std::vector<std::string>& shell, const std::vector<std::string>& quoted,
                                     const fs::path& folder) {
    fs::path script = folder / "script";
    {
        std::ofstream out(script, std::ios::binary);
        for (const std::string& q : quoted)
            out << "printf '%s\\0' " << q << "\n";
    }
    std::string command = "cd '" + folder.string() + "' &&";
    for (const std::string& word : shell)
        command += " " + word;
    std::string output = run_output(command + " script 2>/dev/null");
    fs::remove(script);
    std::vector<std::string> names;
    for (size_t start = 0, end; (end = output.find('\0', start)) != std::string::npos; start = end + 1)
        names.push_back(output.substr(start, end - start));
    return names;
}

std::vector<std::string> bash_reads(const std::vector<std::string>& quoted) {
    test_support::TempDir dir;
    return shell_reads(SHELLS[0].command, quoted, dir.path());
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
        EXPECT_EQ(quoted_path(c.name, ShellSyntax::Posix), c.quoted) << c.name;
    for (const auto& c : BY_SHELL) {
        EXPECT_EQ(quoted_path(c.name, ShellSyntax::Posix), c.posix) << c.name;
        EXPECT_EQ(quoted_path(c.name, ShellSyntax::Fish), c.fish) << c.name;
        EXPECT_EQ(quoted_path(c.name, ShellSyntax::Other), c.other) << c.name;
    }
}

TEST(Quoting, AShellIsKnownByItsFileName) {
    const std::pair<std::string_view, ShellSyntax> cases[] = {
        {"/usr/bin/fish", ShellSyntax::Fish}, {"fish", ShellSyntax::Fish},      {"-bash", ShellSyntax::Posix},
        {"/bin/sh", ShellSyntax::Posix},      {"zsh", ShellSyntax::Posix},      {"/usr/bin/dash", ShellSyntax::Posix},
        {"vim", ShellSyntax::Other},          {"tcsh", ShellSyntax::Other},     {"", ShellSyntax::Other},
        {"/usr/bin/", ShellSyntax::Other},    {"fish-x", ShellSyntax::Other},
    };
    for (const auto& [program, syntax] : cases)
        EXPECT_EQ(shell_syntax_of(program), syntax) << program;
}

// Each shell reads its own form back exactly, and the printable names in the
// other forms too (a tab's shell may be out of date); nothing runs.
TEST(Quoting, BashZshAndFishReadBackTheExactNameAndRunNothing) {
    std::vector<std::string> names = random_names(300);
    names.insert(names.end(), HOSTILE.begin(), HOSTILE.end());
    std::vector<std::string> printable;
    for (const std::string& name : names)
        if (quoted_path(name, ShellSyntax::Fish) == quoted_path(name, ShellSyntax::Posix)) printable.push_back(name);
    ASSERT_GT(printable.size(), 100u);

    test_support::TempDir work;
    for (const Shell& shell : SHELLS) {
        for (ShellSyntax syntax : {ShellSyntax::Posix, ShellSyntax::Fish, ShellSyntax::Other}) {
            // fish cannot spell a byte in $'…', nor POSIX shells in \xHH
            bool exact = syntax == shell.syntax || (syntax == ShellSyntax::Other && shell.syntax == ShellSyntax::Posix);
            const std::vector<std::string>& tried = exact ? names : printable;
            std::vector<std::string> quoted;
            for (const std::string& name : tried) {
                quoted.push_back(quoted_path(name, syntax));
                EXPECT_EQ(forbidden_byte(quoted.back()), std::nullopt) << quoted.back();
            }
            std::vector<std::string> read = shell_reads(shell.command, quoted, work.path());
            ASSERT_EQ(read.size(), tried.size()) << shell.label << " with form " << int(syntax);
            for (size_t i = 0; i < tried.size(); ++i)
                EXPECT_EQ(read[i], tried[i]) << shell.label << " read " << quoted[i];
            EXPECT_FALSE(fs::exists(work.path() / "canary")) << shell.label;
        }
    }
}

// A form meant for another shell may read as a wrong name, or not parse, but
// runs nothing. One script per name: a shell stops at a line it cannot parse.
TEST(Quoting, AFormMeantForAnotherShellRunsNothing) {
    test_support::TempDir work;
    for (const Shell& shell : SHELLS) {
        for (ShellSyntax syntax : {ShellSyntax::Posix, ShellSyntax::Fish, ShellSyntax::Other}) {
            if (syntax == shell.syntax) continue;
            for (const std::string& name : HOSTILE) {
                std::string quoted = quoted_path(name, syntax);
                if (quoted == quoted_path(name, shell.syntax)) continue; // read back exactly above
                (void)shell_reads(shell.command, {quoted}, work.path());
                ASSERT_FALSE(fs::exists(work.path() / "canary")) << shell.label << " ran " << quoted;
            }
        }
    }
}

TEST(Quoting, NoControlByteLeavesAndBashReadsTheExactBytes) {
    std::vector<std::string> names = random_names(1000);
    for (const auto& c : QUOTED)
        names.push_back(c.name);
    std::vector<std::string> quoted;
    for (const std::string& name : names) {
        quoted.push_back(quoted_path(name, ShellSyntax::Posix));
        EXPECT_EQ(forbidden_byte(quoted.back()), std::nullopt) << quoted.back();
    }
    std::vector<std::string> read = bash_reads(quoted);
    ASSERT_EQ(read.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(read[i], names[i]) << quoted[i];
}

// Typed through a terminal into the line editors themselves.
TEST(Quoting, HostileNamesTypedIntoAnInteractiveShellRunNothing) {
    const struct {
        std::string program;
        std::vector<std::string> arguments;
        ShellSyntax syntax;
    } shells[] = {
        {"/bin/bash", {"--norc", "--noprofile", "-i"}, ShellSyntax::Posix},
        {"zsh", {"-f", "-i"}, ShellSyntax::Posix},
        {"fish", {"--no-config", "-i", "-C", "function fish_prompt; echo -n 'sh-ready> '; end"}, ShellSyntax::Fish},
    };
    const std::string hostile[] = {"x\x15touch pwned\n", "x'; touch pwned; '", "\\'; touch pwned; #",
                                   "x\ntouch pwned\n", "a\xff$(touch pwned)`touch pwned`", "-n!!\\"};
    std::vector<test_support::TempDir> folders(std::size(shells));
    pty::test::HelperProcess helper;
    for (uint16_t id = 1; id <= std::size(shells); ++id) {
        const auto& shell = shells[id - 1];
        const fs::path& work = folders[id - 1].path();
        auto open = helper.open_message(id, shell.program, shell.arguments);
        open.working_folder = work.string();
        open.environment.emplace_back("PS1", "sh-ready> ");
        helper.send({open});
        // The row reads without its trailing blank until something follows it.
        ASSERT_TRUE(helper.wait_until([&] { return helper.view(id).shows("sh-ready>"); }))
            << shell.program << ": " << helper.view(id).text();
        for (size_t i = 0; i < std::size(hostile); ++i)
            helper.type(id, "printf %s " + quoted_path(hostile[i], shell.syntax) + "> out" + std::to_string(i) + "\r");
        helper.type(id, "touch done\r");
        ASSERT_TRUE(helper.wait_until([&] { return fs::exists(work / "done"); }))
            << shell.program << ": " << helper.view(id).text();
        EXPECT_FALSE(fs::exists(work / "pwned")) << shell.program;
        for (size_t i = 0; i < std::size(hostile); ++i)
            EXPECT_EQ(pty::test::read_file(work / ("out" + std::to_string(i))), hostile[i]) << shell.program;
    }
}
