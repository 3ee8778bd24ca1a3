// The window's Git state: its jobs' results drained, the repository its
// folder lies in, the status refresh and what each status changes, the merge
// message and the trust question. Real repositories with homes of their own;
// the threaded cases run git for real.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/frame/paint/status_bar.h"
#include "zand-app/git/state/blame_state.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_text_fields.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/tests/posted_events.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-config/state_file.h"
#include "zand-editor/document_list.h"
#include "zand-git/change_markers.h"
#include "zand-git/testing/test_support.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/process_runner.h"
#include "zand-platform/signals.h"
#include "zand-workspace/file_tree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

// The two sides are independent: std::nullopt means that side reports no change. Both may be
// empty, a case the kind table below covers too. Callers pass absolute paths.
git::GitStatusEntry entry(std::string path, std::optional<git::GitFileStatus> index,
                          std::optional<git::GitFileStatus> worktree) {
    git::GitStatusEntry e;
    e.path = std::move(path);
    e.index = index;
    e.worktree = worktree;
    return e;
}

// A window on a real repository, with git located in the repository's own
// environment; its jobs post to a loop the test drives.
struct GitWindow {
    // The order of these members matters: App::create takes the loop's proxy, so the loop is built
    // before the app, and destruction in reverse ends the app before the loop and the repository.
    git::test::GitFixture repo;
    PostedEvents loop;
    shell::FakeShell shell;
    App app = App::create(loop.proxy(), BenchRun{}, config::Settings{});
    // Counts the GitStatusFinished events that pump_until handed over, whether or not their
    // results were applied. Those delivered by last_commit_reply are not counted.
    size_t status_events = 0;

    // Ignoring SIGPIPE keeps a write to a git process that has already exited from ending the test
    // program. The language is fixed because tests compare message texts word for word.
    GitWindow() {
        platform::ignore_sigpipe();
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        give_window(shell, app);
        app.window_id = 3;
        app.window_focused = true;
        app.settings.git.enabled = true;
        // Must be in place before the first discovery, since the jobs started there run git with
        // this environment.
        app.git.environment = repo.tools();
        // The trust answer is written to this file, so it lies under the fixture's folder and a
        // test can read it back from there.
        app.state_path = fs::path(repo.folder() / "state") / "state.json";
    }
    // Discovery reads app.folder, hence the order. The repository root is known on return, but the
    // status is not: that comes from a job, so callers follow with settle or pump_until.
    void open(const fs::path& folder) {
        app.folder = folder;
        app.discover_repository();
    }
    // Hands the window what its jobs posted until `done`; false after 60 s.
    template <class F> bool pump_until(F done) {
        // One deadline for the whole call, however many events arrive.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        // The condition is tested between batches only. A batch already swapped out is delivered
        // to its end even if its first event fulfils the condition.
        while (!done()) {
            std::vector<std::unique_ptr<UserEvent>> events;
            {
                // The lock covers the wait and the swap alone. Handlers run after it is released,
                // so job threads can post new events while the window works on the old ones.
                std::unique_lock lock(loop.mutex);
                if (!loop.arrived.wait_until(lock, deadline, [&] { return !loop.events.empty(); })) return false;
                events.swap(loop.events);
            }
            for (auto& event : events) {
                // The bool adds 0 or 1, and it does so before the handler runs, so a dropped
                // result counts as well.
                status_events += std::holds_alternative<UserEvent::GitStatusFinished>(event->body);
                app.handle_user_event(*event);
            }
        }
        return true;
    }
    // Until the running refresh (and one asked for meanwhile) has ended.
    bool settle() {
        // A refresh requested meanwhile starts while the finished one's event is handled, so
        // refresh_job is not seen empty between the two. With no refresh running this returns true
        // at once.
        return pump_until([&] { return !app.git.refresh_job; });
    }
    // The last-commit reply the status asked for, taken from the channel
    // (the commit panel's handler is not the subject here).
    std::optional<git::CommitPanelResult::LastCommit> last_commit_reply() {
        // To be called right after the settle that applied the status. Further pumping would hand
        // CommitJobFinished to the window's own handler instead of leaving the reply to the test.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        for (;;) {
            // The channel is looked at before each wait, as the reply may be there already.
            // Results of other kinds are taken out and discarded on the way.
            while (auto got = app.results.commit.receiver.try_recv())
                if (auto* last = std::get_if<git::CommitPanelResult::LastCommit>(&got.value->kind))
                    return std::move(*last);
            std::vector<std::unique_ptr<UserEvent>> events;
            {
                std::unique_lock lock(loop.mutex);
                if (!loop.arrived.wait_until(lock, deadline, [&] { return !loop.events.empty(); }))
                    return std::nullopt;
                events.swap(loop.events);
            }
            // Only the commit event is withheld, which leaves the reply in the channel for the
            // next round. Other events still reach the window, so its remaining state keeps
            // moving.
            for (auto& event : events)
                if (!std::holds_alternative<UserEvent::CommitJobFinished>(event->body)) app.handle_user_event(*event);
        }
    }
};

// A window whose status results the test sends itself: the handler alone,
// no job.
struct StatusHandler {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    // Used as a plain path for comparing and joining; the entries below it are made up by the
    // tests.
    fs::path root = "/r";

    StatusHandler() {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        give_window(shell, app);
        // Set by hand because no discovery runs here. A result whose root differs from
        // repository_root is dropped, so apply sends this same root.
        app.git.repository_root = root;
        app.git.path_states.root = root;
    }
    // As if the refresh `number` ran and sent `result`; then the event.
    void apply(git::GitResult<git::GitStatus> outcome, std::optional<git::GitRefListing> refs = std::nullopt) {
        // The number is raised before it is copied into the result; with any other number the
        // handler would drop the result as one of an older refresh. The event is handled on this
        // thread, so the new state can be checked as soon as apply returns.
        app.git.refresh_job = std::make_shared<platform::ProcessCancel>();
        ++app.git.refresh_number;
        git::GitStatusResult result;
        result.root = root.native();
        result.outcome = std::move(outcome);
        result.refs = std::move(refs);
        result.refresh = app.git.refresh_number;
        app.results.status.sender.send(std::move(result));
        UserEvent event(EventTarget::of(1), UserEvent::GitStatusFinished{});
        app.handle_user_event(event);
    }
    // A status of these entries, no HEAD (no last-commit job starts).
    void apply_entries(std::vector<git::GitStatusEntry> entries) {
        git::GitStatus status;
        status.entries = std::move(entries);
        apply(std::move(status));
    }
    std::string path(std::string_view relative) const { return (root / relative).native(); }
};

using git::GitFileStatus;
// The kinds as git_status_of_path returns them. Where two sides or two children meet in the cases
// below, the larger number wins: ADDED 2 in the index and MODIFIED 4 in the worktree give 4. A
// path listed twice is different, there the later entry replaces the earlier: MODIFIED 4 and then
// ADDED 2 give 2.
constexpr uint8_t DEL = 0, UNTRACKED = 1, ADDED = 2, MODIFIED = 4, CONFLICTED = 5;

TEST(GitStatusWindow, ChangeKindsOfPathsAndFolders) {
    struct Case {
        const char* name;
        std::vector<git::GitStatusEntry> entries;
        std::vector<std::pair<std::string, uint8_t>> expected;
    };
    // Expected lists every marked path, folders included. For /r/a/b/c.txt that is three marks:
    // the file, a/b and a. A deletion yields one, since its folder stays unmarked.
    const Case cases[] = {
        {"a modified file marks its folders, not the root",
         {entry("/r/a/b/c.txt", std::nullopt, GitFileStatus::Modified)},
         {{"a/b/c.txt", MODIFIED}, {"a/b", MODIFIED}, {"a", MODIFIED}}},
        {"a deletion marks only itself", {entry("/r/a/gone.txt", GitFileStatus::Deleted, std::nullopt)},
         {{"a/gone.txt", DEL}}},
        {"the stronger side counts; neither side is modified",
         {entry("/r/x", GitFileStatus::Added, GitFileStatus::Modified), entry("/r/y", std::nullopt, std::nullopt)},
         {{"x", MODIFIED}, {"y", MODIFIED}}},
        {"a conflict after an untracked file raises the folder",
         {entry("/r/a/x", std::nullopt, GitFileStatus::Untracked),
          entry("/r/a/y", GitFileStatus::Conflicted, GitFileStatus::Conflicted)},
         {{"a/x", UNTRACKED}, {"a/y", CONFLICTED}, {"a", CONFLICTED}}},
        {"an untracked file after a conflict leaves it",
         {entry("/r/a/y", GitFileStatus::Conflicted, GitFileStatus::Conflicted),
          entry("/r/a/x", std::nullopt, GitFileStatus::Untracked)},
         {{"a/x", UNTRACKED}, {"a/y", CONFLICTED}, {"a", CONFLICTED}}},
        {"a file listed twice keeps its later kind",
         {entry("/r/f", std::nullopt, GitFileStatus::Modified), entry("/r/f", GitFileStatus::Added, std::nullopt)},
         {{"f", ADDED}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so no marks carry over from the one before.
        StatusHandler h;
        h.apply_entries(c.entries);
        const TreeGitStates& states = h.app.tree_git_states();
        // Comparing the sizes catches marks nobody expected, such as one on the folder of a
        // deleted file, which the loop over the expected paths would not look at.
        EXPECT_EQ(states.states.size(), c.expected.size());
        for (const auto& [path, kind] : c.expected)
            EXPECT_EQ(git_status_of_path(states, h.path(path)), kind) << path;
        EXPECT_EQ(git_status_of_path(states, "/r"), TREE_GIT_NONE);
    }
}

TEST(GitStatusWindow, AFailedStatusKeepsTheListsAndIgnoredPaths) {
    StatusHandler h;
    git::GitStatus status;
    status.entries = {entry("/r/a.txt", std::nullopt, GitFileStatus::Modified)};
    status.ignored = {"/r/build"};
    // One branch, one stash and one worktree, so that a size of 1 after the failure shows the
    // lists were kept. The worktree list is itself optional, hence the emplace before the entry is
    // added.
    git::GitRefListing refs;
    refs.branches.emplace_back().name = "main";
    refs.stashes.emplace_back();
    refs.worktrees.emplace().emplace_back().path = "/r";
    // A good status refreshes the Git diff tabs, forgetting closed ones.
    auto closed_diff_tab = [&] { h.app.diff_tabs.git_diff_tabs[99] = GitDiffTab{"/r/a.txt", std::nullopt}; };
    closed_diff_tab();
    // Both arguments are passed by value, so the same status and refs can be applied again at the
    // end, with the ignored path still in them.
    h.apply(status, refs);
    ASSERT_TRUE(h.app.git.status);
    EXPECT_TRUE(h.app.git.status->ignored.empty()) << "moved to the tree's set";
    EXPECT_TRUE(h.app.git.path_states.ignored.contains("/r/build"));
    EXPECT_TRUE(h.app.diff_tabs.git_diff_tabs.empty());
    const uint64_t generation = h.app.git.status_generation;

    // Cleared here so that the check below can only be met by the failed status asking for a
    // redraw.
    h.app.needs_redraw = false;
    closed_diff_tab();
    h.apply(git::git_error("fatal: bad object"));
    EXPECT_EQ(h.app.diff_tabs.git_diff_tabs.size(), 1u) << "a failed status refreshes nothing";
    // What described the files goes, the status and the path marks, while the ref lists and
    // ignored paths of the last good status stay.
    EXPECT_FALSE(h.app.git.status);
    EXPECT_EQ(h.app.git.status_error, "fatal: bad object");
    EXPECT_TRUE(h.app.git.path_states.states.empty());
    EXPECT_TRUE(h.app.git.path_states.ignored.contains("/r/build"));
    EXPECT_EQ(h.app.git.branches.size(), 1u);
    EXPECT_EQ(h.app.git.stashes.size(), 1u);
    EXPECT_EQ(h.app.git.worktrees.size(), 1u);
    // A failure counts as a change of status too, so the generation moves on by one.
    EXPECT_EQ(h.app.git.status_generation, generation + 1);
    EXPECT_FALSE(h.app.git.refresh_job);
    EXPECT_TRUE(h.app.needs_redraw);

    // The next good status clears the error; the same worktrees keep the
    // title.
    h.apply(status, refs);
    EXPECT_FALSE(h.app.git.status_error);
    EXPECT_TRUE(h.app.diff_tabs.git_diff_tabs.empty());
}

TEST(GitStatusWindow, ResultsOfAnotherRootOrAnOlderRefreshAreDropped) {
    StatusHandler h;
    // The window awaits refresh 7 of /r. Each case has one thing wrong: the first the root with
    // the right number, the second the number with the right root.
    h.app.git.refresh_job = std::make_shared<platform::ProcessCancel>();
    h.app.git.refresh_number = 7;
    h.app.git.refresh_again = true;
    struct Case {
        const char* root;
        uint64_t number;
    };
    for (const Case& c : {Case{"/elsewhere", 7}, Case{"/r", 6}}) {
        git::GitStatusResult result;
        result.root = c.root;
        result.outcome = git::GitStatus{};
        result.refresh = c.number;
        h.app.results.status.sender.send(std::move(result));
    }
    h.app.needs_redraw = false;
    // Called directly and once: a single call has to go through both waiting results.
    h.app.apply_status_results();
    EXPECT_FALSE(h.app.git.status);
    EXPECT_TRUE(h.app.git.refresh_job) << "the window's own job is still awaited";
    // A dropped result must not use up the request for another refresh either; that belongs to the
    // end of the awaited job.
    EXPECT_TRUE(h.app.git.refresh_again);
    EXPECT_EQ(h.app.git.status_generation, 0u);
    EXPECT_FALSE(h.app.needs_redraw);
}

TEST(GitStatusWindow, TheBranchSegmentReadsTheStatus) {
    StatusHandler h;
    EXPECT_FALSE(git_branch_status(h.app)) << "no status";
    // The reference stays valid through the test because the status is changed in place and not
    // replaced. A fresh status has no HEAD, which is enough for the segment to be absent.
    git::GitStatus& status = h.app.git.status.emplace();
    EXPECT_FALSE(git_branch_status(h.app)) << "HEAD unknown";
    status.head = {git::GitHead::Kind::Branch, "main"};
    status.ahead = 2;
    status.behind = 3;
    status.operation = git::GitOperation::Merge;
    std::optional<GitBranchStatus> branch = git_branch_status(h.app);
    ASSERT_TRUE(branch);
    EXPECT_EQ(branch->name, "main");
    EXPECT_FALSE(branch->detached);
    EXPECT_EQ(branch->ahead, 2u);
    EXPECT_EQ(branch->behind, 3u);
    // A pointer rather than a text: null as long as no busy_operation is set.
    EXPECT_EQ(branch->running_task, nullptr);
    EXPECT_EQ(branch->operation, git::GitOperation::Merge);
    h.app.git.busy_operation = "pulling";
    status.head = {git::GitHead::Kind::Detached, "abc1234"};
    branch = git_branch_status(h.app);
    ASSERT_TRUE(branch && branch->running_task);
    EXPECT_EQ(*branch->running_task, "pulling");
    EXPECT_TRUE(branch->detached);
    // The status itself is still there, so this shows that the segment also needs a repository
    // root.
    h.app.git.repository_root.reset();
    EXPECT_FALSE(git_branch_status(h.app));
}

// A merge whose MERGE_MSG the test writes, the status naming the merge.
struct MergeMessage : StatusHandler {
    git::test::GitFixture repo;
    // The base class has already set /r. The root that apply sends and the one the window compares
    // it with must both move to the real repository, or the results would be dropped.
    MergeMessage() {
        root = repo.root();
        app.git.repository_root = root;
        app.git.context_slot->context = repo.context();
    }
    void status_with(std::optional<git::GitOperation> operation) {
        git::GitStatus status;
        status.operation = operation;
        apply(std::move(status));
    }
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next status is applied.
    void merge_message(const std::string& text) { std::ofstream(repo.path(".git/MERGE_MSG")) << text; }
    std::string& field() { return app.git_fields.commit_message.text; }
};

TEST(GitStatusWindowThread, AMergeMessageFillsAnEmptyFieldOnce) {
    MergeMessage m;
    // The two lines that begin with # are dropped, the # inside the body line stays, and the blank
    // lines at the end are trimmed.
    m.merge_message("Merge branch 'b'\n\n# Conflicts:\n#\ta.txt\nbody # kept\n\n");
    m.status_with(git::GitOperation::Merge);
    EXPECT_EQ(m.field(), "Merge branch 'b'\n\nbody # kept");

    // Edited: later statuses leave it.
    m.app.git_fields.commit_message.set_text("mine");
    // The merge is the same one and its message has been filled in already, so the file is not put
    // over the typed text.
    m.status_with(git::GitOperation::Merge);
    EXPECT_EQ(m.field(), "mine");

    // The merge ends; a new one fills the emptied field again.
    m.status_with(std::nullopt);
    // Emptied after the merge has ended: a status without an operation is what lets the next
    // operation fill the field again.
    m.app.git_fields.commit_message.set_text("");
    m.merge_message("Merge branch 'c'\n");
    m.status_with(git::GitOperation::CherryPick);
    EXPECT_EQ(m.field(), "Merge branch 'c'");

    // A rebase prefills nothing; a field with blanks only counts as empty;
    // an unreadable file leaves the field.
    m.status_with(git::GitOperation::Rebase);
    m.app.git_fields.commit_message.set_text(" \n ");
    // These bytes are not valid UTF-8, which is what makes the existing file unreadable as a
    // message.
    m.merge_message("\xff\xfe\n");
    m.status_with(git::GitOperation::Revert);
    EXPECT_EQ(m.field(), " \n ");
    // A message that could not be read is not recorded as filled in.
    EXPECT_FALSE(m.app.commit_panel.merge_message_prefilled);
}

// The trust question over a report the trust cache already holds.
struct TrustQuestion : StatusHandler {
    // Shared between the test and the window's context: the test stores reports in it and
    // afterwards reads from it what the window has trusted.
    std::shared_ptr<git::GitTrustCache> cache = std::make_shared<git::GitTrustCache>();
    TrustQuestion() { app.git.context_slot->context = git::GitContext{"git", nullptr, cache}; }
    // The fingerprint identifies the set of findings, and a question is remembered by it. Storing
    // a second report with a new fingerprint stands for changed findings.
    void report(size_t entries, uint64_t fingerprint) {
        auto r = std::make_shared<git::GitTrustReport>();
        for (size_t i = 0; i < entries; ++i)
            r->entries.push_back("hooks/h" + std::to_string(i));
        r->fingerprint = fingerprint;
        cache->store_report(root.native(), r);
    }
    void status() { apply(git::GitStatus{}); }
};

TEST(GitStatusWindow, TheTrustQuestionListsEightFindings) {
    struct Case {
        size_t entries;
        size_t listed;
        bool more;
    };
    // Eight is the limit: 12 findings list eight and add a line with the total, while exactly 8
    // are listed in full without that line.
    for (const Case& c : {Case{12, 8, true}, Case{8, 8, false}, Case{1, 1, false}}) {
        SCOPED_TRACE(c.entries);
        TrustQuestion t;
        t.report(c.entries, 77);
        t.status();
        ASSERT_TRUE(t.app.dialog);
        EXPECT_EQ(t.app.dialog->title, "Do you trust the repository “r”?");
        const std::string& detail = t.app.dialog->detail;
        size_t dots = 0;
        // Each listed finding starts on a line of its own with a dot, the first one after a blank
        // line, so counting this pattern counts the findings shown.
        for (size_t at = detail.find("\n· "); at != std::string::npos; at = detail.find("\n· ", at + 1))
            ++dots;
        EXPECT_EQ(dots, c.listed);
        EXPECT_NE(detail.find(":\n\n· hooks/h0"), std::string::npos) << detail;
        EXPECT_EQ(detail.ends_with("\n…12 items in total"), c.more) << detail;
        ASSERT_EQ(t.app.dialog->buttons.size(), 2u);
        // The order matters to the tests that answer by index: 0 denies and 1 trusts.
        EXPECT_EQ(t.app.dialog->buttons[0].label, "Don’t Trust");
        EXPECT_EQ(t.app.dialog->buttons[1].label, "Trust");
        // Recorded when the question is put, before any answer is given.
        EXPECT_EQ(t.app.git.asked_trust_fingerprints, std::vector<uint64_t>{77});
    }
}

TEST(GitStatusWindow, TheTrustQuestionIsAskedOnceAndWaitsForADialog) {
    TrustQuestion t;
    t.report(2, 5);
    // Another dialog open: not asked, not recorded.
    t.app.dialog.emplace().title = "other";
    t.status();
    EXPECT_EQ(t.app.dialog->title, "other");
    EXPECT_TRUE(t.app.git.asked_trust_fingerprints.empty());
    // Closes the other dialog. Fingerprint 5 was not recorded while that was open, so the next
    // status can still ask about it.
    t.app.answer_dialog(0);
    t.status();
    ASSERT_TRUE(t.app.dialog);

    // Denied: the next status asks nothing, the repository stays untrusted.
    t.app.answer_dialog(0);
    t.status();
    EXPECT_FALSE(t.app.dialog);
    EXPECT_FALSE(t.cache->trusted("/r"));
    // New findings are asked about again.
    t.report(3, 6);
    t.status();
    EXPECT_TRUE(t.app.dialog);

    // A failed status asks nothing; neither does a window not shown yet.
    TrustQuestion quiet;
    quiet.report(2, 5);
    quiet.apply(git::git_error("failed"));
    EXPECT_FALSE(quiet.app.dialog);
    // Without its native window the app counts as not shown. The question is then not recorded
    // either, so it is not lost.
    quiet.app.native_window.reset();
    quiet.status();
    EXPECT_FALSE(quiet.app.dialog);
    EXPECT_TRUE(quiet.app.git.asked_trust_fingerprints.empty());

    // Trusted in the state file with these findings: trusted without a
    // question.
    quiet.app.state.trust_repository("/r", 5);
    // The stored fingerprint 5 equals the one in the report. No dialog is needed for this, so it
    // works even though the native window is still absent.
    quiet.status();
    EXPECT_EQ(quiet.cache->trusted("/r"), 5u);
}

// ---- Real repositories: jobs on their threads.

TEST(GitStatusWindowThread, ResultsSentBeforeTheFirstEventAreAllTakenByIt) {
    GitWindow w;
    w.app.git.repository_root = w.repo.root();
    w.app.git.refresh_job = std::make_shared<platform::ProcessCancel>();
    w.app.git.refresh_number = 2;
    // The two threads may finish in either order. Only number 2 is the current refresh, so the
    // result is the same both ways.
    for (uint64_t number : {1, 2})
        w.app.start_git_job(
            [sender = w.app.results.status.sender, root = w.repo.root(), number]() mutable {
                git::GitStatusResult result;
                result.root = root;
                result.outcome = git::GitStatus{};
                result.refresh = number;
                sender.send(std::move(result));
            },
            UserEvent::GitStatusFinished{});
    // Waiting for both events before handling one makes sure that both results are in the channel
    // already.
    std::vector<std::unique_ptr<UserEvent>> events = w.loop.wait_for(2);
    ASSERT_EQ(events.size(), 2u);
    // This one call empties the channel: it applies result 2 and drops result 1, so the generation
    // rises by one and not by two.
    w.app.handle_user_event(*events[0]);
    EXPECT_TRUE(w.app.git.status) << "the current refresh's result, the other one dropped";
    EXPECT_EQ(w.app.git.status_generation, 1u);
    w.app.needs_redraw = false;
    w.app.handle_user_event(*events[1]);
    EXPECT_EQ(w.app.git.status_generation, 1u);
    EXPECT_FALSE(w.app.needs_redraw) << "an event that finds nothing does nothing";
}

TEST(GitStatusWindowThread, DiscoveryFindsTheRootAboveAndALinkedWorktree) {
    GitWindow w;
    w.repo.write("sub/dir/a.txt", "a\n");
    w.repo.commit_all();
    const fs::path worktree = w.repo.folder() / "wt";
    // With no branch named, git creates one called after the last part of the path, so HEAD in the
    // linked worktree is wt.
    w.repo.git({"worktree", "add", "-q", worktree});
    struct Case {
        fs::path folder;
        fs::path root;
    };
    // The folder sub exists in the linked worktree because the commit made above contains
    // sub/dir/a.txt. It leads to the worktree's own root, not to the main one.
    for (const Case& c : {Case{w.repo.path("sub/dir"), w.repo.root()}, Case{worktree / "sub", worktree}}) {
        SCOPED_TRACE(c.folder);
        w.open(c.folder);
        EXPECT_EQ(w.app.git.repository_root, c.root);
        ASSERT_TRUE(w.settle());
        ASSERT_TRUE(w.app.git.status) << w.app.git.status_error.value_or("");
        EXPECT_EQ(w.app.git.status->head.name, c.root == w.repo.root() ? "main" : "wt");
        // The main worktree and the linked one, seen alike from either.
        EXPECT_EQ(w.app.git.worktrees.size(), 2u) << "a full refresh";
        EXPECT_FALSE(w.app.git.branches.empty());
        // The flags are computed on request, so they have to be updated before they are read.
        w.app.update_panel_flags();
        EXPECT_TRUE(w.app.panel_flags.repository.target);
    }

    // The same folder again starts nothing.
    const uint64_t number = w.app.git.refresh_number;
    w.app.discover_repository();
    EXPECT_EQ(w.app.git.refresh_number, number);
    EXPECT_FALSE(w.app.git.refresh_job);

    // Git turned off: nothing of the repository is left, the Git panel
    // gives way to the file tree.
    w.app.sidebar.view = SidebarView::Commit;
    w.app.focus = Focus::GitPanelField;
    // Changing the setting alone does nothing here; the discovery that follows acts on it.
    w.app.settings.git.enabled = false;
    w.app.discover_repository();
    EXPECT_FALSE(w.app.git.repository_root);
    EXPECT_FALSE(w.app.git.status);
    EXPECT_TRUE(w.app.git.branches.empty());
    EXPECT_TRUE(w.app.git.worktrees.empty());
    EXPECT_TRUE(w.app.tree_git_states().states.empty());
    EXPECT_EQ(w.app.sidebar.view, SidebarView::Files);
    EXPECT_EQ(w.app.focus, Focus::FileTree);
    EXPECT_FALSE(w.app.git.refresh_job);
    w.app.update_panel_flags();
    EXPECT_FALSE(w.app.panel_flags.repository.target);
}

TEST(GitStatusWindowThread, ANewRepositoryResetsWhatBelongedToTheOld) {
    GitWindow w;
    git::test::GitFixture other;
    w.open(w.repo.root());
    ASSERT_TRUE(w.settle());
    // A commit of the old repository running, a message typed, markers kept.
    w.app.commit_panel.busy = true;
    w.app.commit_panel.flat = false;
    w.app.git_fields.commit_message.set_text("half a message");
    w.app.change_markers.head_text_requests.insert(w.repo.path("a.txt"));
    w.app.blame.shown.insert(4);
    w.app.git.busy_operation = "pulling";
    const uint64_t generation = w.app.git.status_generation;

    // Nothing is pumped before the checks below, so they see what the switch itself resets, not
    // what a later status brings.
    w.open(other.root());
    EXPECT_EQ(w.app.git.repository_root, fs::path(other.root()));
    EXPECT_FALSE(w.app.commit_panel.busy);
    EXPECT_FALSE(w.app.commit_panel.flat) << "the view mode stays";
    EXPECT_EQ(w.app.git_fields.commit_message.text, "");
    EXPECT_TRUE(w.app.git_fields.commit_message.undo()) << "one undo away";
    EXPECT_EQ(w.app.git_fields.commit_message.text, "half a message");
    EXPECT_TRUE(w.app.change_markers.head_text_requests.empty());
    EXPECT_TRUE(w.app.blame.shown.empty());
    EXPECT_FALSE(w.app.git.busy_operation);
    EXPECT_FALSE(w.app.git.status);
    EXPECT_GT(w.app.git.status_generation, generation);
    EXPECT_TRUE(w.app.git.refresh_job) << "the new repository's full refresh";
    // The second fixture is declared after the window and so destroyed before it. Its refresh is
    // awaited here so that it does not run on in a repository that is gone.
    ASSERT_TRUE(w.settle());
}

TEST(GitStatusWindowThread, RequestsDuringARefreshGiveExactlyOneMore) {
    GitWindow w;
    w.open(w.repo.root());
    const uint64_t first = w.app.git.refresh_number;
    // No event is handled in this loop, so the first refresh counts as running even if its thread
    // is done. Ten requests therefore leave one flag and start no job.
    for (int i = 0; i < 10; ++i)
        w.app.refresh_git_status();
    EXPECT_EQ(w.app.git.refresh_number, first);
    EXPECT_TRUE(w.app.git.refresh_again);
    // The follow-up starts while the first refresh's event is handled, which shows as a new
    // number.
    ASSERT_TRUE(w.pump_until([&] { return w.app.git.refresh_number != first; }));
    EXPECT_EQ(w.app.git.refresh_number, first + 1);
    EXPECT_FALSE(w.app.git.refresh_again);
    ASSERT_TRUE(w.settle());
    EXPECT_EQ(w.app.git.refresh_number, first + 1);
    EXPECT_FALSE(w.app.git.refresh_job);
}

TEST(GitStatusWindowThread, AwayAndBackAppliesOnlyTheLastResult) {
    GitWindow w;
    git::test::GitFixture other;
    w.repo.write("a.txt", "a\n");
    w.app.folder = w.repo.root();
    w.app.discover_repository();
    // Each switch cancels the refresh under way and starts another. Together with the first
    // discovery that makes three jobs, and all three post an event.
    w.open(other.root());
    w.open(w.repo.root());
    // Taken after the switches, which raise the generation themselves, so that only applied
    // results count from here.
    const uint64_t generation = w.app.git.status_generation;
    // Waiting for three events rather than for settle makes sure the cancelled jobs' results have
    // passed through the window too.
    ASSERT_TRUE(w.pump_until([&] { return w.status_events == 3; }));
    EXPECT_FALSE(w.app.git.refresh_job);
    ASSERT_TRUE(w.app.git.status);
    EXPECT_FALSE(w.app.git.status_error) << "the cancelled first job's failure is not taken";
    EXPECT_EQ(w.app.git.status_generation, generation + 1);
    EXPECT_EQ(git_status_of_path(w.app.tree_git_states(), w.repo.path("a.txt")), UNTRACKED);
}

TEST(GitStatusWindowThread, ANewHeadResetsMarkersAsksForTheLastCommitAndReloadsHistory) {
    GitWindow w;
    w.repo.write("a.txt", "a\n");
    w.repo.commit_all("one");
    w.open(w.repo.root());
    ASSERT_TRUE(w.settle());
    const std::string first = w.app.git.status->head_id.value_or("");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(w.app.change_markers.head_id, first);
    // A history tab, whose generation counts its reloads.
    w.app.documents.open_named("Git Log", new_git_log_tab);
    // The reference is kept across the refreshes below; the tab stays open, and its generation
    // starts at 0.
    const GitLogTab& log = *w.app.active_git_log_tab();
    // Taken out now, so that the reply read at the end can only be the one the second commit
    // caused.
    std::optional<git::CommitPanelResult::LastCommit> reply = w.last_commit_reply();
    ASSERT_TRUE(reply && reply->info);
    EXPECT_EQ(reply->info->subject, "one");

    // The same HEAD: nothing is asked again.
    const uint64_t markers = w.app.change_markers.generation;
    // A placeholder entry that shows whether the exclusions survive: they do while HEAD stays and
    // are cleared once it moves.
    w.app.commit_panel.excluded_hunks[w.repo.path("a.txt")] = {git::ExcludedHunk{}};
    w.app.refresh_git_status();
    ASSERT_TRUE(w.settle());
    EXPECT_EQ(w.app.change_markers.generation, markers);
    EXPECT_FALSE(w.app.commit_panel.excluded_hunks.empty());
    EXPECT_EQ(log.generation, 0u);

    w.repo.write("a.txt", "b\n");
    w.repo.commit_all("two");
    // The panel is made to hold the first commit, which is no longer HEAD when the next status
    // arrives.
    w.app.commit_panel.last_commit.emplace().oid = first;
    w.app.refresh_git_status();
    ASSERT_TRUE(w.settle());
    EXPECT_NE(w.app.git.status->head_id, first);
    EXPECT_EQ(w.app.change_markers.head_id, w.app.git.status->head_id);
    EXPECT_GT(w.app.change_markers.generation, markers);
    EXPECT_TRUE(w.app.commit_panel.excluded_hunks.empty());
    EXPECT_FALSE(w.app.commit_panel.last_commit) << "the old commit's undo banner goes";
    EXPECT_EQ(log.generation, 1u) << "the history reloads";
    reply = w.last_commit_reply();
    ASSERT_TRUE(reply && reply->info);
    EXPECT_EQ(reply->info->subject, "two");
}

TEST(GitStatusWindowThread, ATruncatedStatusIsAnnouncedOnceUntilItIsNot) {
    GitWindow w;
    // Counting from 0 through 10000 gives 10001 empty untracked files, one more than are shown.
    for (int i = 0; i <= 10000; ++i)
        std::ofstream(w.repo.path("f" + std::to_string(i)));
    w.open(w.repo.root());
    // The old notice is removed first, so a returned text can only come from this refresh.
    auto refresh = [&] {
        w.app.notices.error.text.reset();
        w.app.refresh_git_status();
        EXPECT_TRUE(w.settle());
        return w.app.notices.error.text;
    };
    ASSERT_TRUE(w.settle());
    ASSERT_TRUE(w.app.git.status && w.app.git.status->truncated);
    EXPECT_EQ(w.app.notices.error.text, "Too many changed files in the repository; only the first 10000 are shown");
    EXPECT_FALSE(refresh()) << "still truncated";
    // Two files fewer leave 9999, below the limit. A status that is not truncated arms the notice
    // again, and restoring both files to reach 10001 brings it back.
    fs::remove(w.repo.path("f0"));
    fs::remove(w.repo.path("f1"));
    EXPECT_FALSE(refresh());
    EXPECT_FALSE(w.app.git.status->truncated);
    std::ofstream(w.repo.path("f0"));
    std::ofstream(w.repo.path("f1"));
    EXPECT_TRUE(refresh());
}

TEST(GitStatusWindowThread, TrustingRunsAFullRefreshAndLetsHooksRun) {
    GitWindow w;
    // The returned path names a file that the planted programs write to when they run, so its
    // absence shows that none has.
    const std::string marker = git::test::plant_program_settings(w.repo);
    w.open(w.repo.root());
    ASSERT_TRUE(w.settle());
    ASSERT_TRUE(w.app.dialog);
    EXPECT_NE(w.app.dialog->detail.find("\n· core.fsmonitor = "), std::string::npos) << w.app.dialog->detail;
    EXPECT_FALSE(fs::exists(marker)) << "nothing of the repository's ran";
    const uint64_t fingerprint = w.app.git.asked_trust_fingerprints.at(0);

    const uint64_t number = w.app.git.refresh_number;
    w.app.answer_dialog(1);
    // Checked before any event is pumped: the answer itself starts the refresh.
    EXPECT_EQ(w.app.git.refresh_number, number + 1) << "the refresh starts at once";
    ASSERT_TRUE(w.settle());
    EXPECT_FALSE(w.app.dialog) << "trusted now: nothing is asked";
    // Read back from disk, since the trust has to be in the state file and not just in the
    // window's memory.
    const config::AppState disk = config::AppState::read(*w.app.state_path);
    ASSERT_EQ(disk.trustedRepos.size(), 1u);
    EXPECT_EQ(disk.trustedRepos[0], (config::TrustedRepo{w.repo.root(), fingerprint}));

    // A commit runs the repository's hook now.
    w.repo.write("b.txt", "b\n");
    git::CommitRequest commit;
    commit.message = "with hooks";
    // The file is new to git, so it is named among the untracked paths as well as among those to
    // commit.
    commit.paths = {w.repo.path("b.txt")};
    commit.untracked_paths = {w.repo.path("b.txt")};
    // The job shares the window's context slot, so the trust given above holds for it.
    commit.job = {w.app.results.commit.sender, w.repo.root(), w.app.git.context_slot, w.repo.tools()};
    // Runs on this thread, so its result is in the channel when the loop below starts and try_recv
    // needs no waiting.
    git::git_commit_job(std::move(commit));
    bool committed = false;
    // The channel may also hold replies of other kinds, such as a last commit the status asked
    // for; they are passed over.
    while (auto got = w.app.results.commit.receiver.try_recv())
        if (auto* done = std::get_if<git::CommitPanelResult::Commit>(&got.value->kind))
            committed = done->outcome.has_value();
    EXPECT_TRUE(committed);
    EXPECT_NE(git::test::read_text(marker).find("pre-commit"), std::string::npos);
}

} // namespace
