// Format Document, Fix Problems and Format Selection in a window, with tools
// that are shell scripts on a PATH of the test's own: what reaches the tool,
// what comes back into the document, and what the user is told.

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/format/format_range.h"
#include "zand-app/format/state/format_state.h"
#include "zand-app/format/state/tool_answer.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/tests/format_fixture.h"
#include "zand-config/app_state.h"
#include "zand-core/diff_apply.h"
#include "zand-editor/document_list.h"
#include "zand-tools/private_temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <dirent.h>
#include <sys/stat.h>
#include <thread>

namespace zand::app::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A window on a temporary folder whose runs use a bin folder of scripts; the
// scripts log each run's arguments, folder and input under `log/`.
struct FormatWindow : ToolsWindow {
    // Writes `body` as it stands and logs nothing itself, so a script such as `cat` leaves no
    // trace under `log`.
    void tool(const std::string& name, const std::string& body) {
        fs::path path = bin / name;
        // The temporary stream is closed by the end of the statement; Linux would refuse to
        // execute a script still open for writing.
        std::ofstream(path) << "#!/bin/sh\n" << body;
        fs::permissions(path, fs::perms::owner_all);
    }
    // Prints its input with every letter upper case, logging its arguments
    // and its folder; `delay` seconds first.
    void upper_tool(const std::string& name = "upper", const std::string& delay = "0") {
        // Arguments and folder are overwritten by each run, while "runs" grows by one line, so it
        // counts the runs. The delay comes before all logging: a script stopped during its sleep
        // leaves nothing behind. `tr` comes last and turns the input into the result.
        const std::string log = (bin / "log").string();
        tool(name, "sleep " + delay + "\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + log +
                       "/args\npwd > " + log + "/cwd\necho run >> " + log + "/runs\ntr a-z A-Z\n");
    }
    // A file that doesn't exist reads as empty, so a tool that never ran gives "".
    std::string log(const std::string& name) const { return test_support::slurp(bin / "log" / name); }
    editor::Document& open(const std::string& relative, std::string_view text) { return open_file(relative, text); }
    // Looks the document up anew at each call, so a test needn't hold a reference while tabs open
    // and close. The id must belong to an open tab, as the search result is dereferenced
    // unchecked.
    editor::Document& doc(uint64_t id) {
        return *std::ranges::find(app.documents.documents, id, &editor::Document::id);
    }
    std::optional<std::string> info() const { return app.notices.info.text; }
};

// The notice expected after a format; `name` is given only when the result went to a tab other
// than the active one.
std::string applied(std::string_view id, std::string_view tool, uint64_t count,
                    std::optional<std::string> name = std::nullopt) {
    i18n::MessageArgs args;
    args.set("tool", tool).set("task", "format").set("count", double(count));
    if (name) args.set("name", *name);
    return message(id, args);
}

// A result is applied only if the document has the text that was sent to the tool. After typing
// "x" it is dropped and the user told; after typing and undoing, the text is the same again and
// the two changed lines go in.
TEST(FormatThread, TypingDuringTheRunWinsAndUndoingTheTypingLetsTheResultApply) {
    struct Case {
        const char* name;
        std::vector<In> inputs;
        std::string text_after;
        std::string notice;
    };
    const Case cases[] = {
        {"typed", {text("x")}, "xab\ncd\n", message("format-modified-during", i18n::MessageArgs().set("task", "format"))},
        {"typed and undone", {text("x"), chr('z', C)}, "AB\nCD\n", applied("format-applied", "upper", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormatWindow w;
        // The 0.2 s delay leaves time for the keys to arrive before the tool answers.
        w.upper_tool("upper", "0.2");
        w.app.settings.format.commands["python"] = "upper";
        const uint64_t id = w.open("a.py", "ab\ncd\n").id;
        w.app.format_document();
        ASSERT_EQ(w.app.formatting.jobs.size(), 1u);
        for (const In& in : c.inputs)
            send_input(w.app, in);
        w.finish_run();
        EXPECT_EQ(w.doc(id).text().rope()->to_string(), c.text_after);
        EXPECT_EQ(w.info(), c.notice);
        // The job ends either way, whether its result was used or dropped.
        EXPECT_TRUE(w.app.formatting.jobs.empty());
    }
}

// Covers both outcomes of a run: changed text becomes one entry in the undo history, and identical
// text adds none.
TEST(FormatThread, AResultIsOneUndoStepAndTheSameTextBackIsNone) {
    FormatWindow w;
    w.upper_tool();
    w.tool("same", "cat\n");
    w.app.settings.format.commands["python"] = "upper";
    editor::Document& doc = w.open("a.py", "ab\ncd\nEF\n");
    const uint64_t id = doc.id;
    // Position 4 is between "c" and "d": three characters for "ab" and its line break, then one
    // more.
    doc.set_selection(4, 4);
    w.app.format_document();
    w.finish_run();
    // The third line was upper case already, so only two lines count as changed.
    EXPECT_EQ(w.doc(id).text().rope()->to_string(), "AB\nCD\nEF\n");
    EXPECT_EQ(w.info(), applied("format-applied", "upper", 2));
    // The caret stays on its content.
    EXPECT_EQ(w.doc(id).primary_head, 4u);
    const uint64_t version = w.doc(id).history().current_version();

    w.app.settings.format.commands["python"] = "same";
    w.app.format_document();
    w.finish_run();
    EXPECT_EQ(w.info(), message("format-clean"));
    // An unchanged version shows that the clean run left no entry in the history.
    EXPECT_EQ(w.doc(id).history().current_version(), version);

    // Had the clean run added an empty step, this undo would use it up and leave the upper-case
    // text standing.
    send_input(w.app, chr('z', C));
    EXPECT_EQ(w.doc(id).text().rope()->to_string(), "ab\ncd\nEF\n");
}

// Lines added above keep the view where the user was reading: the caret on
// its screen row when it was in view, else the first visible line.
TEST(FormatThread, TheViewStaysSteadyOverTheAppliedResult) {
    struct Case {
        const char* name;
        // Scrolling is measured in lines and may be fractional. In the first case the caret's row
        // is 50 - 40 = 10 before the run and 53 - 43 = 10 after it; in the second the half line of
        // 40.5 is kept at 43.5.
        uint64_t caret_line;
        float scroll, expected;
    };
    const Case cases[] = {
        {"caret in view", 50, 40, 43},
        {"caret above the view", 0, 40.5f, 43.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormatWindow w;
        // Puts three short lines in front of the unchanged input, so everything the user was
        // looking at moves down by three.
        w.tool("three", "printf 'x\\ny\\nz\\n'\ncat\n");
        w.app.settings.format.commands["python"] = "three";
        std::string text;
        for (int k = 0; k < 100; ++k)
            text += "ab\n";
        editor::Document& doc = w.open("a.py", text);
        w.app.relayout();
        doc.set_selection(c.caret_line * 3, c.caret_line * 3);
        doc.scroll_y = c.scroll;
        const uint64_t id = doc.id;
        w.app.format_document();
        w.finish_run();
        // The inserted "x", "y" and "z" lines take two characters each, so the caret moves by 6,
        // from 150 to 156, and stays at the start of its line.
        EXPECT_EQ(w.doc(id).primary_head, c.caret_line * 3 + 6);
        EXPECT_FLOAT_EQ(w.doc(id).scroll_y, c.expected);
    }
}

// The second file becomes the active tab while the first is still being formatted. The result must
// go to the document that asked for it, and the notice names that file because the user isn't
// looking at it.
TEST(FormatThread, AResultForABackgroundTabNamesIt) {
    FormatWindow w;
    w.upper_tool();
    w.app.settings.format.commands["python"] = "upper";
    const uint64_t id = w.open("a.py", "ab\n").id;
    w.app.format_document();
    w.open("b.py", "other\n");
    w.finish_run();
    EXPECT_EQ(w.doc(id).text().rope()->to_string(), "AB\n");
    EXPECT_EQ(w.info(), applied("format-applied-named", "upper", 1, "a.py"));
}

// Lines and columns count from 1 and cover whole lines, while the offsets keep the exact ends of
// the selection.
TEST(FormatRange, WholeLinesAndExactUtf16Offsets) {
    // Lines 3 to 5, the selection ending at the first column of line 6.
    const platform::Rope text("l1\nl2\nline3\nline4\nfive5\nsix\n");
    tools::FormatRange range = format_range_of(text, {6, 24});
    EXPECT_EQ(range.start_line, 3u);
    EXPECT_EQ(range.end_line, 5u);
    EXPECT_EQ(range.end_column, 6u);
    EXPECT_EQ(range.start_offset, 6u);
    EXPECT_EQ(range.end_offset, 24u);
    // A CR LF counts once, a char beyond the BMP twice; a reversed selection
    // ending inside a line keeps that line.
    const platform::Rope crlf("a\r\n\U0001F600b\r\ncd");
    // Selection positions count characters, with CR and LF as one each, so 8 lies between "c" and
    // "d". Taking off one for each of the two CR LF pairs and adding one for the emoji's second
    // unit gives 7; the start, 3, has one pair before it and gives 2.
    range = format_range_of(crlf, {8, 3});
    EXPECT_EQ(range.start_line, 2u);
    EXPECT_EQ(range.end_line, 3u);
    EXPECT_EQ(range.end_column, 3u);
    EXPECT_EQ(range.start_offset, 2u);
    EXPECT_EQ(range.end_offset, 7u);
}

// Range arguments come from the tool's name: a script called ruff gets
// ruff's range, whose end column is one past the end line's last char.
TEST(FormatThread, FormatSelectionPassesTheRangeToTheTool) {
    FormatWindow w;
    w.upper_tool("ruff");
    w.app.settings.format.commands["python"] = "ruff format -";
    editor::Document& doc = w.open("a.py", "l1\nl2\nline3\nline4\nfive5\nsix\n");
    doc.set_selection(6, 24);
    w.app.format_selection();
    w.finish_run();
    // The selection 6 to 24 becomes 3:1 to 5:6, placed after the arguments of the user's own
    // command.
    EXPECT_EQ(w.log("args"), "format\n-\n--range=3:1-5:6\n");
    // The count is 6 and not 3 because this script ignores the range and upper-cases all six
    // lines.
    EXPECT_EQ(w.info(), message("format-applied-selection",
                                i18n::MessageArgs().set("tool", "ruff").set("task", "format").set("count", 6.0)));

    // A tool without range arguments is never started.
    w.upper_tool("upper");
    w.app.settings.format.commands["python"] = "upper";
    // Removes the line logged by the first run, so an empty log below can only mean that the
    // second tool did not start.
    fs::remove(w.bin / "log" / "runs");
    w.app.format_selection();
    w.finish_run();
    EXPECT_EQ(w.log("runs"), "");
    const std::string refusal = message("format-no-range", i18n::MessageArgs().set("tool", "upper"));
    // The refusal comes wrapped in the general failure notice, with the specific reason as its
    // error.
    EXPECT_EQ(w.app.notices.error.text,
              message("format-failed", i18n::MessageArgs().set("task", "format").set("error", refusal)));
}

// A document with no path still needs a file name for the tool and a folder to run in. Both come
// from the private temporary folder, and the name takes its extension from the language, here
// "untitled.py".
TEST(FormatThread, AnUntitledDocumentWithoutAFolderIsNamedInThePrivateFolder) {
    FormatWindow w;
    w.upper_tool();
    // The `{file}` placeholder is replaced by the document's path before the tool starts, as the
    // logged arguments show.
    w.app.settings.format.commands["python"] = "upper --stdin-filepath {file}";
    editor::Document& doc = open_document(w.app, "x = 1\n");
    doc.set_language(*syntax::Language::by_name("python"));
    w.app.format_document();
    w.finish_run();
    const fs::path own = *tools::private_temp_folder();
    EXPECT_EQ(w.log("args"), "--stdin-filepath\n" + (own / "untitled.py").string() + "\n");
    EXPECT_EQ(w.log("cwd"), own.string() + "\n");
    // The word `struct` is needed, since `stat` is also the name of the function called next.
    struct stat info {};
    ASSERT_EQ(::stat(own.c_str(), &info), 0);
    // Only the owner may enter the folder, so other users of the machine can't read what is put
    // there.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Plain text has no tool to guess from.
    open_document(w.app, "notes\n");
    w.app.format_document();
    // Checked without `finish_run`: with no language there is no tool to choose, so the request
    // fails before any run starts.
    EXPECT_EQ(w.app.notices.error.text,
              message("format-failed", i18n::MessageArgs().set("task", "format").set(
                                           "error", message("format-unsaved-no-language"))));
}

// Processes whose command line is exactly these words.
size_t processes_running(const std::vector<std::string>& words) {
    // Linux lists a process's arguments in /proc with a zero byte after each, the last included,
    // so the wanted string is built the same way and compared whole.
    std::string wanted;
    for (const std::string& word : words)
        wanted += word + '\0';
    size_t count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        // Entries that aren't processes, and processes that have just gone, read as empty and
        // don't match. Neither does a killed process not yet collected by its parent, whose
        // command line is empty too.
        std::string cmdline = test_support::slurp(entry.path() / "cmdline");
        if (cmdline == wanted) ++count;
    }
    return count;
}

// The shell starts two sleeps, one of them in the background. Stopping the shell alone would leave
// a sleep running, so both must be gone after the tab is closed.
TEST(FormatThread, ClosingTheTabKillsTheToolsWholeGroupAndSaysNothing) {
    FormatWindow w;
    // An odd duration, so that other processes cannot be mistaken for these.
    w.app.settings.format.commands["python"] = "sh -c 'sleep 100.0571 & sleep 100.0571'";
    const uint64_t id = w.open("a.py", "x\n").id;
    w.app.format_document();
    const std::vector<std::string> sleeper = {"sleep", "100.0571"};
    // Polls for up to about 5 s, because the shell needs a moment to start both processes.
    for (int k = 0; k < 500 && processes_running(sleeper) < 2; ++k)
        std::this_thread::sleep_for(10ms);
    // Without this check the count of 0 at the end would also hold if the tool had never started.
    ASSERT_EQ(processes_running(sleeper), 2u);
    w.app.close_tabs_by_id(std::span(&id, 1));
    // The cancelled run still ends with a result to handle; it must pass without any notice.
    w.finish_run();
    for (int k = 0; k < 500 && processes_running(sleeper) > 0; ++k)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(processes_running(sleeper), 0u);
    EXPECT_FALSE(w.app.notices.error.text);
    EXPECT_FALSE(w.info());
}

// A window that goes (the program quitting) kills the tools it still runs.
TEST(FormatThread, AWindowThatGoesKillsItsRunningTools) {
    // A duration different from the one in the test above, so that leftovers of one can't be
    // counted by the other.
    const std::vector<std::string> sleeper = {"sleep", "100.0573"};
    {
        // Lives only in this block: its destruction, with no tab closed first, is what has to stop
        // the tools.
        FormatWindow w;
        w.app.settings.format.commands["python"] = "sh -c 'sleep 100.0573 & sleep 100.0573'";
        w.open("a.py", "x\n");
        w.app.format_document();
        for (int k = 0; k < 500 && processes_running(sleeper) < 2; ++k)
            std::this_thread::sleep_for(10ms);
        ASSERT_EQ(processes_running(sleeper), 2u);
    }
    for (int k = 0; k < 500 && processes_running(sleeper) > 0; ++k)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(processes_running(sleeper), 0u);
}

// While a fix is running, a request to format the same document starts nothing. Both tasks use the
// same logging script, so a second run would show as a second line.
TEST(FormatThread, OneRunPerDocumentAtATime) {
    FormatWindow w;
    w.upper_tool("upper", "0.2");
    w.app.settings.format.commands["python"] = "upper";
    w.app.settings.format.fix_commands["python"] = "upper";
    w.open("a.py", "ab\n");
    w.app.fix_document();
    w.app.format_document();
    EXPECT_EQ(w.app.formatting.jobs.size(), 1u);
    w.finish_run();
    EXPECT_EQ(w.log("runs"), "run\n");
}

// The failures as notices: how long they stay and what their button does.
TEST(FormatFailure, EachKindGetsItsNoticeAndButton) {
    using tools::FormatErrorKind;
    struct Case {
        tools::FormatError error;
        std::optional<std::string> button;
        std::optional<std::string> tab;
    };
    // The captured output is what earns this failure its button for showing it; the message alone
    // would not.
    tools::FormatError failed = tools::FormatError::with_message(FormatErrorKind::ToolFailed, "exit 2");
    failed.transcript = "upper a.py\n\nboom";
    tools::FormatError missing = tools::FormatError::with_message(FormatErrorKind::ToolNotFound, "no black");
    // Asks for installation help and names the tool. The `unnamed` error has the same kind but
    // neither of these, and gets no button.
    missing.install_help = true;
    missing.tool = "black";
    tools::FormatError unnamed = tools::FormatError::with_message(FormatErrorKind::ToolNotFound, "no ./fmt");
    const Case cases[] = {
        {tools::FormatError::with_message(FormatErrorKind::Message, "read-only"), std::nullopt, std::nullopt},
        {unnamed, std::nullopt, std::nullopt},
        {failed, "workspace-notice-show-output", message("workspace-format-output-title")},
        {missing, "workspace-notice-install", message("format-install-title")},
        {tools::FormatError::with_message(FormatErrorKind::NotConfigured, "none"), "workspace-notice-open-settings",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.message);
        FormatWindow w;
        const uint64_t id = w.open("a.py", "x\n").id;
        // Taken before the report, so the measured time includes the little the call itself needs;
        // the limits below leave room for that.
        const shell::Instant before = shell::monotonic_now();
        w.app.report_format_failure(tools::FormatTask::Format, id, c.error);
        EXPECT_EQ(w.app.notices.error.text,
                  message("format-failed", i18n::MessageArgs().set("task", "format").set("error", c.error.message)));
        ASSERT_TRUE(w.app.notices.error.expiry);
        const auto lasts = *w.app.notices.error.expiry - before;
        if (!c.button) {
            EXPECT_FALSE(w.app.notices.error.action);
            // A notice that is only to be read goes away soon; one with a button stays longer, to
            // give the user time to press it.
            EXPECT_LT(lasts, 6s);
            continue;
        }
        EXPECT_GT(lasts, 9s);
        ASSERT_TRUE(w.app.notices.error.action);
        EXPECT_EQ(notice_action_label_id(*w.app.notices.error.action), *c.button);
        // Does what the notice's button stands for and takes the notice down, whichever of the
        // three kinds it is.
        w.app.open_format_output();
        EXPECT_FALSE(w.app.notices.error.text);
        // The settings case names no tab to check; the other two open a document with the output
        // or the install help.
        if (c.tab) {
            ASSERT_TRUE(w.app.active_document());
            EXPECT_EQ(w.app.active_document()->display_name(), *c.tab);
        }
    }
    // A cancelled run says nothing.
    FormatWindow w;
    const uint64_t id = w.open("a.py", "x\n").id;
    w.app.report_format_failure(tools::FormatTask::Fix, id, tools::FormatError::with_message(FormatErrorKind::Cancelled, {}));
    EXPECT_FALSE(w.app.notices.error.text);
}

// The advice is worked out from the project: the package file lists the missing tool, the lock
// file tells which package manager to use, and the search starts at the document's folder and goes
// upwards, here from "src" to "my app".
TEST(FormatInstallHint, TheProjectsOwnWayIsShownFromTheDocumentsFolder) {
    FormatWindow w;
    w.write("my app/package.json", R"({"devDependencies":{"prettier":"3"}})");
    // An empty lock file is enough, as its name already tells the package manager.
    w.write("my app/pnpm-lock.yaml", "");
    const uint64_t id = w.open("my app/src/a.ts", "x\n").id;
    tools::FormatError missing = tools::FormatError::with_message(tools::FormatErrorKind::ToolNotFound, "gone");
    missing.install_help = true;
    missing.tool = "prettier";
    w.app.report_format_failure(tools::FormatTask::Format, id, missing);
    w.app.open_format_output();
    const editor::Document* hint = w.app.active_document();
    ASSERT_TRUE(hint);
    const std::string text = hint->text().rope()->to_string();
    EXPECT_NE(text.find(message("format-install-project-declared")), std::string::npos) << text;
    // The folder is quoted because its name has a space; unquoted, the command would fail when
    // pasted into a shell.
    EXPECT_NE(text.find("cd '" + (w.dir / "my app").string() + "'"), std::string::npos) << text;
    EXPECT_NE(text.find("pnpm install"), std::string::npos) << text;

    // Shown again, the same tab takes the new text.
    const size_t tabs = w.app.documents.documents.size();
    const std::string names[] = {"black"};
    w.app.show_format_install_hint(names, std::nullopt);
    // The number of tabs stays the same, so the hint that was open has been reused.
    EXPECT_EQ(w.app.documents.documents.size(), tabs);
    EXPECT_NE(w.app.active_document()->text().rope()->to_string().find("black"), std::string::npos);
}

// The window's events reach the formatters: a finished run's result is
// taken off the channel, and an approval answer is recorded.
TEST(FormatEvents, FinishedRunsAndAnswersReachTheirHandlers) {
    FormatWindow w;
    const uint64_t id = w.open("a.py", "ab\n").id;
    // A job entered by hand, with no process behind it. Its text has to equal the document's, or
    // the result would count as overtaken by typing.
    w.app.formatting.jobs.push_back(
        FormatJobEntry{.document = id, .text = platform::Rope("ab\n"), .cancel = std::make_shared<platform::ProcessCancel>()});
    tools::FormatOutcome outcome;
    outcome.changes = core::diff_to_changes("ab\n", "AB\n");
    outcome.changed_lines = 1;
    outcome.tool = "upper";
    // Sent before the event, which carries no result itself and only tells the window to look in
    // the channel.
    ASSERT_TRUE(w.app.results.format.sender.send(FormatJobResult{id, outcome}));
    UserEvent finished(EventTarget::of(w.app.window_id), UserEvent::FormatFinished{});
    w.app.handle_user_event(finished);
    EXPECT_TRUE(w.app.formatting.jobs.empty());
    EXPECT_EQ(w.doc(id).text().rope()->to_string(), "AB\n");

    ToolApprovalQuestion question;
    question.key = w.dir / ".zand";
    question.document = id;
    question.fingerprint = 7;
    // The question travels with the answer, so the handler has the key and the fingerprint at hand
    // to record.
    UserEvent answered(EventTarget::of(w.app.window_id), UserEvent::ToolChoice{question, ToolAnswer::Refuse});
    w.app.handle_user_event(answered);
    ASSERT_EQ(w.app.state.toolChoices.size(), 1u);
    // A refusal is stored as `run` false together with the fingerprint 7, so it too applies to
    // exactly what was asked about.
    EXPECT_EQ(w.app.state.toolChoices[0], (config::ToolChoice{w.dir / ".zand", false, 7}));
}

} // namespace
} // namespace zand::app::test
