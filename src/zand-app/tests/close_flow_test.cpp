// The close flow: which tabs close at once and which are asked about, the
// answers (saving in tab order, a path asked for an untitled document,
// documents saved meanwhile), a window without a native window, a quit and
// a window closed while others stay, and the folder taking the terminal
// panel with it.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/close_request.h"
#include "zand-app/app/state/window_documents.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/terminal_fixture.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/backup_store.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/read_file.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zand::app {
namespace {

namespace fs = std::filesystem;
using test_support::slurp;

struct CloseFlow : ::testing::Test {
    test_support::TempDir temp;
    fs::path root = fs::canonical(temp.path());
    fs::path proj = root / "proj";
    fs::path state_path = root / "state" / "state.json";
    fs::path backups = root / "state" / "backups";
    shell::FakeShell shell;

    void SetUp() override {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        fs::create_directories(proj);
    }
    // A window, shown on the fake shell unless `shown` is false. With a
    // folder, proj is its folder and hot exit keeps unsaved text in
    // backups; without, nothing keeps it, so a close asks.
    App window(bool with_folder, bool shown = true) {
        WindowDocuments documents;
        if (with_folder) documents.folder = std::move(*workspace::FileTree::create(proj.native()));
        App app = App::create(std::move(documents), std::nullopt, BenchRun{}, config::Settings{});
        app.state_path = state_path;
        if (with_folder) app.backups_dir = backups;
        if (shown) test::give_window(shell, app);
        return app;
    }
    // A tab of proj/`name` ("on disk\n" in the file), or an untitled one;
    // typed over with `typed` unless empty. Its id.
    uint64_t open(App& app, std::optional<std::string> name, std::string typed = "typed\n") {
        editor::Document doc =
            editor::Document::new_document(++app.documents.last_id, platform::Rope("on disk\n"));
        if (name) {
            std::ofstream(proj / *name) << "on disk\n";
            doc.path = proj / *name;
            doc.refresh_disk_stamp();
        }
        if (!typed.empty()) {
            uint64_t end = platform::Rope(typed).len_chars();
            (void)doc.replace_text_as_edit(typed, doc.disk_mtime, end, end, editor::ForceConflict::No);
        }
        app.documents.documents.push_back(std::move(doc));
        app.documents.active = app.documents.documents.size() - 1;
        return app.documents.documents.back().id;
    }
    static std::vector<uint64_t> tabs(const App& app) {
        std::vector<uint64_t> ids;
        for (const editor::Document& doc : app.documents.documents)
            ids.push_back(doc.id);
        return ids;
    }
    static void quit(App& app) {
        UserEvent event(UserEvent::CloseWindow{});
        app.handle_user_event(event);
    }
};

constexpr uint64_t SAVE = 0, CANCEL = 1, DONT_SAVE = 2;

TEST_F(CloseFlow, ClosingTabsClosesTheSavedOnesAtOnceAndAsksAboutTheRest) {
    App app = window(false);
    uint64_t a = open(app, "a.txt", ""), b = open(app, "b.txt"), c = open(app, "c.txt", "");
    app.confirm_close_unsaved(CloseRequest{CloseKind::Tabs, {a, b, c}, std::nullopt});
    EXPECT_EQ(tabs(app), std::vector<uint64_t>{b});
    ASSERT_TRUE(app.dialog);
    EXPECT_EQ(app.dialog->title, "Do you want to save the changes you made to “b.txt”?");
    ASSERT_TRUE(app.pending_close.unsaved_answer);
    EXPECT_EQ(app.pending_close.unsaved_answer->request.ids, std::vector<uint64_t>{b});

    app.answer_dialog(CANCEL);
    EXPECT_EQ(tabs(app), std::vector<uint64_t>{b});
    EXPECT_TRUE(app.documents.documents[0].history().is_modified());
    EXPECT_FALSE(app.pending_close.unsaved_answer);

    // A tab that is not open closes nothing and asks nothing.
    app.request_close_tab(b + 100);
    EXPECT_FALSE(app.dialog);
    app.request_close_tab(b);
    ASSERT_TRUE(app.dialog);
    app.answer_dialog(DONT_SAVE);
    EXPECT_TRUE(tabs(app).empty());
    EXPECT_EQ(slurp(proj / "b.txt"), "on disk\n");
}

// Save All writes in tab order until an untitled document, for which the
// Save As chooser opens; the chooser's answer carries the close on, so
// another close meanwhile is dropped.
TEST_F(CloseFlow, SaveAllSavesInTabOrderAndAsksForAPathForAnUntitledDocument) {
    App app = window(false);
    app.shared->window_count = 1;
    uint64_t a = open(app, "a.txt");
    uint64_t untitled = open(app, std::nullopt);
    uint64_t c = open(app, "c.txt");
    quit(app);
    ASSERT_TRUE(app.dialog);
    EXPECT_EQ(app.dialog->buttons[0].label, "Save All");
    app.answer_dialog(SAVE);
    EXPECT_EQ(slurp(proj / "a.txt"), "typed\n");
    EXPECT_EQ(slurp(proj / "c.txt"), "on disk\n");
    // The chooser's request is DesktopActions' to check; the step waits for
    // its answer.
    ASSERT_TRUE(app.pending_close.save_as_dialog);
    EXPECT_EQ(app.pending_close.save_as_dialog->ids, (std::vector<uint64_t>{untitled, c}));
    EXPECT_EQ(app.pending_close.save_as_dialog->request.kind, CloseKind::LastWindow);
    EXPECT_FALSE(app.quit_confirmed);
    EXPECT_FALSE(app.notices.error.text);
    EXPECT_EQ(tabs(app), (std::vector<uint64_t>{a, untitled, c}));

    quit(app);
    EXPECT_FALSE(app.dialog);
    EXPECT_EQ(app.pending_close.save_as_dialog->ids, (std::vector<uint64_t>{untitled, c}));
}

// Saved by someone else between the question and the answer: skipped, so a
// file changed since is left alone.
TEST_F(CloseFlow, ADocumentSavedBeforeTheAnswerIsSkipped) {
    App app = window(false);
    app.shared->window_count = 1;
    open(app, "a.txt");
    open(app, "b.txt");
    quit(app);
    ASSERT_TRUE(app.dialog);
    ASSERT_TRUE(app.save_document(app.documents.documents[1].id, std::nullopt, false, false));
    std::ofstream(proj / "b.txt") << "changed elsewhere\n";
    app.answer_dialog(SAVE);
    EXPECT_EQ(slurp(proj / "a.txt"), "typed\n");
    EXPECT_EQ(slurp(proj / "b.txt"), "changed elsewhere\n");
    EXPECT_TRUE(app.quit_confirmed);
}

// Nobody can answer a window that has no native window yet: its question
// counts as Cancel, and nothing waits to hold a later close.
TEST_F(CloseFlow, WithoutANativeWindowNothingIsAskedAndNothingWaits) {
    App app = window(false, false);
    app.shared->window_count = 1;
    uint64_t a = open(app, "a.txt", ""), b = open(app, "b.txt");
    app.confirm_close_unsaved(CloseRequest{CloseKind::Tabs, {a, b}, std::nullopt});
    EXPECT_EQ(tabs(app), std::vector<uint64_t>{b});
    quit(app);
    EXPECT_FALSE(app.quit_confirmed);
    EXPECT_FALSE(app.dialog);
    EXPECT_FALSE(app.pending_close.unsaved_answer);
    EXPECT_TRUE(app.documents.documents[0].history().is_modified());

    test::give_window(shell, app);
    quit(app);
    EXPECT_TRUE(app.dialog);
    EXPECT_TRUE(app.pending_close.unsaved_answer);
}

// The quit command ends the program even with other windows open; hot exit
// keeps the unsaved text in backups without asking, unless switched off.
TEST_F(CloseFlow, AQuitKeepsUnsavedTextInBackupsUnlessHotExitIsOff) {
    for (bool hot_exit_off : {false, true}) {
        SCOPED_TRACE(hot_exit_off);
        fs::remove_all(root / "state");
        App app = window(true);
        app.shared->window_count = 2;
        if (hot_exit_off) app.settings.editor.hot_exit = false;
        open(app, "a.txt");
        quit(app);
        EXPECT_EQ(app.quit_confirmed, !hot_exit_off);
        EXPECT_EQ(app.dialog.has_value(), hot_exit_off);
        EXPECT_EQ(editor::read_backup_dir(editor::backup_dir_for_folder(backups, proj)).size(),
                  hot_exit_off ? 0u : 1u);
    }
}

TEST_F(CloseFlow, AWindowClosedWhileOthersStayEndsJustItselfAndFreesItsBackups) {
    App app = window(true);
    app.shared->window_count = 2;
    open(app, "a.txt");
    open(app, "b.txt", "");
    fs::path set = editor::backup_dir_for_folder(backups, proj);
    (void)app.backup_all_now();
    ASSERT_FALSE(editor::lock_backup_dir(set)) << "the window holds the folder's backups";

    app.request_close_window();
    EXPECT_FALSE(app.dialog) << "the backup keeps a.txt's text";
    EXPECT_TRUE(app.hidden);
    EXPECT_FALSE(app.quit_confirmed);
    EXPECT_FALSE(static_cast<shell::FakeWindow&>(*app.native_window).visible);
    EXPECT_FALSE(app.folder);
    EXPECT_TRUE(tabs(app).empty());
    // Another window may take the backups now; they stay for the session
    // that names them.
    EXPECT_TRUE(editor::lock_backup_dir(set));
    EXPECT_EQ(editor::read_backup_dir(set).size(), 1u);
    config::AppState state = config::AppState::read(state_path);
    ASSERT_EQ(state.sessions.size(), 1u);
    EXPECT_EQ(state.sessions.front().files,
              (std::vector<config::SessionFileEntry>{config::SessionFileEntry::file(proj / "a.txt"),
                                                     config::SessionFileEntry::file(proj / "b.txt")}));
}

TEST_F(CloseFlow, ClosingTheFolderTakesAShownTerminalPanelWithIt) {
    // Without a native window the panel hides at once.
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        App app = window(true, shown);
        give_terminal_tabs(app, 2);
        connect_fake_helper(app);
        app.terminal.visible = true;
        app.start_terminal_tab_rename(1);
        app.terminal.rename->second.text = "kept";
        app.focus = Focus::TerminalFind;
        app.request_close_folder();
        EXPECT_FALSE(app.folder);
        // Every tab ended and the helper dropped.
        EXPECT_TRUE(app.terminal.tabs.empty());
        EXPECT_FALSE(app.terminal.connection);
        // The rename was committed first, then its tab went.
        EXPECT_FALSE(app.terminal.rename);
        EXPECT_FALSE(app.terminal.visible);
        EXPECT_EQ(app.focus, Focus::Editor);
    }
}

} // namespace
} // namespace zand::app
