/*
 * Runs formatters from start to end, with small shell scripts as the tools, and checks the text
 * helpers around them. ToolBench writes the scripts into a folder on PATH. run_format_tool starts
 * the program, feeds it the document with LF line ends and returns its raw output or a
 * FormatError; run_formatter goes on to turn that output into changes to the document in its own
 * line ending. Logging scripts leave files under `log/` that a test reads after the run. The last
 * runs use real programs and are skipped where those are not installed.
 */
#include "zand-i18n/testing/english_messages.h"
#include "zand-platform/testing/temp_folder.h"

#include "zand-platform/executable_lookup.h"
#include "zand-tools/format_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

using namespace zand::tools;
using namespace zand::test_support;
using zand::platform::EnvVar;

namespace {

// A project with a bin folder on the tools' PATH; the tools are shell scripts
// that log what they were given into `log/`.
struct ToolBench {
    TempFolder root;
    // Kept so that a test can compare the child's environment with what was given; PATH has to
    // stay first, since a test reads `vars[0]`.
    std::vector<EnvVar> vars;
    std::shared_ptr<ToolEnvironment> tools;

    ToolBench() {
        root.mkdir("bin");
        root.mkdir("log");
        // `bin` comes first so that a script here hides an installed tool of the same name; the
        // system folders supply `cat`, `sort` and `sleep` to the scripts.
        vars = {{"PATH", (root / "bin") + ":/usr/bin:/bin"}, {"LANG", "C.UTF-8"}, {"ZAND_TEST", "x y"}};
        tools = ToolEnvironment::create(vars);
    }
    void tool(const std::string& name, const std::string& body) const {
        root.write("bin/" + name, "#!/bin/sh\n" + body, 0755);
    }
    // A tool that logs its arguments, folder, environment and input, then
    // prints `output` (a printf format) or its input back.
    void logging_tool(const std::string& name, const std::string& output = "") const {
        std::string log = root / "log";
        // Arguments, folder and environment are logged before `cat` drains the input. PWD is
        // dropped because the shell sets it itself, and sorting fixes the order. `output` lands
        // between single quotes as a printf format, so it must not hold a single quote, and a
        // percent sign in it would start a directive.
        tool(name, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + log + "/args\npwd > " + log +
                       "/cwd\nenv | grep -v '^PWD=' | sort > " + log + "/env\ncat > " + log + "/stdin\n" +
                       (output.empty() ? "cat " + log + "/stdin\n" : "printf '" + output + "'\n"));
    }
    std::string log(const std::string& name) const { return read_text(root / ("log/" + name)); }

    // Resolves the command for a path under the root. The document itself need not be written, as
    // its text goes to the tool through standard input.
    FormatterChoice custom(const std::string& command, const std::string& file) const {
        auto resolved = resolve_command(command, {}, root / file, std::nullopt);
        EXPECT_TRUE(resolved);
        FormatterChoice choice;
        choice.command = *resolved;
        choice.language = "Python";
        return choice;
    }
    // Uses LF as the document's line ending. The limit of 30 seconds leaves room on a loaded
    // machine; the time-out test passes a shorter one.
    FormatResult<FormatToolOutput>
    run(const FormatterChoice& choice, std::string_view text,
        std::chrono::nanoseconds timeout = std::chrono::seconds(30),
        std::shared_ptr<zand::platform::ProcessCancel> cancel = nullptr) const {
        return run_format_tool(*tools, choice, {text, "\n", timeout}, std::move(cancel));
    }
};

} // namespace

TEST(FormatRunThread, ChildSeesToolEnvironmentFolderAndLfInput) {
    EnglishMessages english;
    ToolBench bench;
    bench.logging_tool("fmt");
    bench.root.mkdir("src");
    // CR LF and a lone CR both reach the tool as LF, and the quoted `'a b'` arrives as one
    // argument.
    auto out = bench.run(bench.custom("fmt --name {file} 'a b'", "src/a.py"), "one\r\ntwo\rthree\n");
    ASSERT_TRUE(out) << out.error().message;
    EXPECT_EQ(out->output, "one\ntwo\nthree\n");
    EXPECT_EQ(out->tool, "fmt");
    EXPECT_FALSE(out->eslint_report);
    EXPECT_EQ(bench.log("args"), "--name\n" + (bench.root / "src/a.py") + "\na b\n");
    EXPECT_EQ(bench.log("cwd"), (bench.root / "src") + "\n");
    EXPECT_EQ(bench.log("stdin"), "one\ntwo\nthree\n");
    // NO_COLOR and ZAND_FILE are added by the run, and the rest comes from `vars`. A variable of
    // the test process that slipped through would break the comparison.
    std::vector<std::string> expected = {"LANG=C.UTF-8", "NO_COLOR=1", "PATH=" + bench.vars[0].value,
                                         "ZAND_FILE=" + (bench.root / "src/a.py"), "ZAND_TEST=x y"};
    // Byte order, which is also what `sort` gives in the child under C.UTF-8.
    std::sort(expected.begin(), expected.end());
    std::string env;
    for (const std::string& line : expected)
        env += line + "\n";
    EXPECT_EQ(bench.log("env"), env);

    // A document whose folder is gone runs in the nearest folder that exists.
    auto gone = bench.run(bench.custom("fmt", "no/such/dir/b.py"), "x\n");
    ASSERT_TRUE(gone);
    EXPECT_EQ(bench.log("cwd"), bench.root.path() + "\n");
}

TEST(FormatRunThread, OutputsAndExitsOfTheTool) {
    EnglishMessages english;
    ToolBench bench;
    struct Case {
        std::string name;
        std::string body;
        std::string text;
        // Set for a run that succeeds. Without it `kind` must be set, because the loop
        // dereferences it.
        std::optional<std::string> output;                  // success
        std::optional<FormatErrorKind> kind = std::nullopt; // failure
        std::string message = "";
        bool transcript = false;
    };
    // Silence is fine for an empty document but an error for `x`, and text on standard error turns
    // that error from Failed into ToolFailed with a transcript. In the row with a position the
    // `tool: Error:` prefix goes, `<stdin>` becomes `a.py`, and the place is added. Exit code 1 is
    // a failure in the last row because the program is called `tool`.
    const Case cases[] = {
        {"crlf output", "printf 'a\\r\\nb\\r\\n'", "a\nb\n", "a\r\nb\r\n"},
        {"empty text, no output", "cat >/dev/null", "", ""},
        {"no output", "cat >/dev/null", "x", std::nullopt, FormatErrorKind::Failed,
         "“tool” returned no output"},
        {"no output, complaining", "echo 'bad' >&2", "x", std::nullopt, FormatErrorKind::ToolFailed,
         "“tool” returned no output", true},
        {"not utf-8", "printf '\\377'", "x", std::nullopt, FormatErrorKind::Failed,
         "The output of “tool” isn’t UTF-8"},
        {"exit 2, blank stderr", "printf '\\n  \\n' >&2; exit 2", "x", std::nullopt,
         FormatErrorKind::ToolFailed, "“tool” failed (exit code 2)", true},
        {"killed", "kill -9 $$", "x", std::nullopt, FormatErrorKind::ToolFailed, "“tool” quit unexpectedly",
         true},
        {"error line with position", "echo 'tool: Error: <stdin>:3:7: msg' >&2; echo second >&2; exit 1", "x",
         std::nullopt, FormatErrorKind::ToolFailed, "a.py:3:7: msg (line 3, column 7)", true},
        {"eslint's exit 1 is a report", "cat >/dev/null; echo '[]'; exit 1", "x", std::nullopt,
         FormatErrorKind::ToolFailed, "“tool” failed (exit code 1)", true},
    };
    for (const Case& c : cases) {
        bench.tool("tool", c.body + "\n");
        // The capture ends before the first ASSERT, since a failed one leaves the function and
        // would leave the capture open.
        testing::internal::CaptureStderr();
        auto out = bench.run(bench.custom("tool -", "a.py"), c.text);
        std::string ours = testing::internal::GetCapturedStderr();
        if (c.output) {
            ASSERT_TRUE(out) << c.name << ": " << out.error().message;
            EXPECT_EQ(out->output, *c.output) << c.name;
            EXPECT_EQ(formatter_output_text(out->output, "\n"), c.text) << c.name;
            continue;
        }
        ASSERT_FALSE(out) << c.name;
        EXPECT_EQ(out.error().kind, *c.kind) << c.name;
        EXPECT_EQ(out.error().message, c.message) << c.name;
        EXPECT_EQ(!out.error().transcript.empty(), c.transcript) << c.name;
        if (c.name == "error line with position") {
            // The first `tool: ` is part of the prefix put before each line passed on; the second
            // belongs to the script's own line.
            EXPECT_EQ(ours, "zand: tool: tool: Error: <stdin>:3:7: msg\nzand: tool: second\n");
            EXPECT_EQ(out.error().transcript,
                      "$ tool - < a.py\n(Working directory: the file’s folder; exit code 1)\n\n"
                      "tool: Error: <stdin>:3:7: msg\nsecond\n");
        }
    }

    // The same exit code from a program called `eslint` counts as success here, and eslint_report
    // marks the output as a report instead of formatted text.
    bench.tool("eslint", "cat >/dev/null; echo '[{}]'; exit 1\n");
    auto eslint = bench.run(bench.custom("eslint --stdin --fix-dry-run --format json", "a.js"), "x");
    ASSERT_TRUE(eslint) << eslint.error().message;
    EXPECT_TRUE(eslint->eslint_report);
    EXPECT_EQ(eslint->output, "[{}]\n");
}

TEST(FormatRunThread, ProgramsNotFoundAndTheFallback) {
    EnglishMessages english;
    ToolBench bench;
    auto missing = bench.run(bench.custom("ruff format -", "a.py"), "x");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, FormatErrorKind::ToolNotFound);
    EXPECT_EQ(missing.error().message, "“ruff” not found");
    EXPECT_TRUE(missing.error().install_help);
    EXPECT_EQ(missing.error().tool, "ruff");

    auto unknown = bench.run(bench.custom("/no/such/Prettier", "a.py"), "x");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().message, "“Prettier” not found");
    EXPECT_FALSE(unknown.error().install_help);

    FormatterChoice preset = bench.custom("black -", "a.py");
    // Naming the preset and its trigger changes the message: it tells why the project wants the
    // tool, not just that it is missing.
    preset.command.source = {CommandSource::Kind::Preset, "Black", std::string("pyproject.toml")};
    auto by_trigger = bench.run(preset, "x");
    ASSERT_FALSE(by_trigger);
    EXPECT_EQ(by_trigger.error().message,
              "The project uses Black (pyproject.toml), but “black” wasn’t found");

    // The fallback takes the first candidate on PATH, never a copy inside the project.
    bench.root.write("web/node_modules/.bin/biome", "#!/bin/sh\necho project\n", 0755);
    bench.tool("biome", "cat >/dev/null; echo installed\n");
    // No program is settled yet: the choice has candidates, Prettier before Biome, and the run
    // takes the first one it finds on PATH.
    auto choice = choose_formatter(FormatTask::Format, {"javascript", "JavaScript"}, bench.root / "web/a.js",
                                   std::nullopt, std::nullopt, {});
    ASSERT_TRUE(choice);
    auto ran = bench.run(*choice, "x");
    ASSERT_TRUE(ran) << ran.error().message;
    EXPECT_EQ(ran->output, "installed\n");
    EXPECT_EQ(ran->tool, "biome");
    // Makes the same pick without running the tool. The outer optional is empty while the
    // environment is not captured; inside it is a choice or an error.
    auto picked = pick_installed_formatter(*bench.tools, *choice);
    ASSERT_TRUE(picked && *picked);
    EXPECT_EQ((*picked)->command.source.preset_name, "Biome");
    EXPECT_EQ((*picked)->command.program, ToolSpec::name("biome"));

    std::filesystem::remove(bench.root / "bin/biome");
    auto none_ran = bench.run(*choice, "x");
    auto none_picked = pick_installed_formatter(*bench.tools, *choice);
    ASSERT_TRUE(none_picked);
    // Both ways of asking must give the same error. A null pointer stands for an unexpected
    // success and stops the test.
    for (const FormatError* error :
         {none_ran ? nullptr : &none_ran.error(), *none_picked ? nullptr : &none_picked->error()}) {
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, FormatErrorKind::NoneInstalled);
        EXPECT_EQ(error->message, "No formatter for JavaScript is installed; install Prettier or Biome");
        EXPECT_EQ(error->candidates, (std::vector<std::string>{"prettier", "biome"}));
    }
    // While the login environment is being captured, the settings page waits.
    auto uncaptured = ToolEnvironment::create();
    EXPECT_FALSE(pick_installed_formatter(*uncaptured, *choice));
}

TEST(FormatRunThread, PlaceholdersRangeAndEdition) {
    EnglishMessages english;
    ToolBench bench;
    bench.logging_tool("ruff");
    // The edition comes from the Cargo.toml beside the document, even though the command runs
    // ruff.
    bench.root.write("Cargo.toml", "[package]\nedition = \"2018\"\n");
    FormatterChoice choice = bench.custom("ruff --ed={rust-edition} -", "a.py");
    choice.range = FormatRange{3, 5, 12, 20, 40};
    auto out = bench.run(choice, "x\n");
    ASSERT_TRUE(out) << out.error().message;
    EXPECT_EQ(bench.log("args"), "--ed=2018\n-\n--range=3:1-5:12\n");

    bench.logging_tool("gofmt");
    FormatterChoice no_range = bench.custom("gofmt", "a.go");
    no_range.range = FormatRange{};
    auto refused = bench.run(no_range, "x\n");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "“gofmt” can’t format a selection");
}

TEST(FormatRunThread, TimeOutCancelAndTooMuchOutput) {
    EnglishMessages english;
    ToolBench bench;
    std::string started = bench.root / "log/started";
    // The marker tells that the script is running. The background `sleep` inherits the script's
    // output, so ending the shell alone would leave that output open; the whole process group has
    // to go.
    bench.tool("slow", "touch " + started + "\nsleep 100 & sleep 100\n");
    auto timed_out = bench.run(bench.custom("slow", "a.py"), "x", std::chrono::milliseconds(1200));
    ASSERT_FALSE(timed_out);
    EXPECT_EQ(timed_out.error().kind, FormatErrorKind::Failed);
    EXPECT_EQ(
        timed_out.error().message,
        "“slow” didn’t finish within 1 second; a newly installed tool may need longer on its first run");

    // The first run left the marker behind; with it in place the thread would cancel at once,
    // maybe before the script has started.
    std::filesystem::remove(started);
    auto cancel = std::make_shared<zand::platform::ProcessCancel>();
    std::thread canceller([&] {
        while (!std::filesystem::exists(started))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        zand::platform::cancel_process_group(*cancel);
    });
    auto cancelled = bench.run(bench.custom("slow", "a.py"), "x", std::chrono::seconds(30), cancel);
    // Joined before the ASSERT, because a failed one returns, and destroying a thread that is
    // still joinable ends the program.
    canceller.join();
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().kind, FormatErrorKind::Cancelled);
    EXPECT_EQ(cancelled.error().transcript, "");

    // 64 × 1024 × 1024 is 67108864 bytes; the script writes one more than that.
    bench.tool("flood", "cat >/dev/null; head -c 67108865 /dev/zero\n");
    auto flood = bench.run(bench.custom("flood", "a.py"), "x");
    ASSERT_FALSE(flood);
    EXPECT_EQ(flood.error().message, "Output from “flood” exceeds 64 MB");
}

TEST(FormatRun, OutputTextAndFailureMessages) {
    EnglishMessages english;
    struct Text {
        std::string_view output, ending, text;
    };
    // A byte-order mark goes, and CR LF, a lone CR and LF each become the wanted ending:
    // `a\r\r\nb\r` holds a CR, a CR LF and a CR, so three line ends. The first literal is split
    // because `\xBF` would take the `a` after it as another hex digit.
    const Text texts[] = {
        {"\xEF\xBB\xBF"
         "a\r\nb",
         "\n", "a\nb"},
        {"a\nb\rc\r\n", "\r\n", "a\r\nb\r\nc\r\n"},
        {"a\n\n", "\r", "a\r\r"},
        {"", "\r\n", ""},
        {"a\nb\n", "\n", "a\nb\n"},
        {"a\r\r\nb\r", "\n", "a\n\nb\n"},
        {"x\ny", "\r\n", "x\r\ny"},
    };
    for (const Text& t : texts)
        EXPECT_EQ(formatter_output_text(t.output, t.ending), t.text) << t.output;

    struct Lines {
        std::string_view removed, inserted;
        uint64_t count;
    };
    // The count is the larger of the two sides' line counts, where a last line without an end
    // counts too: `a\n` against `a\nb` is 1 against 2, so 2. CR LF is one line end.
    const Lines lines[] = {
        {"", "", 0},       {"a", "", 1},      {"a\n", "a\nb", 2}, {"a\nb\n", "x", 2},
        {"a\r\nb", "", 2}, {"a\rb\r", "", 2}, {"\n\n\n", "", 3},
    };
    for (const Lines& l : lines)
        EXPECT_EQ(changed_line_count(l.removed, l.inserted), l.count) << l.removed << "|" << l.inserted;

    // A wait status as POSIX systems commonly encode it: the exit code sits in the second byte and
    // a signal in the low bits, so the 9 passed further down reads as a signal.
    const int exit1 = 1 << 8;
    struct Failure {
        std::string_view stderr_text;
        std::string message;
    };
    // The words come from the first line that is not blank, without colour codes and prefixes,
    // while the place may come from a later line. `stdin:x:1` and `<stdin>:9:` lack a usable line
    // and column, so `stdin:12:1x` supplies 12 and 1.
    const Failure failures[] = {
        {"error: <stdin>:3:7: msg\n", "a.py:3:7: msg (line 3, column 7)"},
        {"\x1b[31mERROR:\x1b[0m [error] bad thing\n", "bad thing"},
        {"\n\nwarning\n<standard input>:+4:2: later\n", "warning (line 4, column 2)"},
        {"stdin: nothing here\nstdin:x:1 <stdin>:9:\nstdin:12:1x\n",
         "stdin: nothing here (line 12, column 1)"},
        {"tool:tool: <standard input> broke\n", "a.py broke"},
    };
    for (const Failure& f : failures)
        EXPECT_EQ(tool_failure_message(exit1, "Tool", f.stderr_text, "a.py"), f.message) << f.stderr_text;

    // An argument with a space is quoted for display, `{file}` is shown unfilled, and the invalid
    // byte becomes U+FFFD.
    std::vector<std::string> args = {"--x", "two words", "{file}"};
    EXPECT_EQ(
        format_exit_message(9, "fmt", args, "a b.py", "bad \xff\n"),
        "$ fmt --x 'two words' {file} < a b.py\n(Working directory: the file’s folder; ended by a signal)\n\n"
        "bad \xEF\xBF\xBD\n");
}

namespace {

// Formats `text` through `command` and compares with the tool run from a
// shell on the same text (`by_hand` reads the file `in`).
void expect_bytes_as_by_hand(const std::string& program, const std::string& command, const std::string& file,
                             const std::string& text, const std::string& by_hand) {
    // The skip returns from this helper; as its callers do nothing after the call, the whole test
    // counts as skipped.
    if (!zand::platform::find_executable_in_path("/usr/bin:/bin", program))
        GTEST_SKIP() << program << " is not installed";
    EnglishMessages english;
    TempFolder folder;
    folder.write("in", text);
    // Leaves the expected text in `out`. A command that fails stops the test here, before a broken
    // reference could be compared.
    ASSERT_EQ(std::system(("cd " + folder.path() + " && " + by_hand + " > out").c_str()), 0) << program;
    auto tools = ToolEnvironment::create(std::vector<EnvVar>{{"PATH", "/usr/bin:/bin"}});
    auto resolved = resolve_command(command, {}, folder / file, std::nullopt);
    ASSERT_TRUE(resolved);
    FormatterChoice choice;
    choice.command = *resolved;
    auto out = run_format_tool(*tools, choice, {text, "\n", std::chrono::seconds(30)}, nullptr);
    ASSERT_TRUE(out) << program << ": " << out.error().message;
    EXPECT_EQ(formatter_output_text(out->output, "\n"), read_text(folder / "out")) << program;
}

} // namespace

TEST(FormatRunThread, RealJq) {
    expect_bytes_as_by_hand("jq", "jq .", "data.json", "{\"a\":[1,2,{\"b\":null}],\"c\":\"\xC3\xA9\"}",
                            "jq . < in");
}

// The tool gets the full path through `{file}` and plain `s.sh` by hand, and the output must still
// be the same.
TEST(FormatRunThread, RealShfmt) {
    expect_bytes_as_by_hand("shfmt", "shfmt -filename {file}", "s.sh", "if true;then\n  echo  hi\nfi\n",
                            "shfmt -filename s.sh < in");
}

TEST(FormatRunThread, RealXmllint) {
    expect_bytes_as_by_hand("xmllint", "xmllint --format -", "d.xml", "<a><b x='1'>t</b><c/></a>",
                            "xmllint --format - < in");
}

namespace {

// The text the changes make of `text` (ASCII, so char offsets are bytes).
std::string applied(std::string text, const std::vector<zand::core::TextChange>& changes) {
    // The offset is applied to the text as the earlier changes left it, so the order of the list
    // matters.
    for (const auto& change : changes)
        text.replace(change.offset, change.removed.len_bytes(), change.inserted);
    return text;
}

} // namespace

TEST(FormatRunThread, OutcomeChangesAndChangedLines) {
    EnglishMessages english;
    ToolBench bench;
    struct Case {
        std::string name;
        std::string command;
        std::string body;
        std::string text;
        std::string line_ending;
        std::string result;
        uint64_t changed_lines;
    };
    const std::string eslint = "eslint --stdin --fix-dry-run --format json";
    // Output is converted to the document's ending before it is compared, hence 0 in the first
    // rows. Three lines cut to `a` lose two, so 2; in the row with two hunks x and y change and b
    // does not, so 1 + 1. An empty document passes with ESLint although no report was printed.
    const Case cases[] = {
        {"crlf output, lf document", "tool", "printf 'a\\r\\nb\\r\\n'", "a\nb\n", "\n", "a\nb\n", 0},
        {"lf output, crlf document", "tool", "cat", "a\r\nb\r\n", "\r\n", "a\r\nb\r\n", 0},
        {"byte-order mark", "tool", "printf '\\357\\273\\277a\\n'", "a\n", "\n", "a\n", 0},
        {"empty document, no output", "tool", "cat", "", "\n", "", 0},
        {"three lines", "tool", "printf 'a\\nB\\nC\\nD\\n'", "a\nb\nc\nd\n", "\n", "a\nB\nC\nD\n", 3},
        {"two lines out", "tool", "printf 'a\\n'", "a\nb\nc\n", "\n", "a\n", 2},
        {"two hunks in a crlf document", "tool", "printf 'X\\nb\\nY\\n'", "x\r\nb\r\ny\r\n", "\r\n",
         "X\r\nb\r\nY\r\n", 2},
        {"lone cr document", "tool", "printf 'a\\nz\\n'", "a\rb\r", "\r", "a\rz\r", 1},
        {"eslint's fixed text", eslint, "cat >/dev/null; printf '[{\"output\":\"x\\\\ny\\\\n\"}]'",
         "x\r\nz\r\n", "\r\n", "x\r\ny\r\n", 1},
        {"eslint with problems left", eslint,
         "cat >/dev/null; printf '[{\"messages\":[{\"fatal\":false}]}]'; exit 1", "a\r\n", "\r\n", "a\r\n",
         0},
        {"eslint on an empty document", eslint, "cat >/dev/null", "", "\n", "", 0},
    };
    for (const Case& c : cases) {
        std::string program = c.command.substr(0, c.command.find(' '));
        bench.tool(program, c.body + "\n");
        auto out =
            run_formatter(*bench.tools, bench.custom(c.command, "a.js"), {c.text, c.line_ending}, nullptr);
        ASSERT_TRUE(out) << c.name << ": " << out.error().message;
        EXPECT_EQ(out->tool, program) << c.name;
        EXPECT_EQ(applied(c.text, out->changes), c.result) << c.name;
        EXPECT_EQ(out->changes.empty(), c.text == c.result) << c.name;
        EXPECT_EQ(out->changed_lines, c.changed_lines) << c.name;
    }

    // The fixer's report and the tool's own failures stay errors.
    bench.tool("eslint", "cat >/dev/null; echo '[{\"messages\":[{\"fatal\":true,\"message\":\"Unexpected "
                         "token\",\"line\":3,\"column\":7}]}]'; exit 1\n");
    // ESLint's exit code 1 is not what fails here: the fatal message in its report is, hence
    // Failed with that message and its place. The exit code 3 below comes without a report and
    // gives ToolFailed.
    auto fatal = run_formatter(*bench.tools, bench.custom(eslint, "a.js"), {"x\n"}, nullptr);
    ASSERT_FALSE(fatal);
    EXPECT_EQ(fatal.error().kind, FormatErrorKind::Failed);
    EXPECT_EQ(fatal.error().message, "Unexpected token (line 3, column 7)");
    bench.tool("tool", "cat >/dev/null; exit 3\n");
    auto failed = run_formatter(*bench.tools, bench.custom("tool", "a.js"), {"x\n"}, nullptr);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, FormatErrorKind::ToolFailed);
}
