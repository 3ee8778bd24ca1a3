// Backups of unsaved documents from the window's side: what a start
// restores on each road, the passes that write them, the files a pass
// leaves behind, and the session recorded at exit that a plain start
// reopens.

#include "zand-app/app/app.h"
#include "zand-app/app/app_host.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/close_request.h"
#include "zand-app/app/state/window_documents.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/workspace/state/backups.h"
#include "zand-app/workspace/first_window.h"
#include "zand-app/workspace/state/close_answer.h"
#include "zand-config/settings.h"
#include "zand-config/state_file.h"
#include "zand-editor/backup_store.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/read_file.h"
#include "zand-platform/testing/scoped_env.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-render/font_discovery.h"
#include "zand-render/window_renderer.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <future>
#include <sstream>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace zand::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::slurp;

std::string text_of(const editor::Document& doc) {
    return doc.text().slice_string(0, doc.text().len_chars());
}

// Replaces the whole text as one undoable edit, the caret at the end: the
// document is then modified against its file.
void set_text(editor::Document& doc, std::string_view text) {
    uint64_t end = platform::Rope(text).len_chars();
    (void)doc.replace_text_as_edit(text, doc.disk_mtime, end, end, editor::ForceConflict::No);
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The text of a backup file: what follows its header line.
std::string body(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    std::string bytes = s.str();
    return bytes.substr(bytes.find('\n') + 1);
}

// A folder `proj` with a.txt and b.txt, and a state folder beside it.
struct Folders : ::testing::Test {
    test_support::TempDir temp;
    fs::path root = fs::canonical(temp.path());
    fs::path proj = root / "proj";
    fs::path state_path = root / "state" / "state.json";
    fs::path backups = root / "state" / "backups";
    std::ostringstream err;

    void SetUp() override {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        fs::create_directories(proj);
        std::ofstream(proj / "a.txt") << "a on disk\n";
        std::ofstream(proj / "b.txt") << "b on disk\nsecond\n";
    }
    fs::path set_of(std::optional<fs::path> folder) const {
        return editor::backup_dir_for_folder(backups, folder);
    }

    // A backup as a window would have written it: the file read, then typed
    // over; an untitled document under `untitled`.
    void backup(std::optional<fs::path> folder, std::optional<fs::path> file, std::string_view text,
                uint64_t tab, std::string untitled = "untitled-1-2-3") {
        editor::DocumentList list;
        if (file) {
            size_t i = list.open_path(*file);
            ASSERT_TRUE(list.load_pending(i));
        } else {
            list.new_untitled();
        }
        editor::Document& doc = list.documents.back();
        set_text(doc, text);
        fs::path path = editor::backup_file_for_document(set_of(folder), doc, untitled);
        ASSERT_TRUE(editor::write_backup_file(path, editor::backup_header(doc, tab), *doc.text().rope()));
    }

    // The first window of a start, as the entry builds it.
    App start(const CommandLine& line, const config::AppState& state) {
        auto documents = build_first_window_documents(line, state, err, backups);
        EXPECT_TRUE(documents);
        std::optional<editor::RestoredBackups> restored = std::move(documents->restored);
        App app = App::create(std::move(*documents), std::nullopt, BenchRun{}, config::Settings{});
        app.state = state;
        app.state_path = state_path;
        app.backups_dir = backups;
        if (restored) app.apply_restored_backups(std::move(*restored));
        return app;
    }

    // A window on the fake shell's kind of screen, so that a close's
    // question can reach the user.
    static void show(App& app) {
        shell::WindowAttributes attributes;
        attributes.inner_size = {800, 600};
        auto window = std::make_shared<shell::FakeWindow>(1, attributes, 1.0);
        window->width_dev = 800;
        window->height_dev = 600;
        app.native_window = window;
        app.renderer.emplace(
            *render::WindowRenderer::create(window, render::Color{}, render::FontSet::create()));
    }

    // A window of documents opened from `files`, its folder `proj`.
    App window(std::vector<std::string> files) {
        WindowDocuments documents;
        for (const std::string& name : files) {
            size_t i = documents.list.open_path(proj / name);
            EXPECT_TRUE(documents.list.load_pending(i));
            documents.list.active = i;
        }
        documents.folder = std::move(*workspace::FileTree::create(proj.native()));
        App app = App::create(std::move(documents), std::nullopt, BenchRun{}, config::Settings{});
        app.state_path = state_path;
        app.backups_dir = backups;
        return app;
    }
};

std::vector<std::string> tab_texts(const editor::DocumentList& list) {
    std::vector<std::string> texts;
    for (const editor::Document& doc : list.documents)
        texts.push_back(doc.display_name() + ": " + text_of(doc));
    return texts;
}

using FirstWindowRestore = Folders;

TEST_F(FirstWindowRestore, EachRoadRestoresItsBackups) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        bool wait = false;
        bool read_stdin = false;
        bool delete_last = false;
        bool folder = false;
        std::vector<std::string> tabs;
        std::optional<size_t> active;
        bool restored = false;
        std::vector<std::string> other_windows;
    };
    const std::vector<Case> cases = {
        // With files: the folder's backups, no session.
        {"files",
         {"b.txt"},
         false,
         false,
         false,
         true,
         {"b.txt: b on disk\nsecond\n", "a.txt: a typed"},
         0,
         true,
         {}},
        // A folder is an argument too: its backups come back, its session's
        // other tabs don't, and no other window opens.
        {"folder", {""}, false, false, false, true, {"a.txt: a typed"}, 0, true, {}},
        // Without: the last session's tabs with their unsaved texts.
        {"plain",
         {},
         false,
         false,
         false,
         true,
         {"b.txt: b on disk\nsecond\n", "a.txt: a typed"},
         0,
         true,
         {"/elsewhere"}},
        // The last folder is gone: no folder, and the backups of no folder.
        {"last deleted", {}, false, false, true, false, {"untitled: loose text"}, 0, true, {"/elsewhere"}},
        // One-off processes restore nothing.
        {"wait", {"b.txt"}, true, false, false, false, {"b.txt: b on disk\nsecond\n"}, 0, false, {}},
        {"stdin", {}, false, true, false, false, {}, std::nullopt, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(backups);
        SetUp();
        backup(proj, proj / "a.txt", "a typed", 0);
        backup(std::nullopt, std::nullopt, "loose text", 0);

        config::AppState state;
        state.last = proj;
        config::SessionRecord session;
        session.folder = proj;
        session.files = {config::SessionFileEntry::file(proj / "b.txt"),
                         config::SessionFileEntry::file(proj / "a.txt")};
        session.active = 0;
        session.bookmarks = {{proj / "b.txt", {1}}};
        state.sessions = {session};
        state.otherWindows = {"/elsewhere"};
        if (c.delete_last) fs::remove_all(proj);

        CommandLine line;
        line.wait = c.wait;
        line.read_stdin = c.read_stdin;
        for (const std::string& name : c.files)
            line.files.push_back({std::nullopt, std::nullopt, (proj / name).string()});
        auto documents = build_first_window_documents(line, state, err, backups);
        ASSERT_TRUE(documents);
        EXPECT_EQ(documents->folder.has_value(), c.folder);
        if (c.folder) {
            EXPECT_EQ(documents->folder->root, proj.string());
        }
        // The active tab is revealed: a named file over a restored backup,
        // and the restored backup on a folder alone.
        if (c.folder && !c.files.empty() && c.active) {
            ASSERT_TRUE(documents->folder->cursor);
            const fs::path revealed = c.files[0].empty() ? proj / "a.txt" : proj / "b.txt";
            EXPECT_EQ(documents->folder->rows[*documents->folder->cursor].path(), revealed.string());
        }
        EXPECT_EQ(tab_texts(documents->list), c.tabs);
        EXPECT_EQ(documents->list.active, c.active);
        EXPECT_EQ(documents->restored.has_value(), c.restored);
        if (c.restored) {
            EXPECT_EQ(documents->restored->restored.size(), 1u);
        }
        std::vector<std::string> others;
        for (const fs::path& p : documents->other_windows)
            others.push_back(p.string());
        EXPECT_EQ(others, c.other_windows);
        // The session's bookmarks come back with its tabs.
        if (std::string(c.name) == "plain") {
            EXPECT_EQ(documents->list.documents[0].bookmarks, std::vector<uint64_t>{1});
        }
        EXPECT_EQ(err.str(), "");
    }
}

TEST_F(FirstWindowRestore, TheWindowTakesOverWhatWasRestored) {
    backup(proj, proj / "a.txt", "a typed", 0);
    backup(proj, std::nullopt, "draft", 1, "untitled-9-9-9");
    // a.txt changed on disk after its backup was written.
    std::ofstream(proj / "a.txt") << "a changed elsewhere, and longer\n";
    fs::last_write_time(proj / "a.txt", fs::last_write_time(proj / "a.txt") + 5s);
    CommandLine line;
    line.files = {{std::nullopt, std::nullopt, (proj / "b.txt").string()}};
    App app = start(line, {});
    ASSERT_EQ(app.documents.documents.size(), 3u);
    EXPECT_EQ(app.window_backups.backups.size(), 2u);
    EXPECT_FALSE(app.backups_out_of_date()); // nothing to write until the next edit
    const editor::Document& untitled = app.documents.documents[2];
    EXPECT_EQ(app.window_backups.untitled_backup_names.at(untitled.id), "untitled-9-9-9");
    ASSERT_TRUE(app.window_backups.backup_lock && app.window_backups.backup_lock->fd);
    ASSERT_TRUE(app.notices.error.text);
    EXPECT_EQ(app.notices.error.text.value(),
              "These files were changed on disk and also have unsaved changes: “a.txt”");

    // Editing the untitled document again rewrites the same file.
    set_text(app.documents.documents[2], "draft 2");
    EXPECT_TRUE(app.backups_out_of_date());
    (void)app.backup_all_now();
    EXPECT_EQ(
        names_in(set_of(proj)),
        (std::vector<std::string>{editor::backup_hash_name((proj / "a.txt").native()), "untitled-9-9-9"}));
}

// After a crash, files another program changed meanwhile come back with
// their unsaved text, each under its own disk-conflict flag, so that every
// one of them offers the bar's choices once its tab is shown; a plain
// start names them in one notice.
TEST_F(FirstWindowRestore, EveryFileChangedOnDiskSinceItsBackupComesBackInConflict) {
    backup(proj, proj / "a.txt", "a typed", 0);
    backup(proj, proj / "b.txt", "b typed", 1);
    for (const char* name : {"a.txt", "b.txt"}) {
        std::ofstream(proj / name) << "changed elsewhere, and longer\n";
        fs::last_write_time(proj / name, fs::last_write_time(proj / name) + 5s);
    }
    config::AppState state;
    state.last = proj;
    config::SessionRecord session;
    session.folder = proj;
    session.files = {config::SessionFileEntry::file(proj / "a.txt"), config::SessionFileEntry::file(proj / "b.txt")};
    session.active = 0;
    state.sessions = {session};
    App app = start(CommandLine{}, state);
    ASSERT_EQ(tab_texts(app.documents), (std::vector<std::string>{"a.txt: a typed", "b.txt: b typed"}));
    ASSERT_TRUE(app.notices.error.text);
    EXPECT_EQ(*app.notices.error.text,
              "These files were changed on disk and also have unsaved changes: “a.txt”, “b.txt”");
    for (const editor::Document& doc : app.documents.documents)
        EXPECT_TRUE(doc.changed_on_disk()) << doc.display_name();
}

TEST_F(FirstWindowRestore, ASetHeldByAnotherWindowIsLeftAlone) {
    backup(proj, proj / "a.txt", "a typed", 0);
    auto held = editor::lock_backup_dir(set_of(proj));
    ASSERT_TRUE(held);
    App app = start(CommandLine{.files = {{std::nullopt, std::nullopt, (proj / "b.txt").string()}}}, {});
    EXPECT_EQ(app.documents.documents.size(), 1u);
    ASSERT_TRUE(app.notices.error.text);
    EXPECT_EQ(app.notices.error.text.value(),
              "This folder is open in another window; unsaved changes here aren’t backed up");

    // It writes nothing while the other holds the set, then takes it quietly.
    set_text(app.documents.documents[0], "b typed");
    app.notices.error = {};
    EXPECT_EQ(app.backup_all_now(), std::set<uint64_t>{});
    EXPECT_EQ(names_in(set_of(proj)).size(), 1u);
    held.reset();
    EXPECT_EQ(app.backup_all_now(), std::set<uint64_t>{app.documents.documents[0].id});
    EXPECT_EQ(names_in(set_of(proj)).size(), 2u);
    EXPECT_FALSE(app.notices.error.text);
}

// `zand fifo`, or a plain start whose backup or session names a FIFO: the
// window still maps, and nothing opens the FIFO (no writer would ever come).
TEST_F(FirstWindowRestore, NothingThatIsNotARegularFileBlocksTheStart) {
    backup(proj, proj / "a.txt", "a typed", 0);
    fs::remove(proj / "a.txt");
    ASSERT_EQ(::mkfifo((proj / "a.txt").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((proj / "pipe").c_str(), 0600), 0);
    config::AppState state;
    state.last = proj;
    config::SessionRecord session;
    session.folder = proj;
    session.files = {config::SessionFileEntry::file(proj / "pipe"),
                     config::SessionFileEntry::file(proj / "a.txt"),
                     config::SessionFileEntry::file(proj / "b.txt")};
    session.active = 0;
    state.sessions = {session};

    struct Case {
        const char* name;
        CommandLine line;
        std::vector<std::string> tabs;
    };
    const std::vector<Case> cases = {
        {"fifo on the command line",
         CommandLine{.files = {{std::nullopt, std::nullopt, (proj / "pipe").string()}}},
         {"pipe", "a.txt"}},
        {"plain start", CommandLine{}, {"a.txt", "b.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App app = start(c.line, state);
        std::vector<std::string> tabs;
        for (const editor::Document& doc : app.documents.documents)
            tabs.push_back(doc.display_name());
        EXPECT_EQ(tabs, c.tabs);
        // The backup of a file that became a FIFO waits in its tab.
        ASSERT_TRUE(app.notices.error.text);
        EXPECT_EQ(app.notices.error.text.value(),
                  "These files were changed on disk and also have unsaved changes: “a.txt”");
        const editor::Document& first = app.documents.documents[0];
        if (first.display_name() == "pipe") {
            ASSERT_TRUE(first.unsupported);
            EXPECT_EQ(first.unsupported->fmt(), "Not a regular file; can’t show a preview");
        }

        shell::FakeShell shell;
        std::ostringstream diagnostics;
        AppHost host(shell.proxy(),
                     Persistence{.settings_path = std::nullopt, .state_path = {}, .backups_dir = {}},
                     diagnostics);
        app.font_state = *render::discover_fonts(std::nullopt, std::nullopt);
        register_window(host, 0, std::move(app));
        host.create_window(host.windows[0], shell);
        ASSERT_EQ(shell.windows.size(), 1u);
        const std::vector<std::string>& calls = shell.windows[0]->calls;
        EXPECT_NE(std::find(calls.begin(), calls.end(), "show"), calls.end());
    }
    EXPECT_TRUE(fs::is_fifo(proj / "a.txt"));
    EXPECT_TRUE(fs::is_fifo(proj / "pipe"));
}

using Backups = Folders;

TEST_F(Backups, AllNowWritesOneFilePerModifiedEligibleDocument) {
    App app = window({"a.txt", "b.txt"});
    app.documents.new_untitled();
    app.documents.set_named_text("Output", "a tool's output");
    auto& docs = app.documents.documents;
    set_text(docs[0], "a typed");
    set_text(docs[2], "draft");
    EXPECT_TRUE(app.backups_out_of_date());

    std::set<uint64_t> kept = app.backup_all_now();
    EXPECT_EQ(kept, (std::set<uint64_t>{docs[0].id, docs[2].id}));
    EXPECT_EQ(app.window_backups.kept_backups, kept);
    EXPECT_FALSE(app.backups_out_of_date());
    std::vector<editor::BackupRecord> records = editor::read_backup_dir(set_of(proj));
    editor::sort_backup_records(records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].path, proj / "a.txt");
    EXPECT_EQ(*editor::read_backup_text(records[0]), "a typed");
    EXPECT_EQ(records[1].tab, 2u);
    EXPECT_FALSE(records[1].path);
    EXPECT_EQ(*editor::read_backup_text(records[1]), "draft");

    // Nothing changed: the next pass writes nothing and keeps the same set.
    auto before = fs::last_write_time(records[0].file);
    EXPECT_EQ(app.backup_all_now(), kept);
    EXPECT_EQ(fs::last_write_time(records[0].file), before);

    // A window without a state folder keeps nothing.
    app.backups_dir.reset();
    EXPECT_FALSE(app.backups_out_of_date());
}

// Fails the rename of one backup file, as a full disk would.
std::string g_failing_name;
int failing_rename(const char* from, const char* to) {
    if (fs::path(to).filename() == g_failing_name) {
        errno = ENOSPC;
        return -1;
    }
    return ::rename(from, to);
}

TEST_F(Backups, EachPassRemovesWhatItNoLongerNeeds) {
    App app = window({"a.txt", "b.txt"});
    auto& docs = app.documents.documents;
    set_text(docs[0], "a typed");
    set_text(docs[1], "b typed");
    (void)app.backup_all_now();
    std::string a_name = editor::backup_hash_name((proj / "a.txt").native());
    std::string b_name = editor::backup_hash_name((proj / "b.txt").native());
    ASSERT_EQ(names_in(set_of(proj)),
              (std::vector<std::string>{std::min(a_name, b_name), std::max(a_name, b_name)}));

    // a saved between passes; b's new backup fails: a's file goes, b's old
    // one stays (the only copy of its work), and the failure shows once.
    ASSERT_TRUE(docs[0].write_to_disk());
    set_text(docs[1], "b typed again");
    {
        editor::BackupStoreCalls saved = editor::backup_store_calls();
        g_failing_name = b_name;
        editor::backup_store_calls().rename = failing_rename;
        EXPECT_EQ(app.backup_all_now(), std::set<uint64_t>{});
        editor::backup_store_calls() = saved;
    }
    EXPECT_EQ(names_in(set_of(proj)), std::vector<std::string>{b_name});
    EXPECT_EQ(body(set_of(proj) / b_name), "b typed");
    ASSERT_TRUE(app.notices.error.text);
    EXPECT_EQ(app.notices.error.text.value().rfind("Couldn’t back up unsaved changes: ", 0), 0u)
        << app.notices.error.text.value();
    EXPECT_TRUE(app.backups_out_of_date()); // tried again at the next pass

    // A second failure in the same window shows nothing.
    app.notices.error = {};
    {
        editor::BackupStoreCalls saved = editor::backup_store_calls();
        editor::backup_store_calls().rename = failing_rename;
        (void)app.backup_all_now();
        editor::backup_store_calls() = saved;
    }
    EXPECT_FALSE(app.notices.error.text);
    (void)app.backup_all_now();
    EXPECT_EQ(body(set_of(proj) / b_name), "b typed again");

    // Its tab closed: the file goes, and the set's folder with its last file.
    docs.erase(docs.begin() + 1);
    app.documents.active = 0;
    EXPECT_TRUE(app.backups_out_of_date());
    (void)app.backup_all_now();
    EXPECT_FALSE(fs::exists(set_of(proj)));
}

TEST_F(Backups, AnUntitledDocumentSavedUnderAPathLeavesNoOldBackup) {
    App app = window({});
    app.documents.new_untitled();
    editor::Document& doc = app.documents.documents[0];
    set_text(doc, "draft");
    (void)app.backup_all_now();
    std::vector<std::string> first = names_in(set_of(proj));
    ASSERT_EQ(first.size(), 1u);
    // Given a path and edited again before the next pass.
    doc.apply_path_settings(proj / "new.txt");
    set_text(doc, "draft, then more");
    (void)app.backup_all_now();
    EXPECT_EQ(names_in(set_of(proj)),
              std::vector<std::string>{editor::backup_hash_name((proj / "new.txt").native())});
}

// A pass whose write fails drops the document's entry; the older file it
// leaves must still go with a save, or the next start brings it back.
TEST_F(Backups, ASaveAfterAFailedPassLeavesNoBackupBehind) {
    struct Case {
        const char* name;
        bool untitled;
    };
    for (Case c : {Case{"file", false}, Case{"untitled saved under a path", true}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(backups);
        App app = window(c.untitled ? std::vector<std::string>{} : std::vector<std::string>{"a.txt"});
        if (c.untitled) app.documents.new_untitled();
        editor::Document& doc = app.documents.documents[0];
        set_text(doc, "typed once");
        Instant t0 = shell::monotonic_now();
        EXPECT_EQ(app.backup_step(t0), t0 + 1s);
        EXPECT_FALSE(app.backup_step(t0 + 1s));
        app.poll_backup_result(ReportWait::UntilEnded);
        std::vector<std::string> first = names_in(set_of(proj));
        ASSERT_EQ(first.size(), 1u);

        // The second pass can't write its file.
        set_text(doc, "typed twice");
        EXPECT_EQ(app.backup_step(t0 + 2s), t0 + 3s);
        {
            editor::BackupStoreCalls saved = editor::backup_store_calls();
            g_failing_name = first[0];
            editor::backup_store_calls().rename = failing_rename;
            EXPECT_FALSE(app.backup_step(t0 + 3s));
            app.poll_backup_result(ReportWait::UntilEnded);
            editor::backup_store_calls() = saved;
        }
        EXPECT_FALSE(app.window_backups.backups.contains(doc.id));
        EXPECT_EQ(body(set_of(proj) / first[0]), "typed once");

        if (c.untitled) doc.apply_path_settings(proj / "new.txt");
        app.save_command();
        EXPECT_FALSE(doc.history().is_modified());
        EXPECT_FALSE(fs::exists(set_of(proj))) << names_in(set_of(proj)).size();
        EXPECT_TRUE(app.failed_backup_files.empty());

        // A later start finds nothing to restore and no conflict to report.
        app.window_backups.backup_lock.reset();
        std::string name = c.untitled ? "new.txt" : "a.txt";
        App next = start(CommandLine{.files = {{std::nullopt, std::nullopt, (proj / name).string()}}}, {});
        EXPECT_EQ(tab_texts(next.documents), std::vector<std::string>{name + ": typed twice"});
        EXPECT_FALSE(next.documents.documents[0].history().is_modified());
        EXPECT_FALSE(next.notices.error.text) << *next.notices.error.text;
    }
}

TEST_F(Backups, ASaveRemovesTheCurrentBackupAndTheNextEditMakesANewOne) {
    App app = window({"a.txt"});
    editor::Document& doc = app.documents.documents[0];
    set_text(doc, "a typed");
    (void)app.backup_all_now();
    fs::path file = set_of(proj) / editor::backup_hash_name((proj / "a.txt").native());
    ASSERT_TRUE(fs::exists(file));

    app.save_command();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(set_of(proj)));
    EXPECT_TRUE(app.window_backups.backups.empty());
    EXPECT_FALSE(app.backups_out_of_date());

    set_text(doc, "a typed again");
    Instant t0 = shell::monotonic_now();
    EXPECT_EQ(app.backup_step(t0), t0 + 1s);
    EXPECT_FALSE(app.backup_step(t0 + 1s));
    app.poll_backup_result(ReportWait::UntilEnded);
    EXPECT_EQ(body(file), "a typed again");
}

TEST(RemoveStaleBackupFiles, KeepsRewrittenAndFailedFilesOnly) {
    test_support::TempDir temp;
    fs::path set = temp / "set";
    for (const char* name : {"a", "b", "c"}) {
        fs::create_directories(set);
        std::ofstream(set / name) << name;
    }
    std::vector<fs::path> written = {set / "a"};
    std::vector<BackupFailure> failed = {{2, "disk full"}};
    remove_stale_backup_files({{1, set / "a"}, {2, set / "b"}, {3, set / "c"}, {4, set / "gone"}}, written,
                              failed);
    EXPECT_EQ(names_in(set), (std::vector<std::string>{"a", "b"}));
    // Nothing written and nothing failed: every file goes, then the folder.
    remove_stale_backup_files({{1, set / "a"}, {2, set / "b"}}, {}, {});
    EXPECT_FALSE(fs::exists(set));
}

TEST_F(Backups, HotExitOffWritesNothing) {
    App app = window({"a.txt"});
    app.settings.editor.hot_exit = false;
    set_text(app.documents.documents[0], "a typed");
    EXPECT_EQ(app.backup_all_now(), std::set<uint64_t>{});
    EXPECT_FALSE(fs::exists(set_of(proj)));
}

TEST_F(Backups, ClosingDropsTheBackupsThatWereNotKept) {
    App app = window({"a.txt", "b.txt"});
    set_text(app.documents.documents[0], "a typed");
    set_text(app.documents.documents[1], "b typed");
    (void)app.backup_all_now();
    app.drop_unkept_backups(); // both kept: both stay
    EXPECT_EQ(names_in(set_of(proj)).size(), 2u);
    EXPECT_EQ(app.window_backups.backups.size(), 2u);

    // Hot exit switched off: the close keeps none of them.
    app.settings.editor.hot_exit = false;
    EXPECT_EQ(app.backup_all_now(), std::set<uint64_t>{});
    app.drop_unkept_backups();
    EXPECT_TRUE(app.window_backups.backups.empty());
    EXPECT_FALSE(fs::exists(set_of(proj)));
}

// A closing window keeps unsaved text as backups; what the backups cannot
// keep turns the first close into the save question.
TEST_F(Backups, AClosingWindowKeepsItsUnsavedTextOrAsksFirst) {
    App app = window({"a.txt"});
    app.shared->window_count = 1;
    set_text(app.documents.documents[0], "a typed");
    app.handle_window_event(shell::CloseRequested{});
    EXPECT_TRUE(app.quit_confirmed);
    EXPECT_EQ(names_in(set_of(proj)).size(), 1u);

    App off = window({"b.txt"});
    show(off);
    off.shared->window_count = 1;
    off.settings.editor.hot_exit = false;
    set_text(off.documents.documents[0], "b typed");
    off.handle_window_event(shell::CloseRequested{});
    EXPECT_FALSE(off.quit_confirmed);
    ASSERT_TRUE(off.dialog);
    EXPECT_EQ(off.dialog->title, "Do you want to save the changes you made to “b.txt”?");
    EXPECT_EQ(off.dialog->detail, "Your changes will be lost if you don’t save them.");
    off.continue_close(CloseAnswer::DontSave);
    EXPECT_TRUE(off.quit_confirmed);
}

// With hot exit off the periodic pass still guards against a crash; once
// the user has answered "don't save", the close deletes those backups, so
// the next start does not bring the discarded text back.
TEST_F(Backups, ClosingWithHotExitOffDeletesThePeriodicBackups) {
    App app = window({"a.txt"});
    show(app);
    app.shared->window_count = 1;
    app.settings.editor.hot_exit = false;
    set_text(app.documents.documents[0], "a typed");
    Instant t0 = shell::monotonic_now();
    (void)app.backup_step(t0);
    EXPECT_FALSE(app.backup_step(t0 + 1s));
    app.poll_backup_result(ReportWait::UntilEnded);
    ASSERT_EQ(names_in(set_of(proj)).size(), 1u);

    app.handle_window_event(shell::CloseRequested{});
    EXPECT_FALSE(app.quit_confirmed);
    ASSERT_TRUE(app.dialog);
    // Don't Save.
    app.continue_close(CloseAnswer::DontSave);
    ASSERT_TRUE(app.quit_confirmed);
    EXPECT_TRUE(app.window_backups.backups.empty());
    EXPECT_TRUE(editor::read_backup_dir(set_of(proj)).empty());
}

// A window closed while others stay records its session as it closes: it
// is gone by the time the process exits, and reopening its folder brings
// its tabs back, the unsaved one from its backup.
// Ended from outside (a termination signal, the window destroyed by another
// client), the process asks nothing and keeps what a quit keeps: the
// backups of unsaved text and the session that reopens them.
TEST_F(Backups, EndedFromOutsideTheTextAndTheSessionAreKept) {
    for (bool by_signal : {true, false}) {
        SCOPED_TRACE(by_signal ? "SIGTERM" : "destroyed window");
        fs::remove_all(root / "state");
        shell::FakeShell fake;
        AppHost host(fake.proxy(), Persistence{false, {}, state_path, backups}, err);
        App app = window({"a.txt"});
        set_text(app.documents.documents[0], "a typed");
        register_window(host, 0, std::move(app));
        if (by_signal)
            fake.push(shell::TerminationRequested{SIGTERM});
        else
            fake.push_window_event(0, shell::Destroyed{});
        ASSERT_TRUE(fake.run(
            [&](shell::ShellEvent&& e, shell::ActiveLoop& loop) { host.handle_event(std::move(e), loop); }));
        EXPECT_TRUE(fake.exit_requested);
        EXPECT_EQ(host.termination_signal, by_signal ? std::optional<int>(SIGTERM) : std::nullopt);
        std::vector<std::string> kept = names_in(set_of(proj));
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(body(set_of(proj) / kept[0]), "a typed");
        config::AppState state = config::AppState::read(state_path);
        ASSERT_EQ(state.sessions.size(), 1u);
        EXPECT_EQ(state.sessions.front().files,
                  std::vector<config::SessionFileEntry>{config::SessionFileEntry::file(proj / "a.txt")});
        EXPECT_EQ(state.last, proj);
    }
}

// The folder named by the line saying where unkept text went; empty when
// there is no such line.
fs::path rescue_folder_in(const std::string& err) {
    const std::string marker = "The unsaved changes were written to ";
    size_t at = err.find(marker);
    if (at == std::string::npos) return {};
    at += marker.size();
    return err.substr(at, err.find('\n', at) - at);
}

mode_t mode_of(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A signal whose last backup cannot be written (a file stands where the
// backups folder would be made) ends nothing silently: stderr names the
// text and why, and the window asks as a quit does. Its answer ends the
// process; a second signal instead writes the text to a private folder
// and ends it.
TEST_F(Backups, ASignalWhoseLastBackupFailsAsksAndASecondOneKeepsTheTextPrivately) {
    enum class Then { SecondSignal, DontSave, Cancel };
    for (Then then : {Then::SecondSignal, Then::DontSave, Then::Cancel}) {
        SCOPED_TRACE(int(then));
        fs::remove_all(root / "state");
        fs::remove_all(root / "cache");
        fs::create_directories(root / "state");
        std::ofstream(backups) << "not a folder";
        test_support::ScopedEnv cache("XDG_CACHE_HOME", (root / "cache").c_str());
        err.str("");
        shell::FakeShell fake;
        AppHost host(fake.proxy(), Persistence{false, {}, state_path, backups}, err);
        App app = window({"a.txt"});
        set_text(app.documents.documents[0], "a typed");
        register_window(host, 0, std::move(app));
        fake.push(shell::TerminationRequested{SIGTERM});
        if (then == Then::SecondSignal) fake.push(shell::TerminationRequested{SIGTERM});
        bool asked = false, ended_at_once = false;
        std::string said_first;
        int signals = 0;
        ASSERT_TRUE(fake.run([&](shell::ShellEvent&& e, shell::ActiveLoop& loop) {
            bool signal = std::holds_alternative<shell::TerminationRequested>(e);
            host.handle_event(std::move(e), loop);
            if (!signal || ++signals != 1) return;
            App& w = host.windows.front();
            asked = w.dialog && w.pending_close.unsaved_answer;
            ended_at_once = fake.exit_requested;
            said_first = err.str();
            if (then == Then::DontSave) w.continue_close(CloseAnswer::DontSave);
            if (then == Then::Cancel) w.continue_close(CloseAnswer::Cancel);
            host.after_event(loop);
        }));
        EXPECT_TRUE(asked);
        EXPECT_FALSE(ended_at_once);
        EXPECT_NE(said_first.find("zand: Unsaved changes that couldn’t be backed up:\nzand: “a.txt”: "),
                  std::string::npos)
            << said_first;
        EXPECT_NE(said_first.find("The window asks what to do with them"), std::string::npos);
        EXPECT_EQ(rescue_folder_in(said_first), fs::path());
        EXPECT_EQ(slurp(proj / "a.txt"), "a on disk\n");

        fs::path folder = rescue_folder_in(err.str());
        if (then == Then::SecondSignal) {
            EXPECT_EQ(host.termination_signal, SIGTERM);
            ASSERT_FALSE(folder.empty()) << err.str();
            EXPECT_EQ(folder.parent_path(), root / "cache" / "zand" / "unsaved");
            EXPECT_EQ(mode_of(folder), 0700u);
            EXPECT_EQ(names_in(folder), std::vector<std::string>{"1-a.txt"});
            EXPECT_EQ(slurp(folder / "1-a.txt"), "a typed");
            EXPECT_EQ(mode_of(folder / "1-a.txt"), 0600u);
        } else {
            // Answered in the window: a quit whose status tells the signal,
            // or a declined one, which forgets it.
            EXPECT_TRUE(folder.empty());
            EXPECT_EQ(host.termination_signal,
                      then == Then::DontSave ? std::optional<int>(SIGTERM) : std::nullopt);
            EXPECT_EQ(host.signal_quit, then == Then::DontSave ? std::optional<int>(SIGTERM) : std::nullopt);
        }
    }
}

// Ends that nobody can answer, a window another client destroyed and the X
// server gone: what the last pass keeps is on disk before the process goes
// on to end; what it cannot keep is named and written to a private folder.
TEST_F(Backups, AnEndNobodyAnswersKeepsWhatTheLastPassCannotInAPrivateFolder) {
    for (bool backups_fail : {false, true})
        for (bool display_lost : {false, true}) {
            SCOPED_TRACE(std::string(display_lost ? "display lost" : "destroyed window") +
                         (backups_fail ? ", backups fail" : ""));
            fs::remove_all(root / "state");
            fs::remove_all(root / "cache");
            fs::create_directories(root / "state");
            if (backups_fail) std::ofstream(backups) << "not a folder";
            test_support::ScopedEnv cache("XDG_CACHE_HOME", (root / "cache").c_str());
            err.str("");
            shell::FakeShell fake;
            AppHost host(fake.proxy(), Persistence{false, {}, state_path, backups}, err);
            App app = window({"a.txt"});
            set_text(app.documents.documents[0], "a typed");
            register_window(host, 0, std::move(app));
            if (!display_lost) fake.push_window_event(0, shell::Destroyed{});
            // What is on disk once the end has been handled: the shell ends
            // the process right after a lost display.
            std::vector<std::string> kept;
            std::optional<config::SessionRecord> session;
            std::string said;
            ASSERT_TRUE(fake.run([&](shell::ShellEvent&& e, shell::ActiveLoop& loop) {
                auto* for_window = std::get_if<shell::WindowEventFor>(&e);
                bool ending = display_lost
                                  ? std::holds_alternative<shell::Resumed>(e)
                                  : for_window && std::holds_alternative<shell::Destroyed>(for_window->event);
                host.handle_event(std::move(e), loop);
                if (!ending) return;
                if (display_lost) host.end_without_display();
                if (!backups_fail) kept = names_in(set_of(proj));
                config::AppState state = config::AppState::read(state_path);
                if (!state.sessions.empty()) session = state.sessions.front();
                said = err.str();
            }));
            fs::path folder = rescue_folder_in(said);
            if (!backups_fail) {
                ASSERT_EQ(kept.size(), 1u);
                EXPECT_EQ(body(set_of(proj) / kept[0]), "a typed");
                EXPECT_TRUE(folder.empty()) << said;
            } else {
                EXPECT_NE(said.find("zand: “a.txt”: "), std::string::npos) << said;
                ASSERT_FALSE(folder.empty()) << said;
                EXPECT_EQ(mode_of(folder), 0700u);
                EXPECT_EQ(slurp(folder / "1-a.txt"), "a typed");
            }
            // The window's session is recorded once the loop's end has run;
            // a lost display has no later end.
            if (display_lost) {
                ASSERT_TRUE(session);
                EXPECT_EQ(session->files, std::vector<config::SessionFileEntry>{
                                              config::SessionFileEntry::file(proj / "a.txt")});
            }
        }
}

TEST_F(Backups, AWindowClosedWhileOthersStayRecordsItsSession) {
    App app = window({"a.txt", "b.txt"});
    app.shared->window_count = 2;
    set_text(app.documents.documents[1], "b typed");
    app.handle_window_event(shell::CloseRequested{});
    ASSERT_TRUE(app.hidden);
    config::AppState state = config::AppState::read(state_path);
    ASSERT_EQ(state.sessions.size(), 1u);
    EXPECT_EQ(state.sessions.front().files,
              (std::vector<config::SessionFileEntry>{config::SessionFileEntry::file(proj / "a.txt"),
                                                     config::SessionFileEntry::file(proj / "b.txt")}));
    EXPECT_EQ(state.sessions.front().active, 1u);
}

TEST(BackupInterval, GrowsWithTheLargestText) {
    struct Case {
        uint64_t bytes;
        std::chrono::nanoseconds interval;
    };
    for (Case c : std::initializer_list<Case>{{0, 1s},
                                              {3 * 1048576, 1s},
                                              {4194304, 1s},
                                              {8 * 1048576, 1500ms},
                                              {20 * 1048576, 3s},
                                              {400 * 1048576ull, 30s},
                                              {~uint64_t(0), 30s}})
        EXPECT_EQ(backup_interval(c.bytes), c.interval) << c.bytes;
}

TEST_F(Backups, PeriodicPassKeepsTheDeadlineOfTheFirstEdit) {
    App app = window({"a.txt"});
    Instant t0 = shell::monotonic_now();
    EXPECT_FALSE(app.backup_step(t0));
    set_text(app.documents.documents[0], "a typed");
    EXPECT_EQ(app.backup_step(t0), t0 + 1s);
    set_text(app.documents.documents[0], "a typed on");
    EXPECT_EQ(app.backup_step(t0 + 900ms), t0 + 1s);

    // Due: the pass runs (here on this thread, the window having no loop)
    // and counts the document as backed up at once.
    EXPECT_FALSE(app.backup_step(t0 + 1s));
    EXPECT_TRUE(app.window_backups.pass_running());
    EXPECT_FALSE(app.backups_out_of_date());
    std::vector<editor::BackupRecord> records = editor::read_backup_dir(set_of(proj));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(*editor::read_backup_text(records[0]), "a typed on");

    // One pass at a time: an edit waits until the report is taken.
    set_text(app.documents.documents[0], "a typed on and on");
    EXPECT_FALSE(app.backup_step(t0 + 1s));
    app.poll_backup_result(ReportWait::IfReady);
    EXPECT_FALSE(app.window_backups.pass_running());
    EXPECT_EQ(app.backup_step(t0 + 1s), t0 + 2s);

    // Saved: the next pass removes the file.
    ASSERT_TRUE(app.documents.documents[0].write_to_disk());
    EXPECT_FALSE(app.backup_step(t0 + 2s));
    app.poll_backup_result(ReportWait::UntilEnded);
    EXPECT_FALSE(fs::exists(set_of(proj)));
    EXPECT_FALSE(app.backup_step(t0 + 3s));
    EXPECT_FALSE(app.window_backups.backup_deadline);
}

TEST_F(Backups, APeriodicPassOnAWorkerThreadWakesItsWindow) {
    auto queue = std::make_shared<shell::detail::ProxyQueue>();
    std::promise<void> woken;
    std::future<void> wake = woken.get_future();
    queue->wake = [&] { woken.set_value(); };
    App app = window({"a.txt"});
    app.proxy = shell::LoopProxy(queue);
    app.window_id = 7;
    set_text(app.documents.documents[0], "a typed");
    // The timed work arms the pass (a caret that does not blink leaves its
    // deadline the earliest).
    app.focus = Focus::FileTree;
    std::optional<Instant> deadline = app.before_wait();
    ASSERT_TRUE(deadline);
    EXPECT_EQ(deadline, app.window_backups.backup_deadline);

    EXPECT_FALSE(app.backup_step(*deadline));
    wake.wait();
    // The report was sent before the wake-up.
    app.poll_backup_result(ReportWait::IfReady);
    EXPECT_FALSE(app.window_backups.pass_running());
    EXPECT_EQ(body(set_of(proj) / editor::backup_hash_name((proj / "a.txt").native())), "a typed");
    std::lock_guard lock(queue->mutex);
    ASSERT_EQ(queue->queue.size(), 1u);
    auto* event = dynamic_cast<UserEvent*>(queue->queue.front().get());
    ASSERT_TRUE(event);
    EXPECT_EQ(event->target, EventTarget::of(7));
    EXPECT_TRUE(std::holds_alternative<UserEvent::BackupWritten>(event->body));
}

TEST_F(Backups, RoundTripThroughExitAndAPlainStart) {
    // First process: files typed into, the first tab active, a bookmark.
    {
        CommandLine line;
        line.files = {{std::nullopt, std::nullopt, (proj / "a.txt").string()},
                      {std::nullopt, std::nullopt, (proj / "b.txt").string()}};
        App app = start(line, {});
        auto& docs = app.documents.documents;
        set_text(docs[0], "a typed");
        docs[1].set_selection(11, 11);
        ASSERT_TRUE(docs[1].toggle_bookmark());
        app.documents.new_untitled();
        set_text(docs[2], "draft");
        app.documents.active = 0;

        shell::FakeShell shell;
        std::ostringstream diagnostics;
        AppHost host(
            shell.proxy(),
            Persistence{.settings_path = std::nullopt, .state_path = state_path, .backups_dir = backups},
            diagnostics);
        register_window(host, 0, std::move(app));
        ASSERT_TRUE(shell.run(
            [&](shell::ShellEvent&& e, shell::ActiveLoop& loop) { host.handle_event(std::move(e), loop); }));
        EXPECT_EQ(diagnostics.str(), "");
    }

    config::AppState state = config::AppState::read(state_path);
    EXPECT_EQ(state.last, proj);
    ASSERT_FALSE(state.sessions.empty());
    const config::SessionRecord& session = state.sessions.front();
    ASSERT_EQ(session.files.size(), 3u);
    EXPECT_EQ(session.files[0], config::SessionFileEntry::file(proj / "a.txt"));
    EXPECT_EQ(session.files[1], config::SessionFileEntry::file(proj / "b.txt"));
    EXPECT_EQ(session.files[2].kind, config::SessionFileEntry::Kind::Untitled);
    EXPECT_EQ(session.active, 0u);
    EXPECT_EQ(session.bookmarks, (std::vector<config::SessionBookmarks>{{proj / "b.txt", {1}}}));

    // Second process, started without arguments.
    App app = start(CommandLine{}, state);
    EXPECT_EQ(app.folder, proj);
    // b.txt loads once its tab is shown.
    EXPECT_EQ(tab_texts(app.documents),
              (std::vector<std::string>{"a.txt: a typed", "b.txt: ", "untitled: draft"}));
    EXPECT_TRUE(app.documents.documents[1].pending);
    EXPECT_EQ(app.documents.active, 0u);
    EXPECT_TRUE(app.documents.documents[0].history().is_modified());
    // b.txt takes its bookmarks when it loads.
    EXPECT_EQ(app.documents.bookmarks_by_path.at(proj / "b.txt"), std::vector<uint64_t>{1});
    ASSERT_TRUE(app.documents.load_pending(1));
    EXPECT_EQ(app.documents.documents[1].bookmarks, std::vector<uint64_t>{1});
    EXPECT_EQ(app.window_backups.untitled_backup_names.at(app.documents.documents[2].id),
              session.files[2].untitled);
    EXPECT_FALSE(app.backups_out_of_date());
    EXPECT_FALSE(app.notices.error.text);
}

TEST_F(Backups, TheSessionIsRecordedASecondAfterItsTabsChangeAndOnlyThen) {
    App app = window({"a.txt"});
    const Instant t0 = shell::monotonic_now();
    // Nothing recorded yet: due a second on, then written.
    EXPECT_EQ(app.session_step(t0), t0 + 1s);
    EXPECT_FALSE(fs::exists(state_path));
    EXPECT_FALSE(app.session_step(t0 + 1s));
    config::AppState state = config::AppState::read(state_path);
    ASSERT_EQ(state.sessions.size(), 1u);
    EXPECT_EQ(state.sessions.front().files,
              std::vector<config::SessionFileEntry>{config::SessionFileEntry::file(proj / "a.txt")});

    // Unchanged (an edit is no change of the tabs): nothing is written.
    fs::remove(state_path);
    set_text(app.documents.documents[0], "a typed");
    EXPECT_FALSE(app.session_step(t0 + 5s));
    EXPECT_FALSE(fs::exists(state_path));

    // A tab opened and made active: recorded a second later, the deadline
    // kept by the changes after it.
    app.documents.active = app.documents.open_path(proj / "b.txt");
    EXPECT_EQ(app.session_step(t0 + 6s), t0 + 7s);
    app.documents.active = 0;
    app.documents.active = 1;
    EXPECT_EQ(app.session_step(t0 + 6500ms), t0 + 7s);

    // While another process holds the state lock the window doesn't wait:
    // it tries again a second later.
    {
        auto lock = platform::UniqueFd::open((root / "state" / "state.lock").c_str(), O_WRONLY | O_CREAT, 0666);
        ASSERT_TRUE(lock);
        ASSERT_EQ(::flock(lock->get(), LOCK_EX), 0);
        EXPECT_EQ(app.session_step(t0 + 7s), t0 + 8s);
        EXPECT_FALSE(fs::exists(state_path));
    }
    EXPECT_FALSE(app.session_step(t0 + 8s));
    state = config::AppState::read(state_path);
    ASSERT_EQ(state.sessions.size(), 1u);
    EXPECT_EQ(state.sessions.front().files,
              (std::vector<config::SessionFileEntry>{config::SessionFileEntry::file(proj / "a.txt"),
                                                     config::SessionFileEntry::file(proj / "b.txt")}));
    EXPECT_EQ(state.sessions.front().active, 1u);

    // What a crash leaves is what a plain start reopens.
    state.last = proj;
    App again = start(CommandLine{}, state);
    EXPECT_EQ(tab_texts(again.documents), (std::vector<std::string>{"a.txt: ", "b.txt: b on disk\nsecond\n"}));
    EXPECT_EQ(again.documents.active, 1u);

    // A window without a state file records nothing.
    App loose = window({"a.txt"});
    loose.state_path.reset();
    EXPECT_FALSE(loose.session_step(t0));
}

TEST_F(Backups, SessionLeavesOutTabsWithNothingToReopen) {
    App app = window({"a.txt", "b.txt"});
    app.documents.new_untitled(); // never typed into: no backup, no entry
    app.documents.set_named_text("Output", "x");
    app.documents.open_path(proj / "missing.txt");
    app.documents.active = 2;
    app.save_window_state();
    ASSERT_EQ(app.state.sessions.size(), 1u);
    const config::SessionRecord& session = app.state.sessions.front();
    EXPECT_EQ(session.files,
              (std::vector<config::SessionFileEntry>{config::SessionFileEntry::file(proj / "a.txt"),
                                                     config::SessionFileEntry::file(proj / "b.txt")}));
    EXPECT_FALSE(session.active); // the active tab wasn't recorded
    EXPECT_EQ(config::AppState::read(state_path).sessions, app.state.sessions);

    // No folder, no session.
    App loose = App::create(std::nullopt, BenchRun{}, {});
    loose.save_window_state();
    EXPECT_TRUE(loose.state.sessions.empty());
}

} // namespace
} // namespace zand::app
