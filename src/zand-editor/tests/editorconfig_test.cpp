/*
 * Checks how settings for a path are put together from the .editorconfig files above it, from the
 * small parts up: signed integers, then the translation of globs, then whole folder trees written
 * to a temporary directory. The glob cases go through glob_matches, which compiles the translated
 * expression and checks captured numbers itself. The last tests ask the external editorconfig
 * program about the same tree and skip when it is not installed. For that comparison as_map and
 * with_program_derivations bring our settings into the form the program prints, and program_answer
 * reads its output into the same kind of map.
 */
#include "zand-editor/files/editorconfig.h"

#include "zand-editor/testing/large_text_fixture.h"
#include "zand-platform/regex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <map>

using namespace zand::editor;
using namespace zand::editor::test;

namespace {

// The expression only finds where a number stands; whether it lies in its range is checked here,
// with group k + 1 belonging to ranges[k]. For "file{1..3}.txt" the path "file03.txt" captures
// "03", which parses to 3 and passes, while "file4.txt" gives 4 and fails. Ranges must arrive with
// the lower bound first: "f{3..1}" has to be 1 to 3 for "f2" to match.
bool glob_matches(std::string_view glob, std::string_view path) {
    EditorConfigGlob g = translate_editorconfig_glob(glob);
    auto re = zand::platform::Regex::compile(g.expression);
    // An expression that does not compile counts as no match.
    if (!re) return false;
    zand::platform::RegexMatch m = re->match_whole(path);
    if (!m.matched()) return false;
    for (size_t k = 0; k < g.ranges.size(); ++k) {
        // The group holds a start and an end offset into the path, end excluded. The dereference
        // needs the group to have taken part in the match.
        auto [s, e] = *m.groups[k + 1];
        auto n = parse_signed_integer(path.substr(s, e - s));
        if (!n || *n < g.ranges[k].first || *n > g.ranges[k].second) return false;
    }
    return true;
}

// The settings as key=value lines, the way the editorconfig program prints them.
std::map<std::string, std::string> as_map(const EditorConfigSettings& s) {
    // A setting that is not set leaves no key, so comparing two maps also compares which settings
    // are absent.
    std::map<std::string, std::string> m;
    if (s.tab_width) m["tab_width"] = std::to_string(*s.tab_width);
    if (s.indent_size)
        m["indent_size"] = s.indent_size->is_tab ? "tab" : std::to_string(s.indent_size->width);
    if (s.indent_style) m["indent_style"] = *s.indent_style == IndentStyle::Tab ? "tab" : "space";
    if (s.end_of_line) m["end_of_line"] = std::string(zand::core::line_ending_name(*s.end_of_line));
    if (s.insert_final_newline) m["insert_final_newline"] = *s.insert_final_newline ? "true" : "false";
    if (s.trim_trailing_whitespace)
        m["trim_trailing_whitespace"] = *s.trim_trailing_whitespace ? "true" : "false";
    return m;
}

// What the program adds on its own: tab_width from a numeric indent_size,
// indent_size "tab" for indent_style tab, and the tab width for indent_size tab.
std::map<std::string, std::string> with_program_derivations(std::map<std::string, std::string> m) {
    // The order of the three steps matters, since the first can supply the "tab" that the last one
    // replaces. With indent_style tab and tab_width 8, indent_size becomes "tab" here and "8" at
    // the end; without a tab_width it stays "tab".
    if (m.count("indent_style") && m["indent_style"] == "tab" && !m.count("indent_size"))
        m["indent_size"] = "tab";
    // Only a numeric size is copied: indent_size 3 alone also gives tab_width 3.
    if (m.count("indent_size") && m["indent_size"] != "tab" && !m.count("tab_width"))
        m["tab_width"] = m["indent_size"];
    if (m.count("indent_size") && m["indent_size"] == "tab" && m.count("tab_width"))
        m["indent_size"] = m["tab_width"];
    return m;
}

// The shell's own lookup decides: it exits with 0 only when the command is found.
bool have_program() {
    return std::system("command -v editorconfig >/dev/null 2>&1") == 0;
}

// Runs the program on one path and collects its key=value lines. The single quotes keep the shell
// from treating the braces in a name such as "{ab}.txt" specially; a path that itself contains a
// single quote would end the quoting early. If the pipe can't be opened the map is empty.
std::map<std::string, std::string> program_answer(const std::filesystem::path& path) {
    std::map<std::string, std::string> m;
    std::string command = "editorconfig '" + path.string() + "'";
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return m;
    char line[512];
    while (std::fgets(line, sizeof line, out)) {
        std::string_view l(line);
        // fgets keeps the line break, which would otherwise become part of the value.
        if (l.ends_with('\n')) l.remove_suffix(1);
        size_t eq = l.find('=');
        if (eq == std::string_view::npos) continue;
        std::string key(l.substr(0, eq));
        // Other keys the program prints are dropped, since as_map can produce only these six and
        // an extra one would make the maps unequal.
        static const char* const known[] = {
            "tab_width",   "indent_size",          "indent_style",
            "end_of_line", "insert_final_newline", "trim_trailing_whitespace"};
        for (const char* k : known)
            if (key == k) m[key] = std::string(l.substr(eq + 1));
    }
    ::pclose(out);
    return m;
}

} // namespace

// The whole text has to be a number: a bare sign, a leading space or trailing characters give
// nothing. Overflow gives nothing either instead of a clamped value, so 9223372036854775808 is
// refused while the same digits with a minus sign are INT64_MIN.
TEST(EditorConfig, ParseSignedInteger) {
    struct Case {
        std::string_view text;
        std::optional<int64_t> value;
    } cases[] = {
        {"0", 0},
        {"+7", 7},
        {"-12", -12},
        {"007", 7},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"1a", std::nullopt},
        {" 1", std::nullopt},
        {"1.0", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_signed_integer(c.text), c.value) << c.text;
}

// A glob without a slash matches the file name at any depth, one with a slash is tied to the
// folder of its .editorconfig. Braces without a comma or a range stand for themselves, as does a
// bracket list with a slash in it, and characters special to a regular expression, such as "." or
// "|", must come out literal.
TEST(EditorConfig, GlobsMatchAsThePatternsSay) {
    struct Case {
        std::string_view glob;
        std::string_view path;
        bool matches;
    } cases[] = {
        {"*.py", "a.py", true},
        {"*.py", "src/a.py", true},
        {"*.py", "a.pyc", false},
        {"src/*.py", "src/a.py", true},
        {"src/*.py", "src/x/a.py", false},
        {"src/*.py", "a/src/a.py", false},
        {"/a.py", "a.py", true},
        {"/a.py", "x/a.py", false},
        {"**/test/*.js", "test/a.js", true},
        {"**/test/*.js", "x/y/test/a.js", true},
        {"**/test/*.js", "test/x/a.js", false},
        {"a/**", "a/b/c", true},
        {"*.{js,ts}", "a.js", true},
        {"*.{js,ts}", "a.ts", true},
        {"*.{js,ts}", "a.jsx", false},
        {"{a,b}.txt", "a.txt", true},
        {"{ab}.txt", "{ab}.txt", true},
        {"{ab}.txt", "ab.txt", false},
        {"{}.txt", "{}.txt", true},
        {"{a,{b,c}}.x", "c.x", true},
        {"a{b", "a{b", true},
        {"a}b", "a}b", true},
        {"a,b", "a,b", true},
        {"file{1..3}.txt", "file2.txt", true},
        {"file{1..3}.txt", "file03.txt", true},
        {"file{1..3}.txt", "file4.txt", false},
        {"f{-2..2}", "f-1", true},
        {"f{3..1}", "f2", true},
        {"[!a]*", "b.txt", true},
        {"[!a]*", "a.txt", false},
        {"x[!a]y", "x/y", false},
        {"[a-c].md", "b.md", true},
        {"[ab/]x", "[ab/]x", true},
        {"?.c", "x.c", true},
        {"?.c", "/.c", false},
        {"a\\*b", "a*b", true},
        {"a\\*b", "axb", false},
        {"a.b", "axb", false},
        {"(x)|y", "(x)|y", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(glob_matches(c.glob, c.path), c.matches)
            << "[" << c.glob << "] " << c.path << " -> " << translate_editorconfig_glob(c.glob).expression;
    // Asks the compiler directly, because glob_matches would report a failed compile as a plain
    // mismatch.
    EXPECT_FALSE(zand::platform::Regex::compile(translate_editorconfig_glob("[]").expression).has_value());
}

// Three nested files are merged, the nearer one winning setting by setting. For p/src/a.c the
// indent_size goes from 8 to 2 to tab, and the tab_width of 4 from the middle file is taken away
// again by "unset". Key names and values are read without regard to case, as INDENT_STYLE = TAB
// shows.
TEST(EditorConfig, FilesNearerTheFileWinAndRootStops) {
    TempDir dir;
    std::filesystem::create_directories(dir / "p/src");
    write_file(dir / ".editorconfig", "[*]\nindent_size = 8\ninsert_final_newline = true\n");
    write_file(dir / "p/.editorconfig",
               "; comment\n[*]\nindent_style = space\nindent_size = 2\n[*.py]\nINDENT_STYLE = TAB\n"
               "[*.md]\ntrim_trailing_whitespace = true\n[[]\nend_of_line = cr\n[*.c]\ntab_width = 4\n");
    // The last line ends in CR LF; the CR must not become part of the value, or "crlf" would not
    // be recognised.
    write_file(dir / "p/src/.editorconfig",
               "[*.c]\ntab_width = unset\nindent_size = tab\nend_of_line = crlf\r\n");
    EditorConfigSettings c = editorconfig_for_path(dir / "p/src/a.c");
    EXPECT_EQ(c.tab_width, std::nullopt); // unset by the nearer file
    EXPECT_EQ(c.indent_size, IndentSize::tab());
    EXPECT_EQ(c.indent_style, IndentStyle::Space);
    EXPECT_EQ(c.end_of_line, zand::core::LineEnding::CrLf);
    EXPECT_EQ(c.insert_final_newline, true); // from the outermost file
    EXPECT_EQ(editorconfig_for_path(dir / "p/a.py").indent_style, IndentStyle::Tab);

    // With root set here the outermost file is no longer reached, so its insert_final_newline
    // disappears. The file in p/src still exists but has only a section for *.c, which b.txt does
    // not match.
    write_file(dir / "p/.editorconfig", "root = TRUE\n[*]\nindent_size = 3\n");
    EditorConfigSettings rooted = editorconfig_for_path(dir / "p/src/b.txt");
    EXPECT_EQ(rooted.indent_size, IndentSize::of(3));
    EXPECT_EQ(rooted.insert_final_newline, std::nullopt);

    // Ignored values; a value with a comment after it is no value at all.
    write_file(
        dir / "p/.editorconfig",
        "root = true\n[*]\nindent_size = 0\ntab_width = -4\nindent_style = tabs\nend_of_line = lf # unix\n"
        "[*.x]\nindent_size = 4 # four\ntab_width = +6\n");
    // Emptied so that its earlier *.c section can't add settings to the next check, which expects
    // none at all.
    write_file(dir / "p/src/.editorconfig", "");
    EXPECT_EQ(editorconfig_for_path(dir / "p/src/a.c"), EditorConfigSettings{});
    EditorConfigSettings x = editorconfig_for_path(dir / "p/a.x");
    EXPECT_EQ(x.indent_size, std::nullopt);
    EXPECT_EQ(x.tab_width, 6u);
    // The folders on this path do not exist; the search still climbs to the outermost file.
    EXPECT_EQ(editorconfig_for_path(dir / "nowhere/at/all.txt").insert_final_newline, true);
}

// The name has no "!", so the match can only fail, after a huge number of ways to split the name
// among the groups. Giving up must cost just that section: the following [*] section still sets
// tab_width.
TEST(EditorConfig, HostilePatternsEndAsNoMatch) {
    TempDir dir;
    // Nested alternations that backtrack without end against a long name.
    std::string glob = "{*,*}{*,*}{*,*}{*,*}{*,*}{*,*}{*,*}{*,*}{*,*}{*,*}{*,*}{*,*}{*,*}{*,*}{*,*}!";
    write_file(dir / ".editorconfig", "root = true\n[" + glob + "]\nindent_size = 3\n[*]\ntab_width = 5\n");
    std::string name(200, 'a');
    EditorConfigSettings s = editorconfig_for_path(dir / name);
    EXPECT_EQ(s.indent_size, std::nullopt);
    EXPECT_EQ(s.tab_width, 5u);
}

// A pipe named .editorconfig would block a read for ever: only regular
// files are read.
TEST(EditorConfig, OnlyRegularFilesAreRead) {
    TempDir dir;
    std::filesystem::create_directory(dir / "sub");
    ASSERT_EQ(::mkfifo((dir / "sub/.editorconfig").c_str(), 0644), 0);
    write_file(dir / ".editorconfig", "[*]\nindent_size = 2\n");
    EXPECT_EQ(editorconfig_for_path(dir / "sub/a.c").indent_size, IndentSize::of(2));
}

// Anyone may write a shared folder such as /tmp: a file there owned by
// another user must not rewrite our saves below it. Ours and root's count.
TEST(EditorConfig, OnlyFilesOwnedByUsOrRootAreRead) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    TempDir dir;
    std::filesystem::create_directories(dir / "shared/mine");
    // The child below runs as an ordinary user and must be able to enter this folder.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    write_file(dir / ".editorconfig", "[*]\nindent_size = 2\n");
    write_file(dir / "shared/.editorconfig", "[*]\nindent_size = 8\ntab_width = 3\n");
    // Plain numbers are enough for chown and setuid; no accounts with these ids need to exist.
    const uid_t other = 48611, user = 48612;
    ASSERT_EQ(::chown((dir / "shared/.editorconfig").c_str(), other, other), 0);
    // The file in shared is skipped as a whole, both its indent_size of 8 and its tab_width, yet
    // the search continues above it and finds the 2.
    EditorConfigSettings planted = editorconfig_for_path(dir / "shared/mine/a.c");
    EXPECT_EQ(planted.indent_size, IndentSize::of(2)) << "root's own file still applies";
    EXPECT_EQ(planted.tab_width, std::nullopt);

    // As an ordinary user: its own file and root's apply, another's does not.
    write_file(dir / "shared/mine/.editorconfig", "[*]\nend_of_line = crlf\n");
    ASSERT_EQ(::chown((dir / "shared/mine/.editorconfig").c_str(), user, user), 0);
    // Done in a child because setuid from root can't be taken back, and the chown after it still
    // needs root.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: once the user is changed, the process may no longer change its
        // group. Exit code 2 means the switch failed, 1 that the settings were wrong.
        if (::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(2);
        EditorConfigSettings s = editorconfig_for_path(dir / "shared/mine/a.c");
        bool expected = s.end_of_line == zand::core::LineEnding::CrLf && s.indent_size == IndentSize::of(2) &&
                        s.tab_width == std::nullopt;
        ::_exit(expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // The same file given to root now counts, which shows that its owner alone kept it out before.
    ASSERT_EQ(::chown((dir / "shared/.editorconfig").c_str(), 0, 0), 0);
    EXPECT_EQ(editorconfig_for_path(dir / "shared/mine/a.c").tab_width, 3u);
}

// The same tree through the editorconfig program: equal answers, once its
// own derived values are added to ours.
TEST(EditorConfig, AgreesWithTheEditorconfigProgram) {
    if (!have_program()) GTEST_SKIP() << "the editorconfig program is not installed";
    TempDir dir;
    std::filesystem::create_directories(dir / "repo/src/deep/test");
    std::filesystem::create_directories(dir / "repo/docs");
    write_file(
        dir / "repo/.editorconfig",
        "root = true\n\n[*]\nend_of_line = lf\ninsert_final_newline = true\n\n[*.{js,ts}]\nindent_style = "
        "space\nindent_size = 2\n\n[src/*.py]\nindent_style = tab\n\n[**/test/*.js]\nindent_size = 4\n\n"
        "[*.md]\ntrim_trailing_whitespace = false\n\n[[!a]*.txt]\ntab_width = 3\n\n[/top.c]\nindent_size = "
        "tab\ntab_width = 8\n\n[{ab}.txt]\nend_of_line = crlf\n");
    write_file(dir / "repo/src/.editorconfig", "[*.py]\nindent_size = 8\n[*.js]\nend_of_line = cr\n");
    const char* paths[] = {
        "repo/a.js",      "repo/src/b.ts", "repo/src/x.py", "repo/src/deep/y.py", "repo/src/deep/test/t.js",
        "repo/docs/r.md", "repo/b.txt",    "repo/a.txt",    "repo/top.c",         "repo/src/top.c",
        "repo/{ab}.txt",  "repo/src/m.js"};
    for (const char* p : paths) {
        std::filesystem::path path = dir / p;
        EXPECT_EQ(with_program_derivations(as_map(editorconfig_for_path(path))), program_answer(path)) << p;
    }
}

// Where the program and this resolver part, each on purpose.
TEST(EditorConfig, ProgramDiffersOnZeroPaddedRanges) {
    if (!have_program()) GTEST_SKIP() << "the editorconfig program is not installed";
    TempDir dir;
    write_file(dir / ".editorconfig", "root = true\n[file{1..3}.txt]\nindent_size = 5\n");
    EXPECT_EQ(editorconfig_for_path(dir / "file03.txt").indent_size, IndentSize::of(5));
    EXPECT_EQ(program_answer(dir / "file03.txt").count("indent_size"), 0u);
}

// "4 # four" is not a number, so the setting is dropped here, while the program hands back the 4.
TEST(EditorConfig, ProgramKeepsAValueWithACommentAfterIt) {
    if (!have_program()) GTEST_SKIP() << "the editorconfig program is not installed";
    TempDir dir;
    write_file(dir / ".editorconfig", "root = true\n[*]\nindent_size = 4 # four\n");
    EXPECT_EQ(editorconfig_for_path(dir / "a").indent_size, std::nullopt);
    EXPECT_EQ(program_answer(dir / "a")["indent_size"], "4");
}

// Pins the derivations that with_program_derivations imitates. If the program changes them, this
// test fails along with the comparison of the whole tree and shows the cause.
TEST(EditorConfig, ProgramPrintsValuesItDerives) {
    if (!have_program()) GTEST_SKIP() << "the editorconfig program is not installed";
    TempDir dir;
    write_file(dir / ".editorconfig", "root = true\n[*.a]\nindent_size = 3\n[*.b]\nindent_style = tab\n");
    EXPECT_EQ(editorconfig_for_path(dir / "x.a").tab_width, std::nullopt);
    EXPECT_EQ(program_answer(dir / "x.a")["tab_width"], "3");
    EXPECT_EQ(editorconfig_for_path(dir / "x.b").indent_size, std::nullopt);
    EXPECT_EQ(program_answer(dir / "x.b")["indent_size"], "tab");
}
