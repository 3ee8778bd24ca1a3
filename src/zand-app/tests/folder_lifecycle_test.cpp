// A window's folder on real folders and a real state file: opening it here,
// in the window that shows it or in place of another; loading, switching and
// closing with the session and the backups that carry unsaved text across;
// recent folders and the start page; trusted repositories.

#include "zand-app/app/app.h"
#include "zand-app/app/app_host.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/close_request.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/definition/place_search.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-app/workspace/state/search_fields.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-config/state_file.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document_list.h"
#include "zand-git/context.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/child_process.h"
#include "zand-platform/testing/scoped_env.h"
#include "zand-platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace zand::app {
namespace {

namespace fs = std::filesystem;

std::string text_of(const editor::Document& doc) {
    return doc.text().slice_string(0, doc.text().len_chars());
}

void set_text(editor::Document& doc, std::string_view text) {
    uint64_t end = platform::Rope(text).len_chars();
    (void)doc.replace_text_as_edit(text, doc.disk_mtime, end, end, editor::ForceConflict::No);
}

size_t line_count(const std::string& text, std::string_view prefix) {
    size_t count = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(prefix)) ++count;
    return count;
}

// Folders `proj` (a.txt, b.txt) and `other` (c.txt) under a temporary HOME,
// and the state file and backups under a temporary XDG_STATE_HOME.
struct FolderLifecycle : ::testing::Test {
    test_support::TempDir temp;
    fs::path root = fs::canonical(temp.path());
    fs::path proj = root / "proj";
    fs::path other = root / "other";
    fs::path state_path = root / "state" / "zand" / "state.json";
    fs::path backups = root / "state" / "zand" / "backups";
    test_support::ScopedEnv home{"HOME", root.c_str()};
    test_support::ScopedEnv state_home{"XDG_STATE_HOME", (root / "state").c_str()};

    void SetUp() override {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        fs::create_directories(proj);
        fs::create_directories(other);
        std::ofstream(proj / "a.txt") << "a on disk\n";
        std::ofstream(proj / "b.txt") << "b on disk\n";
        std::ofstream(other / "c.txt") << "c on disk\n";
    }

    App window() {
        App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
        app.state_path = state_path;
        app.backups_dir = backups;
        return app;
    }
    // A window that has loaded `folder` with `files` open, the last active.
    App window_on(const fs::path& folder, std::vector<std::string> files = {}) {
        App app = window();
        app.load_folder(folder);
        // A tab the folder's session restored is open already.
        for (const std::string& name : files) {
            size_t i = app.documents.open_path(folder / name);
            if (app.documents.documents[i].pending) {
                EXPECT_TRUE(app.documents.load_pending(i));
            }
            app.documents.active = i;
        }
        app.shared->requests.set({});
        return app;
    }
    config::AppState on_disk() const { return config::AppState::read(state_path); }
    const config::SessionRecord* session_of(const config::AppState& state, const fs::path& folder) const {
        auto found = std::ranges::find_if(state.sessions,
                                          [&](auto& s) { return config::paths_equal(s.folder, folder); });
        return found == state.sessions.end() ? nullptr : &*found;
    }
};

// Whether the window asked the process to look for windows of removed
// worktrees.
bool asks_for_removed_worktrees(const App& app) {
    return std::ranges::any_of(*app.shared->requests.borrow(), [](const AppRequest& r) {
        return std::holds_alternative<RemovedWorktreesRequest>(r);
    });
}

std::vector<std::string> tab_names(const App& app) {
    std::vector<std::string> names;
    for (const editor::Document& doc : app.documents.documents)
        names.push_back(doc.display_name());
    return names;
}

TEST_F(FolderLifecycle, LoadingMakesTheFolderTheWindowsAndRecordsItThread) {
    App app = window();
    app.settings.git.enabled = true;
    // git runs in this process's environment, not a captured login one.
    app.git.environment = tools::ToolEnvironment::create(platform::own_environment());
    fs::create_directories(proj / ".git");
    app.sidebar.view = SidebarView::Search;
    app.search_fields.query.text = "needle";
    app.load_folder(proj);
    EXPECT_EQ(app.folder, proj);
    ASSERT_TRUE(app.file_tree);
    EXPECT_EQ(fs::path(app.file_tree->root), proj);
    EXPECT_TRUE(app.sidebar_visible);
    // The search panel was shown with a query: it runs again in the new
    // folder and takes the focus; no tab is active.
    EXPECT_EQ(app.focus, Focus::SearchQuery);
    ASSERT_TRUE(app.search_panel.results->query);
    EXPECT_EQ(app.search_panel.results->query->text, "needle");
    EXPECT_EQ(fs::path(app.search_panel.results->root), proj);
    EXPECT_EQ(app.git.repository_root, proj);
    EXPECT_TRUE(asks_for_removed_worktrees(app));
    config::AppState disk = on_disk();
    EXPECT_EQ(disk.recent, std::vector<fs::path>{proj});
    EXPECT_EQ(disk.last, proj);
    EXPECT_EQ(app.state, disk);
    // The search reads the environment the fixture puts back: it ends first.
    for (int i = 0; i < 20000 && app.global_search_running(); ++i) {
        app.poll_global_search();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(app.global_search_running());
    // So does git's status run, which reads HOME: its result ends it.
    for (int i = 0; i < 20000 && app.git.refresh_job; ++i) {
        app.apply_status_results();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(app.git.refresh_job);
}

TEST_F(FolderLifecycle, OpeningAFolderByWhereItIsShown) {
    struct Case {
        const char* name;
        // Whether the window already shows a folder, and which.
        std::optional<std::string> shown;
        std::string opened;
        std::optional<std::string> folder_after;
        // Loading keeps the sidebar's panel and focuses it; revealing the
        // window's own folder shows the tree.
        SidebarView panel_after;
        Focus focus_after;
    };
    const Case cases[] = {
        {"no folder: loaded", std::nullopt, "proj", "proj", SidebarView::Search, Focus::SearchQuery},
        // Only the tree is revealed: the tab stays open, nothing reloads.
        {"its own folder", "proj", "proj", "proj", SidebarView::Files, Focus::FileTree},
        {"its own folder, another spelling", "proj", "proj/./", "proj", SidebarView::Files, Focus::FileTree},
        {"another folder: switched", "proj", "other", "other", SidebarView::Search, Focus::SearchQuery},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App app = c.shown ? window_on(root / *c.shown, {"a.txt"}) : window();
        app.sidebar_visible = false;
        app.sidebar.view = SidebarView::Search;
        app.focus = Focus::Editor;
        app.open_folder(root / c.opened);
        EXPECT_EQ(app.folder, root / *c.folder_after);
        EXPECT_TRUE(app.sidebar_visible);
        EXPECT_EQ(app.sidebar.view, c.panel_after);
        EXPECT_EQ(app.focus, c.focus_after);
        if (c.shown && *c.shown == *c.folder_after) {
            EXPECT_EQ(tab_names(app), std::vector<std::string>{"a.txt"});
            EXPECT_FALSE(asks_for_removed_worktrees(app));
        }
    }
}

TEST_F(FolderLifecycle, AFolderAnotherWindowShowsRaisesThatWindow) {
    AppHost host(std::nullopt, Persistence{}, std::cerr);
    register_window(host, 1, window_on(proj));
    register_window(host, 2, window_on(other, {"c.txt"}));
    App& second = host.windows[1];
    config::AppState before = second.state;

    // Through the folder event, then through opening it (a subfolder path
    // that resolves to the same folder).
    UserEvent event(EventTarget::of(2), UserEvent::FocusWindowWithFolder{proj});
    second.handle_user_event(event);
    second.open_folder(other / ".." / "proj");
    {
        auto requests = host.shared->requests.borrow();
        ASSERT_EQ(requests->size(), 2u);
        for (const AppRequest& request : *requests) {
            ASSERT_TRUE(std::holds_alternative<FocusWindowRequest>(request));
            EXPECT_EQ(std::get<FocusWindowRequest>(request).window_id, 1u);
        }
    }
    EXPECT_EQ(second.folder, other);
    EXPECT_EQ(tab_names(second), std::vector<std::string>{"c.txt"});
    EXPECT_EQ(second.state, before);
    // Its own folder is never another window's.
    EXPECT_FALSE(second.focus_window_with_folder(other));
}

TEST_F(FolderLifecycle, AFolderThatCannotBeReadChangesNothing) {
    fs::path file = proj / "a.txt";
    fs::path locked = root / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::none);
    std::vector<std::pair<fs::path, std::string>> cases = {{file, "a.txt"}, {root / "missing", "missing"}};
    // Root reads any folder.
    if (::geteuid() != 0) cases.push_back({locked, "locked"});
    for (const auto& [path, name] : cases) {
        for (bool has_folder : {false, true}) {
            SCOPED_TRACE(path.string() + (has_folder ? " switching" : " loading"));
            App app = has_folder ? window_on(other, {"c.txt"}) : window();
            config::AppState before = app.state;
            app.open_folder(path);
            ASSERT_TRUE(app.notices.error.text);
            EXPECT_TRUE(app.notices.error.text->starts_with("Couldn’t open folder “" + name + "”: "))
                << *app.notices.error.text;
            EXPECT_GT(app.notices.error.text->size(), ("Couldn’t open folder “" + name + "”: ").size());
            EXPECT_EQ(app.folder, has_folder ? std::optional(other) : std::nullopt);
            EXPECT_EQ(app.file_tree.has_value(), has_folder);
            EXPECT_EQ(tab_names(app),
                      has_folder ? std::vector<std::string>{"c.txt"} : std::vector<std::string>{});
            if (!has_folder) {
                EXPECT_EQ(app.state, before);
            }
        }
    }
}

TEST_F(FolderLifecycle, ClosingTheFolderClearsLastOnlyWhenItIsThatFolder) {
    for (bool is_last : {true, false}) {
        SCOPED_TRACE(is_last);
        App app = window_on(proj, {"a.txt"});
        if (!is_last)
            config::update_state_file(state_path, app.state, [&](config::AppState& s) { s.last = other; });
        app.documents.bookmarks_by_path[proj / "gone.txt"] = {3};
        app.focus = Focus::FileTree;
        app.close_folder();
        config::AppState disk = on_disk();
        EXPECT_EQ(disk.last, is_last ? std::nullopt : std::optional(other));
        EXPECT_EQ(app.state, disk);
        EXPECT_FALSE(app.folder);
        EXPECT_FALSE(app.file_tree);
        EXPECT_FALSE(app.sidebar_visible);
        EXPECT_EQ(app.focus, Focus::Editor);
        EXPECT_TRUE(app.documents.bookmarks_by_path.empty());
        // The session was recorded first, with the open tab.
        const config::SessionRecord* session = session_of(disk, proj);
        ASSERT_TRUE(session);
        EXPECT_EQ(session->files, std::vector{config::SessionFileEntry::file(proj / "a.txt")});
    }
}

// Switching folders: the second folder's rows replace the first's, and the
// bookmarks of the first folder's closed files go with it.
TEST_F(FolderLifecycle, ASwitchedFolderReplacesTheRowsAndForgetsClosedFilesBookmarks) {
    App app = window_on(proj, {"a.txt"});
    app.documents.bookmarks_by_path[proj / "b.txt"] = {0};
    app.switch_folder(other);
    ASSERT_TRUE(app.file_tree);
    std::vector<std::string> rows;
    for (const workspace::TreeRow& row : app.file_tree->rows)
        rows.push_back(fs::path(row.path()).filename());
    EXPECT_EQ(rows, std::vector<std::string>{"c.txt"});
    size_t reopened = app.documents.open_path(proj / "b.txt");
    ASSERT_TRUE(app.documents.load_pending(reopened));
    EXPECT_TRUE(app.documents.documents[reopened].bookmarks.empty());
}

TEST_F(FolderLifecycle, TheSessionRecordsWhatCanBeReopened) {
    App app = window_on(proj, {"a.txt", "b.txt"});
    app.documents.documents[0].bookmarks = {1, 4};
    // b.txt's bookmarks were removed since the map recorded them.
    app.documents.bookmarks_by_path[proj / "b.txt"] = {0};
    // A closed file's bookmarks.
    app.documents.bookmarks_by_path[proj / "closed.txt"] = {7};
    // A restored tab never loaded keeps what the map holds for it.
    std::ofstream(proj / "lazy.txt") << "lazy\n";
    app.documents.open_path(proj / "lazy.txt");
    app.documents.bookmarks_by_path[proj / "lazy.txt"] = {2};
    // Neither an untitled document nor a deleted file without a backup.
    app.documents.new_untitled();
    std::ofstream(proj / "deleted.txt") << "soon gone\n";
    size_t deleted = app.documents.open_path(proj / "deleted.txt");
    ASSERT_TRUE(app.documents.load_pending(deleted));
    fs::remove(proj / "deleted.txt");
    app.documents.active = 1;

    app.close_folder();
    config::AppState disk = on_disk();
    const config::SessionRecord* session = session_of(disk, proj);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->files, (std::vector{config::SessionFileEntry::file(proj / "a.txt"),
                                           config::SessionFileEntry::file(proj / "b.txt"),
                                           config::SessionFileEntry::file(proj / "lazy.txt")}));
    EXPECT_EQ(session->active, 1u);
    std::vector<config::SessionBookmarks> bookmarks = {
        {proj / "a.txt", {1, 4}}, {proj / "closed.txt", {7}}, {proj / "lazy.txt", {2}}};
    EXPECT_EQ(session->bookmarks, bookmarks);
}

// The terminal tabs go into the session (the folder a tab started in, not
// the one its shell last reported, and the starts still queued) and come
// back with the folder: names, the active tab, the panel's sizes and
// whether it was shown.
TEST_F(FolderLifecycle, TerminalTabsComeBackWithTheFolder) {
    // No helper starts in a test.
    test_support::ScopedEnv helper{"ZAND_PTY", (root / "no-helper").c_str()};
    App app = window_on(proj);
    TerminalTab first;
    first.id = 1;
    first.cwd = (root / "elsewhere").native();
    TerminalTab second;
    second.id = 2;
    second.custom_name = "server";
    second.start_folder = (proj / "sub").native();
    app.terminal.tabs = {first, second};
    app.terminal.pending_opens = {""};
    app.terminal.active = 1;
    app.terminal.height = 300;
    app.terminal.width = 500;
    app.close_folder();
    const config::AppState disk = on_disk();
    const config::SessionRecord* session = session_of(disk, proj);
    ASSERT_TRUE(session);
    const config::TerminalSessionRecord recorded{
        {proj, proj / "sub", proj}, {"", "server", ""}, 1, 300, 500, false};
    EXPECT_EQ(session->terminal, recorded);

    struct Case {
        const char* name;
        std::optional<bool> enabled;
        bool was_open;
        bool shown_before;
        bool restored;
        bool shown_after;
    };
    const Case cases[] = {
        {"the terminal off: nothing comes back", std::nullopt, false, false, false, false},
        {"hidden", true, false, false, true, false},
        {"hidden, a shown panel hides", true, false, true, true, false},
        {"shown", true, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config::update_state_file(state_path, app.state, [&](config::AppState& s) {
            s.sessions.front().terminal->open = c.was_open;
        });
        App again = window();
        again.settings.terminal.enabled = c.enabled;
        if (c.shown_before) {
            again.terminal.visible = true;
            again.terminal.tabs.clear();
            again.terminal.pending_opens = {};
        }
        again.load_folder(proj);
        const TerminalPanel& panel = again.terminal;
        EXPECT_EQ(panel.visible, c.shown_after);
        if (!c.restored) {
            EXPECT_TRUE(panel.pending_opens.empty());
            EXPECT_EQ(panel.height, 0);
            continue;
        }
        EXPECT_EQ(panel.pending_opens, (std::vector<std::string>{proj.native(), (proj / "sub").native(),
                                                                 proj.native()}));
        EXPECT_EQ(panel.pending_names, (std::vector<std::string>{"", "server", ""}));
        EXPECT_EQ(panel.restore_active, 1u);
        EXPECT_EQ(panel.height, 300);
        EXPECT_EQ(panel.width, 500);
        // Recorded again as they are, still queued.
        again.close_folder();
        const config::AppState kept_disk = on_disk();
        const config::SessionRecord* kept = session_of(kept_disk, proj);
        ASSERT_TRUE(kept);
        config::TerminalSessionRecord expected = recorded;
        expected.open = c.shown_after;
        EXPECT_EQ(kept->terminal, expected);
    }

    // A session of a state file written before terminals were recorded
    // opens its folder and brings no terminal.
    {
        std::ofstream(state_path) << R"({"sessions": [{"folder": ")" << other.native() << R"(", "files": [")"
                                  << (other / "c.txt").native() << R"("]}]})";
        App old = window();
        old.settings.terminal.enabled = true;
        old.load_folder(other);
        EXPECT_EQ(tab_names(old), std::vector<std::string>{"c.txt"});
        EXPECT_TRUE(old.terminal.pending_opens.empty());
        EXPECT_FALSE(old.terminal.visible);
    }
}

// What belonged to the old folder goes with it: the closed tabs that would
// reopen, the location history, a running definition search and the diff
// view's passing state.
TEST_F(FolderLifecycle, ClosingTheFolderDropsWhatBelongsToIt) {
    App app = window_on(proj, {"a.txt"});
    app.closed_tabs.push_back(ClosedTab{proj / "b.txt", 0, 1});
    app.navigation.location_history = {LocationEntry{proj / "a.txt", 1, 0, 0},
                                       LocationEntry{proj / "b.txt", 2, 3, 0}};
    app.navigation.location_index = 1;
    app.place_search = std::make_shared<PlaceSearch>();
    const std::shared_ptr<std::atomic<bool>> stop = app.place_search->stop;
    app.diff_tabs.revert_flash = DiffRevertFlash{};
    const uint64_t request = app.diff_tabs.diff_request;
    app.search_panel.collapsed.insert((proj / "a.txt").native());
    app.tree_view.row_motion = TreeRowMotion{};
    app.tree_view.row_animation.duration = std::chrono::milliseconds(150);
    app.close_folder();
    EXPECT_TRUE(app.search_panel.collapsed.empty());
    EXPECT_FALSE(app.tree_view.row_motion);
    EXPECT_FALSE(app.tree_view.row_animation.running());
    EXPECT_TRUE(app.closed_tabs.empty());
    EXPECT_TRUE(app.navigation.location_history.empty());
    EXPECT_EQ(app.navigation.location_index, 0u);
    EXPECT_FALSE(app.place_search);
    EXPECT_TRUE(stop->load()) << "its worker stops";
    EXPECT_FALSE(app.diff_tabs.revert_flash);
    EXPECT_NE(app.diff_tabs.diff_request, request) << "a late commit-panel diff is dropped";
    // The open tab stays.
    EXPECT_EQ(tab_names(app), std::vector<std::string>{"a.txt"});
}

// A switch and a close of the folder ask about unsaved text even with hot
// exit on (backups keep text only for a quit or a closing window); the
// session recorded before asking brings the tabs back with the folder.
TEST_F(FolderLifecycle, SwitchingAndClosingAskAboutUnsavedTextAndKeepTheSession) {
    enum class Way { Switch, Close };
    for (bool hot_exit : {true, false})
        for (Way way : {Way::Switch, Way::Close}) {
            SCOPED_TRACE(std::string(way == Way::Switch ? "switch" : "close") +
                         (hot_exit ? "" : ", hot exit off"));
            shell::FakeShell shell;
            App app = window_on(proj, {"a.txt", "b.txt"});
            test::give_window(shell, app);
            if (!hot_exit) app.settings.editor.hot_exit = false;
            set_text(app.documents.documents[0], "a typed");
            auto ask = [&] { way == Way::Switch ? app.open_folder(other) : app.request_close_folder(); };
            ask();
            ASSERT_TRUE(app.dialog);
            app.answer_dialog(1); // cancel
            EXPECT_EQ(app.folder, proj);
            EXPECT_EQ(text_of(app.documents.documents[0]), "a typed");
            ask();
            ASSERT_TRUE(app.dialog);
            app.answer_dialog(2); // don't save
            EXPECT_EQ(app.folder, way == Way::Switch ? std::optional(other) : std::nullopt);
            EXPECT_TRUE(app.documents.documents.empty());
            std::ifstream in(proj / "a.txt");
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a on disk\n");
            EXPECT_TRUE(editor::read_backup_dir(editor::backup_dir_for_folder(backups, proj)).empty());

            // Back in proj: both tabs, the discarded text gone.
            app.open_folder(proj);
            ASSERT_EQ(app.folder, proj);
            ASSERT_EQ(tab_names(app), (std::vector<std::string>{"a.txt", "b.txt"}));
            EXPECT_FALSE(app.documents.documents[0].history().is_modified());
        }
}

TEST_F(FolderLifecycle, TheOpenFolderAnswer) {
    struct Case {
        bool new_window, remember;
    };
    for (Case c : {Case{false, false}, Case{true, false}, Case{true, true}, Case{false, true}}) {
        SCOPED_TRACE(std::to_string(c.new_window) + std::to_string(c.remember));
        App app = window_on(proj);
        fs::path config = root / "config.json";
        fs::remove(config);
        app.settings_path = config;
        app.open_folder_from_prompt(other, c.new_window, c.remember);
        EXPECT_EQ(app.folder, c.new_window ? proj : other);
        auto requests = app.shared->requests.borrow();
        if (c.new_window) {
            ASSERT_EQ(requests->size(), 1u);
            EXPECT_EQ(std::get<OpenInNewWindowRequest>(requests->front()).folder, other);
        } else {
            // The folder's own load asks about removed worktrees; no new window.
            EXPECT_FALSE(std::ranges::any_of(*requests, [](const AppRequest& r) {
                return std::holds_alternative<OpenInNewWindowRequest>(r);
            }));
        }
        EXPECT_EQ(app.settings.editor.open_folder_in_new_window,
                  c.remember ? std::optional(c.new_window) : std::nullopt);
        std::ifstream in(config);
        std::string written(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(written.find(std::string("\"openFolderInNewWindow\": ") +
                               (c.new_window ? "true" : "false")) != std::string::npos,
                  c.remember)
            << written;
    }
}

TEST_F(FolderLifecycle, AnOpenPathOfAFolderOpensTheFolder) {
    App app = window();
    app.open_path(proj);
    EXPECT_EQ(app.folder, proj);
    EXPECT_TRUE(app.documents.documents.empty());
}

// Every change goes to the window's copy even when the file cannot be
// written, with one line on standard error per change.
TEST_F(FolderLifecycle, AStateFileThatCannotBeWrittenStillChangesTheWindowsCopy) {
    // A regular file where the state folder should be: as root too.
    std::ofstream(root / "blocked") << "";
    App app = window();
    app.state_path = root / "blocked" / "state.json";
    app.backups_dir.reset();
    struct Step {
        const char* name;
        std::function<void()> run;
        size_t changes;
        std::function<bool()> copy_changed;
    };
    const Step steps[] = {
        {"load", [&] { app.load_folder(proj); }, 1,
         [&] { return app.state.recent == std::vector<fs::path>{proj} && app.state.last == proj; }},
        {"trust", [&] { app.apply_trust_answer(proj, 7, true); }, 1,
         [&] { return app.state.trusted_fingerprint(proj) == 7u; }},
        // The session, then `last`.
        {"close", [&] { app.close_folder(); }, 2,
         [&] { return !app.state.last && app.state.sessions.size() == 1; }},
        {"remove recent", [&] { app.start_page_action(5, 0); }, 1, [&] { return app.state.recent.empty(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ::testing::internal::CaptureStderr();
        step.run();
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(line_count(err, "zand: "), step.changes) << err;
        EXPECT_EQ(line_count(err, ""), step.changes) << err;
        EXPECT_TRUE(step.copy_changed());
    }
    EXPECT_FALSE(fs::exists(app.state_path->parent_path() / "state.json"));
}

TEST_F(FolderLifecycle, RecentFoldersKeepTheLastTenOnceEach) {
    std::vector<fs::path> folders;
    for (int i = 0; i < 11; ++i) {
        folders.push_back(root / ("f" + std::to_string(i)));
        fs::create_directories(folders.back());
    }
    App app = window();
    for (const fs::path& folder : folders)
        app.open_folder(folder);
    std::vector<fs::path> expected(folders.rbegin(), folders.rbegin() + 10);
    EXPECT_EQ(on_disk().recent, expected);
    // Opened again: one entry, first.
    app.open_folder(folders[5]);
    std::vector<fs::path> recent = on_disk().recent;
    ASSERT_EQ(recent.size(), 10u);
    EXPECT_EQ(recent.front(), folders[5]);
    EXPECT_EQ(std::ranges::count(recent, folders[5]), 1);
}

TEST_F(FolderLifecycle, StartPageActions) {
    fs::path gone = root / "gone";
    auto prepared = [&] {
        App app = window();
        config::update_state_file(state_path, app.state, [&](config::AppState& s) {
            s.record_recent_folder(proj);
            s.record_recent_folder(gone); // recent: gone, proj
        });
        // A start-page item, a kind the pointer layer has no name for yet.
        app.frame.hover_target = PointerTarget{static_cast<PointerTargetKind>(33), 4, 1};
        app.frame.hover_since = shell::monotonic_now();
        app.frame.hover_redrawn = true;
        app.needs_redraw = false;
        return app;
    };
    struct Case {
        const char* name;
        uint64_t action, index;
        std::vector<std::string> calls;
        std::optional<fs::path> folder_after;
        std::vector<fs::path> recent_after;
        size_t tabs_after;
        std::optional<std::string> notice;
    };
    const std::vector<fs::path> both = {gone, proj};
    const Case cases[] = {
        {"settings", 0, 0, {}, std::nullopt, both, 0, std::nullopt},
        {"untitled", 1, 0, {}, std::nullopt, both, 1, std::nullopt},
        // The choosers: desktop_actions_test.cpp sees them start.
        {"open file", 2, 0, {}, std::nullopt, both, 0, std::nullopt},
        {"open folder", 3, 0, {}, std::nullopt, both, 0, std::nullopt},
        {"recent that exists", 4, 1, {}, proj, {proj, gone}, 0, std::nullopt},
        {"recent deleted",
         4,
         0,
         {},
         std::nullopt,
         {proj},
         0,
         "Couldn’t find “~/gone”; removed it from the recent list"},
        {"remove", 5, 1, {}, std::nullopt, {gone}, 0, std::nullopt},
        {"remove past the end", 5, 2, {}, std::nullopt, both, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App app = prepared();
        app.start_page_action(c.action, c.index);
        EXPECT_EQ(app.frame.settings_page_open, c.action == 0);
        EXPECT_EQ(app.folder, c.folder_after);
        EXPECT_EQ(on_disk().recent, c.recent_after);
        EXPECT_EQ(app.state.recent, c.recent_after);
        EXPECT_EQ(app.documents.documents.size(), c.tabs_after);
        EXPECT_EQ(app.notices.error.text, c.notice);
        EXPECT_EQ(app.frame.hover_target, PointerTarget{});
        EXPECT_FALSE(app.frame.hover_since);
        EXPECT_FALSE(app.frame.hover_redrawn);
        EXPECT_TRUE(app.needs_redraw);
    }

    // Removing a folder drops its sessions too.
    App app = prepared();
    config::SessionRecord session;
    session.folder = proj;
    session.files = {config::SessionFileEntry::file(proj / "a.txt")};
    config::update_state_file(state_path, app.state,
                              [&](config::AppState& s) { s.remember_session(session); });
    app.start_page_action(5, 1);
    EXPECT_FALSE(session_of(on_disk(), proj));

    // A recent entry past the list changes nothing, not even the hover.
    App stale = prepared();
    config::AppState before = stale.state;
    PointerTarget hovered = stale.frame.hover_target;
    stale.start_page_action(4, 2);
    EXPECT_EQ(stale.state, before);
    EXPECT_EQ(stale.frame.hover_target, hovered);
    EXPECT_TRUE(stale.frame.hover_since);
    EXPECT_TRUE(stale.frame.hover_redrawn);
    EXPECT_FALSE(stale.needs_redraw);
}

TEST_F(FolderLifecycle, RecentFolderInANewWindow) {
    fs::path gone = root / "gone";
    for (uint64_t index : {0, 1, 2}) {
        SCOPED_TRACE(index);
        App app = window();
        config::update_state_file(state_path, app.state, [&](config::AppState& s) {
            s.record_recent_folder(gone);
            s.record_recent_folder(proj); // recent: proj, gone
        });
        app.open_recent_in_new_window(index);
        auto requests = app.shared->requests.borrow();
        EXPECT_EQ(requests->size(), index == 0 ? 1u : 0u);
        if (index == 0) {
            EXPECT_EQ(std::get<OpenInNewWindowRequest>(requests->front()).folder, proj);
        }
        EXPECT_EQ(app.state.recent, (index == 1 ? std::vector{proj} : std::vector{proj, gone}));
        EXPECT_EQ(app.notices.error.text.has_value(), index == 1);
        EXPECT_FALSE(app.folder);
    }
}

TEST_F(FolderLifecycle, TrustingARepository) {
    App app = window();
    auto cache = std::make_shared<git::GitTrustCache>();
    app.git.context_slot->context = git::GitContext{"git", nullptr, cache};
    // The window's repository, whose refresh runs: an answer asks for another.
    app.git.repository_root = proj;
    app.git.refresh_job = std::make_shared<platform::ProcessCancel>();

    app.apply_trust_answer(proj, 5, false);
    EXPECT_TRUE(on_disk().trustedRepos.empty());
    EXPECT_FALSE(cache->trusted(proj.native()));
    EXPECT_FALSE(app.git.refresh_again);

    for (int i = 0; i < 50; ++i)
        app.apply_trust_answer(root / ("r" + std::to_string(i)), uint64_t(i), true);
    app.apply_trust_answer(root / "r10", 99, true); // again: first, new fingerprint
    // Other repositories than the window's refresh nothing.
    EXPECT_FALSE(app.git.refresh_again);
    app.apply_trust_answer(proj, 5, true); // a 51st: the oldest goes
    std::vector<config::TrustedRepo> trusted = on_disk().trustedRepos;
    ASSERT_EQ(trusted.size(), 50u);
    EXPECT_EQ(trusted[0], (config::TrustedRepo{proj, 5}));
    EXPECT_EQ(trusted[1], (config::TrustedRepo{root / "r10", 99}));
    EXPECT_EQ(trusted.back().folder, root / "r1");
    EXPECT_EQ(app.state.trustedRepos, trusted);
    EXPECT_EQ(cache->trusted(proj.native()), 5u);
    EXPECT_EQ(cache->trusted((root / "r10").native()), 99u);
    // The next refresh rereads the branches too.
    EXPECT_TRUE(app.git.refresh_again);
    EXPECT_TRUE(app.git.full_refresh);

    // Before git is located there is no cache; the answer is still stored.
    App fresh = window();
    fresh.apply_trust_answer(other, 3, true);
    EXPECT_EQ(fresh.state.trusted_fingerprint(other), 3u);
}

} // namespace
} // namespace zand::app
