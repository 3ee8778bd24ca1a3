// Opening a path in a window on real folders: a file becomes one tab read
// once, a folder opens here, in the window that shows it, in a new window
// or after a question; the recent files keep 30 paths, most recent first.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/format_message.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-workspace/file_tree.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;

namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string text_of(const editor::Document& doc) {
    return doc.text().slice_string(0, doc.text().len_chars());
}

// A window showing `proj` (a.txt) beside the folders `other` and `third`;
// no loop, so reads run at once.
struct OpenPath : ::testing::Test {
    test_support::TempDir temp;
    fs::path root = fs::canonical(temp.path());
    fs::path proj = root / "proj";
    fs::path other = root / "other";
    fs::path third = root / "third";
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    void SetUp() override {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        for (const fs::path& folder : {proj, other, third})
            fs::create_directory(folder);
        write(proj / "a.txt", "alpha\n");
        app.folder = proj;
        app.file_tree = *workspace::FileTree::create(proj.string());
        give_window(shell, app);
    }
    std::vector<AppRequest> requests() { return *app.shared->requests.borrow(); }
};

TEST_F(OpenPath, AFileOpenedTwiceIsOneTabReadOnce) {
    app.open_path(proj / "a.txt");
    ASSERT_EQ(app.documents.documents.size(), 1u);
    EXPECT_EQ(text_of(app.documents.documents[0]), "alpha\n");
    EXPECT_EQ(app.focus, Focus::Editor);
    // The tree follows the opened file.
    ASSERT_TRUE(app.file_tree->cursor);
    EXPECT_EQ(fs::path(app.file_tree->rows[*app.file_tree->cursor].path()), proj / "a.txt");

    // Opened again under another spelling, after the file changed: the tab
    // is only activated, not read again.
    write(proj / "a.txt", "changed\n");
    app.documents.new_untitled();
    app.open_path(proj / "." / "a.txt");
    ASSERT_EQ(app.documents.documents.size(), 2u);
    EXPECT_EQ(app.documents.active, 0u);
    EXPECT_EQ(text_of(app.documents.documents[0]), "alpha\n");
}

TEST_F(OpenPath, AReadOnlyFileSaysWhyWhenOpened) {
    write(proj / "bin.dat", std::string("a\0b\0c", 5));
    editor::Document pending = editor::Document::new_pending(++app.documents.last_id, proj / "bin.dat");
    // Read as text after the user chose to.
    pending.open_binary = true;
    app.documents.documents.push_back(std::move(pending));
    app.open_path(proj / "bin.dat");
    app.notices.info.text.reset();
    // The tab is loaded now: opening it again tells the reason again.
    app.open_path(proj / "a.txt");
    app.open_path(proj / "bin.dat");
    EXPECT_EQ(app.notices.info.text.value_or(""), "Binary file; opened as read-only");
    app.open_path(proj / "a.txt");
    EXPECT_EQ(app.notices.info.text.value_or(""), "Binary file; opened as read-only") << "no new notice";
}

TEST_F(OpenPath, RecentFilesKeepThirtyDistinctPathsMostRecentFirst) {
    for (int i = 0; i < 31; ++i) {
        fs::path file = proj / ("f" + std::to_string(i) + ".txt");
        write(file, "x");
        app.open_path(file);
    }
    ASSERT_EQ(app.recent_paths.size(), 30u);
    EXPECT_EQ(app.recent_paths.front(), proj / "f30.txt");
    EXPECT_EQ(app.recent_paths.back(), proj / "f1.txt") << "the oldest went";
    // Reopening moves a path to the front without a second entry; paths
    // count as equal by their components.
    app.open_path(proj / "f5.txt");
    app.documents.documents[app.documents.active.value()].path = proj / "f7.txt";
    app.recent_paths.push_back(proj / "." / "f7.txt");
    app.note_recent_file();
    EXPECT_EQ(app.recent_paths.size(), 30u);
    EXPECT_EQ(app.recent_paths[0], proj / "f7.txt");
    EXPECT_EQ(app.recent_paths[1], proj / "f5.txt");
    EXPECT_EQ(std::ranges::count(app.recent_paths, proj / "f7.txt"), 1);
}

// Where a folder goes: by the window's own folder, the other windows, the
// setting and the question.
TEST_F(OpenPath, AFolderGoesWhereTheWindowsAndTheSettingSay) {
    struct Case {
        const char* name;
        bool other_window_shows;
        std::optional<bool> new_window;
        bool own_folder;
        bool native;
        // What follows: a request queued (0 none, 1 focus, 2 new window),
        // the question asked, the folder this window shows.
        int request;
        bool asked;
        const fs::path* folder_after;
    };
    const Case cases[] = {
        {"shown by another window", true, false, false, true, 1, false, &proj},
        {"shown by another, setting says new", true, true, false, true, 1, false, &proj},
        {"setting: new window", false, true, false, true, 2, false, &proj},
        {"setting: this window", false, false, false, true, 0, false, &other},
        {"setting unset: ask", false, std::nullopt, false, true, 0, true, &proj},
        {"unset without a native window", false, std::nullopt, false, false, 0, false, &other},
        {"its own folder never asks", false, std::nullopt, true, true, 0, false, &proj},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App w = App::create(std::nullopt, BenchRun{}, config::Settings{});
        w.folder = proj;
        w.file_tree = *workspace::FileTree::create(proj.string());
        w.window_id = 1;
        if (c.native) give_window(shell, w);
        w.settings.editor.open_folder_in_new_window = c.new_window;
        if (c.other_window_shows) w.shared->window_list.borrow_mut()->push_back(WindowEntry{7, other});
        w.sidebar_visible = false;
        w.open_path(c.own_folder ? proj / "." : other);
        auto queued = *w.shared->requests.borrow();
        // A folder's load also asks about removed worktrees: not what this counts.
        std::erase_if(queued, [](const AppRequest& r) { return std::holds_alternative<RemovedWorktreesRequest>(r); });
        ASSERT_EQ(queued.size(), c.request ? 1u : 0u);
        if (c.request == 1) {
            ASSERT_TRUE(std::holds_alternative<FocusWindowRequest>(queued[0]));
            EXPECT_EQ(std::get<FocusWindowRequest>(queued[0]).window_id, 7u);
        } else if (c.request == 2) {
            ASSERT_TRUE(std::holds_alternative<OpenInNewWindowRequest>(queued[0]));
            EXPECT_EQ(std::get<OpenInNewWindowRequest>(queued[0]).folder, other);
        }
        EXPECT_EQ(w.dialog.has_value(), c.asked);
        EXPECT_EQ(w.folder, *c.folder_after);
        if (c.own_folder) {
            EXPECT_TRUE(w.sidebar_visible);
            EXPECT_EQ(w.focus, Focus::FileTree);
        }
    }
}

TEST_F(OpenPath, TheQuestionRemembersNewWindowAndStopsAsking) {
    fs::path config = root / "config.json";
    app.settings_path = config;
    app.open_path(other);
    ASSERT_TRUE(app.dialog);
    EXPECT_EQ(app.dialog->title, "Where do you want to open “other”?");
    EXPECT_EQ(app.dialog->detail, "Opening it in this window closes “proj” and its tabs and terminals.");
    ASSERT_EQ(app.dialog->buttons.size(), 3u);
    EXPECT_EQ(app.dialog->buttons[0].label, "This Window");
    EXPECT_EQ(app.dialog->buttons[1].label, "New Window");
    EXPECT_EQ(app.dialog->buttons[2].label, "Cancel");
    EXPECT_EQ(app.dialog->check_label, "Don’t ask again");

    app.dialog->check_state = true;
    app.answer_dialog(1);
    EXPECT_EQ(app.settings.editor.open_folder_in_new_window, true);
    std::ifstream in(config);
    std::string written(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(written.find("\"openFolderInNewWindow\": true"), std::string::npos) << written;
    // The next folder goes to a new window without a question.
    app.open_path(third);
    EXPECT_FALSE(app.dialog);
    auto queued = requests();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(std::get<OpenInNewWindowRequest>(queued[0]).folder, other);
    EXPECT_EQ(std::get<OpenInNewWindowRequest>(queued[1]).folder, third);
    EXPECT_EQ(app.folder, proj);
}

TEST_F(OpenPath, WithADialogOpenTheFolderIsNotOpened) {
    ConfirmDialog open;
    open.title = "earlier";
    ASSERT_TRUE(app.open_dialog(std::move(open)));
    app.open_path(other);
    EXPECT_EQ(app.dialog->title, "earlier");
    EXPECT_EQ(app.notices.info.text.value_or(""), i18n::format_message_current("common-close-dialog-first"));
    EXPECT_EQ(app.folder, proj);
    EXPECT_TRUE(requests().empty());
    // Cancel asks nothing more and opens nothing.
    app.dialog.reset();
    app.open_path(other);
    app.answer_dialog(2);
    EXPECT_EQ(app.folder, proj);
    EXPECT_TRUE(requests().empty());
}

} // namespace
