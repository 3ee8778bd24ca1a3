// Git operations started from the window, run for real on repositories in
// temporary folders (remotes are bare repositories by path), and what the
// window makes of their results.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/operations.h"
#include "zand-app/git/state/git_form_target.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/tests/posted_events.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/settings.h"
#include "zand-git/testing/test_support.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/signals.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using git::test::GitFixture;
namespace fs = std::filesystem;

namespace {

// A window with a loop to post to, working in `repo`.
struct OperationWindow {
    git::test::EnglishMessages english;
    test::PostedEvents loop;
    App app = App::create(loop.proxy(), BenchRun{}, config::Settings{});

    OperationWindow() {
        platform::ignore_sigpipe();
        app.window_id = 5;
    }
    void use(GitFixture& repo) {
        app.git.repository_root = repo.root();
        // The fixture's git and environment: its own home, no system config.
        (void)repo.context();
        app.git.context_slot = repo.slot();
    }
    // Handles posted events until the running operation has ended. A
    // finished operation starts a status refresh, whose result may arrive
    // before the next operation's, so one event is not enough.
    void finish() {
        do {
            for (auto& event : loop.wait_for(1))
                app.handle_user_event(*event);
        } while (app.git.busy_operation);
    }
    std::string info() const { return app.notices.info.text.value_or(""); }
    std::string error() const { return app.notices.error.text.value_or(""); }
    std::vector<fs::path> new_windows() const {
        std::vector<fs::path> out;
        for (const AppRequest& request : *app.shared->requests.borrow())
            if (auto* open = std::get_if<OpenInNewWindowRequest>(&request)) out.push_back(open->folder.value_or(""));
        return out;
    }
};

// A bare remote by path with `main` pushed, and the repository tracking it.
void add_remote(GitFixture& repo, const std::string& bare) {
    repo.git({"init", "-q", "--bare", "-b", "main", bare});
    repo.git({"remote", "add", "origin", bare});
    repo.git({"push", "-q", "-u", "origin", "main"});
}

git::GitBranchRef branch(std::string name, bool remote = false, bool current = false) {
    git::GitBranchRef b;
    b.name = std::move(name);
    b.is_remote = remote;
    b.is_current = current;
    return b;
}

} // namespace

TEST(GitOperationsThread, PullDuringAFetchIsRefusedUntilTheFetchHasEnded) {
    GitFixture repo;
    repo.write("a.txt", "one\n");
    repo.commit_all("first");
    add_remote(repo, repo.folder().mkdir("origin.git"));
    OperationWindow w;
    w.use(repo);

    w.app.start_git_remote_op(MenuActionTag::GitFetch);
    EXPECT_EQ(w.app.git.busy_operation, "fetching");
    w.app.start_git_remote_op(MenuActionTag::GitPull);
    EXPECT_EQ(w.info(), "The previous Git operation hasn’t finished yet");
    EXPECT_EQ(w.app.git.busy_operation, "fetching");
    EXPECT_EQ(w.app.git.operation_counter, 1u);

    w.finish();
    EXPECT_TRUE(w.info().starts_with("Finished fetching")) << w.info() << w.error();
    EXPECT_EQ(w.app.git.busy_operation, std::nullopt);
    w.app.start_git_remote_op(MenuActionTag::GitPull);
    EXPECT_EQ(w.app.git.busy_operation, "pulling");
    w.finish();
    EXPECT_TRUE(w.info().starts_with("Finished pulling")) << w.info() << w.error();
    EXPECT_EQ(w.app.git.busy_operation, std::nullopt);
}

TEST(GitOperationsThread, APullOfAFolderLeftMeanwhileNamesItsRepository) {
    GitFixture repo, other;
    repo.write("a.txt", "one\n");
    repo.commit_all("first");
    add_remote(repo, repo.folder().mkdir("origin.git"));
    OperationWindow w;
    w.use(repo);
    w.app.start_git_remote_op(MenuActionTag::GitPull);
    ASSERT_EQ(w.app.git.busy_operation, "pulling");
    // The window moves to another repository, which starts with a fresh
    // state.
    w.app.git = GitState{};
    w.use(other);
    w.finish();
    EXPECT_EQ(w.info(), "Finished pulling in “repo”");
    EXPECT_EQ(w.app.git.busy_operation, std::nullopt);
    // Nothing of the old repository is refreshed in the new one.
    EXPECT_FALSE(w.app.git.full_refresh);
    w.app.start_git_remote_op(MenuActionTag::GitFetch);
    EXPECT_EQ(w.app.git.busy_operation, "fetching");
    w.finish();
}

TEST(GitOperationsThread, AMergeStoppedByConflictsShowsGitsLineAndCanBeAborted) {
    GitFixture repo;
    repo.write("a.txt", "base\n");
    repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "b"});
    repo.write("a.txt", "theirs\n");
    repo.commit_all("theirs");
    repo.git({"checkout", "-q", "main"});
    repo.write("a.txt", "ours\n");
    repo.commit_all("ours");
    OperationWindow w;
    w.use(repo);

    w.app.start_branch_op(BranchOp::Merge, branch("b"));
    EXPECT_EQ(w.app.git.busy_operation, "merging “b”");
    w.finish();
    EXPECT_EQ(w.error(), "Error merging “b”: CONFLICT (content): Merge conflict in a.txt");
    EXPECT_EQ(w.app.git.busy_operation, std::nullopt);

    // The panel's abort question answered: the merge is aborted.
    w.app.git.status = git::GitStatus{};
    w.app.git.status->operation = git::GitOperation::Merge;
    UserEvent confirmed(EventTarget::of(5), UserEvent::AbortOperationConfirmed{});
    w.app.handle_user_event(confirmed);
    EXPECT_EQ(w.app.git.busy_operation, "aborting the merge");
    w.finish();
    EXPECT_EQ(w.info(), "Finished aborting the merge");
    EXPECT_FALSE(fs::exists(repo.path(".git/MERGE_HEAD")));
    EXPECT_EQ(repo.read("a.txt"), "ours\n");
}

TEST(GitOperationsThread, APushThatPrintsNothingEndsWithoutASummary) {
    GitFixture repo({{"ZAND_FAKE_GIT_OUTPUT_FOR", "push"}, {"ZAND_FAKE_GIT_OUTPUT", ""}});
    repo.write("a.txt", "one\n");
    repo.commit_all("first");
    OperationWindow w;
    w.use(repo);
    git::GitBranchRef main = branch("main", false, true);
    main.upstream = "origin/main";
    w.app.git.branches = {main};
    repo.clear_calls();

    w.app.start_git_remote_op(MenuActionTag::GitPush);
    w.finish();
    EXPECT_EQ(w.info(), "Finished pushing") << w.error();
    // With an upstream the push is plain.
    bool pushed = false;
    for (const git::test::GitCall& call : repo.calls())
        if (call.subcommand() == "push") pushed = !call.has_arg("--set-upstream");
    EXPECT_TRUE(pushed);
}

TEST(GitOperationsThread, ARemoteBranchChecksOutAsItsLocalNameTrackingIt) {
    GitFixture repo;
    repo.write("a.txt", "one\n");
    repo.commit_all("first");
    add_remote(repo, repo.folder().mkdir("origin.git"));
    repo.git({"push", "-q", "origin", "main:feature/x"});
    repo.git({"fetch", "-q", "origin"});
    OperationWindow w;
    w.use(repo);
    w.app.git.branches = {branch("main", false, true), branch("origin/feature/x", true)};

    w.app.start_branch_op(BranchOp::Checkout, branch("origin/feature/x", true));
    EXPECT_EQ(w.app.git.busy_operation, "checking out “feature/x”");
    w.finish();
    EXPECT_EQ(w.error(), "");
    EXPECT_EQ(repo.git({"rev-parse", "--abbrev-ref", "HEAD"}), "feature/x\n");
    EXPECT_EQ(repo.git({"rev-parse", "--abbrev-ref", "feature/x@{upstream}"}), "origin/feature/x\n");
}

TEST(GitOperationsThread, AStashDropAsksThenDropsTheStashItWasAskedAbout) {
    GitFixture repo;
    repo.write("a.txt", "one\n");
    repo.commit_all("first");
    for (std::string change : {"two\n", "three\n"}) {
        repo.write("a.txt", change);
        repo.git({"stash", "push", "-q", "-m", change.substr(0, change.size() - 1)});
    }
    std::string oid = repo.git({"rev-parse", "stash@{1}"}).substr(0, 40);
    git::GitStash older{"stash@{1}", oid, "On main: two"};

    shell::FakeShell shell;
    OperationWindow w;
    w.use(repo);
    // Without a window to ask in nothing is dropped.
    w.app.start_stash_op(StashOpCode::Drop, older);
    EXPECT_FALSE(w.app.dialog);
    EXPECT_EQ(w.app.git.busy_operation, std::nullopt);

    test::give_window(shell, w.app);
    w.app.start_stash_op(StashOpCode::Drop, older);
    ASSERT_TRUE(w.app.dialog);
    EXPECT_EQ(w.app.dialog->title, "Drop stash “two”?");
    // A second question waits for the first.
    w.app.start_stash_op(StashOpCode::Drop, older);
    EXPECT_EQ(w.info(), "A dialog is already open in this window; close it first");

    w.app.answer_dialog(0);
    EXPECT_EQ(w.app.git.busy_operation, "dropping stash “stash@{1}”");
    w.finish();
    EXPECT_EQ(w.info(), "Finished dropping stash “stash@{1}”: Dropped stash@{1} (" + oid + ")") << w.error();
    EXPECT_EQ(repo.git({"stash", "list", "--format=%s"}), "On main: three\n");
}

TEST(GitOperations, ContinueDuringAMergeOpensThePanelAndRunsNoGit) {
    GitFixture repo;
    OperationWindow w;
    w.use(repo);
    repo.clear_calls();
    // No operation under way: nothing at all.
    w.app.git.status = git::GitStatus{};
    w.app.start_git_remote_op(MenuActionTag::GitContinue);
    w.app.start_git_remote_op(MenuActionTag::GitAbort);
    EXPECT_EQ(w.app.git.busy_operation, std::nullopt);
    EXPECT_EQ(w.app.git.operation_counter, 0u);
    EXPECT_FALSE(w.app.dialog);

    w.app.git.status->operation = git::GitOperation::Merge;
    // A refresh runs: the panel's own asks only to follow it.
    w.app.git.refresh_job = std::make_shared<platform::ProcessCancel>();
    w.app.start_git_remote_op(MenuActionTag::GitContinue);
    EXPECT_EQ(w.app.sidebar.view, SidebarView::Commit);
    EXPECT_EQ(w.app.focus, Focus::GitPanelField);
    EXPECT_EQ(w.app.git.busy_operation, std::nullopt);
    EXPECT_EQ(w.app.git.operation_counter, 0u);
    EXPECT_TRUE(repo.calls().empty());
}

TEST(GitOperations, ABranchHeldByAnotherWorktreeOpensThatWorktree) {
    GitFixture repo;
    std::string elsewhere = repo.folder().mkdir("elsewhere");
    OperationWindow w;
    w.use(repo);
    w.app.git.worktrees = {{repo.root(), {git::GitHead::Kind::Branch, "main"}, false, false},
                           {elsewhere, {git::GitHead::Kind::Branch, "topic"}, false, false}};
    repo.clear_calls();

    // The local branch, and the remote branch of that local name.
    w.app.start_branch_op(BranchOp::Checkout, branch("topic"));
    w.app.start_branch_op(BranchOp::Checkout, branch("origin/topic", true));
    EXPECT_EQ(w.new_windows(), (std::vector<fs::path>{elsewhere, elsewhere}));
    EXPECT_EQ(w.app.git.busy_operation, std::nullopt);
    EXPECT_TRUE(repo.calls().empty());

    // The window's own worktree is never opened again; others open here or
    // in a new window.
    w.app.open_worktree_at(0, true);
    w.app.open_worktree_at(2, true);
    EXPECT_EQ(w.new_windows().size(), 2u);
}

TEST(GitOperations, ResultsOfTheWindowsOwnOperationAndOfALeftRepository) {
    git::test::EnglishMessages english;
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    // A window to ask the removal question in.
    test::give_window(shell, app);
    app.git.repository_root = "/work/shop";
    // A refresh runs: one asked for is marked to follow it.
    app.git.refresh_job = std::make_shared<platform::ProcessCancel>();
    auto result = [](std::string root, uint64_t id, git::GitResult<git::GitOperationDone> outcome) {
        git::GitJobResult r;
        r.root = std::move(root);
        r.label = "creating worktree “x”";
        r.operation_id = id;
        r.outcome = std::move(outcome);
        return r;
    };
    auto drain = [&](git::GitJobResult r) {
        app.results.git_results.sender.send(std::move(r));
        UserEvent event(EventTarget::of(0), UserEvent::GitResultsReady{});
        app.handle_user_event(event);
    };
    auto own = [&] {
        app.git.busy_operation = "creating worktree “x”";
        return ++app.git.operation_counter;
    };
    auto new_windows = [&] { return app.shared->requests.borrow()->size(); };
    git::GitOperationDone open_here{"", git::FollowUpOpenFolder{"/work/x", false}};
    git::GitOperationDone open_new{"Copied 3 ignored files", git::FollowUpOpenFolder{"/work/x", true}};
    git::WorktreeCheckFacts facts;
    facts.path = "/work/x";
    git::GitOperationDone check{"", facts};
    git::GitOperationDone nothing{"", git::FollowUpNothing{}};

    // A left repository: reported under its name, a new worktree opens in
    // a new window even when it was meant for this one; the busy marker of
    // the window's own operation stays; a removal check is dropped.
    uint64_t running = own();
    drain(result("/work/old", running, open_here));
    EXPECT_EQ(app.notices.info.text, "Finished creating worktree “x” in “old”");
    EXPECT_EQ(new_windows(), 1u);
    EXPECT_TRUE(app.git.busy_operation);
    drain(result("/work/old", running, git::git_error("fatal: no")));
    EXPECT_EQ(app.notices.error.text, "Error creating worktree “x” in “old”: fatal: no");
    app.notices = {};
    drain(result("/work/old", running, check));
    EXPECT_EQ(app.notices.info.text, std::nullopt);
    EXPECT_FALSE(app.dialog);
    // An older operation's id of this repository is not the running one.
    drain(result("/work/shop", running - 1, open_new));
    EXPECT_TRUE(app.git.busy_operation);

    // The own operation: the summary, a new window and a full refresh.
    app.git.refresh_again = app.git.full_refresh = false;
    drain(result("/work/shop/", running, open_new));
    EXPECT_EQ(app.git.busy_operation, std::nullopt);
    EXPECT_EQ(app.notices.info.text, "Finished creating worktree “x”: Copied 3 ignored files");
    EXPECT_EQ(new_windows(), 3u);
    EXPECT_TRUE(app.git.refresh_again && app.git.full_refresh) << "a full refresh follows";

    // A removal check asks its question and says nothing else.
    app.notices = {};
    drain(result("/work/shop", own(), check));
    ASSERT_TRUE(app.dialog);
    EXPECT_EQ(app.dialog->title, "Remove worktree “x”?");
    EXPECT_EQ(app.notices.info.text, std::nullopt);
    app.answer_dialog(1);

    // The create form waiting for its operation: a failure stays in the
    // form, a success closes it with the notice.
    app.git_form = GitForm{};
    app.git_form->creating = true;
    app.git_form->focused = GitFormTarget::Create;
    app.git_form->creating_op = own();
    drain(result("/work/shop", app.git_form->creating_op, git::git_error("fatal: a branch named 'x' exists")));
    ASSERT_TRUE(app.git_form);
    EXPECT_FALSE(app.git_form->creating);
    EXPECT_EQ(app.git_form->error, "fatal: a branch named 'x' exists");
    EXPECT_EQ(app.git_form->focused, GitFormTarget::Name);
    EXPECT_EQ(app.notices.error.text, std::nullopt);
    app.git_form->creating = true;
    app.git_form->creating_op = own();
    drain(result("/work/shop", app.git_form->creating_op, nothing));
    EXPECT_FALSE(app.git_form);
    EXPECT_EQ(app.notices.info.text, "Finished creating worktree “x”");
}

TEST(GitOperationLabels, ShortIdsAndLocalNames) {
    EXPECT_EQ(short_oid("0123456789abcdef0123456789abcdef01234567"), "0123456");
    EXPECT_EQ(short_oid("01234"), "01234");
    EXPECT_EQ(short_oid(""), "");
    EXPECT_EQ(ref_short_name(branch("origin/feature/x", true)), "feature/x");
    EXPECT_EQ(ref_short_name(branch("origin", true)), "origin");
    EXPECT_EQ(ref_short_name(branch("feature/x")), "feature/x");
    git::test::EnglishMessages english;
    EXPECT_EQ(stash_menu_label(0), "Apply");
    EXPECT_EQ(stash_menu_label(1), "Pop");
    EXPECT_EQ(stash_menu_label(7), "Drop…");
}
