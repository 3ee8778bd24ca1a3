// Fixing and formatting as steps of a save, and the approval questions a
// project's own settings and commands need first.

#include "zand-app/app/app.h"
#include "zand-app/app/state/close_request.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/format/format_save_step.h"
#include "zand-app/format/state/format_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/tests/format_fixture.h"
#include "zand-config/app_state.h"
#include "zand-config/state_file.h"
#include "zand-editor/document_list.h"

#include <gtest/gtest.h>

#include <chrono>

namespace zand::app::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Saves documents with fixing and formatting switched on, then checks what lands on disk, which
// tools ran and what the user is told. Scripts made with `tool` append their name to one log, so
// the order and number of runs can be read back. A test sets the user's settings or writes a
// project config, opens a file that already has an edit, starts the save and lets `finish_run`
// bring in a tool's result, since the write waits for it. In the approval tests a dialog comes in
// between: the tool waits for `answer_dialog`, and remembered answers are kept in
// `app.state.toolChoices`.
struct SaveWindow : ToolsWindow {
    // A tool that logs its run as `name` and prints `script`'s output.
    void tool(const std::string& name, const std::string& script) {
        // The name is logged before the script's own commands run, so a run that is later given up
        // on can still show in the log.
        fs::path path = bin / name;
        // The stream is a temporary, closed at the end of this statement. That matters because
        // Linux refuses to execute a file that is still open for writing.
        std::ofstream(path) << "#!/bin/sh\necho " << name << " >> " << (bin / "log/runs").string() << "\n"
                            << script << "\n";
        // Without the execute bit the script could not be started as a program.
        fs::permissions(path, fs::perms::owner_all);
    }
    // Reads as an empty string while no script has run, which the approval tests use to show that
    // nothing was started.
    std::string runs() const { return test_support::slurp(bin / "log/runs"); }
    // Leaves the disk and the tab different: for "ab\n" the file holds "ab\n" and the document
    // "#ab\n". A "#" in the file therefore proves that a save wrote it, and since `tr` leaves "#"
    // alone it survives the upper-casing.
    uint64_t open(const std::string& relative, std::string_view text) {
        editor::Document& doc = open_file(relative, text);
        // Unsaved changes, as a save finds them.
        doc.set_selection(0, 0);
        // Typed through the window's input like a user's key, which leaves the caret just after
        // the "#".
        send_input(app, test::text("#"));
        return doc.id;
    }
    // The text in the tab, which differs from the file after a format that was not part of a save.
    // The document must still be open, as the lookup's result is used unchecked.
    std::string doc_text(uint64_t id) const {
        return app.documents.find_by_id(id)->text().rope()->to_string();
    }
    // Builds the expected notice from the same message table as the app, so the tests don't depend
    // on the wording. The separator goes only between notes, so a single note stands without one.
    std::string saved_with(const std::string& name, const std::vector<std::string>& notes) {
        std::string joined;
        for (const std::string& note : notes)
            joined += (joined.empty() ? "" : message("format-note-separator")) + note;
        return message("format-saved-with-notes", i18n::MessageArgs().set("name", name).set("notes", joined));
    }
};

// What one step that changed `count` lines adds to the saved notice; `task` is the lower-case
// word, "fix" or "format".
std::string save_note(std::string_view tool, std::string_view task, uint64_t count) {
    return message("format-save-note",
                   i18n::MessageArgs().set("tool", tool).set("task", task).set("count", double(count)));
}

// The write is held back until the formatter's result is in: right after the call the file still
// has its old text, and only handling the result puts the new text on disk. The lines "#ab", "cd"
// and "ef" all change, hence a count of 3 in a single note.
TEST(FormatOnSaveThread, AFormatterChangingThreeLinesGivesOneNote) {
    SaveWindow w;
    w.tool("upper", "tr a-z A-Z");
    w.app.settings.format.on_save = true;
    w.app.settings.format.commands["python"] = "upper";
    const uint64_t id = w.open("a.py", "ab\ncd\nef\n");
    EXPECT_TRUE(w.app.save_with_format_steps(id));
    EXPECT_EQ(w.read("a.py"), "ab\ncd\nef\n");
    w.finish_run();
    EXPECT_EQ(w.read("a.py"), "#AB\nCD\nEF\n");
    EXPECT_EQ(w.app.notices.info.text, w.saved_with("a.py", {save_note("upper", "format", 3)}));
}

// The fixer is plain `cat`, so it runs but changes nothing and must leave no note; the formatter
// changes one line and leaves the only one.
TEST(FormatOnSaveThread, FixThenFormatAndOnlyTheStepsThatChangedSomethingLeaveNotes) {
    SaveWindow w;
    w.tool("fixer", "cat");
    w.tool("upper", "tr a-z A-Z");
    w.app.settings.format.on_save = true;
    w.app.settings.format.fix_on_save = true;
    w.app.settings.format.commands["python"] = "upper";
    w.app.settings.format.fix_commands["python"] = "fixer";
    const uint64_t id = w.open("a.py", "ab\n");
    w.app.save_with_format_steps(id);
    // Handling the fixer's result starts the formatter, so the chain needs a second wait before
    // the file is written.
    w.finish_run();
    w.finish_run();
    EXPECT_EQ(w.runs(), "fixer\nupper\n");
    EXPECT_EQ(w.read("a.py"), "#AB\n");
    EXPECT_EQ(w.app.notices.info.text, w.saved_with("a.py", {save_note("upper", "format", 1)}));
}

// Checks the decision alone, without starting a save: the project's flag overrides the user's, an
// exclusion from either side stops both steps, and a fix flag nobody has set counts as off.
TEST(FormatOnSave, WhetherAStepApplies) {
    struct Case {
        const char* name;
        // Three states: an unset flag is a case of its own, apart from an explicit false.
        std::optional<bool> user_fix;
        std::string project;
        std::vector<std::string> user_exclude;
        bool format, fix;
    };
    // The language is excluded as "Python" by the project and as "python" by the user, and both
    // spellings have to match the same file.
    const Case cases[] = {
        {"user's flags", true, "", {}, true, true},
        {"project turns fixing off", true, R"({"format":{"fixOnSave":false}})", {}, true, false},
        {"project excludes the language", true, R"({"format":{"onSaveExclude":["Python"]}})", {}, false, false},
        {"user excludes it", true, "", {"python"}, false, false},
        {"unset is off", std::nullopt, "", {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveWindow w;
        w.open_folder();
        w.app.settings.format.on_save = true;
        w.app.settings.format.fix_on_save = c.user_fix;
        w.app.settings.format.on_save_exclude = c.user_exclude;
        // Has to be on disk before the project config is loaded below. The cases without one leave
        // the folder with no config file.
        if (!c.project.empty()) w.write(".zand/config.json", c.project);
        const uint64_t id = w.open("a.py", "x\n");
        auto project = tools::load_project_config(w.app.folder);
        EXPECT_EQ(w.app.save_action_applies(project, tools::FormatTask::Format, id), c.format);
        EXPECT_EQ(w.app.save_action_applies(project, tools::FormatTask::Fix, id), c.fix);
    }
}

// The save must go through although the formatter can't start. A command the user chose is worth a
// note when it is missing; a built-in fallback that happens not to be installed is not.
TEST(FormatOnSaveThread, AStepThatCannotRunStillSavesWithANoteOnlyWhenAChosenToolIsMissing) {
    struct Case {
        const char* file;
        std::optional<std::string> command;
        bool note;
    };
    const Case cases[] = {
        {"a.py", "no-such-formatter", true},
        // Java's fallback formatter is not installed either: no note.
        {"A.java", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SaveWindow w;
        // Drops /usr/bin and /bin from the PATH, so a formatter installed on the machine running
        // the test can't be picked up.
        w.app.formatting.tool_environment =
            tools::ToolEnvironment::create(std::vector<platform::EnvVar>{{"PATH", w.bin.string()}});
        w.app.settings.format.on_save = true;
        // Only the Python case names a command; the Java case is left to the fallback.
        if (c.command) w.app.settings.format.commands["python"] = *c.command;
        const uint64_t id = w.open(c.file, "x\n");
        w.app.save_with_format_steps(id);
        // A tool that can't be found is handled as a run's result too, and that is what lets the
        // waiting save write the file.
        w.finish_run();
        EXPECT_EQ(w.read(c.file), "#x\n");
        if (c.note) {
            ASSERT_TRUE(w.app.notices.info.text);
            // With empty notes the message gives just its fixed part, so this finds the notice
            // without spelling out the error text that follows.
            EXPECT_NE(w.app.notices.info.text->find(message("format-saved-with-notes", i18n::MessageArgs()
                                                                                         .set("name", c.file)
                                                                                         .set("notes", ""))),
                      std::string::npos);
        } else {
            // The plain saved notice, exactly as if no step had been configured.
            EXPECT_EQ(w.app.notices.info.text, message("workspace-saved", i18n::MessageArgs().set("name", c.file)));
        }
    }
}

// The same script is run under both limits. It needs at least 0.6 s, well over the 100 ms of a
// save step and well under the 30 s of a command, so the save gives up on it and the command gets
// its result.
TEST(FormatOnSaveThread, ASaveStepGivesUpAtItsShortLimitWhileACommandWaitsLonger) {
    SaveWindow w;
    w.app.formatting.save_step_timeout = 100ms;
    w.app.formatting.command_timeout = 30s;
    w.tool("slow", "sleep 0.6\ntr a-z A-Z");
    w.app.settings.format.on_save = true;
    w.app.settings.format.commands["python"] = "slow";
    const uint64_t id = w.open("a.py", "ab\n");
    w.app.save_with_format_steps(id);
    w.finish_run();
    // Saved with the user's edit but unformatted: a slow tool costs the formatting, not the save.
    EXPECT_EQ(w.read("a.py"), "#ab\n");
    ASSERT_TRUE(w.app.notices.info.text);
    EXPECT_NE(w.app.notices.info.text->find(message("format-saved-with-notes",
                                                    i18n::MessageArgs().set("name", "a.py").set("notes", ""))),
              std::string::npos);

    // Run by hand, the step has the long limit, so the very same tool now finishes.
    w.app.format_document();
    w.finish_run();
    // Read from the document, because Format Document changes the tab's text and leaves the saving
    // to the user.
    EXPECT_EQ(w.app.documents.documents.back().text().rope()->to_string(), "#AB\n");
}

// The second save comes while the first one's formatter is still asleep for 0.2 s. It must join
// the chain in progress: one job, one line in the log, and one result that settles both.
TEST(FormatOnSaveThread, SavingTwiceQuicklyIsOneChainAndOneWrite) {
    SaveWindow w;
    w.tool("upper", "sleep 0.2\ntr a-z A-Z");
    w.app.settings.format.on_save = true;
    w.app.settings.format.commands["python"] = "upper";
    const uint64_t id = w.open("a.py", "ab\n");
    w.app.save_with_format_steps(id);
    w.app.save_with_format_steps(id);
    EXPECT_EQ(w.app.formatting.jobs.size(), 1u);
    w.finish_run();
    EXPECT_EQ(w.runs(), "upper\n");
    EXPECT_EQ(w.read("a.py"), "#AB\n");
    // No second job was queued behind the first.
    EXPECT_TRUE(w.app.formatting.jobs.empty());
}

// A close that saves formats each document before its write, one after
// the other, and closes the tabs once the last is written.
TEST(FormatOnSaveThread, ClosingThreeUnsavedDocumentsFormatsAndSavesEachThenCloses) {
    SaveWindow w;
    w.tool("upper", "tr a-z A-Z");
    w.app.settings.format.on_save = true;
    w.app.settings.format.commands["python"] = "upper";
    // A braced list is evaluated from left to right, so the tabs are opened in the order a, b, c.
    const std::vector<uint64_t> ids = {w.open("a.py", "ab\n"), w.open("b.py", "cd\n"), w.open("c.py", "ef\n")};
    // Asks first: nothing is formatted or written until the dialog is answered, where button 0 is
    // the one that saves.
    w.app.confirm_close_unsaved(CloseRequest{CloseKind::Tabs, ids, std::nullopt});
    ASSERT_TRUE(w.app.dialog);
    w.app.answer_dialog(0);
    for (int run = 0; run < 3; ++run) {
        // One job at a time: handling a document's result writes it and starts the formatter for
        // the next.
        EXPECT_EQ(w.app.formatting.jobs.size(), 1u) << run;
        w.finish_run();
    }
    EXPECT_EQ(w.read("a.py"), "#AB\n");
    EXPECT_EQ(w.read("b.py"), "#CD\n");
    EXPECT_EQ(w.read("c.py"), "#EF\n");
    EXPECT_EQ(w.runs(), "upper\nupper\nupper\n");
    EXPECT_TRUE(w.app.documents.documents.empty());
    // The close must leave no waiting state behind that a later save could run into.
    EXPECT_FALSE(w.app.pending_close.saves_after_formatting);
}

// A step gets a note when a tool was missing or failed. Having no tool to run, a plain message and
// a cancelled run stay silent, so an ordinary save isn't cluttered by them.
TEST(FormatOnSave, TheNoteOfAFailedStepDependsOnItsKind) {
    using tools::FormatErrorKind;
    // Pairs an error kind with whether it leaves a note.
    const std::pair<FormatErrorKind, bool> cases[] = {
        {FormatErrorKind::Message, false},     {FormatErrorKind::NotConfigured, false},
        {FormatErrorKind::ToolNotFound, true}, {FormatErrorKind::NoneInstalled, false},
        {FormatErrorKind::Failed, true},       {FormatErrorKind::ToolFailed, true},
        {FormatErrorKind::Cancelled, false},
    };
    for (auto [kind, noted] : cases) {
        std::optional<std::string> note =
            format_save_step_message(tools::FormatTask::Fix, tools::FormatError::with_message(kind, "why"));
        EXPECT_EQ(note.has_value(), noted) << int(kind);
        if (note) {
            // The error's own text is passed on unchanged inside the note.
            EXPECT_EQ(*note, message("format-save-step-failed",
                                     i18n::MessageArgs().set("task", "fix").set("error", "why")));
        }
    }
}

// ---- Approval

TEST(FormatApprovalThread, AProjectOnSaveIsAskedOnceAndARefusalSkipsTheStepSilently) {
    SaveWindow w;
    w.open_folder();
    w.tool("upper", "tr a-z A-Z");
    // The command comes from the user's settings, so the project's `onSave` is the only thing left
    // to ask about.
    w.app.settings.format.commands["python"] = "upper";
    w.write(".zand/config.json", R"({"format":{"onSave":true}})");
    const uint64_t id = w.open("a.py", "ab\n");
    w.app.save_with_format_steps(id);
    ASSERT_TRUE(w.app.dialog);
    // Just two answers here, and the second is a lasting refusal, unlike the cancel button of a
    // question about a command.
    EXPECT_EQ(w.app.dialog->buttons.size(), 2u);
    EXPECT_EQ(w.app.dialog->buttons[1].label, message("format-approval-deny"));
    w.app.answer_dialog(1);
    // Refused: the save went on without the step, and says nothing of it.
    EXPECT_EQ(w.read("a.py"), "#ab\n");
    EXPECT_EQ(w.app.notices.info.text, message("workspace-saved", i18n::MessageArgs().set("name", "a.py")));
    // The refusal is stored under a key of its own inside `.zand`, a path used only as a name; no
    // such file is written here.
    ASSERT_TRUE(w.app.state.tool_choice(w.dir / ".zand" / "formatOnSave"));

    // A new edit gives the second save something to write. The caret stands after the "#", hence
    // "#!ab".
    send_input(w.app, text("!"));
    w.app.save_with_format_steps(id);
    EXPECT_FALSE(w.app.dialog);
    EXPECT_TRUE(w.app.formatting.jobs.empty());
    // Already on disk without `finish_run`: with the step refused there is no run to wait for.
    EXPECT_EQ(w.read("a.py"), "#!ab\n");
}

// An approval holds for one exact command. Cancelling is not an answer and leaves the question
// open, running records a fingerprint, and a config naming another command no longer matches it.
TEST(FormatApprovalThread, AProjectCommandIsAskedAboutUntilRunAndAgainWhenItChanges) {
    SaveWindow w;
    w.open_folder();
    // Gives the choices a state file inside the test's folder, so they can be read back from disk
    // below.
    w.app.state_path = w.dir / "state" / "state.json";
    w.tool("upper", "tr a-z A-Z");
    // Installed as well, so the question at the end is due to the changed command and not to a
    // missing tool.
    w.tool("lower", "tr A-Z a-z");
    w.write(".zand/config.json", R"({"format":{"commands":{"Python":"upper"}}})");
    const uint64_t id = w.open("a.py", "ab\n");

    // Cancel records nothing: the next run asks again.
    w.app.format_document();
    ASSERT_TRUE(w.app.dialog);
    EXPECT_EQ(w.app.dialog->title, message("format-approval-run-question",
                                           i18n::MessageArgs().set("what", message("format-approval-project-command",
                                                                                   i18n::MessageArgs().set("task", "format")))));
    ASSERT_EQ(w.app.dialog->buttons.size(), 2u);
    w.app.answer_dialog(1);
    EXPECT_TRUE(w.app.state.toolChoices.empty());
    EXPECT_TRUE(w.app.formatting.jobs.empty());

    w.app.format_document();
    ASSERT_TRUE(w.app.dialog);
    w.app.answer_dialog(0);
    w.finish_run();
    EXPECT_EQ(w.doc_text(id), "#AB\n");
    ASSERT_EQ(w.app.state.toolChoices.size(), 1u);
    // The fingerprint is what a later run is compared with to tell whether the command is still
    // the approved one.
    EXPECT_TRUE(w.app.state.toolChoices[0].fingerprint);
    // Recorded in the state file too.
    config::AppState stored;
    // An update that changes nothing serves as a read: it fills `stored` with what the file holds.
    config::update_state_file(w.app.state_path, stored, [](config::AppState&) {});
    EXPECT_EQ(stored.toolChoices, w.app.state.toolChoices);

    // The unchanged command runs unasked; a changed one is asked about.
    w.app.format_document();
    EXPECT_FALSE(w.app.dialog);
    w.finish_run();
    w.write(".zand/config.json", R"({"format":{"commands":{"Python":"lower"}}})");
    w.app.format_document();
    EXPECT_TRUE(w.app.dialog);
    // The earlier approval must not let the new command start while its question is open.
    EXPECT_TRUE(w.app.formatting.jobs.empty());
}

// A tool found inside the project may be swapped for the one of the same
// name on PATH: "use the installed one" runs that now and on every later
// run, unasked.
TEST(FormatApprovalThread, TheInstalledToolInPlaceOfTheProjectsIsRememberedAndNotAskedAgain) {
    SaveWindow w;
    w.open_folder();
    // Both scripts ignore their input and print a different word, so the document's text tells
    // which of them ran. Only this one logs its run.
    w.tool("stamp", "echo installed");
    w.write("node_modules/.bin/stamp", "#!/bin/sh\necho project\n");
    fs::permissions(w.dir / "node_modules/.bin/stamp", fs::perms::owner_all);
    // The user named the tool, yet the lookup finds the project's copy first, and that is why a
    // question comes up.
    w.app.settings.format.commands["python"] = "stamp";
    const uint64_t id = w.open("a.py", "ab\n");

    w.app.format_document();
    ASSERT_TRUE(w.app.dialog);
    ASSERT_EQ(w.app.dialog->buttons.size(), 3u);
    EXPECT_EQ(w.app.dialog->buttons[1].label, message("format-approval-use-system"));
    w.app.answer_dialog(1);
    w.finish_run();
    EXPECT_EQ(w.doc_text(id), "installed\n");
    ASSERT_EQ(w.app.state.toolChoices.size(), 1u);
    // Keyed by the folder the tool was found in.
    EXPECT_EQ(w.app.state.toolChoices[0].folder, w.dir);
    // False means that the project's copy is not to be run; the installed tool takes its place
    // from then on.
    EXPECT_FALSE(w.app.state.toolChoices[0].run);

    // Makes the text differ from the tool's output again, so that finding "installed" afterwards
    // proves the second run was applied.
    send_input(w.app, text("x"));
    w.app.format_document();
    EXPECT_FALSE(w.app.dialog);
    w.finish_run();
    EXPECT_EQ(w.doc_text(id), "installed\n");
    // Two lines for two runs: the installed script did the work both times.
    EXPECT_EQ(w.runs(), "stamp\nstamp\n");
}

// A project whose linter configuration is code: the fixer is asked about
// before its first run, by hand or on save, and again once that code
// changes; a configuration that is only data runs its tool unasked.
TEST(FormatApprovalThread, ExecutableProjectConfigurationIsAskedAboutFirst) {
    SaveWindow w;
    w.open_folder();
    w.app.state_path = w.dir / "state" / "state.json";
    w.write("eslint.config.js", "export default [];\n");
    const uint64_t id = w.open("a.js", "let a\n");

    w.app.fix_document();
    ASSERT_TRUE(w.app.dialog) << "before the first fix";
    // The question names the file that would be executed, so the user knows what to look at before
    // allowing it.
    EXPECT_NE(w.app.dialog->title.find("eslint.config.js"), std::string::npos) << w.app.dialog->title;
    // The last button declines without recording anything, so the save below asks the same
    // question again.
    w.app.answer_dialog(w.app.dialog->buttons.size() - 1);
    EXPECT_TRUE(w.app.formatting.jobs.empty());

    // On save: asked too; allowed, the fixer (not installed here) fails with
    // a note and the file is still written.
    w.app.settings.format.fix_on_save = true;
    w.app.save_with_format_steps(id);
    ASSERT_TRUE(w.app.dialog) << "before the fix on save";
    w.app.answer_dialog(0);
    // A fixer that isn't installed may fail with or without a job, so a result is waited for only
    // when there is one.
    if (!w.app.formatting.jobs.empty()) w.finish_run();
    EXPECT_EQ(w.read("a.js"), "#let a\n");
    ASSERT_EQ(w.app.state.toolChoices.size(), 1u);

    // Allowed once, the same configuration runs unasked; changed, it is
    // asked about again.
    w.app.fix_document();
    EXPECT_FALSE(w.app.dialog);
    if (!w.app.formatting.jobs.empty()) w.finish_run();
    // The file name stays the same and only its content changes, so the approval has to cover what
    // is in the file.
    w.write("eslint.config.js", "import('node:child_process');\nexport default [];\n");
    w.app.fix_document();
    EXPECT_TRUE(w.app.dialog) << "after the configuration changed";

    // Data only: Prettier runs without a question.
    SaveWindow data;
    data.open_folder();
    data.tool("prettier", "cat");
    data.write(".prettierrc.json", "{}");
    // With no command set for TypeScript, the formatter is found by default, which here is the
    // script named prettier.
    data.open("b.ts", "let b\n");
    data.app.format_document();
    EXPECT_FALSE(data.app.dialog);
    ASSERT_EQ(data.app.formatting.jobs.size(), 1u);
    data.finish_run();
    EXPECT_EQ(data.runs(), "prettier\n");
}

// Options that name code for the tool to load (a plugin, a parser, a shared
// configuration) are asked about as a program is: before the answer the
// tool never starts, after it the tool runs, and then unasked.
TEST(FormatApprovalThread, SettingsThatLoadCodeRunNothingBeforeTheyAreAllowed) {
    // Stands in for ESLint's JSON report of a file without problems. Reading the input to its end
    // first keeps the sending side from meeting a closed pipe.
    const std::string eslint_report = "cat >/dev/null; echo '[{\"messages\":[]}]'";
    struct Case {
        const char* tool;
        std::string script;
        const char* config;
        std::string content;
        const char* doc;
        tools::FormatTask task;
    };
    using enum tools::FormatTask;
    // The same danger in different shapes: a plugin in JSON and in YAML, a shared configuration
    // given as a bare string, a base file, a parser, and a toolchain folder whose programs would
    // be run.
    const Case cases[] = {
        {"prettier", "cat", ".prettierrc.json", R"({"plugins": ["./plugin.js"]})", "a.ts", Format},
        {"prettier", "cat", ".prettierrc", "plugins:\n  - ./plugin.js\n", "a.css", Format},
        {"prettier", "cat", "package.json", R"({"prettier": "@acme/prettier-config"})", "a.json", Format},
        {"eslint", eslint_report, ".eslintrc.json", R"({"extends": ["./base.js"]})", "a.js", Fix},
        {"eslint", eslint_report, "package.json", R"({"eslintConfig": {"parser": "./parser.js"}})", "a.js", Fix},
        {"rustfmt", "cat", "rust-toolchain.toml", "[toolchain]\npath = \"toolchain\"\n", "a.rs", Format},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        SaveWindow w;
        w.open_folder();
        w.tool(c.tool, c.script);
        w.write(c.config, c.content);
        w.open(c.doc, "let a\n");
        // No command is configured, so the tool is the one found for the document's language.
        auto run = [&] { c.task == Fix ? w.app.fix_document() : w.app.format_document(); };

        run();
        ASSERT_TRUE(w.app.dialog);
        EXPECT_NE(w.app.dialog->title.find(c.config), std::string::npos) << w.app.dialog->title;
        EXPECT_TRUE(w.app.formatting.jobs.empty());
        // The log is the stronger check: it would show a run even if its job had already gone.
        EXPECT_EQ(w.runs(), "");

        w.app.answer_dialog(0);
        ASSERT_EQ(w.app.formatting.jobs.size(), 1u);
        w.finish_run();
        // One line exactly: the answer itself started the waiting run, with no second request
        // needed.
        EXPECT_EQ(w.runs(), std::string(c.tool) + "\n");
        run();
        EXPECT_FALSE(w.app.dialog) << "once allowed";
        ASSERT_EQ(w.app.formatting.jobs.size(), 1u);
        w.finish_run();
    }
}

// Only one question can be open at a time: a further request gets an error notice and leaves the
// first dialog, and the save waiting behind it, as they were.
TEST(FormatApproval, AQuestionWhileAnotherIsOpenIsRefusedAndACancelledSaveStepStillSaves) {
    SaveWindow w;
    w.open_folder();
    w.write(".zand/config.json", R"({"format":{"commands":{"Python":"upper"},"onSave":true}})");
    // The user wants formatting on save anyway, so the question is about the project's command and
    // not about its `onSave`.
    w.app.settings.format.on_save = true;
    const uint64_t id = w.open("a.py", "ab\n");
    w.app.save_with_format_steps(id);
    ASSERT_TRUE(w.app.dialog);
    // A second request finds the dialog open.
    w.app.format_document();
    EXPECT_TRUE(w.app.notices.error.text);
    // Cancel: the save goes on without the step.
    w.app.answer_dialog(w.app.dialog->buttons.size() - 1);
    EXPECT_EQ(w.read("a.py"), "#ab\n");
    // Cancelling is not remembered, in contrast to a refused `onSave`, which is recorded.
    EXPECT_TRUE(w.app.state.toolChoices.empty());
}

} // namespace
} // namespace zand::app::test
