/*
 * Checks how a command line written as text becomes a program and its arguments.
 * split_command_line cuts the text into words, resolve_command keeps those words with their
 * placeholders unfilled and looks for the program near the document, and build_command_arguments
 * fills the placeholders and adds the selection in the form the tool takes. Where the search needs
 * files, they are written into a temporary folder; no program is started.
 */
#include "zand-i18n/testing/english_messages.h"
#include "zand-platform/testing/temp_folder.h"

#include "zand-tools/command_template.h"

#include <gtest/gtest.h>

using namespace zand::tools;
using namespace zand::test_support;

namespace {
using Words = std::vector<std::string>;
} // namespace

// Quoted and bare pieces that touch join into one word: `'it''s'` gives `its`, and `--opt="a b"c`
// gives `--opt=a bc`. Empty quotes still make a word, while blank text makes none. Within double
// quotes a backslash escapes a quote or another backslash but stays before `n`; outside quotes it
// is an ordinary character.
TEST(CommandTemplate, SplittingWords) {
    EnglishMessages english;
    struct Case {
        std::string_view line;
        // Without a home folder the tilde stays. With `/home/u`, an unquoted `~/` at the start of
        // a word expands, but `a~/b`, `~x`, a lone `~` and the quoted `'~'/x` keep theirs.
        std::optional<std::string_view> home;
        Words words;
    };
    const Case cases[] = {
        {R"(prog 'a b' "c\"d")", std::nullopt, {"prog", "a b", "c\"d"}},
        {R"(--opt="a b"c)", std::nullopt, {"--opt=a bc"}},
        {R"("")", std::nullopt, {""}},
        {R"(a "" b)", std::nullopt, {"a", "", "b"}},
        {"  \t a\u3000b  ", std::nullopt, {"a", "b"}},
        {R"(x "a\\b\nc")", std::nullopt, {"x", R"(a\b\nc)"}},
        {R"(back\slash 'it''s')", std::nullopt, {R"(back\slash)", "its"}},
        {"~/bin/fmt a~/b ~x ~", std::string_view("/home/u"), {"/home/u/bin/fmt", "a~/b", "~x", "~"}},
        {"~/bin/fmt", std::nullopt, {"~/bin/fmt"}},
        {"'~'/x \"\"~/y", std::string_view("/h"), {"~/x", "~/y"}},
        {"", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        auto words = split_command_line(c.line, c.home);
        ASSERT_TRUE(words) << c.line;
        EXPECT_EQ(*words, c.words) << c.line;
    }
    struct Failure {
        std::string_view line;
        std::string message;
    };
    // In the last row the final quote is escaped, so the one that opened the word still waits for
    // its end.
    const Failure failures[] = {
        {"prog 'open", "Unclosed single quote in the command"},
        {"prog \"open", "Unclosed double quote in the command"},
        {R"(prog "ends with \")", "Unclosed double quote in the command"},
    };
    for (const Failure& f : failures) {
        auto words = split_command_line(f.line, std::nullopt);
        ASSERT_FALSE(words) << f.line;
        EXPECT_EQ(words.error().kind, FormatErrorKind::Failed);
        EXPECT_EQ(words.error().text(), f.message);
    }
}

// The placeholder counts as a file to open when it is a whole word after a plain one. After an
// option such as `--stdin-filepath`, or after `--`, it does not, nor as the program itself or with
// `x` attached. A line that cannot be split gives false.
TEST(CommandTemplate, FilePlaceholderMeansReadingFromDisk) {
    struct Case {
        std::string_view line;
        bool reads_disk;
    };
    const Case cases[] = {
        {"black {file}", true},     {"tool -q input {file}", true},
        {"tool \"\" {file}", true}, {"prettier --stdin-filepath {file}", false},
        {"tool -- {file}", false},  {"tool {file}x", false},
        {"{file}", false},          {"tool 'open {file}", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(command_uses_file_placeholder(c.line), c.reads_disk) << c.line;
}

TEST(CommandTemplate, ResolvingTheProgram) {
    EnglishMessages english;
    TempFolder project;
    std::string bin = project.write("node_modules/.bin/prettier", "#!/bin/sh\n", 0755);
    project.write(".venv/bin/prettier", "#!/bin/sh\n", 0755); // node_modules/.bin comes first
    project.write("node_modules/.bin/black", "#!/bin/sh\n", 0755);
    std::string near = project.write("src/venv/bin/black", "#!/bin/sh\n", 0755); // nearer wins
    project.write("src/deep/node_modules/.bin/ruff", "#!/bin/sh\n", 0644);       // not executable
    std::string doc = (project / "src/deep/file.js");
    CommandSource custom;

    // The words keep the typed name and `{file}`; file_path carries the document for filling in
    // later. `resolved` holds the program, the folder it belongs to, and true for a bare name that
    // was searched for or false for a relative path.
    auto named = resolve_command("prettier --stdin-filepath {file}", custom, doc, std::nullopt);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->program, ToolSpec::resolved(bin, project.path(), true));
    EXPECT_EQ(named->words, (Words{"prettier", "--stdin-filepath", "{file}"}));
    EXPECT_EQ(named->file_path, doc);
    EXPECT_EQ(tool_display_name(*named), "prettier");

    auto black = resolve_command("black -", custom, doc, std::nullopt);
    ASSERT_TRUE(black);
    EXPECT_EQ(black->program, ToolSpec::resolved(near, (project / "src"), true));

    // The ruff in the project lacks the executable bit, so the search passes over it and the bare
    // name is left.
    auto ruff = resolve_command("ruff format -", custom, doc, std::nullopt);
    ASSERT_TRUE(ruff);
    EXPECT_EQ(ruff->program, ToolSpec::name("ruff"));

    auto relative = resolve_command("node_modules/.bin/prettier x", custom, doc, project.path());
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative->program,
              ToolSpec::resolved((project / "node_modules/.bin/prettier"), project.path(), false));
    // With no base folder the document's own is used: `/a/b.txt` and `./fmt` join to `/a/./fmt`,
    // dot included.
    auto beside = resolve_command("./fmt", custom, "/a/b.txt", std::nullopt);
    ASSERT_TRUE(beside);
    EXPECT_EQ(beside->program, ToolSpec::resolved("/a/./fmt", "/a", false));
    EXPECT_EQ(tool_display_name(*beside), "fmt");

    auto home = resolve_command("~/bin/fmt {file}", custom, doc, std::nullopt, std::string("/home/u"));
    ASSERT_TRUE(home);
    EXPECT_EQ(home->program, ToolSpec::path("/home/u/bin/fmt"));
    EXPECT_EQ(tool_display_name(*home), "fmt");

    for (std::string_view empty : {"", "   "}) {
        auto failed = resolve_command(empty, custom, doc, std::nullopt);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().kind, FormatErrorKind::Failed);
        EXPECT_EQ(failed.error().text(), "The command is empty");
    }
    auto unclosed = resolve_command("x 'y", custom, doc, std::nullopt);
    ASSERT_FALSE(unclosed);
    EXPECT_EQ(unclosed.error().text(), "Unclosed single quote in the command");

    // Declining the project's copy for the installed one.
    use_installed_tool(*named);
    EXPECT_EQ(named->program, ToolSpec::name("prettier"));
    // A command given as a relative path has no bare name to fall back on, so it stays resolved.
    use_installed_tool(*relative);
    EXPECT_EQ(relative->program.kind, ToolSpec::Kind::Resolved);
}

TEST(CommandTemplate, RangeArgumentsAndPlaceholders) {
    EnglishMessages english;
    FormatRange range{3, 5, 7, 10, 42};
    struct Case {
        std::string_view line;
        Words args;
    };
    // The program's name without its folder picks the option form, so `/usr/bin/swift-format` is
    // recognised. Range options follow the command's own arguments.
    const Case cases[] = {
        {"clang-format --assume-filename={file}", {"--assume-filename=/p/a.c", "--lines=3:5"}},
        {"/usr/bin/swift-format", {"--lines", "3:5"}},
        {"ruff format -", {"format", "-", "--range=3:1-5:7"}},
        {"black -q -", {"-q", "-", "--line-ranges=3-5"}},
        {"prettier --stdin-filepath {file}",
         {"--stdin-filepath", "/p/a.c", "--range-start=10", "--range-end=42"}},
    };
    for (const Case& c : cases) {
        auto command = resolve_command(c.line, {}, "/p/a.c", std::nullopt);
        ASSERT_TRUE(command) << c.line;
        auto args = build_command_arguments(*command, range, std::nullopt);
        ASSERT_TRUE(args) << c.line;
        EXPECT_EQ(*args, c.args) << c.line;
    }
    // A tool without a range form refuses instead of silently formatting the whole file. With no
    // range the same command has an empty argument list, since the program is not part of it.
    auto gofmt = resolve_command("gofmt", {}, "/p/a.go", std::nullopt);
    ASSERT_TRUE(gofmt);
    auto refused = build_command_arguments(*gofmt, range, std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, FormatErrorKind::Message);
    EXPECT_EQ(refused.error().text(), "“gofmt” can’t format a selection");
    auto whole = build_command_arguments(*gofmt, std::nullopt, std::nullopt);
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->empty());

    // Left to right, and never scanned again: a path holding "{file}" stays.
    struct Fill {
        std::string_view word;
        std::string_view path;
        std::optional<std::string_view> edition;
        std::string out;
    };
    // A missing edition becomes 2021. In `{fil{file}e}` the outer braces match nothing, so just
    // the inner placeholder is filled.
    const Fill fills[] = {
        {"{file}{rust-edition}", "/x.rs", std::nullopt, "/x.rs2021"},
        {"--edition={rust-edition}", "/x.rs", "2018", "--edition=2018"},
        {"{file}", "/odd/{file}/{rust-edition}.rs", "2024", "/odd/{file}/{rust-edition}.rs"},
        {"a{rust-edition}b{file}c", "/p", "2015", "a2015b/pc"},
        {"{fil{file}e}", "P", std::nullopt, "{filPe}"},
    };
    for (const Fill& f : fills) {
        Words out;
        fill_rust_edition(f.word, f.path, f.edition, out);
        EXPECT_EQ(out, Words{f.out}) << f.word;
    }
}
