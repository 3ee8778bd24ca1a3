// The window's desktop actions: what each file chooser asks for and where its
// answer goes (a Save As waiting in a close included), the terminal program
// and the folder it starts in, Show in Folder, and the message panel's
// buttons. Programs are stub scripts on a temporary PATH that write down
// their arguments and working folder.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/close_request.h"
#include "zand-app/app/state/user_event.h"
#include "zand-app/desktop/state/file_dialog.h"
#include "zand-app/editor/paint/editor_area_kind.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/input/state/commands.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/document_typing.h"
#include "zand-app/tests/posted_events.h"
#include "zand-app/tests/terminal_fixture.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-app/workspace/state/prompt.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/open_folder.h"
#include "zand-platform/testing/scoped_env.h"
#include "zand-platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using test_support::ScopedEnv;

namespace {

namespace fs = std::filesystem;

// A file that does not exist reads as an empty string. record_of depends on this, since it polls
// before the stub has written.
std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The form in which a request is expected to carry a folder: the path's bytes and one zero byte
// after them, so "/d/e" becomes five bytes.
std::vector<uint8_t> bytes_with_nul(std::string_view text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// A folder of stub programs put alone on PATH for the fixture's life; each
// stub writes its working folder and arguments, one per line, to
// records/<name> and ends the record with "end".
class DesktopActions : public ::testing::Test {
  protected:
    // The language is shared by the whole process and one test switches it to Chinese, so English
    // is set again before each test; the titles and notices are compared word for word.
    void SetUp() override {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        fs::create_directory(bin);
        fs::create_directory(records);
    }

    // The script names /bin/sh by its full path, because PATH holds nothing but the stubs. The
    // shell creates the record before the commands inside the braces run, so the file's existence
    // proves little and the closing "end" line is what marks a finished run. The record's path is
    // put between single quotes and must not contain one itself.
    void stub(const std::string& name) {
        const fs::path script = bin / name;
        std::ofstream(script)
            << "#!/bin/sh\n"
            << "{ printf '%s\\n' \"$PWD\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; "
               "echo end; } > '"
            << (records / name).string() << "'\n";
        // A file made through a stream is not executable, and starting it would fail without this.
        fs::permissions(script, fs::perms::owner_all);
    }
    // What the stub wrote once it has finished, or none when it never ran
    // within the (generous) bound.
    std::optional<std::vector<std::string>> record_of(const std::string& name) {
        const fs::path record = records / name;
        // 4000 tries with 5 ms between them give a bound of about 20 seconds.
        for (int i = 0; i < 4000; ++i) {
            std::string text = read_text(record);
            if (text.ends_with("end\n")) {
                std::vector<std::string> lines;
                std::istringstream in(text);
                // The first line is the working folder and the rest are arguments. Reading stops
                // at the first line that is "end", so a stub must not be given that word as an
                // argument.
                for (std::string line; std::getline(in, line) && line != "end";)
                    lines.push_back(line);
                return lines;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::nullopt;
    }
    std::string error_notice() const { return app.notices.error.text.value_or(""); }

    // Members are built in this order and destroyed in reverse: bin and records are paths under
    // dir, PATH is taken from bin, and the app starts only after both variables are set. It also
    // goes away before the environment guards and the folder do.
    test_support::TempDir dir;
    fs::path bin = dir / "bin";
    fs::path records = dir / "records";
    ScopedEnv path_env{"PATH", bin.c_str()};
    // Unset, so that a TERMINAL of the machine running the test cannot choose the program.
    ScopedEnv terminal_env{"TERMINAL", nullptr};
    // The empty first argument means no event loop: choosers do not start and a pending tab is
    // read at once, inside the call.
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
};

} // namespace

// Builds the request without starting a chooser. The open kinds carry neither a name nor a folder,
// even when the window has one; a Save As takes the document's own folder first, then the
// window's, and otherwise none.
TEST_F(DesktopActions, EachChooserKindAsksForItsTitleFolderAndName) {
    struct Case {
        const char* what;
        FileDialogKind kind;
        // The document of a Save As: 0 none open, 1 untitled, 2 with a path.
        int document;
        bool window_folder;
        FileDialogRequest expected;
    };
    const std::vector<uint8_t> window_folder = bytes_with_nul("/w/proj");
    const Case cases[] = {
        {"open", FileDialogKind::OpenFile, 0, true, {"OpenFile", "Open", false, {}, {}}},
        {"open folder", FileDialogKind::OpenFolder, 0, true, {"OpenFile", "Open Folder", true, {}, {}}},
        {"git folder", FileDialogKind::GitFolder, 0, false, {"OpenFile", "Open Folder", true, {}, {}}},
        {"untitled in a folder",
         FileDialogKind::SaveAs,
         1,
         true,
         {"SaveFile", "Save As", false, "untitled", window_folder}},
        {"untitled, no folder",
         FileDialogKind::SaveAs,
         1,
         false,
         {"SaveFile", "Save As", false, "untitled", {}}},
        {"a file keeps its own folder",
         FileDialogKind::SaveAs,
         2,
         true,
         {"SaveFile", "Save As", false, "notes.md", bytes_with_nul("/d/e")}},
        {"a closed document",
         FileDialogKind::SaveAs,
         0,
         true,
         {"SaveFile", "Save As", false, "untitled.txt", window_folder}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        App w = App::create(std::nullopt, BenchRun{}, config::Settings{});
        if (c.window_folder) w.folder = "/w/proj";
        // No document has id 99, so the Save As row with document 0 stands for one closed before
        // the request was made. Its name then falls back to "untitled.txt", while an open untitled
        // document gives "untitled".
        uint64_t id = 99;
        if (c.document == 1) id = open_document(w, "x").id;
        if (c.document == 2) id = open_document(w, "x", fs::path("/d/e/notes.md")).id;
        EXPECT_EQ(w.file_dialog_request(c.kind, id), c.expected);
    }
    // Every language's ellipsis goes, not only the English one.
    i18n::set_current_ui_language(i18n::UiLanguage::ZhCN);
    EXPECT_EQ(file_dialog_title(FileDialogKind::SaveAs), "另存为");
    EXPECT_EQ(file_dialog_title(FileDialogKind::OpenFile), "打开");
}

// A command starts the chooser, the failed attempt comes back as a posted event, and handling that
// event opens the prompt. FileDialogFailed without an error text is what leads to the prompt; with
// a text it becomes a notice, as the next test shows.
TEST_F(DesktopActions, EveryChooserEntryPointWithoutAChooserAsksInThePromptAndChangesNothingElse) {
    using Tag = PromptKind::Tag;
    struct Case {
        const char* what;
        std::function<void(App&)> start;
        FileDialogKind kind;
        bool with_document;
        Tag prompt;
    };
    const Case cases[] = {
        {"Open command", [](App& a) { a.run_command(Command::OpenFile); }, FileDialogKind::OpenFile, false,
         Tag::OpenFile},
        {"Open Folder command", [](App& a) { a.run_command(Command::OpenFolder); },
         FileDialogKind::OpenFolder, false, Tag::OpenFolder},
        {"Save As command", [](App& a) { a.run_command(Command::SaveAs); }, FileDialogKind::SaveAs, true,
         Tag::SavePath},
        {"start page open", [](App& a) { a.start_page_action(2, 0); }, FileDialogKind::OpenFile, false,
         Tag::OpenFile},
        {"start page folder", [](App& a) { a.start_page_action(3, 0); }, FileDialogKind::OpenFolder, false,
         Tag::OpenFolder},
    };
    // No session bus: nothing answers.
    const std::string no_bus = "unix:path=" + (dir / "no-bus").string();
    ScopedEnv bus_env("DBUS_SESSION_BUS_ADDRESS", no_bus.c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The loop gives the app a proxy. Without one no chooser starts, as the end of this test
        // checks.
        PostedEvents loop;
        shell::FakeShell shell;
        App w = App::create(loop.proxy(), BenchRun{}, config::Settings{});
        give_window(shell, w);
        w.window_id = 6;
        const uint64_t id = open_document(w, "kept").id;
        c.start(w);
        // The failure arrives through the loop and is not handled there; the test passes it to the
        // window itself further down.
        std::vector<std::unique_ptr<UserEvent>> events = loop.wait_for(1);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]->target, EventTarget::of(6));
        auto* failed = std::get_if<UserEvent::FileDialogFailed>(&events[0]->body);
        ASSERT_TRUE(failed);
        // The purpose is the dialog kind as a number, the same value on_file_dialog_result takes.
        EXPECT_EQ(failed->purpose, uint64_t(c.kind));
        if (c.with_document) {
            EXPECT_EQ(failed->document, id);
        }
        EXPECT_FALSE(failed->error);

        w.handle_user_event(*events[0]);
        EXPECT_FALSE(w.notices.error.text);
        ASSERT_TRUE(w.prompt_field);
        EXPECT_EQ(w.prompt_kind.tag, c.prompt);
        EXPECT_EQ(w.focus, Focus::Prompt);
        // A Save As proposes the document's name, selected for typing over.
        EXPECT_EQ(w.prompt_field->text, c.with_document ? "untitled" : "");
        EXPECT_EQ(w.prompt_field->selected_text(), c.with_document ? "untitled" : "");
        // Escape must leave things as they were: one document with its text, and no folder opened.
        send_input(w, key(shell::NamedKey::Escape));
        EXPECT_FALSE(w.prompt_field);
        EXPECT_EQ(w.documents.documents.size(), 1u);
        EXPECT_EQ(text_of(w.documents.documents[0]), "kept");
        EXPECT_FALSE(w.folder);
    }
    // Without a loop no chooser starts at all.
    app.run_command(Command::OpenFile);
    EXPECT_FALSE(app.notices.error.text);
}

// The waiting close is written into save_as_dialog by hand and then the chooser's answer is
// delivered. In the answers the first number is the purpose and the second the document: 1 is the
// one opened here, 77 is none.
TEST_F(DesktopActions, ASaveAsThatIsNotSavedAbandonsTheCloseWaitingForIt) {
    using E = UserEvent;
    struct Case {
        const char* what;
        std::function<UserEvent::Body()> answer;
        const char* notice; // none: no notice
    };
    // Saving makes missing folders; a file in the way of one refuses it.
    std::ofstream(dir / "a-file") << "x";
    const fs::path refused = dir / "a-file" / "a.txt";
    const Case cases[] = {
        {"cancelled",
         [] {
             // No path means that the user cancelled, which is not an error and gives no notice.
             return E::FileDialogResult{2, 1, std::nullopt};
         },
         nullptr},
        {"chooser failed",
         [] {
             return E::FileDialogFailed{2, 1, "portal said no"};
         },
         "Couldn’t open the file chooser: portal said no"},
        {"not saved",
         [&] {
             return E::FileDialogResult{2, 1, refused};
         },
         "Couldn’t save “untitled”: Not a directory"},
        {"document closed meanwhile",
         [&] {
             // The path could be written, so only the missing document can stop the save; the
             // check for b.txt at the end shows that nothing was written.
             return E::FileDialogResult{2, 77, dir / "b.txt"};
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        App w = App::create(std::nullopt, BenchRun{}, config::Settings{});
        editor::Document& doc = open_document(w, "");
        // Makes the document modified. A save that went through would clear that and set a path,
        // and both are checked below.
        type_text(doc, "unsaved");
        w.pending_close.save_as_dialog =
            CloseStep{CloseRequest{CloseKind::LastWindow, {}, std::nullopt}, {1, 2}};
        UserEvent event(c.answer());
        w.handle_user_event(event);
        EXPECT_FALSE(w.pending_close.save_as_dialog);
        EXPECT_TRUE(w.documents.documents[0].history().is_modified());
        EXPECT_FALSE(w.documents.documents[0].path);
        EXPECT_EQ(w.notices.error.text.value_or(""), c.notice ? c.notice : "");
        EXPECT_FALSE(fs::exists(dir / "b.txt"));
    }
}

TEST_F(DesktopActions, OpenAndGitFolderAnswersGoWhereTheirKindSays) {
    const fs::path file = fs::canonical(dir.path()) / "chosen.txt";
    editor::test::write_file(file, "chosen text\n");

    // A cancelled open changes nothing; a chosen file becomes the active tab.
    app.on_file_dialog_result(uint64_t(FileDialogKind::OpenFile), 0, std::nullopt);
    EXPECT_TRUE(app.documents.documents.empty());
    app.on_file_dialog_result(uint64_t(FileDialogKind::OpenFile), 0, file);
    const editor::Document* active = app.active_document();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->path, file);

    // The Git form's folder field takes the path while the form is open;
    // afterwards the path is dropped.
    app.on_file_dialog_result(uint64_t(FileDialogKind::GitFolder), 0, dir.path());
    // An answer that comes after the form has closed must not open it again.
    EXPECT_FALSE(app.git_form);
    app.git_form.emplace();
    app.git_form->location = "/before";
    app.on_file_dialog_result(uint64_t(FileDialogKind::GitFolder), 0, std::nullopt);
    EXPECT_EQ(app.git_form->location, "/before");
    app.on_file_dialog_result(uint64_t(FileDialogKind::GitFolder), 0, dir.path());
    EXPECT_EQ(app.git_form->location, dir.path().string());
}

// The first of the three sources that names a program decides. If that program cannot be started
// there is no fall back to the next source: with "noterm" as the setting, TERMINAL's "tterm" is
// not tried, and the notice tells of the failure.
TEST_F(DesktopActions, TheTerminalProgramIsTheSettingThenTerminalThenTheFirstNameOnPath) {
    // Both konsole and xterm are there, so the third row also shows that konsole comes earlier
    // among the usual names.
    for (const char* name : {"myterm", "tterm", "konsole", "xterm"})
        stub(name);
    // Not a regular file: passed over.
    fs::create_directory(bin / "gnome-terminal");
    // Symbolic links are resolved, because this path is compared with the $PWD that the stub's
    // shell reports.
    const fs::path work = fs::canonical(dir.path());
    struct Case {
        const char* what;
        std::optional<std::string> external;
        const char* terminal; // TERMINAL, or unset
        std::string started;  // the stub that must run; empty: none
        std::string notice;
    };
    const Case cases[] = {
        {"setting first", "myterm", "tterm", "myterm", ""},
        {"TERMINAL next", std::nullopt, "tterm", "tterm", ""},
        {"first usual name on PATH", std::nullopt, nullptr, "konsole", ""},
        {"missing setting is named", "noterm", "tterm", "",
         "Couldn’t open “noterm”: No such file or directory"},
        {"missing TERMINAL says Terminal", std::nullopt, "noterm", "",
         "Couldn’t open “Terminal”: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // record_of cannot tell an old record from a new one, so each case starts with an empty
        // folder.
        fs::remove_all(records);
        fs::create_directory(records);
        ScopedEnv terminal("TERMINAL", c.terminal);
        App w = App::create(std::nullopt, BenchRun{}, config::Settings{});
        w.settings.terminal.external = c.external;
        w.open_terminal_app_at(work);
        // A failed start is already known when the call returns, so the notice needs no waiting. A
        // started stub runs on its own, and its record has to be waited for.
        EXPECT_EQ(w.notices.error.text.value_or(""), c.notice);
        // Without this check a row that starts nothing would wait out the whole bound in
        // record_of.
        if (!c.started.empty()) {
            // In the folder, with no arguments.
            EXPECT_EQ(record_of(c.started), std::vector<std::string>{work.string()});
        }
    }
}

// xterm is the only stub and neither the setting nor TERMINAL is set, so it is the program started
// in each row and the record's first line gives the folder.
TEST_F(DesktopActions, TheTerminalStartsInTheItemsFolderElseTheWindowsElseHome) {
    stub("xterm");
    const fs::path root = fs::canonical(dir.path());
    fs::create_directories(root / "proj" / "src");
    editor::test::write_file(root / "proj" / "src" / "main.c", "int x;\n");
    fs::create_directory(root / "home");
    const std::string home = (root / "home").string();
    struct Case {
        const char* what;
        std::optional<fs::path> item;
        std::optional<fs::path> window_folder;
        const char* home; // HOME, or unset
        fs::path expected;
    };
    // The rows set the later choices to other folders, so a wrong step shows: for main.c the
    // expected folder is src, though the window's is proj and HOME is /. gone.c was not created,
    // and its parent is used.
    const Case cases[] = {
        {"a file: its folder", root / "proj" / "src" / "main.c", root / "proj", "/", root / "proj" / "src"},
        {"a folder: itself", root / "proj" / "src", std::nullopt, "/", root / "proj" / "src"},
        {"a deleted file: its folder", root / "proj" / "gone.c", std::nullopt, "/", root / "proj"},
        {"nothing: the window's folder", std::nullopt, root / "proj", home.c_str(), root / "proj"},
        {"no folder: home", std::nullopt, std::nullopt, home.c_str(), root / "home"},
        {"no home: the root", std::nullopt, std::nullopt, nullptr, "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(records);
        fs::create_directory(records);
        ScopedEnv home_env("HOME", c.home);
        App w = App::create(std::nullopt, BenchRun{}, config::Settings{});
        w.folder = c.window_folder;
        w.open_terminal_app_at(c.item);
        EXPECT_FALSE(w.notices.error.text);
        EXPECT_EQ(record_of("xterm"), std::vector<std::string>{c.expected.string()});
    }
}

TEST_F(DesktopActions, NoProgramStartsWithTheTerminalModuleOnOrInABenchmark) {
    // A setting naming a program that does not exist: any start would fail
    // with a notice.
    app.settings.terminal.external = "noterm";
    // With the module on, the request goes to the integrated terminal's queue and the external
    // setting is not used.
    app.settings.terminal.enabled = true;
    app.open_terminal_app_at(dir.path());
    // The integrated terminal, in that folder.
    EXPECT_EQ(app.terminal.pending_opens, std::vector<std::string>{dir.path().string()});
    EXPECT_FALSE(app.notices.error.text);

    BenchRun run;
    run.mode = BenchMode::Startup;
    App bench = App::create(std::nullopt, std::move(run), config::Settings{});
    // The same missing program: no notice here means that the benchmark run tried no start.
    bench.settings.terminal.external = "noterm";
    bench.open_terminal_app_at(dir.path());
    EXPECT_FALSE(bench.notices.error.text);
}

TEST_F(DesktopActions, ShowInFolderOnADeletedFileOpensItsParent) {
    const fs::path gone = fs::canonical(dir.path()) / "deleted.txt";
    // No xdg-open: the failure is told.
    app.reveal_in_folder(gone);
    EXPECT_EQ(error_notice(), "Show in Folder failed: No such file or directory");

    stub("xdg-open");
    // A new app, so that the notice from the failed try above is not carried over.
    App w = App::create(std::nullopt, BenchRun{}, config::Settings{});
    w.reveal_in_folder(gone);
    EXPECT_FALSE(w.notices.error.text);
    EXPECT_EQ(record_of("xdg-open"),
              (std::vector<std::string>{fs::current_path().string(), gone.parent_path()}));
}

TEST_F(DesktopActions, MessagePanelButtonsActOnlyOnADocumentWithAFile) {
    stub("xdg-open");
    open_document(app, "untitled text");
    // With no path on the active document each of these actions has to return without effect.
    for (PanelAction action : {PanelAction::OpenAnyway, PanelAction::Retry, PanelAction::OpenWithDefaultApp,
                               PanelAction::RevealInFolder, PanelAction::ShowSource})
        app.open_with_default_app(action);
    EXPECT_EQ(text_of(app.documents.documents[0]), "untitled text");
    // Show Source never reached the preview switch, which would have said
    // that the text has no preview.
    EXPECT_FALSE(app.notices.info.text);
    EXPECT_FALSE(app.notices.error.text);
    EXPECT_FALSE(fs::exists(records / "xdg-open"));

    // With a file: the default application gets its path; Show Source
    // leaves the preview.
    const fs::path file = fs::canonical(dir.path()) / "picture.svg";
    editor::test::write_file(file, "<svg/>");
    editor::Document& picture = open_document(app, "<svg/>", file);
    // The preview has to be on first, or the switch to Source below would show nothing.
    ASSERT_TRUE(picture.set_preview_mode(editor::PreviewMode::Preview));
    app.open_with_default_app(PanelAction::OpenWithDefaultApp);
    EXPECT_EQ(record_of("xdg-open"), (std::vector<std::string>{fs::current_path().string(), file.string()}));
    app.open_with_default_app(PanelAction::ShowSource);
    EXPECT_EQ(picture.preview_mode(), editor::PreviewMode::Source);

    // Without xdg-open the failure is told.
    fs::remove(bin / "xdg-open");
    app.open_with_default_app(PanelAction::OpenWithDefaultApp);
    EXPECT_EQ(error_notice(), "Couldn’t open with the default app: No such file or directory");
}

// The rows run in order on the same app: Retry first leaves data.bin refused, and Open Anyway then
// reads that same tab.
TEST_F(DesktopActions, RetryAndOpenAnywayReadThePlaceholdersFileAgainInItsPlace) {
    const fs::path root = fs::canonical(dir.path());
    const fs::path binary = root / "data.bin";
    // The length is given because a plain literal would end at the zero byte. With that byte in it
    // the file is refused as binary.
    editor::test::write_file(binary, std::string("ab\0cd", 5));
    const fs::path late = root / "late.txt";
    open_document(app, "first tab");
    // Placeholders, as a read leaves them: one refused as binary, one of a
    // file that was not there.
    for (const fs::path& path : {binary, late}) {
        app.documents.documents.push_back(editor::Document::new_pending(++app.documents.last_id, path));
        app.documents.active = app.documents.documents.size() - 1;
        app.load_active_tab_if_pending();
        ASSERT_TRUE(app.active_document()->unsupported);
    }
    editor::test::write_file(late, "now here\n");

    struct Case {
        const char* what;
        size_t tab;
        PanelAction action;
        std::string text;
    };
    const Case cases[] = {
        {"Retry keeps refusing a binary file", 1, PanelAction::Retry, ""},
        {"Open Anyway reads it as text", 1, PanelAction::OpenAnyway, std::string("ab\0cd", 5)},
        {"Retry reads a file that came back", 2, PanelAction::Retry, "now here\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.documents.active = c.tab;
        const uint64_t id = app.documents.documents[c.tab].id;
        // A reread must keep the id and the path but raise the version, even when the file is
        // refused again.
        const uint64_t version = app.documents.documents[c.tab].version();
        app.open_with_default_app(c.action);
        const editor::Document& doc = app.documents.documents[c.tab];
        EXPECT_EQ(doc.id, id);
        EXPECT_EQ(doc.path, c.tab == 1 ? binary : late);
        EXPECT_GT(doc.version(), version);
        // An empty expected text stands for a file still refused.
        EXPECT_EQ(bool(doc.unsupported), c.text.empty());
        if (!c.text.empty()) {
            EXPECT_EQ(text_of(doc), c.text);
        }
    }
    EXPECT_EQ(app.documents.documents.size(), 3u);

    // A document that is no placeholder stays as it is.
    const uint64_t version = app.documents.documents[2].version();
    // Tab 2 is still active and now holds text. An unchanged version shows that its file was not
    // read again.
    app.open_with_default_app(PanelAction::Retry);
    EXPECT_EQ(app.documents.documents[2].version(), version);
}
