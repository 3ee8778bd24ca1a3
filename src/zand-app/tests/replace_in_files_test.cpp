// Replacing what the project search found, on real folders: one match or
// one file, and Replace All with its refusals, its confirmation and its one
// report; open documents are edited in place, other files on disk.

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/tests/folder_fixture.h"
#include "zand-app/tests/posted_events.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-app/workspace/state/search_fields.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-app/workspace/state/search_restart.h"
#include "zand-editor/document_list.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-i18n/format_message.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-workspace/search_results.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;

namespace {

namespace fs = std::filesystem;
using workspace::SearchResults;

std::string text_of(const editor::Document& doc) {
    return doc.text().slice_string(0, doc.text().len_chars());
}

// A window showing a temporary folder, without a loop: the jobs run at once.
struct ReplaceInFiles : ::testing::Test, FolderWindow {
    const fs::path& root = dir;

    void SetUp() override { app.folder = root; }
    // A tab holding the file as read; the reference lasts until the next tab.
    editor::Document& open(const std::string& name) { return open_document(app, read(name), root / name); }
    // The panel's results of a finished search for `query` in these files,
    // each searched on disk as the search does.
    void found(std::string query, std::vector<std::string> names) {
        app.search_panel.results = std::make_unique<SearchResults>();
        SearchResults& r = *app.search_panel.results;
        r.root = root.string();
        workspace::SearchQuery q;
        q.text = std::move(query);
        r.matcher = *editor::build_search_regex(q.find_query());
        r.query = q;
        std::vector<workspace::FileMatches> batch;
        for (const std::string& name : names) {
            std::string buffer;
            const std::string path = (root / name).string();
            auto matches = workspace::search_file_on_disk(*r.matcher, buffer, path, 1000, nullptr);
            ASSERT_TRUE(matches) << name;
            batch.push_back(*workspace::make_file_matches(r.root, path, matches->matches, false));
        }
        workspace::sort_file_results(r.files, r.total, std::move(batch));
        rebuild_search_rows(app.search_panel);
    }
    std::string info() const { return app.notices.info.text.value_or(""); }
};

TEST_F(ReplaceInFiles, ReplaceAllIsRefusedByTheFirstCheckThatHolds) {
    // Each row's check holds together with every later one, so only the
    // order decides which refusal shows.
    struct Row {
        const char* name;
        int level;
        bool running_search = false;
    };
    const Row rows[] = {
        {"busy", 0}, {"searching", 1}, {"a search running", 1, true}, {"too many", 2},
        {"gave up", 3}, {"nothing", 4}, {"asked", 5},
    };
    const std::string expected[] = {
        message("workspace-replace-all-busy"),
        message("workspace-replace-all-searching"),
        message("workspace-replace-all-too-many", i18n::MessageArgs().set("max", 20000)),
        message("editor-replace-all-gave-up"),
        message("workspace-replace-all-nothing"),
    };
    write("a.txt", "old old\n");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        app.notices.info.text.reset();
        app.dialog.reset();
        app.search_restart.search_deadline.reset();
        app.results.replace_all.reset();
        found("old", row.level < 4 || row.level == 5 ? std::vector<std::string>{"a.txt"}
                                                      : std::vector<std::string>{});
        SearchResults& r = *app.search_panel.results;
        auto running = platform::make_oneshot_channel<ReplaceAllReport>();
        auto search = platform::make_channel<workspace::SearchMessage>();
        if (row.level <= 0) app.results.replace_all = RunningReplaceAll{std::move(running.receiver), 2};
        if (row.level <= 1 && !row.running_search) app.search_restart.search_deadline = shell::monotonic_now();
        if (row.level <= 1 && row.running_search)
            r.search.emplace(std::move(search.receiver), std::make_shared<std::atomic<bool>>(false),
                             std::make_shared<std::atomic<bool>>(false), std::nullopt);
        if (row.level <= 2) r.limit_reached = true;
        if (row.level <= 3) r.matcher->set_gave_up();
        app.request_replace_all();
        if (row.level < 5) {
            EXPECT_EQ(info(), expected[row.level]);
            EXPECT_FALSE(app.dialog.has_value());
        } else {
            EXPECT_EQ(info(), "");
            ASSERT_TRUE(app.dialog.has_value());
            // An empty replace field deletes the matches.
            EXPECT_EQ(app.dialog->title, "Delete 2 matches in 1 file?");
        }
        EXPECT_EQ(read("a.txt"), "old old\n");
    }
}

TEST_F(ReplaceInFiles, FiveMatchesInThreeFilesTwoOpenAreOneReportAndOneUndoPerDocument) {
    write("a.txt", "old one old\n");
    write("b.txt", "b old\n");
    write("c.txt", "old\nold\n");
    open("a.txt");
    open("b.txt");
    editor::Document& a = app.documents.documents[0];
    editor::Document& b = app.documents.documents[1];
    found("old", {"a.txt", "b.txt", "c.txt"});
    app.search_fields.replace.text = "new";

    app.request_replace_all();
    ASSERT_TRUE(app.dialog.has_value());
    EXPECT_EQ(app.dialog->title, "Replace 5 matches in 3 files with “new”?");
    EXPECT_EQ(app.dialog->detail, message("workspace-replace-all-warning"));
    app.answer_dialog(0);

    EXPECT_EQ(info(), "Replaced 5 occurrences in 3 files, 2 of them open and not yet saved");
    EXPECT_FALSE(app.results.replace_all.has_value());
    // The open files are changed in their tabs only, the other on disk.
    EXPECT_EQ(text_of(a), "new one new\n");
    EXPECT_EQ(text_of(b), "b new\n");
    EXPECT_EQ(read("a.txt"), "old one old\n");
    EXPECT_EQ(read("c.txt"), "new\nnew\n");
    EXPECT_EQ(app.search_fields.replace.history.entries, std::vector<std::string>{"new"});
    for (editor::Document* doc : {&a, &b}) {
        EXPECT_TRUE(doc->history().is_modified());
        ASSERT_TRUE(doc->run_edit_action(editor::EditAction::of(editor::EditActionKind::Undo), 30, 4));
        EXPECT_FALSE(doc->history().is_modified());
    }
    EXPECT_EQ(text_of(a), "old one old\n");
    EXPECT_EQ(text_of(b), "b old\n");
}

TEST_F(ReplaceInFiles, ConfirmingAfterTheResultsChangedReplacesNothing) {
    write("a.txt", "old\n");
    found("old", {"a.txt"});
    app.search_fields.replace.text = "new";
    app.request_replace_all();
    ASSERT_TRUE(app.dialog.has_value());
    // The watcher found another match meanwhile.
    write("b.txt", "old\n");
    found("old", {"a.txt", "b.txt"});
    app.answer_dialog(0);
    EXPECT_EQ(info(), message("workspace-replace-all-changed"));
    EXPECT_EQ(read("a.txt"), "old\n");
    EXPECT_EQ(app.search_panel.results->total, 2u);
    EXPECT_TRUE(app.search_fields.replace.history.entries.empty());
}

TEST_F(ReplaceInFiles, AFileWhoseMatchesAreAllStaleKeepsItsModificationTime) {
    write("a.txt", "old\n");
    write("b.txt", "x old\nold\n");
    found("old", {"a.txt", "b.txt"});
    write("b.txt", "x odd\nodd\n");
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(root / "b.txt", long_ago);
    app.search_fields.replace.text = "new";
    // Without a native window nothing is asked.
    app.native_window.reset();

    app.request_replace_all();
    EXPECT_FALSE(app.dialog.has_value());
    EXPECT_EQ(info(), "Replaced 1 occurrence in 1 file; 2 changed after the search and weren’t replaced");
    EXPECT_EQ(read("a.txt"), "new\n");
    EXPECT_EQ(read("b.txt"), "x odd\nodd\n");
    EXPECT_EQ(fs::last_write_time(root / "b.txt"), long_ago);
}

TEST_F(ReplaceInFiles, AFailingFileIsNamedInTheReportAndTheOthersAreStillReplaced) {
    write("a.txt", "old\n");
    write("b.txt", "old\n");
    write("c.txt", "old\n");
    found("old", {"a.txt", "b.txt", "c.txt"});
    // No longer text.
    write("b.txt", std::string("old\0\0\0", 6));
    app.search_fields.replace.text = "new";
    app.native_window.reset();
    app.request_replace_all();
    EXPECT_EQ(read("a.txt"), "new\n");
    EXPECT_EQ(read("c.txt"), "new\n");
    const std::string prefix = "Replaced 2 occurrences in 2 files; 1 file wasn’t replaced (b.txt: ";
    EXPECT_EQ(info().substr(0, prefix.size()), prefix) << info();
    EXPECT_GT(info().size(), prefix.size() + 1);
}

TEST_F(ReplaceInFiles, TheReportEndsWithFailuresOrElseWithStaleMatches) {
    struct Row {
        ReplaceAllReport report;
        uint64_t total;
        std::string text;
    };
    const Row rows[] = {
        {{{}, 2, 7, 0}, 10, "Replaced 7 occurrences in 2 files; 3 changed after the search and weren’t replaced"},
        {{{}, 1, 1, 1}, 2,
         "Replaced 1 occurrence in 1 file, 1 of them open and not yet saved; 1 changed after the search and "
         "wasn’t replaced"},
        {{{"b.txt: denied", "c.txt: gone"}, 2, 7, 0}, 10,
         "Replaced 7 occurrences in 2 files; 2 files weren’t replaced (b.txt: denied)"},
        {{{}, 3, 5, 2}, 5, "Replaced 5 occurrences in 3 files, 2 of them open and not yet saved"},
    };
    for (const Row& row : rows) {
        app.report_replace_all(row.report, row.total);
        EXPECT_EQ(info(), row.text);
    }
}

TEST_F(ReplaceInFiles, AReplaceAllWhoseJobWentWithoutAReportDoesNotBlockTheNext) {
    write("a.txt", "old\n");
    // Told by the job's event, or noticed by the next request when no
    // event ever comes.
    for (bool event : {true, false}) {
        SCOPED_TRACE(event);
        app.notices.info.text.reset();
        found("old", {"a.txt"});
        auto channel = platform::make_oneshot_channel<ReplaceAllReport>();
        app.results.replace_all = RunningReplaceAll{std::move(channel.receiver), 1};
        { auto gone = std::move(channel.sender); }
        if (event) {
            UserEvent done(UserEvent::ReplaceResultsReady{});
            app.handle_user_event(done);
        } else {
            app.request_replace_all();
            EXPECT_NE(info(), message("workspace-replace-all-busy"));
        }
        EXPECT_FALSE(app.results.replace_all.has_value());
        // Once the search has come back, Replace All asks again.
        app.dialog.reset();
        found("old", {"a.txt"});
        app.request_replace_all();
        EXPECT_TRUE(app.dialog.has_value());
    }
}

TEST_F(ReplaceInFiles, OneMatchOfAFileNotOpenIsReplacedOnDiskAndLeavesTheList) {
    write("c.txt", "old\nold\n");
    found("old", {"c.txt"});
    app.search_fields.replace.text = "new";
    // A tab still loading the file has no text to change: the disk's is.
    app.documents.documents.push_back(editor::Document::new_pending(++app.documents.last_id, root / "c.txt"));
    // Rows: the file, its two matches.
    app.replace_result(2);
    EXPECT_EQ(read("c.txt"), "old\nnew\n");
    EXPECT_EQ(info(), "");
    ASSERT_EQ(app.search_panel.results->files.size(), 1u);
    EXPECT_EQ(app.search_panel.results->total, 1u);
    ASSERT_EQ(app.search_panel.rows.size(), 2u);
    EXPECT_EQ(app.search_panel.row_target(), 1u);
    EXPECT_TRUE(app.results.replaces.empty());
    // A single replace adds nothing to the field's history.
    EXPECT_TRUE(app.search_fields.replace.history.entries.empty());
}

TEST_F(ReplaceInFiles, TheReplaceButtonOfAFileRowReplacesTheWholeFile) {
    write("c.txt", "old\nold\n");
    found("old", {"c.txt"});
    app.search_fields.replace.text = "new";
    // The search view 300 wide with its replace row open lists its rows from
    // y 142; a row's replace button sits left of its dismiss button.
    app.sidebar_visible = true;
    app.layout.sidebar = {0, 0, 300, 800};
    app.layout.sidebar_resize_handle = {294, 0, 6, 800};
    app.hits.sidebar_title = {10, 50, 100, 20};
    app.sidebar.view = SidebarView(1);
    app.git.repository_root = root;
    app.panel_flags.repository.target = true;
    app.search_panel.replace_shown = true;
    app.sidebar_panel_press(300 - 29 - 22 + 1, 142 + 3);
    EXPECT_EQ(read("c.txt"), "new\nnew\n");
    EXPECT_TRUE(app.search_panel.results->files.empty());
}

TEST_F(ReplaceInFiles, ASingleReplaceThatNoLongerMatchesSaysSo) {
    write("a.txt", "old\n");
    write("b.txt", "old\n");
    write("c.txt", "old\n");
    found("old", {"a.txt", "b.txt", "c.txt"});
    app.search_fields.replace.text = "new";
    // a.txt edited in its tab, b.txt on disk, c.txt no longer text.
    editor::Document& a = open("a.txt");
    ASSERT_TRUE(a.replace_text_as_edit("odd\n", std::nullopt, 0, 0, editor::ForceConflict::No) ==
                editor::ReplaceOutcome::Replaced);
    write("b.txt", "odd\n");
    write("c.txt", std::string("old\0\0", 5));
    // Rows: a.txt and its match, b.txt and its match, c.txt and its match.
    app.replace_result(1);
    EXPECT_EQ(info(), message("workspace-replace-stale"));
    EXPECT_EQ(text_of(a), "odd\n");
    // Searched again in the tab's text: nothing left of a.txt.
    ASSERT_EQ(app.search_panel.results->files.size(), 2u);

    app.notices.info.text.reset();
    app.replace_result(0); // b.txt's file row, now the first
    EXPECT_EQ(info(), message("workspace-replace-stale"));
    EXPECT_EQ(read("b.txt"), "odd\n");

    app.replace_result(0); // c.txt's
    ASSERT_TRUE(app.notices.error.text.has_value());
    EXPECT_EQ(app.notices.error.text->rfind("Couldn’t replace: ", 0), 0u) << *app.notices.error.text;
    EXPECT_TRUE(app.search_panel.results->files.empty());
}

TEST_F(ReplaceInFiles, ReplaceAllThreadReportsWhenTheJobsEventArrives) {
    PostedEvents posted;
    app.proxy = posted.proxy();
    write("a.txt", "old\n");
    found("old", {"a.txt"});
    app.search_fields.replace.text = "new";
    app.native_window.reset();
    app.request_replace_all();
    // The list is emptied at once; the report waits for the event.
    EXPECT_TRUE(app.search_panel.results->files.empty());
    EXPECT_TRUE(app.search_panel.rows.empty());
    EXPECT_TRUE(app.results.replace_all.has_value());
    std::vector<std::unique_ptr<UserEvent>> events = posted.wait_for(1);
    ASSERT_EQ(events.size(), 1u);
    app.handle_user_event(*events[0]);
    EXPECT_FALSE(app.results.replace_all.has_value());
    EXPECT_EQ(info(), "Replaced 1 occurrence in 1 file");
    EXPECT_EQ(read("a.txt"), "new\n");
}

} // namespace
