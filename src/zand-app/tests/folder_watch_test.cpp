// The folder watcher in the window: what its thread lets into a batch, the
// release of a batch to the tree, the open documents, the search results,
// the Git status and the file index, the tree listings that come back, and
// the recheck on focus. Real folders; the threaded cases watch them for real.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/tests/posted_events.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-app/workspace/state/folder_watch.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-app/workspace/watch/path_order.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document_list.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <random>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

platform::WatchEvent change(std::vector<fs::path> paths,
                            platform::WatchEventKind kind = platform::WatchEventKind::Modify) {
    return {kind, std::move(paths), false};
}

TEST(WatchBatchFilter, WhatEachPathBringsIntoTheBatch) {
    const WatchFilter filter{"/w", "/w/.git"};
    struct Case {
        const char* path;
        bool kept;
        bool git;
    };
    const Case cases[] = {
        {"/w/src/main.c", true, false},
        {"/w/.git/HEAD", false, true},
        {"/w/.git/index", false, true},
        {"/w/.git/packed-refs", false, true},
        {"/w/.git/refs/heads/main", false, true},
        {"/w/.git/refs/heads/topic/new", false, true},
        {"/w/.git/refs/heads/main.lock", false, false},
        {"/w/.git/index.lock", false, false},
        {"/w/.git/objects/ab/cdef", false, false},
        {"/w/.git/logs/HEAD", false, false},
        {"/w/.git/COMMIT_EDITMSG", false, false},
        {"/w/src/__pycache__/m.pyc", false, false},
        {"/w/.idea/workspace.xml", false, false},
        {"/w/a/.svn/entries", false, false},
        {"/w/.DS_Store", false, false},
        // A name only looks like a hidden one.
        {"/w/src/.gitignore", true, false},
        {"/w/.gitkeep", true, false},
        // Outside the folder nothing is filtered.
        {"/elsewhere/.idea/x", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        WatchBatch batch;
        const bool woke = collect_watch_events(batch, filter, change({c.path}));
        EXPECT_EQ(batch.changed.size(), c.kept ? 1u : 0u);
        EXPECT_EQ(batch.git_changed, c.git);
        EXPECT_EQ(woke, c.kept || c.git);
    }
}

TEST(WatchBatchFilter, PathsSortAsTheirComponentsDo) {
    const std::pair<std::string_view, bool> plain[] = {
        {"/", true},       {"/a/b", true},   {"/a/.b", true}, {"/a/../b", true}, {"/a/", false},
        {"/a//b", false},  {"/a/./b", false}, {"/a/.", false}, {"a/b", false},    {"", false},
        {std::string_view("/a\0b", 4), false},
    };
    for (auto [path, want] : plain)
        EXPECT_EQ(plain_absolute_path(path), want) << path;

    // Against the component walk, on names whose bytes sort around '/'
    // ('-' and '.' below it, letters and UTF-8 above), with and without
    // paths that are not plain.
    std::mt19937 rng(7);
    const std::string letters = "ab-.z\xc3";
    auto random_path = [&](bool plain_only) {
        std::string path;
        for (int c = 1 + int(rng() % 4); c > 0; --c) {
            std::string name;
            for (int n = 1 + int(rng() % 3); n > 0; --n)
                name += letters[rng() % letters.size()];
            if (plain_only && name == ".") name = "x";
            path += "/" + name;
        }
        if (!plain_only && rng() % 5 == 0) path += "/";
        return path;
    };
    for (bool plain_only : {true, false}) {
        for (int round = 0; round < 50; ++round) {
            std::vector<std::string> paths;
            for (int i = 0; i < 200; ++i)
                paths.push_back(random_path(plain_only));
            std::vector<std::string> expected = paths;
            std::ranges::stable_sort(expected, [](const std::string& a, const std::string& b) {
                return platform::compare_paths(a, b) < 0;
            });
            sort_paths(paths);
            ASSERT_TRUE(std::ranges::equal(paths, expected, [](const std::string& a, const std::string& b) {
                return platform::compare_paths(a, b) == 0;
            })) << "plain only: " << plain_only << ", round " << round;
        }
    }
}

TEST(WatchBatchFilter, OneWakePerBatchAndTooManyPathsMakeOneRescan) {
    const WatchFilter filter{"/w", "/w/.git"};
    WatchBatch batch;
    EXPECT_TRUE(collect_watch_events(batch, filter, change({"/w/b", "/w/a/z"})));
    EXPECT_FALSE(collect_watch_events(batch, filter, change({"/w/a"}))) << "woken already";
    // Access events never wake, even in a new batch.
    TakenWatchBatch taken = take_watch_batch(batch);
    EXPECT_EQ(taken.paths, (std::vector<std::string>{"/w/a", "/w/a/z", "/w/b"}));
    EXPECT_FALSE(collect_watch_events(batch, filter, change({"/w/r"}, platform::WatchEventKind::Access)));
    EXPECT_TRUE(take_watch_batch(batch).empty());

    // 5,000 paths: the 4,097th empties the set for one rescan; the paths
    // that follow are not kept.
    size_t wakes = 0;
    for (int i = 0; i < 5000; ++i)
        wakes += collect_watch_events(batch, filter, change({"/w/f" + std::to_string(i)}));
    EXPECT_EQ(wakes, 1u);
    EXPECT_TRUE(batch.rescan);
    EXPECT_TRUE(batch.changed.empty());
    taken = take_watch_batch(batch);
    EXPECT_TRUE(taken.rescan);
    EXPECT_TRUE(taken.paths.empty());
    // The take cleared the flags: the next change wakes again.
    EXPECT_TRUE(collect_watch_events(batch, filter, change({"/w/g"})));

    // An error or lost events ask for a rescan; Git state still counts then.
    WatchBatch failed;
    EXPECT_TRUE(collect_watch_events(failed, filter, std::unexpected(platform::Error::from_errno(ENOSPC))));
    EXPECT_FALSE(collect_watch_events(failed, filter, change({"/w/.git/HEAD"})));
    EXPECT_TRUE(failed.git_changed);
    EXPECT_FALSE(collect_watch_events(failed, filter, change({"/w/x"})));
    EXPECT_TRUE(failed.changed.empty());
    WatchBatch lost;
    EXPECT_TRUE(collect_watch_events(lost, filter, platform::WatchEvent{{}, {"/w/x"}, true}));
    EXPECT_TRUE(lost.rescan);
    EXPECT_TRUE(lost.changed.empty());
}

// A window on a folder with a watcher record whose batch the tests fill:
// no loop, so tree listings and disk checks run at once.
class FolderWatch : public ::testing::Test {
  protected:
    void SetUp() override {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        give_window(shell, app);
        fs::create_directories(root / "src");
        write("src/a.txt", "alpha\n");
        write("b.txt", "beta\n");
        app.folder = root;
        app.file_tree.emplace(*workspace::FileTree::create(root.native()));
        app.folder_watch.watcher.emplace();
        app.folder_watch.watcher->folder = root;
    }
    fs::path write(const std::string& name, std::string_view bytes) {
        fs::create_directories((root / name).parent_path());
        editor::test::write_file(root / name, bytes);
        return root / name;
    }
    WatchBatch& batch() { return *app.folder_watch.watcher->batch; }
    void changed(std::initializer_list<std::string> names) {
        for (const std::string& name : names)
            platform::path_set_insert(batch().changed, (root / name).native());
    }
    std::vector<std::string> row_names() const {
        std::vector<std::string> names;
        for (const workspace::TreeRow& row : app.file_tree->rows)
            names.push_back(fs::path(row.path()).filename().native());
        return names;
    }
    std::string text_of(uint64_t id) const {
        const editor::Document* doc = app.documents.find_by_id(id);
        return doc ? doc->text().slice_string(0, doc->text().len_chars()) : "";
    }
    bool has_row(std::string_view name) const { return std::ranges::count(row_names(), std::string(name)) > 0; }

    test_support::TempDir dir;
    fs::path root = fs::canonical(dir.path());
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
};

TEST_F(FolderWatch, ABatchReachesTheTreeAndTheDocuments) {
    // Tabs that show an older text of their files: a disk check (which runs
    // at once here) reloads them.
    const uint64_t a = open_document(app, "old alpha\n", root / "src/a.txt").id;
    const uint64_t b = open_document(app, "old beta\n", root / "b.txt").id;
    const uint64_t saving = open_document(app, "old beta\n", root / "b.txt").id;
    app.saves_in_flight.insert(saving);
    write("new.txt", "");
    changed({"new.txt", "b.txt"});
    batch().notified = true;

    app.release_watch_batch();
    EXPECT_FALSE(batch().notified);
    EXPECT_TRUE(has_row("new.txt")) << "the listing ran at once and was applied";
    EXPECT_TRUE(app.folder_watch.listings.newest.empty());
    // Only the changed file's documents are checked, not one being saved.
    EXPECT_EQ(text_of(a), "old alpha\n");
    EXPECT_EQ(text_of(b), "beta\n");
    EXPECT_EQ(text_of(saving), "old beta\n");

    // A rescan checks every document and lists every folder.
    app.saves_in_flight.clear();
    fs::remove(root / "new.txt");
    batch().rescan = true;
    app.release_watch_batch();
    EXPECT_EQ(text_of(a), "alpha\n");
    EXPECT_EQ(text_of(saving), "beta\n");
    EXPECT_FALSE(has_row("new.txt"));
}

TEST_F(FolderWatch, ChangedFilesWithResultsAreSearchedAgainFromTheirTabsOrFromDisk) {
    write("c.txt", "gamma\n");
    workspace::SearchResults& found = *app.search_panel.results;
    found.root = root.native();
    found.matcher.emplace(editor::SearchMatcher::substring("a", false));
    found.waker.emplace();
    for (const char* name : {"src/a.txt", "b.txt"})
        found.files.push_back({(root / name).native(), name, {}, false});
    // Edited in its tab, so that its disk check leaves the text alone.
    editor::Document& open = open_document(app, "alpha\n", root / "src/a.txt");
    (void)open.replace_text_as_edit("alpha, edited in the tab\n", open.disk_mtime, 0, 6, editor::ForceConflict::No);
    changed({"src/a.txt", "b.txt", "c.txt"});

    app.needs_redraw = false;
    app.release_watch_batch();
    ASSERT_TRUE(found.search);
    const std::optional<workspace::RefreshScope>& refresh = found.search->refresh();
    ASSERT_TRUE(refresh);
    EXPECT_EQ(refresh->paths.size(), 2u) << "c.txt has no results";
    EXPECT_TRUE(refresh->paths.contains((root / "b.txt").native()));
    ASSERT_TRUE(refresh->texts);
    ASSERT_EQ(refresh->texts->size(), 1u) << "b.txt is read from disk";
    EXPECT_EQ(refresh->texts->begin()->second->slice_string(0, 9), "alpha, ed");
    EXPECT_TRUE(app.needs_redraw);
}

// A repository at the folder whose status refresh runs, so that a request
// only asks for one more.
class FolderWatchGit : public FolderWatch {
  protected:
    void SetUp() override {
        FolderWatch::SetUp();
        fs::create_directories(root / ".git");
        app.git.repository_root = root;
        app.git.ignore_rules.emplace(root.native());
        app.git.refresh_job = std::make_shared<platform::ProcessCancel>();
    }
    // The refresh asked for since the last call: "full", "plain" or none.
    std::vector<std::string> refreshes() {
        std::vector<std::string> out;
        if (app.git.refresh_again) out.push_back(app.git.full_refresh ? "full" : "plain");
        app.git.refresh_again = app.git.full_refresh = false;
        return out;
    }
};

TEST_F(FolderWatchGit, WhatRefreshesTheStatus) {
    ASSERT_EQ(app.git.repository_root, root);
    write(".gitignore", "build/\n*.log\n");
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        bool git_changed;
        bool rescan;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"ignored files only", {"build/out.o", "x.log"}, false, false, {}},
        {"a tracked file", {"build/out.o", "src/a.txt"}, false, false, {"plain"}},
        {"git state only", {}, true, false, {"full"}},
        {"a rescan", {}, false, true, {"full"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : c.paths)
            platform::path_set_insert(batch().changed, (root / name).native());
        batch().git_changed = c.git_changed;
        batch().rescan = c.rescan;
        app.release_watch_batch();
        EXPECT_EQ(refreshes(), c.expected);
    }

    // Git state alone checks no document.
    const uint64_t id = open_document(app, "old alpha\n", root / "src/a.txt").id;
    batch().git_changed = true;
    app.release_watch_batch();
    EXPECT_EQ(text_of(id), "old alpha\n");
}

TEST_F(FolderWatchGit, AChangedGitignoreIsReadAgainBeforeTheBatchIsTested) {
    write("sub/.gitignore", "*\n");
    write("sub/x.log", "");
    // The rules are read once and kept.
    ASSERT_TRUE(app.git.ignore_rules->is_ignored((root / "sub/x.log").native(), false));
    write("sub/.gitignore", ".gitignore\n");
    changed({"sub/.gitignore", "sub/x.log"});
    app.release_watch_batch();
    EXPECT_EQ(refreshes(), std::vector<std::string>{"plain"});
}

TEST_F(FolderWatch, WithoutAWatcherTheFocusRechecksEverythingAtOnce) {
    app.folder_watch.watcher.reset();
    const uint64_t id = open_document(app, "old beta\n", root / "b.txt").id;
    write("late.txt", "");
    app.on_folder_changed();
    EXPECT_TRUE(has_row("late.txt"));
    EXPECT_TRUE(app.quick_open.index_stale);
    EXPECT_EQ(text_of(id), "beta\n");
    // Without a repository there is nothing to refresh; the request stays
    // for the next refresh.
    EXPECT_TRUE(app.git.full_refresh);

    // A running refresh of a repository the watcher does not see: one more,
    // full.
    app.git.full_refresh = false;
    app.git.repository_root = root;
    app.git.refresh_job = std::make_shared<platform::ProcessCancel>();
    app.on_folder_changed();
    EXPECT_TRUE(app.git.refresh_again);
    EXPECT_TRUE(app.git.full_refresh);

    // A watcher that sees the repository leaves the status alone.
    app.git.refresh_again = app.git.full_refresh = false;
    fs::create_directories(root / ".git");
    app.folder_watch.watcher.emplace();
    app.folder_watch.watcher->folder = root;
    app.on_folder_changed();
    EXPECT_FALSE(app.git.refresh_again);
}

class TreeListings : public FolderWatch {
  protected:
    // A listing of `folder` read now, sent under `generation`.
    void send_listing(const fs::path& folder, uint64_t generation) {
        workspace::TreeListingRequest scan{root.native(), {folder.native()}, {}};
        (void)app.results.tree_listings.sender.send(list_tree_dirs_job({generation}, scan));
    }
    void deliver() {
        UserEvent event(EventTarget::of(0), UserEvent::TreeListingsReady{});
        app.handle_user_event(event);
    }
};

TEST_F(TreeListings, OnlyTheNewestRequestOfAFolderIsApplied) {
    // Two releases listed the root; the first listing arrives last.
    app.folder_watch.listings.newest[root.native()] = 2;
    write("first.txt", "");
    send_listing(root, 2);
    write("second.txt", "");
    fs::remove(root / "first.txt");
    send_listing(root, 1);
    deliver();
    EXPECT_TRUE(has_row("first.txt"));
    EXPECT_FALSE(has_row("second.txt")) << "the older listing was dropped";
    EXPECT_TRUE(app.folder_watch.listings.newest.empty());

    // Without a tree (the folder was closed) nothing changes.
    app.file_tree.reset();
    app.folder_watch.listings.newest[root.native()] = 3;
    send_listing(root, 3);
    app.needs_redraw = false;
    deliver();
    EXPECT_FALSE(app.needs_redraw);
}

TEST_F(TreeListings, DeletingTheLastRowsPullsTheScrollBack) {
    for (int i = 0; i < 30; ++i)
        write("f" + std::to_string(100 + i) + ".txt", "");
    ASSERT_TRUE(workspace::tree_refresh_all(*app.file_tree));
    app.layout.file_tree.height = 240;
    const size_t rows = app.file_tree->rows.size();
    app.tree_view.scroll_y = float(rows + 1) * 24 - 240;
    for (int i = 10; i < 30; ++i)
        fs::remove(root / ("f" + std::to_string(100 + i) + ".txt"));
    app.folder_watch.listings.newest[root.native()] = 1;
    send_listing(root, 1);
    app.needs_redraw = false;
    deliver();
    ASSERT_EQ(app.file_tree->rows.size(), rows - 20);
    EXPECT_EQ(app.tree_view.scroll_y, float(rows - 20 + 1) * 24 - 240);
    EXPECT_TRUE(app.needs_redraw);

    // Fewer rows than fill the list: back to the top.
    for (int i = 0; i < 10; ++i)
        fs::remove(root / ("f" + std::to_string(100 + i) + ".txt"));
    app.folder_watch.listings.newest[root.native()] = 2;
    send_listing(root, 2);
    deliver();
    EXPECT_EQ(app.tree_view.scroll_y, 0);
}

// The real watcher on its thread, posting to a loop the test drives.
class FolderWatchThread : public ::testing::Test {
  protected:
    void SetUp() override {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        give_window(shell, app);
        app.window_id = 3;
    }
    void open_folder() {
        app.folder = root;
        app.file_tree.emplace(*workspace::FileTree::create(root.native()));
        app.start_folder_watch();
        ASSERT_TRUE(app.folder_watch.watcher);
    }
    int git(const std::string& args) {
        const std::string command = "cd '" + root.native() +
                                    "' && export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1 "
                                    "GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@t GIT_COMMITTER_NAME=t "
                                    "GIT_COMMITTER_EMAIL=t@t && (" +
                                    args + ") >/dev/null 2>&1";
        return std::system(command.c_str());
    }
    // Hands the window what was posted until a wake-up of the watcher came,
    // then lets its debounce pass and releases the batch.
    void release_next_batch() {
        for (bool woke = false; !woke;) {
            for (auto& event : loop.wait_for(1)) {
                woke |= std::holds_alternative<UserEvent::WatchEvent>(event->body);
                app.handle_user_event(*event);
            }
        }
        ASSERT_TRUE(app.folder_watch.deadline);
        shell.clock->advance(100ms);
        (void)app.before_wait();
        EXPECT_FALSE(app.folder_watch.deadline);
    }
    // The batches taken (each after its wake-up) until one holds `path`, as
    // one: the watcher's events come in the order they happened.
    TakenWatchBatch take_until(const fs::path& path) {
        TakenWatchBatch all;
        for (;;) {
            bool woke = false;
            for (auto& event : loop.wait_for(1))
                woke |= std::holds_alternative<UserEvent::WatchEvent>(event->body);
            if (!woke) continue;
            TakenWatchBatch taken = take_watch_batch(*app.folder_watch.watcher->batch);
            all.git_changed |= taken.git_changed;
            all.rescan |= taken.rescan;
            all.paths.insert(all.paths.end(), taken.paths.begin(), taken.paths.end());
            if (std::ranges::count(taken.paths, path.native())) return all;
        }
    }
    // Hands the window the listings that come back.
    void deliver_listings() {
        while (!app.folder_watch.listings.newest.empty())
            for (auto& event : loop.wait_for(1))
                app.handle_user_event(*event);
    }

    test_support::TempDir dir;
    fs::path root = fs::canonical(dir.path());
    PostedEvents loop;
    shell::FakeShell shell;
    App app = App::create(loop.proxy(), BenchRun{}, config::Settings{});
};

TEST_F(FolderWatchThread, AFileMadeByAnotherProgramAppearsInTheTree) {
    open_folder();
    const platform::ChangeWatcher* before = app.folder_watch.watcher->watcher.get();
    // Reopening the same folder keeps the running watcher.
    app.start_folder_watch();
    EXPECT_EQ(app.folder_watch.watcher->watcher.get(), before);

    editor::test::write_file(root / "new.txt", "");
    release_next_batch();
    deliver_listings();
    bool shown = std::ranges::any_of(app.file_tree->rows, [](const workspace::TreeRow& row) {
        return fs::path(row.path()).filename() == "new.txt";
    });
    EXPECT_TRUE(shown);

    // Closing the folder stops the watch.
    app.folder.reset();
    app.start_folder_watch();
    EXPECT_FALSE(app.folder_watch.watcher);
}

TEST_F(FolderWatchThread, ACommitIsAGitChangeAndLocksAndObjectsAreNot) {
    ASSERT_EQ(git("git init -q -b main && touch a && git add a && git commit -qm one"), 0);
    open_folder();
    // The repository as discovery leaves it, its refresh running: a request
    // asks for one more.
    app.git.repository_root = root;
    app.git.ignore_rules.emplace(root.native());
    app.git.refresh_job = std::make_shared<platform::ProcessCancel>();

    // A branch made after the watch began: its commit moves only a ref in
    // a folder that did not exist then.
    ASSERT_EQ(git("git checkout -q -b team/topic"), 0);
    release_next_batch();
    app.git.refresh_again = app.git.full_refresh = false;
    ASSERT_EQ(git("git commit -q --allow-empty -m two"), 0);
    release_next_batch();
    EXPECT_TRUE(app.git.refresh_again);
    EXPECT_TRUE(app.git.full_refresh);

    // What the commit left on its way is taken first.
    editor::test::write_file(root / "barrier.txt", "");
    (void)take_until(root / "barrier.txt");
    // A lock below refs and an object wake nothing; a file written after
    // them is the batch's only path.
    editor::test::write_file(root / ".git/refs/heads/team/x.lock", "");
    fs::create_directories(root / ".git/objects/zz");
    editor::test::write_file(root / ".git/objects/zz/obj", "");
    editor::test::write_file(root / "sentinel.txt", "");
    TakenWatchBatch taken = take_until(root / "sentinel.txt");
    EXPECT_FALSE(taken.git_changed);
    EXPECT_FALSE(taken.rescan);
    // The barrier's own last events may come after its batch was taken.
    for (const std::string& path : taken.paths)
        EXPECT_TRUE(path == (root / "sentinel.txt").native() || path == (root / "barrier.txt").native()) << path;
}

} // namespace
