// The commit panel's actions and results on a window with a real repository:
// what a commit sends to git and what the window shows afterwards, the sync
// button, amend, undo, rollback and abort, and presses on rows painted for
// an older status.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_text_fields.h"
#include "zand-app/git/state/git_view_state.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/tests/posted_events.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-app/workspace/state/tree_commands.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document_list.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-git/testing/test_support.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/signals.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;

namespace {

namespace fs = std::filesystem;
using git::GitFileStatus;
using Kind = CommitPanelTargetKind;

// A window on a repository of its own, the jobs' events collected.
struct CommitWindow {
    // Members are destroyed in reverse order, so the app goes first, while the event collector,
    // the shell and the repository it was given still exist.
    git::test::EnglishMessages english;
    git::test::GitFixture repo;
    shell::FakeShell shell;
    PostedEvents events;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    // The app has already been created when this body runs, so everything it needs from the other
    // members is handed over here: a window, the proxy its jobs post to, and the repository.
    CommitWindow() {
        platform::ignore_sigpipe();
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        give_window(shell, app);
        // What jobs post through this proxy piles up in `events` and has no effect on the app
        // until finish_jobs hands it over. A test can therefore change the window between starting
        // a job and handling its result.
        app.proxy = events.proxy();
        (void)repo.context();
        // The app and read_status use the same slot, so the app's own jobs and the status read by
        // the test work on the same repository context.
        app.git.context_slot = repo.slot();
        app.folder = repo.root();
        app.git.repository_root = repo.root();
        // A refresh runs already: one asked for is marked to follow it, and
        // no status job starts.
        app.git.refresh_job = std::make_shared<platform::ProcessCancel>();
    }
    // The repository's status and branches, as the status handling installs
    // them, painted.
    void read_status() {
        // Runs the status on the test's own thread, without a job or an event. A failing assertion
        // in here leaves this helper but not the test that called it, so the test goes on with the
        // old status.
        git::GitStatusRequest request;
        request.root = repo.root();
        request.full_listing = true;
        request.slot = repo.slot();
        request.environment = repo.tools();
        git::GitStatusResult result = git::git_status_run(request);
        ASSERT_TRUE(result.outcome) << result.outcome.error().message;
        app.git.status = std::move(*result.outcome);
        // Without refs in the result the branches installed earlier stay as they were.
        if (result.refs) app.git.branches = result.refs->branches;
        // Raising the generation and marking it as painted go together: presses act when the two
        // numbers agree. RowsPaintedForAnOlderStatusOnlyRedraw sets them apart to get the other
        // case.
        app.commit_panel.painted_generation = ++app.git.status_generation;
    }
    // Handles what the jobs post, in order, until `count` commit-panel jobs
    // have reported (a save posts its own event, and its disk check one).
    void finish_jobs(size_t count = 1) {
        // The count is looked at between batches, so events that arrived together with the last
        // awaited result are handled as well. The loop has no other way out than the count: call
        // this after starting at least `count` commit-panel jobs.
        size_t finished = 0;
        while (finished < count) {
            for (std::unique_ptr<UserEvent>& event : events.wait_for(1)) {
                // Counted before it is handled, since the handling may change the event.
                if (std::holds_alternative<UserEvent::CommitJobFinished>(event->body)) ++finished;
                app.handle_user_event(*event);
            }
        }
    }
    // For FileCheckbox `value` is an index into the status entries, as entry_of returns it;
    // buttons such as CommitButton leave it at 0.
    void press(Kind kind, uint64_t value = 0) { app.commit_panel_action(commit_target(kind, value)); }
    // Caret and anchor go to 0 because that offset is valid in whatever text comes next, even one
    // shorter than the text before.
    void set_message(std::string text) {
        app.git_fields.commit_message.text = std::move(text);
        app.git_fields.commit_message.caret = app.git_fields.commit_message.anchor = 0;
    }
    // A missing notice reads as an empty string here. Tests that must prove that no notice was set
    // look at the optional itself.
    std::string info() const { return app.notices.info.text.value_or(""); }
    std::string error() const { return app.notices.error.text.value_or(""); }
    // What the window asked of Git since the last look: the operation it
    // started, and a status refresh to follow the running one.
    std::vector<std::string> asked() {
        // Lists the operation before the refresh; expected lists must keep that order. The refresh
        // marks are cleared by the look, but a busy operation is left alone and turns up again at
        // the next call until something resets it.
        std::vector<std::string> out;
        if (app.git.busy_operation) out.push_back("operation " + *app.git.busy_operation);
        if (app.git.refresh_again) out.push_back(app.git.full_refresh ? "full refresh" : "refresh");
        app.git.refresh_again = app.git.full_refresh = false;
        return out;
    }
    // Reads the committed text from HEAD, so a result can be told apart from what lies in the
    // index or the work tree.
    std::string head_file(const std::string& name) const { return repo.git({"show", "HEAD:" + name}); }
    std::string short_head() const {
        // Git ends the id with a newline, which would spoil the comparison with notice texts;
        // without one, find returns npos and the whole string is kept.
        std::string id = repo.git({"rev-parse", "--short", "HEAD"});
        return id.substr(0, id.find('\n'));
    }
    // The function returns a value, so it can't use a fatal assertion: a missing name marks the
    // test as failed and the test goes on with entry 0.
    size_t entry_of(const std::string& name) const {
        const auto& entries = app.git.status->entries;
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].path == repo.path(name)) return i;
        ADD_FAILURE() << name << " is not in the status";
        return 0;
    }
};

// ---- Refusals and the request, checked against what git committed

TEST(CommitChecks, ABlankMessageIsRefusedButARebaseGoesOnThread) {
    CommitWindow w;
    w.repo.write("a.txt", "a\n");
    w.read_status();
    // Focus starts elsewhere, so that finding it in the message field afterwards proves the
    // refusal moved it.
    w.app.focus = Focus::Editor;
    // Spaces, a newline and a tab: a message of whitespace counts as no message, even though the
    // string isn't empty.
    w.set_message(" \n\t ");
    w.app.commit_checked();
    EXPECT_EQ(w.info(), "Enter a commit message first");
    EXPECT_EQ(w.app.focus, Focus::GitPanelField);
    EXPECT_FALSE(w.app.commit_panel.busy);

    // A rebase goes on with the checked files; the message is not used.
    w.app.git.status->operation = git::GitOperation::Rebase;
    // The notice from the refusal above is cleared, so the last check shows that continuing the
    // rebase set none of its own. The message is still blank at this point.
    w.app.notices.info.text.reset();
    w.app.commit_checked();
    EXPECT_EQ(w.asked(), std::vector<std::string>{"operation continuing the rebase"});
    EXPECT_FALSE(w.app.notices.info.text);
}

TEST(CommitChecks, FilesStillHoldingMarkersBlockTheCommit) {
    CommitWindow w;
    // The files hold real markers, but the status below is written by hand: the repository itself
    // is in no merge.
    const std::string markers = "<<<<<<< ours\na\n=======\nb\n>>>>>>> theirs\n";
    w.repo.write("one.txt", markers);
    w.repo.write("two.txt", markers);
    w.repo.write("resolved.txt", "b\n");
    git::GitStatus status;
    for (const char* name : {"one.txt", "two.txt", "resolved.txt"})
        status.entries.push_back({w.repo.path(name), std::nullopt, false, GitFileStatus::Conflicted,
                                  GitFileStatus::Conflicted});
    // All three entries are conflicted, yet resolved.txt is missing from this list. The expected
    // count is therefore 2 and not 3: what blocks a commit is the unresolved files, not the
    // conflicted state.
    status.unresolved_conflicts = {w.repo.path("one.txt"), w.repo.path("two.txt")};
    w.app.git.status = status;
    w.set_message("merge");
    EXPECT_EQ(commit_blocker_text(w.app).value_or(""), "2 files still have unresolved conflicts");
    w.app.commit_checked();
    // The notice is the blocker text with the advice added, so a change to the wording has to be
    // made in both expectations.
    EXPECT_EQ(w.info(), "2 files still have unresolved conflicts. Resolve them before committing");
    EXPECT_FALSE(w.app.commit_panel.busy);

    // Unchecked, a marked file no longer counts.
    w.app.commit_panel.set_checked(w.repo.path("two.txt"), false);
    // Two unresolved files less the unchecked one leaves 1, which also switches the text to its
    // singular form.
    EXPECT_EQ(commit_blocker_text(w.app).value_or(""), "1 file still has unresolved conflicts");
}

TEST(CommitChecks, BlockerTextsFollowTheCheckedFilesAmendAndTheMessage) {
    CommitWindow w;
    // The entry is checked without anything being set: a path counts as checked until it is put
    // among the unchecked ones. So the message is the only thing missing at first.
    w.app.git.status.emplace().entries.push_back(
        {w.repo.path("a.txt"), std::nullopt, false, std::nullopt, GitFileStatus::Modified});
    EXPECT_EQ(commit_blocker_text(w.app).value_or(""), "Enter a commit message first");
    w.set_message("x");
    EXPECT_EQ(commit_blocker_text(w.app), std::nullopt);
    w.app.commit_panel.set_checked(w.repo.path("a.txt"), false);
    // The message "x" is still there, so the missing selection is what gets reported.
    EXPECT_EQ(commit_blocker_text(w.app).value_or(""), "No files selected to commit");
    w.app.commit_panel.amend = true;
    EXPECT_EQ(commit_blocker_text(w.app), std::nullopt) << "amend commits the message alone";
    w.app.commit_panel.busy = true;
    EXPECT_EQ(commit_blocker_text(w.app), std::nullopt);
}

// The commit as git made it: a rename takes its old path along, a file with
// staged and further changes commits what is staged, and one with changes
// left out commits the rest of its work-tree text.
TEST(CommitThread, WhatIsCheckedIsWhatGitCommits) {
    {
        SCOPED_TRACE("rename");
        CommitWindow w;
        w.repo.write("a.txt", "a\n");
        w.repo.commit_all("first");
        // `git mv` stages the removal of a.txt together with the new b.txt, and the status lists
        // them as one rename.
        w.repo.git({"mv", "a.txt", "b.txt"});
        w.read_status();
        w.set_message("rename");
        w.app.commit_checked();
        EXPECT_TRUE(w.app.commit_panel.busy);
        w.finish_jobs();
        // If the commit had taken b.txt alone, the staged deletion of a.txt would still be listed
        // here.
        EXPECT_EQ(w.repo.git({"status", "--porcelain"}), "");
        EXPECT_EQ(w.head_file("b.txt"), "a\n");
    }
    // Both cases start from the same three texts and differ in the excluded hunks alone, which
    // decides whether the index or the work tree is the source of the commit.
    struct Case {
        const char* name;
        std::vector<git::ExcludedHunk> excluded;
        std::string committed;
    };
    // HEAD holds a b c, the index A b c and the work tree A b C. With nothing excluded the staged
    // text A b c is committed and the later C stays behind. With the first change excluded the
    // index is passed over: the work-tree text without that change is a b C.
    const Case cases[] = {
        {"staged", {}, "A\nb\nc\n"},
        // The first line's change is left out: its HEAD text stays.
        {"partial", {{0, 1, 0}}, "a\nb\nC\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommitWindow w;
        w.repo.write("a.txt", "a\nb\nc\n");
        w.repo.commit_all("first");
        w.repo.write("a.txt", "A\nb\nc\n");
        w.repo.git({"add", "a.txt"});
        w.repo.write("a.txt", "A\nb\nC\n");
        w.read_status();
        // Exclusions are keyed by the full path. The "staged" case leaves the map without a key
        // for the file.
        if (!c.excluded.empty()) w.app.commit_panel.excluded_hunks[w.repo.path("a.txt")] = c.excluded;
        w.set_message("part");
        w.app.commit_checked();
        w.finish_jobs();
        EXPECT_EQ(w.info(), "Committed " + w.short_head() + ": part") << w.error();
        EXPECT_EQ(w.head_file("a.txt"), c.committed);
        // The commit takes its text without touching the file, so the changes left out are still
        // there to be committed later.
        EXPECT_EQ(w.repo.read("a.txt"), "A\nb\nC\n");
        // The exclusion of the "partial" case must not outlive the commit it was made for.
        EXPECT_TRUE(w.app.commit_panel.excluded_hunks.empty());
    }
}

TEST(CommitThread, AmendWithNothingCheckedRewordsTheLastCommit) {
    CommitWindow w;
    w.repo.write("a.txt", "a\n");
    w.repo.commit_all("first");
    w.repo.write("a.txt", "changed\n");
    w.read_status();
    // With its one changed file unchecked the commit would be refused as empty; amend is what lets
    // it through.
    w.app.commit_panel.set_checked(w.repo.path("a.txt"), false);
    w.set_message("draft");
    // Amend on: the last message replaces the field, the draft is kept.
    w.app.commit_options_menu_action(MenuActionTag::CommitAmend);
    // Reading the last message is a commit-panel job of its own, so its result has to be handled
    // before the field can show it.
    w.finish_jobs();
    EXPECT_EQ(w.app.git_fields.commit_message.text, "first");
    EXPECT_EQ(w.app.commit_panel.saved_message.value_or(""), "draft");
    w.set_message("reworded");
    w.app.commit_checked();
    w.finish_jobs();
    // A single line in the log proves that the last commit was replaced; a second commit would
    // leave "first" below it.
    EXPECT_EQ(w.repo.git({"log", "--format=%s"}), "reworded\n");
    // The unchecked change isn't swept into the amended commit or reset in the work tree.
    EXPECT_EQ(w.repo.read("a.txt"), "changed\n");
    // A successful amend ends the mode and drops the kept draft. Otherwise the next plain commit
    // would amend again.
    EXPECT_FALSE(w.app.commit_panel.amend);
    EXPECT_FALSE(w.app.commit_panel.saved_message);

    // Off again before the message arrived: the draft comes back and the
    // late message is dropped.
    w.set_message("draft two");
    w.app.commit_options_menu_action(MenuActionTag::CommitAmend);
    // No event is handled between the two presses, so the job of the first one is still open when
    // the mode goes off.
    w.app.commit_options_menu_action(MenuActionTag::CommitAmend);
    EXPECT_EQ(w.app.git_fields.commit_message.text, "draft two");
    // The late result is handled here. It arrives with amend off and must leave the field alone.
    w.finish_jobs();
    EXPECT_EQ(w.app.git_fields.commit_message.text, "draft two");
}

// ---- Results of a commit

TEST(CommitThread, SuccessEmptiesOnlyAnUneditedMessageAndNamesTheCommit) {
    // The two rounds differ in whether the field changes between the start of the commit and the
    // handling of its result.
    for (bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "edited" : "unedited");
        CommitWindow w;
        w.repo.write("a.txt", "a\n");
        w.read_status();
        // Blanks at both ends and a CRLF test the trimming: the history keeps "subject
        // line\r\nbody", with the inner line break as typed, while the notice takes the first line
        // without its "\r".
        w.set_message("  subject line\r\nbody\n");
        w.app.commit_checked();
        // The commit was started with the old text. As results wait for finish_jobs, this edit is
        // sure to come before the success is handled, however fast git is.
        if (edited) w.set_message("next one");
        // Taken before the result is handled, because the label's end time is set then. The
        // difference is thus at least the 1600 ms the label stays, plus the time the job took; the
        // upper bound allows 30 seconds for that.
        const auto before = shell::monotonic_now();
        w.finish_jobs();
        const std::string id = w.short_head();
        EXPECT_EQ(w.info(), "Committed " + id + ": subject line");
        // Text typed meanwhile belongs to the next commit, so success must not clear it.
        EXPECT_EQ(w.app.git_fields.commit_message.text, edited ? "next one" : "");
        EXPECT_EQ(w.app.git_fields.commit_message.history.entries,
                  edited ? std::vector<std::string>{} : std::vector<std::string>{"subject line\r\nbody"});
        ASSERT_TRUE(w.app.git_view.committed_oid);
        EXPECT_EQ(w.app.git_view.committed_oid->short_id, id);
        const auto shown = w.app.git_view.committed_oid->until - before;
        EXPECT_GE(shown, std::chrono::milliseconds(1600));
        EXPECT_LT(shown, std::chrono::milliseconds(1600) + std::chrono::seconds(30));
        EXPECT_FALSE(w.app.commit_panel.busy);
        // The refresh is marked to follow the running one, and the plain commit starts no push.
        EXPECT_EQ(w.asked(), std::vector<std::string>{"full refresh"});
    }
}

TEST(CommitThread, CommitAndPushPushesOnlyAfterASuccess) {
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "fails" : "succeeds");
        CommitWindow w;
        w.repo.write("a.txt", "a\n");
        // A hook in a repository nobody trusted: git is not asked to commit.
        if (fails) w.repo.write(".git/hooks/pre-commit", "#!/bin/sh\nexit 0\n", 0755);
        w.read_status();
        w.set_message("m");
        w.app.commit_options_menu_action(MenuActionTag::CommitAndPush);
        // The wish to push is stored in the panel and looked at when the commit's result comes in.
        EXPECT_TRUE(w.app.commit_panel.push_after_commit);
        EXPECT_TRUE(w.asked().empty()) << "nothing pushed before the commit";
        w.finish_jobs();
        // The mark goes after a failure too, or a later plain commit could push without being
        // asked to.
        EXPECT_FALSE(w.app.commit_panel.push_after_commit);
        std::vector<std::string> want{"full refresh"};
        // A push that has started comes before the refresh, as asked() lists the operation first.
        if (!fails) want.insert(want.begin(), "operation pushing");
        EXPECT_EQ(w.asked(), want);
        if (fails) {
            EXPECT_TRUE(w.error().starts_with("Couldn’t commit: ")) << w.error();
        }
    }
    // No commit started: nothing waits to be pushed.
    CommitWindow w;
    // The repository is empty, so the status has no entries and nothing can be checked. The
    // message is filled in, which leaves the missing files as the reason for the refusal.
    w.read_status();
    w.set_message("m");
    w.app.commit_options_menu_action(MenuActionTag::CommitAndPush);
    EXPECT_EQ(w.info(), "No files selected to commit");
    EXPECT_FALSE(w.app.commit_panel.push_after_commit);
}

// The job is started for one repository and its result handled after the window has moved to
// another. Just the notice may change then; the new panel, the message and the refresh marks must
// not.
TEST(CommitThread, ACommitForAFolderLeftMeanwhileIsOnlyReported) {
    CommitWindow w;
    w.repo.write("a.txt", "a\n");
    w.read_status();
    w.set_message("m");
    w.app.commit_checked();
    // Another folder's repository, with a fresh panel.
    w.app.git.repository_root = w.repo.folder() / "elsewhere";
    w.app.commit_panel = fresh_commit_panel(w.app.commit_panel);
    w.finish_jobs();
    // The wording differs from a normal success: it names the repository the commit went to, since
    // that is no longer the one shown, and leaves out the subject.
    EXPECT_EQ(w.info(), "Committed " + w.short_head() + " in “repo”");
    EXPECT_TRUE(w.asked().empty()) << "the other repository's status is not refreshed";
    // A success in the current repository empties an unedited message; here the field already
    // serves the other repository and keeps its text.
    EXPECT_EQ(w.app.git_fields.commit_message.text, "m");
    EXPECT_FALSE(w.app.git_view.committed_oid);
}

// A large document is saved by a background job: the commit waits until
// the file holds its text, and takes that text.
TEST(CommitThread, ABackgroundSavedDocumentIsCommittedWithItsSavedText) {
    CommitWindow w;
    const fs::path path = w.repo.path("big.txt");
    w.repo.write("big.txt", "line one\nline two\n");
    // On disk the file equals HEAD until the document is saved, so a real status would list
    // nothing. That is why the status is written by hand further down.
    w.repo.commit_all("first");
    editor::Document doc =
        editor::Document::new_document(++w.app.documents.last_id, editor::DocumentText(editor::test::open_large(path)));
    doc.path = path;
    doc.refresh_disk_stamp();
    core::EditStep step;
    core::TextChange change;
    // Inserts the four bytes of "new " at the very start, so the caret ends up at offset 4, with
    // an empty selection from 4 to 4.
    change.offset = 0;
    change.inserted = "new ";
    step.changes.push_back(std::move(change));
    step.primary_before = doc.primary();
    step.primary_after = {4, 4};
    step.time = core::MonotonicInstant::now();
    ASSERT_TRUE(doc.apply_edit(std::move(step)).has_value());
    // Read now, because the document is moved into the list by the next line and must not be used
    // afterwards.
    const uint64_t id = doc.id;
    w.app.documents.documents.push_back(std::move(doc));
    // The file as the status lists it once its edits are saved.
    w.app.git.status.emplace().entries.push_back(
        {path.string(), std::nullopt, false, std::nullopt, GitFileStatus::Modified});
    w.set_message("saved");
    w.app.commit_checked();
    // The commit is parked here instead of started, as the file still holds the old text.
    ASSERT_TRUE(w.app.commit_panel.pending_commit);
    EXPECT_TRUE(w.app.commit_panel.busy) << "the button reads Committing… meanwhile";
    EXPECT_TRUE(w.app.saves_in_flight.contains(id));
    // The save's own events don't count towards the one awaited job, but they are handled on the
    // way, and that is what releases the parked commit.
    w.finish_jobs();
    EXPECT_EQ(w.info(), "Committed " + w.short_head() + ": saved") << w.error();
    EXPECT_EQ(w.head_file("big.txt"), "new line one\nline two\n");
}

// ---- The sync button

TEST(CommitSyncThread, TheButtonSyncsWhenTheBranchIsAheadOrBehindItsUpstream) {
    CommitWindow w;
    git::GitStatus status;
    status.head = {git::GitHead::Kind::Branch, "main"};
    w.app.git.status = status;
    // The branch is the one the status names as its head; the counts come from the status, the
    // upstream from this record.
    git::GitBranchRef main{"main", "abc", "origin/main", false, true};
    struct Case {
        uint32_t ahead, behind;
        bool upstream;
        std::optional<std::pair<uint32_t, uint32_t>> counts;
    };
    // With an upstream, one non-zero count is enough: 2 and 0 give a pair. 0 and 0 leave nothing
    // to sync, and without an upstream even 2 ahead gives no counts.
    const Case cases[] = {
        {2, 0, true, std::pair{2u, 0u}},
        {2, 3, true, std::pair{2u, 3u}},
        {0, 0, true, std::nullopt},
        {2, 0, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ahead << " " << c.behind << " " << c.upstream);
        w.app.git.status->ahead = c.ahead;
        w.app.git.status->behind = c.behind;
        main.upstream = c.upstream ? std::optional<std::string>("origin/main") : std::nullopt;
        w.app.git.branches = {main};
        EXPECT_EQ(commit_panel_sync_counts(w.app), c.counts);
    }
    // A press syncs; without upstream it commits, which needs checked files.
    w.set_message("m");
    // The last case left the branch without an upstream, so it has to be given one again before
    // the press can sync.
    w.app.git.status->ahead = 2;
    w.app.git.branches[0].upstream = "origin/main";
    w.press(Kind::CommitButton);
    EXPECT_EQ(w.asked(), std::vector<std::string>{"operation syncing"});
    // Nothing in the test finishes the sync. Left in place, it would have the next press refused
    // as long as an operation runs.
    w.app.git.busy_operation.reset();
    w.app.git.branches[0].upstream.reset();
    w.press(Kind::CommitButton);
    EXPECT_EQ(w.info(), "No files selected to commit");

    // Amending or a change in the work tree make it the commit button again.
    w.app.git.branches[0].upstream = "origin/main";
    w.app.commit_panel.amend = true;
    // The counts and the upstream still ask for a sync, so amend alone is what takes the button
    // back.
    EXPECT_FALSE(commit_panel_sync_counts(w.app));
    w.app.commit_panel.amend = false;

    // While another operation runs the sync is refused; while it runs
    // itself the button says so.
    w.app.git.busy_operation = "pulling";
    EXPECT_FALSE(git_sync_running(w.app));
    w.press(Kind::CommitButton);
    EXPECT_EQ(w.info(), "The previous Git operation hasn’t finished yet");
    // The refused press left the running operation in place and did not put its own name there.
    EXPECT_EQ(w.asked(), std::vector<std::string>{"operation pulling"});
    // A running sync is recognised by this text, the same one the press above stored; the two must
    // stay equal.
    w.app.git.busy_operation = "syncing";
    EXPECT_TRUE(git_sync_running(w.app));
}

// ---- Undo

TEST(UndoThread, UndoStagesTheCommitsChangesAndFillsOnlyAnEmptyMessage) {
    for (bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed" : "empty");
        CommitWindow w;
        w.repo.write("a.txt", "a\n");
        w.repo.commit_all("first");
        w.repo.write("b.txt", "b\n");
        w.repo.commit_all("second line\n\nbody");
        // Taken before the undo, because HEAD points to the first commit afterwards.
        const std::string id = w.short_head();
        w.read_status();
        // The last commit as the status handling asks for it.
        git::git_last_commit_info_job({w.app.results.commit.sender, w.repo.root(), w.repo.slot(), w.repo.tools()});
        // The job was run directly on this thread and left its result in the channel. This empty
        // event stands for the one that would tell the window to collect it.
        UserEvent read(UserEvent::CommitJobFinished{});
        w.app.on_job_result(read);
        ASSERT_NE(undo_banner_commit(w.app), nullptr);
        w.app.git_view.committed_oid = CommittedOid{id, shell::monotonic_now()};
        // A single space counts as an empty message, so the undone commit's text may replace it;
        // "mine" may not be overwritten.
        w.set_message(typed ? "mine" : " ");
        w.press(Kind::UndoCommitButton);
        EXPECT_FALSE(w.app.git_view.committed_oid) << "the committed label goes at once";
        // Cleared by the press, before the job has reported, so the banner can't offer the same
        // commit a second time.
        EXPECT_FALSE(w.app.commit_panel.last_commit);
        w.finish_jobs();
        EXPECT_EQ(w.info(), "Undid commit " + id + "; its changes are staged");
        // The whole message comes back, body included, and not just the subject line.
        EXPECT_EQ(w.app.git_fields.commit_message.text, typed ? "mine" : "second line\n\nbody");
        EXPECT_EQ(w.repo.git({"log", "--format=%s"}), "first\n");
        // "A" in the first column and a blank in the second: the change of the undone commit is in
        // the index, and the work tree agrees with it.
        EXPECT_EQ(w.repo.git({"status", "--porcelain"}), "A  b.txt\n");
        EXPECT_EQ(w.asked(), std::vector<std::string>{"full refresh"});
    }
}

TEST(UndoResults, AFailedUndoAsksForTheLastCommitAgain) {
    CommitWindow w;
    // Marks the last commit as already read for some HEAD, so the reset by the failure can be
    // seen.
    w.app.commit_panel.last_commit_head = {true, "abc"};
    // The result is built by hand and applied directly, without a job. Its root is the window's
    // current repository, so it isn't treated as one for a folder left meanwhile.
    git::CommitPanelResult::UndoCommit undo{{"abc1234ffff", "s", "s", "", 0}, w.repo.root(),
                                            git::git_error("HEAD moved")};
    w.app.apply_commit_result({std::move(undo)});
    // Back at the default value, the remembered HEAD no longer matches the real one, and the last
    // commit will be asked for again.
    EXPECT_EQ(w.app.commit_panel.last_commit_head, SeenHead{});
    EXPECT_EQ(w.error(), "Couldn’t undo the commit: HEAD moved");
    EXPECT_EQ(w.asked(), std::vector<std::string>{"full refresh"});
}

// ---- Rollback and abort

TEST(Rollback, UntrackedFilesGoToTheTrashWithoutGit) {
    CommitWindow w;
    const fs::path trash = w.repo.folder().mkdir("trash");
    // Stands in for the desktop's trash: it moves the file into a folder the test can look into,
    // and reports a permission error for locked.txt without touching it.
    w.app.tree_commands.trash = [&](const fs::path& path) -> platform::ErrorOr<void> {
        if (path.filename() == "locked.txt")
            return std::unexpected(platform::Error::from_errno(EACCES, "trash", path.native()));
        fs::rename(path, trash / path.filename());
        return {};
    };
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        w.repo.write(name, "x\n");
    w.read_status();
    w.app.rollback_paths({w.repo.path("a.txt"), w.repo.path("b.txt"), w.repo.path("c.txt")});
    EXPECT_EQ(w.info(), "Rolled back 3 files");
    // With untracked files alone the work is done when the call returns, so the test has no job to
    // wait for.
    EXPECT_FALSE(w.app.commit_panel.busy) << "no git job";
    EXPECT_TRUE(fs::exists(trash / "b.txt"));
    EXPECT_FALSE(fs::exists(w.repo.path("b.txt")));
    EXPECT_EQ(w.asked(), std::vector<std::string>{"full refresh"});

    // A file the trash refuses is reported alone; the rest go on.
    w.repo.write("locked.txt", "x\n");
    w.repo.write("d.txt", "x\n");
    // The refresh asked for above was just marked, so the new files must be read into the status
    // by hand.
    w.read_status();
    w.app.rollback_paths({w.repo.path("locked.txt"), w.repo.path("d.txt")});
    EXPECT_TRUE(w.error().starts_with("Couldn’t roll back “locked.txt”: ")) << w.error();
    // The count covers what was really moved: one of the two, although the refused file came first
    // in the list.
    EXPECT_EQ(w.info(), "Rolled back 1 file");
    EXPECT_TRUE(fs::exists(trash / "d.txt"));
    EXPECT_TRUE(fs::exists(w.repo.path("locked.txt")));
}

TEST(RollbackThread, TrackedFilesAreRestoredByGitAfterTheConfirmation) {
    CommitWindow w;
    const fs::path trash = w.repo.folder().mkdir("trash");
    w.app.tree_commands.trash = [&](const fs::path& path) -> platform::ErrorOr<void> {
        fs::rename(path, trash / path.filename());
        return {};
    };
    w.repo.write("a.txt", "a\n");
    w.repo.commit_all("first");
    w.repo.write("a.txt", "changed\n");
    w.repo.write("new.txt", "n\n");
    w.read_status();
    // No row is selected, so the menu takes both changed files: the tracked a.txt and the
    // untracked new.txt.
    w.app.commit_panel_menu_action(MenuActionTag::CommitRollBack);
    ASSERT_TRUE(w.app.dialog);
    EXPECT_EQ(w.app.dialog->title, "Roll back changes to 2 files?");
    // Answer 0 is the button that confirms. The tracked file needs git, so this time the panel is
    // busy until the job reports.
    w.app.answer_dialog(0);
    EXPECT_TRUE(w.app.commit_panel.busy);
    w.finish_jobs();
    // Both ways of rolling back end in one notice: one file restored by git and one moved to the
    // trash make 2.
    EXPECT_EQ(w.info(), "Rolled back 2 files");
    EXPECT_FALSE(w.app.commit_panel.busy);
    EXPECT_EQ(w.repo.read("a.txt"), "a\n");
    EXPECT_TRUE(fs::exists(trash / "new.txt"));
    EXPECT_EQ(w.repo.git({"status", "--porcelain"}), "");
}

// Nobody could confirm without a window on screen: nothing is rolled back
// or aborted.
TEST(Rollback, WithoutANativeWindowNothingIsRolledBackOrAborted) {
    CommitWindow w;
    w.repo.write("a.txt", "x\n");
    w.read_status();
    // Gives the abort button something to abort, so that the missing window is the reason nothing
    // happens.
    w.app.git.status->operation = git::GitOperation::Merge;
    w.app.native_window.reset();
    w.app.confirm_rollback({w.repo.path("a.txt")});
    w.press(Kind::AbortOperationButton);
    EXPECT_FALSE(w.app.dialog);
    EXPECT_TRUE(fs::exists(w.repo.path("a.txt")));
    EXPECT_TRUE(w.asked().empty());
    EXPECT_FALSE(w.app.notices.info.text);
}

TEST(Rollback, TheAbortIsConfirmedFirstThread) {
    CommitWindow w;
    w.app.git.status.emplace().operation = git::GitOperation::Merge;
    w.press(Kind::AbortOperationButton);
    ASSERT_TRUE(w.app.dialog);
    EXPECT_EQ(w.app.dialog->title, "Abort Merge?");
    // The press opens the dialog and starts nothing; git is asked once the answer is in.
    EXPECT_TRUE(w.asked().empty());
    w.app.answer_dialog(0);
    EXPECT_EQ(w.asked(), std::vector<std::string>{"operation aborting the merge"});
}

// ---- Presses, the panel and the badge

TEST(CommitPanelPresses, RowsPaintedForAnOlderStatusOnlyRedraw) {
    CommitWindow w;
    w.repo.write("a.txt", "x\n");
    w.read_status();
    // One less than the current generation is enough to make the painted rows count as old.
    // read_status has raised the number before, so there is one to take away.
    w.app.commit_panel.painted_generation = w.app.git.status_generation - 1;
    // Relies on the order of the enum: the kinds that act on rows must lie between these two
    // without gaps, and a new one placed outside the range would not be tested.
    for (uint8_t kind = uint8_t(Kind::DirectoryRow); kind <= uint8_t(Kind::RevertButton); ++kind) {
        SCOPED_TRACE(int(kind));
        // Cleared in each round, so the redraw seen below was asked for by this very press.
        w.app.needs_redraw = false;
        w.press(Kind(kind), 0);
        EXPECT_TRUE(w.app.needs_redraw);
        EXPECT_TRUE(w.app.commit_panel.unchecked.empty());
        EXPECT_FALSE(w.app.commit_panel.selected);
        EXPECT_FALSE(w.app.dialog);
    }
    // Painted for this status, the press acts.
    w.app.commit_panel.painted_generation = w.app.git.status_generation;
    w.press(Kind::FileCheckbox, w.entry_of("a.txt"));
    EXPECT_TRUE(w.app.commit_panel.unchecked.contains(w.repo.path("a.txt")));
}

TEST(CommitPanelPresses, ShowingThePanelNeedsARepository) {
    CommitWindow w;
    w.app.sidebar_visible = false;
    w.app.focus = Focus::Editor;
    w.app.focus_commit_message();
    EXPECT_TRUE(w.app.sidebar_visible);
    EXPECT_EQ(w.app.sidebar.view, SidebarView::Commit);
    EXPECT_EQ(w.app.focus, Focus::GitPanelField);
    // Showing the panel asks for a full refresh; looking at it also clears the mark, which the
    // check after the refused call depends on.
    EXPECT_EQ(w.asked(), std::vector<std::string>{"full refresh"});

    w.app.git.repository_root.reset();
    w.app.show_commit_panel();
    EXPECT_EQ(w.info(), "The current folder isn’t a Git repository");
    EXPECT_TRUE(w.asked().empty());
}

TEST(CommitPanelPresses, TheBadgeCountsChangedEntries) {
    CommitWindow w;
    EXPECT_EQ(w.app.git_change_count_badge(), std::nullopt);
    // The first element names the type and the others are converted to it. 99 is the last count
    // shown as it is; from 100 on the badge stays at "99+".
    for (auto [count, badge] : {std::pair<size_t, std::optional<std::string>>{0, std::nullopt},
                                {99, "99"},
                                {100, "99+"}}) {
        // The badge depends on the number of entries, so default ones without a path are enough.
        w.app.git.status.emplace().entries.resize(count);
        EXPECT_EQ(w.app.git_change_count_badge(), badge) << count;
    }
}

} // namespace
