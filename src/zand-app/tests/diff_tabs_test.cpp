// Git file diffs in a window on a real repository: opening one from the
// active tab or the commit panel, what a result becomes (a tab, a notice, or
// nothing), and the refresh of Git diff tabs after a status.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/user_event.h"
#include "zand-app/diff/diff_tabs.h"
#include "zand-app/diff/state/file_diff_origin.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/tests/git_window.h"
#include "zand-app/tests/posted_events.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-git/file_diff.h"
#include "zand-git/testing/test_support.h"
#include "zand-platform/signals.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;

namespace {

namespace fs = std::filesystem;

// Lines "line 0" to "line <count - 1>"; from `first` on, every fifth line
// is changed (so that unchanged runs stay short and the view is tall).
std::string numbered(size_t count, std::optional<size_t> first = std::nullopt) {
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += (first && i >= *first && (i - *first) % 5 == 0 ? "changed " : "line ") + std::to_string(i) + "\n";
    return out;
}

// A window whose repository is real; its jobs post to a loop the test
// drives.
struct DiffWindow : GitWindow {
    git::test::GitFixture repo;
    fs::path root;

    DiffWindow() {
        give_window(shell, app);
        app.window_id = 4;
        app.settings.git.enabled = true;
        root = fs::canonical(repo.root());
        app.git.repository_root = root;
        (void)repo.context();
        app.git.context_slot = repo.slot();
        app.git.environment = repo.tools();
    }
    // The repository's status installed as a finished status job does.
    void read_status() { GitWindow::read_status(repo); }
    std::string head() const { return app.git.status->head_id.value_or(""); }
    // Handles what the jobs post until `jobs` file diffs have finished
    // (a status also starts other jobs); false when they take too long.
    bool settle(size_t jobs) {
        size_t seen = 0;
        while (seen < jobs) {
            std::vector<std::unique_ptr<UserEvent>> got;
            {
                std::unique_lock lock(loop.mutex);
                if (!loop.arrived.wait_for(lock, std::chrono::seconds(30), [&] { return !loop.events.empty(); }))
                    return false;
                got.swap(loop.events);
            }
            for (auto& event : got) {
                seen += std::holds_alternative<UserEvent::FileDiffFinished>(event->body);
                app.handle_user_event(*event);
            }
        }
        return true;
    }
    // The diff of a file, its result applied.
    void diff(const fs::path& path, FileDiffOrigin origin = FileDiffOrigin::ActiveTab, uint64_t number = 0) {
        app.open_file_diff(path, origin, number);
        ASSERT_TRUE(settle(1));
    }
    std::string notice() const { return app.notices.info.text.value_or(""); }
    editor::Document& active() { return *app.active_document(); }
    std::vector<const editor::Document*> diff_tabs() const {
        std::vector<const editor::Document*> out;
        for (const editor::Document& doc : app.documents.documents)
            if (doc.diff_tab) out.push_back(&doc);
        return out;
    }
};

} // namespace

TEST(DiffTabsThread, AFileDiffOpensAtItsFirstChangeAndNamesItsSides) {
    DiffWindow w;
    w.repo.write("f.txt", numbered(200));
    w.repo.write("dir/g.txt", "one\ntwo\n");
    w.repo.commit_all();
    w.read_status();

    // Equal to HEAD: no tab.
    w.diff(w.root / "f.txt");
    EXPECT_TRUE(w.app.documents.documents.empty());
    EXPECT_EQ(w.notice(), "\u201cf.txt\u201d is the same as HEAD; no changes");

    w.repo.write("f.txt", numbered(200, 10));
    w.diff(w.root / "f.txt");
    ASSERT_EQ(w.diff_tabs().size(), 1u);
    const uint64_t id = w.active().id;
    {
        EXPECT_EQ(w.active().display_name(), "f.txt \u00b7 Changes");
        const editor::DiffView& view = w.active().diff_tab->view;
        EXPECT_EQ(view.left.title, "HEAD \u00b7 " + w.head().substr(0, 7));
        EXPECT_FALSE(view.left.path);
        EXPECT_EQ(view.right.title, "Working Tree");
        EXPECT_EQ(view.right.path, std::optional<fs::path>(w.root / "f.txt"));
        EXPECT_EQ(view.repo_path, std::optional<std::string>("f.txt"));
        EXPECT_EQ(view.hunks.size(), 38u);
        // Lines 0-5 fold into one row and 6-9 stay as context: the first
        // change is row 5, shown 3 rows below the top.
        ASSERT_FALSE(view.right_hunk_rows.empty());
        EXPECT_EQ(view.right_hunk_rows[0].start, 5u);
        EXPECT_EQ(w.active().scroll_y, 2.0f);
        ASSERT_TRUE(w.app.diff_tabs.git_diff_tabs.contains(id));
        EXPECT_EQ(w.app.diff_tabs.git_diff_tabs.at(id).path, w.root / "f.txt");
        EXPECT_EQ(w.app.diff_tabs.git_diff_tabs.at(id).head, std::optional<std::string>(w.head()));
    }

    // Asked again, from another tab, with the file open and edited: the one
    // tab, showing the unsaved text.
    open_document(w.app, numbered(200, 10), w.root / "f.txt");
    w.app.apply_edit_action(editor::EditAction::with_text(editor::EditActionKind::InsertText, "typed "));
    w.diff(w.root / "f.txt");
    ASSERT_EQ(w.diff_tabs().size(), 1u);
    EXPECT_EQ(w.active().id, id);
    EXPECT_EQ(w.active().diff_tab->view.right.title, "Working Tree \u00b7 Unsaved");
    EXPECT_EQ(w.active().diff_tab->view.right.text.to_string(), "typed " + numbered(200, 10));
    EXPECT_EQ(w.app.documents.documents.size(), 2u);

    // A file in a folder, reached through a link from outside: named by
    // its path in the repository.
    w.repo.write("dir/g.txt", "one\nTWO\n");
    const fs::path link = fs::path(w.repo.folder().path()) / "link.txt";
    fs::create_symlink(w.root / "dir/g.txt", link);
    w.diff(link);
    ASSERT_EQ(w.diff_tabs().size(), 2u);
    EXPECT_EQ(w.active().display_name(), "g.txt \u00b7 Changes");
    EXPECT_EQ(w.active().diff_tab->view.repo_path, std::optional<std::string>("dir/g.txt"));
    EXPECT_EQ(w.active().scroll_y, 0.0f) << "a change near the top opens at the top";
}

TEST(DiffTabsThread, NewAndDeletedFilesHaveAnEmptySide) {
    DiffWindow w;
    w.repo.write("gone.txt", "a\nb\n");
    w.repo.commit_all();
    w.read_status();
    fs::remove(w.root / "gone.txt");
    w.repo.write("new.txt", "fresh\n");

    w.diff(w.root / "new.txt");
    const editor::DiffView* view = &w.active().diff_tab->view;
    EXPECT_EQ(view->left.title, "HEAD \u00b7 File Doesn\u2019t Exist");
    EXPECT_TRUE(view->left.missing);
    EXPECT_EQ(view->left.text.len_chars(), 0u);
    EXPECT_EQ(view->hunks, (core::LineDiff{{0, 0, 0, 1}}));

    w.diff(w.root / "gone.txt");
    view = &w.active().diff_tab->view;
    EXPECT_EQ(w.active().display_name(), "gone.txt \u00b7 Changes");
    EXPECT_EQ(view->right.title, "Working Tree \u00b7 Deleted");
    EXPECT_TRUE(view->right.missing);
    EXPECT_FALSE(view->right.path) << "nothing to follow";
    EXPECT_EQ(view->repo_path, std::optional<std::string>("gone.txt"));
    EXPECT_EQ(view->hunks, (core::LineDiff{{0, 2, 0, 0}}));
}

TEST(DiffTabsThread, TheJobsRefusalsAreNotices) {
    DiffWindow w;
    w.repo.write("kept.txt", "a\n");
    w.repo.commit_all();
    w.read_status();
    fs::create_directory(w.root / "sub");
    w.repo.write("big.txt", std::string(16'777'217, 'a'));
    w.repo.write("nul.bin", std::string(8191, 'a') + std::string(1, '\0'));
    struct Case {
        const char* name;
        std::string notice;
    };
    const Case cases[] = {
        {"sub", "\u201csub\u201d is a submodule; no diff is shown"},
        {"big.txt", "\u201cbig.txt\u201d is too large; no diff is shown"},
        {"nul.bin", "\u201cnul.bin\u201d is a binary file; no diff is shown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.app.notices.info = {};
        w.diff(w.root / c.name);
        EXPECT_EQ(w.notice(), c.notice);
        EXPECT_TRUE(w.app.notices.info.expiry) << "an information notice, which expires";
        EXPECT_TRUE(w.app.documents.documents.empty());
    }
}

TEST(DiffTabsThread, OfQuickCommitPanelRequestsOnlyTheLastShowsInTheOneTab) {
    DiffWindow w;
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        w.repo.write(name, "old\n");
    w.repo.commit_all();
    w.read_status();
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        w.repo.write(name, "new\n");

    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        w.app.commit_list_open_diff((w.root / name).native());
    ASSERT_TRUE(w.settle(3));
    ASSERT_EQ(w.diff_tabs().size(), 1u);
    EXPECT_EQ(w.active().display_name(), "c.txt \u00b7 Changes");
    const uint64_t tab = w.active().id;
    EXPECT_EQ(w.app.diff_tabs.commit_panel_tab, std::optional<uint64_t>(tab));

    // The next one replaces it in place.
    open_document(w.app, "another tab");
    w.app.commit_list_open_diff((w.root / "a.txt").native());
    ASSERT_TRUE(w.settle(1));
    ASSERT_EQ(w.diff_tabs().size(), 1u);
    EXPECT_EQ(w.app.documents.active, std::optional<size_t>(0));
    EXPECT_EQ(w.active().id, tab);
    EXPECT_EQ(w.active().display_name(), "a.txt \u00b7 Changes");
}

TEST(DiffTabsThread, AStatusRefreshesTabsOfFilesNotOpenOrOfAnotherHead) {
    DiffWindow w;
    w.repo.write("f.txt", numbered(200));
    w.repo.write("g.txt", "one\n");
    w.repo.commit_all();
    w.read_status();
    w.repo.write("f.txt", numbered(200, 10));
    w.repo.write("g.txt", "one\ntwo\n");
    w.diff(w.root / "f.txt");
    const uint64_t f_tab = w.active().id;
    w.diff(w.root / "g.txt");
    const uint64_t g_tab = w.active().id;
    open_document(w.app, "one\ntwo\n", w.root / "g.txt");
    auto tab = [&](uint64_t id) -> const editor::Document& { return *w.app.documents.find_by_id(id); };

    // The view state a user made, on f.txt's tab (its file not open).
    editor::Document& f = *w.app.documents.documents.begin();
    ASSERT_EQ(f.id, f_tab);
    f.scroll_y = 7;
    editor::DiffView& set = f.diff_tab->view;
    set.fold_unchanged = false;
    set.right_focused = true;
    set.kept_lines = editor::LineRange{3, 5};
    set.left_selection = std::pair<uint64_t, uint64_t>{0, 4};
    set.expanded_runs = {2};
    const uint64_t f_version = f.version();
    const uint64_t g_version = tab(g_tab).version();

    // HEAD unchanged: only the tab whose file is not open asks again, and
    // sees the file as it is now.
    w.repo.write("f.txt", numbered(200, 11));
    w.read_status();
    w.app.refresh_git_diff_tabs();
    ASSERT_TRUE(w.settle(1));
    EXPECT_GT(tab(f_tab).version(), f_version);
    EXPECT_EQ(tab(f_tab).diff_tab->view.right.text.to_string(), numbered(200, 11));
    // A refresh of g.txt would have come by the time this second one has.
    w.app.open_file_diff(w.root / "f.txt", FileDiffOrigin::Refresh, f_tab);
    ASSERT_TRUE(w.settle(1));
    EXPECT_EQ(tab(g_tab).version(), g_version);

    // A commit of g.txt moves HEAD: both tabs ask again; f.txt's keeps what
    // the user made of it (its HEAD text and hunk count are unchanged).
    w.repo.git({"commit", "-q", "-m", "g", "--", "g.txt"});
    w.read_status();
    w.app.refresh_git_diff_tabs();
    ASSERT_TRUE(w.settle(2));
    EXPECT_GT(tab(g_tab).version(), g_version);
    EXPECT_TRUE(tab(g_tab).diff_tab->view.hunks.empty()) << "a refresh shows an identical file";
    const editor::Document& refreshed = tab(f_tab);
    const editor::DiffView& kept = refreshed.diff_tab->view;
    EXPECT_EQ(refreshed.scroll_y, 7.0f);
    EXPECT_EQ(kept.left.title, "HEAD \u00b7 " + w.head().substr(0, 7));
    EXPECT_FALSE(kept.fold_unchanged);
    EXPECT_TRUE(kept.right_focused);
    EXPECT_EQ(kept.kept_lines, (editor::LineRange{3, 5}));
    EXPECT_EQ(kept.left_selection, (std::pair<uint64_t, uint64_t>{0, 4}));
    EXPECT_EQ(kept.expanded_runs, std::vector<uint64_t>{2});
    EXPECT_EQ(w.app.diff_tabs.git_diff_tabs.at(f_tab).head, std::optional<std::string>(w.head()));

    // A refresh's refusal is dropped: the tab keeps its view, no notice.
    w.app.notices.info = {};
    w.repo.write("f.txt", std::string("\0", 1));
    w.app.open_file_diff(w.root / "f.txt", FileDiffOrigin::Refresh, f_tab);
    ASSERT_TRUE(w.settle(1));
    EXPECT_EQ(tab(f_tab).diff_tab->view.right.text.to_string(), numbered(200, 11));
    EXPECT_FALSE(w.app.notices.info.text);

    // Closed tabs are forgotten at the next refresh.
    w.app.close_tabs_by_id(std::span<const uint64_t>(&g_tab, 1));
    w.app.refresh_git_diff_tabs();
    EXPECT_FALSE(w.app.diff_tabs.git_diff_tabs.contains(g_tab));
    EXPECT_TRUE(w.app.diff_tabs.git_diff_tabs.contains(f_tab));
    ASSERT_TRUE(w.settle(1));
}

// What is decided before any job runs, and results the window drops.
TEST(DiffTabs, RequestsThatCannotRunAndResultsOfAnotherRepository) {
    git::test::EnglishMessages english;
    test_support::TempDir temp;
    const fs::path root = fs::canonical(temp.path());
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    give_window(shell, app);
    auto notice = [&] { return app.notices.info.text.value_or(""); };

    app.diff_active_tab();
    EXPECT_EQ(notice(), "The current tab has no file");
    open_document(app, "untitled");
    app.notices.info = {};
    app.diff_active_tab();
    EXPECT_EQ(notice(), "The current tab has no file");
    app.open_file_diff(root / "f.txt", FileDiffOrigin::ActiveTab, 0);
    EXPECT_EQ(notice(), "The current folder isn\u2019t a Git repository");
    app.git.repository_root = root / "repo";
    for (const fs::path& outside : {root / "f.txt", root / "repo/../f.txt"}) {
        app.notices.info = {};
        app.open_file_diff(outside, FileDiffOrigin::ActiveTab, 0);
        EXPECT_EQ(notice(), "File isn\u2019t in a Git repository") << outside;
    }

    // An open large document is never diffed; a refresh says nothing.
    fs::create_directory(root / "repo");
    editor::test::write_file(root / "repo/big.txt", "a\nb\n");
    app.documents.documents.push_back(editor::Document::new_document(
        ++app.documents.last_id, editor::DocumentText(editor::test::open_large(root / "repo/big.txt"))));
    app.documents.documents.back().path = root / "repo/big.txt";
    app.notices.info = {};
    app.open_file_diff(root / "repo/big.txt", FileDiffOrigin::Refresh, 1);
    EXPECT_FALSE(app.notices.info.text);
    app.open_file_diff(root / "repo/big.txt", FileDiffOrigin::ActiveTab, 0);
    EXPECT_EQ(notice(), "\u201cbig.txt\u201d is too large; no diff is shown");

    // Results of another repository, or of a request the commit panel has
    // made again since, are dropped.
    auto reply = [&](std::string reply_root, uint8_t mode, uint64_t number) {
        git::GitFileDiffReply r;
        r.mode = mode;
        r.tab = number;
        r.root = std::move(reply_root);
        r.path = (root / "repo/x.txt").native();
        r.outcome = git::GitFileDiff{
            editor::DiffView::new_view(
                editor::TextSnapshot::new_snapshot("HEAD", "a\n", std::nullopt, syntax::PLAIN_TEXT),
                editor::TextSnapshot::new_snapshot("Working Tree", "b\n", root / "repo/x.txt", syntax::PLAIN_TEXT)),
            r.path, false, 0};
        return r;
    };
    const size_t documents = app.documents.documents.size();
    app.diff_tabs.diff_request = 2;
    app.apply_file_diff_reply(reply((root / "other").native(), 0, 0));
    app.apply_file_diff_reply(reply((root / "repo").native(), 1, 1));
    EXPECT_EQ(app.documents.documents.size(), documents);
    app.apply_file_diff_reply(reply((root / "repo").native(), 1, 2));
    EXPECT_EQ(app.documents.documents.size(), documents + 1);
    EXPECT_EQ(app.active_document()->diff_tab->view.repo_path, std::optional<std::string>("x.txt"));
}
