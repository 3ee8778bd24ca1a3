// What reaches a window from elsewhere: each event to its handler with its
// payload, the three the dispatcher answers itself, and the drains of the
// job results.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/close_request.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_text_fields.h"
#include "zand-app/settings/state/state.h"
#include "zand-editor/document_list.h"
#include "zand-git/change_markers.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

using namespace zand;
using namespace zand::app;
namespace fs = std::filesystem;

namespace {

App window() {
    return App::create(std::nullopt, BenchRun{}, config::Settings{});
}

struct DispatchRow {
    std::string call;
    std::function<UserEvent::Body()> make;
    // Whether the handler took the payload's owned parts.
    std::function<bool(UserEvent::Body&)> taken = [](UserEvent::Body&) { return true; };
};

template <class E> E& as(UserEvent::Body& body) {
    return std::get<E>(body);
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(UserEvents, EachWindowEventCallsItsHandlerOnceWithThePayloadMoved) {
    std::vector<DispatchRow> rows = {
        // FileIndexProgress takes a scan's result in: tests/quick_open_test.cpp;
        // GlobalSearchProgress the project search's: tests/search_panel_test.cpp.
        // TrashEntries, TreeDropAnswer and TreeCopyFinished: tree_commands_test.cpp
        // and tree_drag_test.cpp see the trash, the move and the copy done.
        // OpenFolderAnswer: UserEvents.ARememberedFolderAnswerIsSaved sees the
        // answer saved and the folder sent to a new window.
        // FormatFinished and ToolChoice: format_window_test.cpp sees the
        // result applied and the answer recorded. RepositoryTrustAnswer:
        // git_status_window_test.cpp sees the trust recorded and the refresh.
        // WatchEvent: app_host_test.cpp sees its debounce armed.
        // FileDialogResult and FileDialogFailed: desktop_actions_test.cpp
        // sees their answers taken. ReopenWithEncoding: reopen_encoding_test.cpp sees the reread it
        // starts; SaveConflictAnswer: disk_conflicts_test.cpp sees the file
        // written or left.
        // PreviewReady: preview_results_test.cpp sees each channel drained and
        // its results filed.
        // DiffReady: diff_following_test.cpp sees the re-diffs applied.
        // RollbackConfirmed: commit_actions_test.cpp sees the files rolled
        // back; AbortOperationConfirmed: git_operations_test.cpp sees the
        // abort run; RemoveWorktree: git_worktrees_test.cpp sees the folder
        // trashed and git's record removed; GitLogOp: git_log_operations_test.cpp
        // sees the confirmed checkout, reset or stash drop run.
    };
    for (DispatchRow& row : rows) {
        SCOPED_TRACE(row.call);
        App app = window();
        UserEvent event(EventTarget::of(1), row.make());
        app.handle_user_event(event);
        EXPECT_TRUE(row.taken(event.body));
    }
}

TEST(UserEvents, EachJobResultIsDrainedByOnJobResult) {
    using E = UserEvent;
    struct Row {
        std::string call;
        std::function<void(App&)> send;
        UserEvent::Body event;
    };
    std::vector<Row> rows;
    // FileDiffFinished applies the file diffs for real (diff_tabs_test.cpp).
    // CommitJobFinished applies the commit results for real
    // (JobResults.TwoResultsOfOneChannel... and commit_actions_test.cpp).
    // ChangeMarkersReady applies HEAD texts and hunks for real
    // (JobResults.ResultsOfAnOlderJobOfTheDocumentAreDropped, git_changes_test.cpp).
    // GitResultsReady applies the operation results for real (GitOperations.*).
    // GitLogResultsReady applies the history results for real (git_log_tab_test.cpp);
    // one for a tab that is gone is taken and dropped.
    {
        App app = window();
        app.results.history.sender.send({});
        UserEvent event(EventTarget::of(1), E::GitLogResultsReady{});
        app.handle_user_event(event);
        EXPECT_FALSE(app.results.history.receiver.try_recv());
    }
    // GitStatusFinished applies the statuses for real (git_status_window_test.cpp).
    // TreeListingsReady applies the listings for real (TreeListings.*).
    // SavesFinished applies the save results for real (SaveDocuments.OneWakeUp...),
    // and so does ReplaceResultsReady (JobResults.ReplaceChannelsStayUntilTheirJobHasSent).
    for (Row& row : rows) {
        SCOPED_TRACE(row.call);
        App app = window();
        row.send(app);
        UserEvent event(EventTarget::of(1), std::move(row.event));
        app.handle_user_event(event);
    }
}

TEST(UserEvents, TheProcessEventsChangeNothingInAWindow) {
    App app = window();
    app.needs_redraw = false;
    std::vector<UserEvent::Body> bodies;
    bodies.emplace_back(UserEvent::UpdateNote{"2.0"});
    bodies.emplace_back(UserEvent::UpdateCheckDue{});
    bodies.emplace_back(UserEvent::UpdateStatus{{4, "2.1"}});
    bodies.emplace_back(UserEvent::OpenPaths{{"a.txt"}});
    for (auto& body : bodies) {
        UserEvent event(std::move(body));
        app.handle_user_event(event);
    }
    EXPECT_FALSE(app.needs_redraw);

    // A hand-off request that strays into a window is refused: the second
    // start then opens its files itself.
    auto [sender, receiver] = platform::make_oneshot_channel<bool>();
    UserEvent event(UserEvent::InstanceOpen{{}, std::move(sender)});
    app.handle_user_event(event);
    EXPECT_EQ(receiver.try_recv().value, false);
}

TEST(UserEvents, ARememberedFolderAnswerIsSaved) {
    test_support::TempDir dir;
    App app = window();
    app.settings_path = dir.path() / "config.json";
    UserEvent event(EventTarget::of(1), UserEvent::OpenFolderAnswer{"/p", true, true});
    app.handle_user_event(event);
    EXPECT_TRUE(as<UserEvent::OpenFolderAnswer>(event.body).folder.empty());
    EXPECT_EQ(read_file(app.settings_path.value()),
              "{\n  \"editor\": {\n    \"openFolderInNewWindow\": true\n  }\n}\n");
    EXPECT_EQ(app.settings_generation, 1u);
}

TEST(UserEvents, ATreeDropWithDontAskWritesTheSettingBeforeTheDrop) {
    test_support::TempDir dir;
    fs::path config = dir.path() / "config.json";
    std::ofstream(config)
        << "{\n  // mine\n  \"editor\": {\"tabWidth\": 2},\n  \"tree\": {\"other\": 1}\n}\n";
    App app = window();
    app.settings_path = config;
    UserEvent event(UserEvent::TreeDropAnswer{{"/p/a"}, "/p/d", true});
    app.handle_user_event(event);
    // Without a folder the drop itself moves nothing.
    EXPECT_EQ(app.settings_generation, 1u);
    EXPECT_EQ(app.settings.tree.confirm_drag_and_drop, false);
    auto written = config::json_parse(read_file(config));
    ASSERT_TRUE(written);
    const config::JsonValue* tree = written->value.find("tree");
    ASSERT_TRUE(tree && tree->find("confirmDragAndDrop"));
    EXPECT_EQ(tree->find("confirmDragAndDrop")->as_bool(), false);
    // What the window did not change stays as the user wrote it.
    EXPECT_EQ(tree->find("other")->as_number(), 1);
    EXPECT_EQ(written->value.find("editor")->find("tabWidth")->as_number(), 2);

    // Without the check box nothing is written.
    UserEvent plain(UserEvent::TreeDropAnswer{{"/p/b"}, "/p/d", false});
    app.handle_user_event(plain);
    EXPECT_EQ(app.settings_generation, 1u);
}

TEST(UserEvents, FormatterToolsFoundOnlyReachesAnOpenSettingsPage) {
    App app = window();
    app.needs_redraw = false;
    UserEvent closed(UserEvent::FormatterToolsFound{});
    app.handle_user_event(closed);
    EXPECT_FALSE(app.needs_redraw);

    // The rows are found again: a language with a stored command is listed.
    app.frame.settings_page_open = true;
    app.settings.format.commands["python"] = "black -";
    UserEvent open(UserEvent::FormatterToolsFound{});
    app.handle_user_event(open);
    EXPECT_EQ(app.settings_page.formatter_rows.format_languages, std::vector<std::string>{"python"});
    EXPECT_TRUE(app.needs_redraw);
}

TEST(UserEvents, TheRunningTerminalsAnswerTakesThePendingClose) {
    App app = window();
    // The close it belonged to is gone: nothing.
    UserEvent late(UserEvent::CloseTerminalsAnswer{true});
    app.handle_user_event(late);
    EXPECT_FALSE(app.quit_confirmed);

    // No: the close is dropped.
    app.pending_close.terminal_programs_answer = CloseRequest{CloseKind::Tabs, {4}, {}};
    UserEvent no(UserEvent::CloseTerminalsAnswer{false});
    app.handle_user_event(no);
    EXPECT_FALSE(app.pending_close.terminal_programs_answer);
    // Yes: the close goes on to the question about unsaved documents, which
    // closes the unmodified tabs at once.
    for (uint64_t id : {4, 5})
        app.documents.documents.push_back(editor::Document::new_document(id, platform::Rope("x")));
    app.pending_close.terminal_programs_answer = CloseRequest{CloseKind::Tabs, {4, 5}, {}};
    UserEvent yes(UserEvent::CloseTerminalsAnswer{true});
    app.handle_user_event(yes);
    EXPECT_FALSE(app.pending_close.terminal_programs_answer);
    EXPECT_TRUE(app.documents.documents.empty());
}

TEST(JobResults, TwoResultsOfOneChannelApplyInSendOrderOnTheFirstEvent) {
    App app = window();
    // Amend takes each last message into the commit message, one edit each.
    app.commit_panel.amend = true;
    app.results.commit.sender.send({git::CommitPanelResult::LastMessage{"first"}});
    app.results.commit.sender.send({git::CommitPanelResult::LastMessage{"second"}});
    app.needs_redraw = false;
    UserEvent one(UserEvent::CommitJobFinished{});
    app.on_job_result(one);
    TextField& message = app.git_fields.commit_message;
    EXPECT_EQ(message.text, "second");
    EXPECT_TRUE(app.needs_redraw);
    // The second job's own event finds the channel empty, yet redraws.
    app.needs_redraw = false;
    UserEvent two(UserEvent::CommitJobFinished{});
    app.on_job_result(two);
    EXPECT_EQ(message.text, "second");
    EXPECT_TRUE(app.needs_redraw);
    ASSERT_TRUE(message.undo());
    EXPECT_EQ(message.text, "first");
}

TEST(JobResults, AnEmptyChannelOrAnEventOfNoJobChangesNothing) {
    std::vector<UserEvent::Body> bodies;
    bodies.emplace_back(UserEvent::GitStatusFinished{});
    bodies.emplace_back(UserEvent::FileDiffFinished{});
    bodies.emplace_back(UserEvent::TreeListingsReady{});
    bodies.emplace_back(UserEvent::FileResultsReady{});
    bodies.emplace_back(UserEvent::SavesFinished{});
    bodies.emplace_back(UserEvent::LoadsFinished{});
    bodies.emplace_back(UserEvent::ReplaceResultsReady{});
    bodies.emplace_back(UserEvent::TreeDropAnswer{{"/p/a"}, "/p/d", true});
    for (auto& body : bodies) {
        SCOPED_TRACE(body.index());
        App app = window();
        app.needs_redraw = false;
        UserEvent event(std::move(body));
        app.on_job_result(event);
        EXPECT_FALSE(app.needs_redraw);
    }
    // A status result that was applied marks the window: the running
    // refresh's of the window's repository.
    App app = window();
    app.needs_redraw = false;
    app.git.repository_root = "/r";
    app.git.refresh_job = std::make_shared<platform::ProcessCancel>();
    git::GitStatusResult result;
    result.root = "/r";
    result.refresh = app.git.refresh_number;
    app.results.status.sender.send(std::move(result));
    UserEvent status(UserEvent::GitStatusFinished{});
    app.on_job_result(status);
    EXPECT_TRUE(app.needs_redraw);
}

namespace {

// A modified document with a path and a stamp: a disk check that sees
// another stamp turns it into a conflict without reading anything.
editor::Document& modified_document(App& app, uint64_t id) {
    editor::Document doc = editor::Document::new_document(id, platform::Rope("text"));
    doc.path = "/nowhere/a.txt";
    doc.disk_mtime = editor::FileTime{500, 0};
    doc.disk_size = 4;
    (void)doc.replace_text_as_edit("text!", doc.disk_mtime, 5, 5, editor::ForceConflict::No);
    app.documents.documents.push_back(std::move(doc));
    return app.documents.documents.back();
}

} // namespace

TEST(JobResults, FileResultsReadyDrainsTheFileChannel) {
    App app = window();
    editor::Document& doc = modified_document(app, 3);
    const editor::DiskStamp changed{editor::FileTime{600, 0}, 9};
    app.results.file_results.sender.send({3, app.file_checks.raise(3), editor::FileJobResult::Stat{changed}});
    UserEvent event(UserEvent::FileResultsReady{});
    app.handle_user_event(event);
    EXPECT_TRUE(doc.changed_on_disk());
    EXPECT_EQ(doc.disk_size, 9u);
    EXPECT_FALSE(app.results.file_results.receiver.try_recv());
}

TEST(JobResults, ResultsOfAnOlderJobOfTheDocumentAreDropped) {
    App app = window();
    // The older check saw a change, the newer one none: the newer counts
    // though it was taken first.
    editor::Document& doc = modified_document(app, 3);
    uint64_t old_files = app.file_checks.raise(3);
    uint64_t new_files = app.file_checks.raise(3);
    app.results.file_results.sender.send(
        {3, new_files, editor::FileJobResult::Stat{editor::DiskStamp{editor::FileTime{500, 0}, 4}}});
    app.results.file_results.sender.send(
        {3, old_files, editor::FileJobResult::Stat{editor::DiskStamp{editor::FileTime{600, 0}, 9}}});
    UserEvent files(UserEvent::FileResultsReady{});
    app.handle_user_event(files);
    EXPECT_FALSE(doc.changed_on_disk());
    EXPECT_EQ(doc.disk_size, 4u);
    // Change hunks of a generation the markers have left behind are
    // dropped, whichever came first.
    const uint64_t old_marks = app.change_markers.generation;
    app.change_markers.clear();
    const uint64_t new_marks = app.change_markers.generation;
    app.results.change_hunks.sender.send({{{0, 1, 0, 1}}, 3, 1, new_marks});
    app.results.change_hunks.sender.send({{{5, 6, 5, 6}}, 3, 1, old_marks});
    UserEvent marks(UserEvent::ChangeMarkersReady{});
    app.handle_user_event(marks);
    EXPECT_EQ(app.change_markers.hunks_of(3), (core::LineDiff{{0, 1, 0, 1}}));
}

TEST(JobResults, ReplaceChannelsStayUntilTheirJobHasSent) {
    App app = window();
    auto done = app.results.replace_channel();
    auto running = app.results.replace_channel();
    { auto gone = app.results.replace_channel(); }
    (void)std::move(done).send({"/p/a", std::unexpected(std::string("disk full"))});
    UserEvent event(EventTarget::of(1), UserEvent::ReplaceResultsReady{});
    app.handle_user_event(event);
    EXPECT_EQ(app.notices.error.text,
              i18n::format_message_current("workspace-replace-failed",
                                           i18n::MessageArgs().set("error", "disk full")));
    ASSERT_EQ(app.results.replaces.size(), 1u);
    (void)std::move(running).send({"/p/b", 0u});
    UserEvent later(EventTarget::of(1), UserEvent::ReplaceResultsReady{});
    app.handle_user_event(later);
    EXPECT_EQ(app.notices.info.text, i18n::format_message_current("workspace-replace-stale"));
    EXPECT_TRUE(app.results.replaces.empty());
}

TEST(JobResults, RepositoryRootsCompareByComponent) {
    std::optional<fs::path> root = fs::path("/home/u/proj");
    EXPECT_TRUE(repository_matches(root, "/home/u/proj"));
    EXPECT_TRUE(repository_matches(root, "/home/u//proj/"));
    EXPECT_TRUE(repository_matches(root, "/home/u/./proj"));
    EXPECT_FALSE(repository_matches(root, "/home/u/proj2"));
    EXPECT_FALSE(repository_matches(root, "/home/u"));
    EXPECT_FALSE(repository_matches(std::nullopt, "/home/u/proj"));

    EXPECT_EQ(repository_display_name("/home/u/proj"), "proj");
    EXPECT_EQ(repository_display_name("/home/u/proj/"), "proj");
    EXPECT_EQ(repository_display_name("/"), "/");
    EXPECT_EQ(repository_display_name("/home/u/.."), "/home/u/..");
    EXPECT_EQ(repository_display_name(fs::path("/r/b\xff")), "b\xef\xbf\xbd");
}
