// A repository that would run its own programs during ordinary git commands
// runs none of them until it is trusted.

#include "operation_support.h"

#include "zand-config/state_file.h"
#include "zand-git/blob.h"
#include "zand-git/commit.h"
#include "zand-git/log_stream.h"
#include "zand-git/status.h"
#include "zand-git/sync.h"
#include "zand-git/trust.h"
#include "zand-git/worktrees.h"

#include <set>

using namespace zand::git;
using namespace zand::git::test;

namespace {

// Runs one panel job to its end on this thread and returns its answer. A fresh channel per run
// keeps an earlier job's answer from being taken for this one. try_recv does not wait, so the job
// must have sent before it returns, and std::get throws if the answer is another kind than the one
// the caller named.
template <class Kind, class Job, class Request> Kind run_panel_job(Job job, Request request) {
    auto [sender, receiver] = zand::platform::make_channel<CommitPanelResult>();
    // A bare CommitPanelJob holds the sender itself, while the other requests hold it in their
    // nested job. The branch has to be if constexpr, because the member named in the untaken
    // branch need not exist in Request.
    if constexpr (std::is_same_v<Request, CommitPanelJob>)
        request.sender = sender;
    else
        request.job.sender = sender;
    job(std::move(request));
    auto got = receiver.try_recv();
    EXPECT_TRUE(got);
    return std::get<Kind>(std::move(got.value->kind));
}

} // namespace

TEST(GitDefanged, UntrustedRepositoryRunsNothingOfItsOwn) {
    EnglishMessages english;
    GitFixture repo;
    std::string marker = plant_program_settings(repo);
    repo.clear_calls();

    GitStatusRequest status;
    status.root = repo.root();
    status.slot = repo.slot();
    status.environment = repo.tools();
    GitStatusResult result = git_status_run(status);
    ASSERT_TRUE(result.outcome) << result.outcome.error().message;
    GitContext context = repo.context();
    auto blob = git_read_blob(context, repo.root(), "HEAD", repo.path("a.txt"),
                              std::make_shared<zand::platform::ProcessCancel>());
    ASSERT_TRUE(blob) << blob.error().message;
    EXPECT_EQ(*blob, "a\n");
    // The sender stays empty here. run_panel_job takes its request by value and fills in the
    // sender on that copy, so the same job can go into the requests below.
    CommitPanelJob job{{}, repo.root(), repo.slot(), repo.tools()};
    auto last = run_panel_job<CommitPanelResult::LastCommit>(git_last_commit_info_job, job);
    ASSERT_TRUE(last.info);
    GitLogPageRequest log;
    log.root = repo.root();
    log.filter.path = repo.path("a.txt");
    log.page_size = 10;
    log.slot = repo.slot();
    log.environment = repo.tools();
    auto page = git_log_page(log);
    ASSERT_TRUE(page) << page.error().message;
    EXPECT_EQ(page->commits.size(), 1u);
    page->stream.reset();

    CommitRequest commit;
    commit.message = "refused";
    commit.paths = {repo.path("a.txt")};
    commit.job = job;
    auto committed = run_panel_job<CommitPanelResult::Commit>(git_commit_job, commit);
    ASSERT_FALSE(committed.outcome);
    // Only the opening words are compared, which is enough to tell the trust refusal from another
    // failure of the commit.
    EXPECT_TRUE(committed.outcome.error().message.starts_with("This repository is set up to run programs"))
        << committed.outcome.error().message;
    RollbackRequest rollback;
    rollback.restore_paths = {repo.path("a.txt")};
    rollback.job = job;
    EXPECT_FALSE(run_panel_job<CommitPanelResult::Rollback>(git_rollback_job, rollback).outcome);
    EXPECT_FALSE(
        run_panel_job<CommitPanelResult::UndoCommit>(git_undo_commit_job, UndoCommitRequest{*last.info, job}).outcome);

    EXPECT_FALSE(std::filesystem::exists(marker)) << read_text(marker);
    // The marker shows only programs that ran, so the git commands are checked too: a refused job
    // that still got as far as an add or a reset would be found here.
    const std::set<std::string> reads = {"config", "status", "cat-file", "log"};
    for (const std::string& sub : repo.subcommands())
        EXPECT_TRUE(reads.count(sub)) << sub;

    // Trusted through the state file: the same commit runs its hook.
    std::string state_path = repo.folder() / "state/state.json";
    zand::config::AppState state;
    // Trust is stored for a root together with the fingerprint of its settings, so the fingerprint
    // is taken while the repository is still untrusted and there is a report to read it from.
    uint64_t fingerprint = git_untrusted_settings(context, repo.root())->fingerprint;
    zand::config::update_state_file(state_path, state, [&](zand::config::AppState& s) {
        s.trust_repository(repo.root(), fingerprint);
    });
    // The state is read back from disk, so this checks what was saved and not the object in
    // memory. A null pointer means nothing is left to ask.
    EXPECT_EQ(git_trust_to_ask(context, repo.root(), zand::config::AppState::read(state_path), {}), nullptr);
    // Gives the commit something to record. Apart from its message the request is the one refused
    // earlier, so it carries no sign of trust itself.
    repo.write("a.txt", "changed\n");
    commit.message = "trusted";
    auto trusted = run_panel_job<CommitPanelResult::Commit>(git_commit_job, commit);
    ASSERT_TRUE(trusted.outcome) << trusted.outcome.error().message;
    ASSERT_TRUE(std::filesystem::exists(marker));
    // The marker's text names the hook, which tells a pre-commit run from that of another planted
    // program.
    EXPECT_NE(read_text(marker).find("pre-commit"), std::string::npos);
}

TEST(GitDefanged, UntrustedRepositoryRefusesEveryOperation) {
    EnglishMessages english;
    GitFixture repo;
    std::string marker = plant_program_settings(repo);
    std::string remote = repo.folder() / "remote.git";
    repo.git({"init", "-q", "--bare", remote});
    repo.git({"remote", "add", "origin", remote});
    repo.git({"branch", "other"});
    // Points refs/stash at HEAD and starts its reflog, which git stash list reads, so an entry
    // exists without running git stash.
    repo.git({"update-ref", "--create-reflog", "-m", "a stash", "refs/stash", "HEAD"});
    std::string stash = repo.git({"rev-parse", "refs/stash"});
    // Drops the newline that rev-parse prints after the id.
    stash.pop_back();
    std::string file = repo.path("a.txt");
    std::string folder = repo.folder() / "wt";
    std::filesystem::remove(marker); // the hooks ran for the set-up's own git
    repo.clear_calls();

    // Each entry binds one job to its arguments and leaves the request open for the loop to
    // supply. Some could not succeed even with trust, such as continuing a merge when none is in
    // progress. They too must fail with the trust message, so the trust check has to come before a
    // job's own checks.
    const std::vector<std::function<void(OperationRequest)>> jobs = {
        [&](auto r) { git_tag_job(std::move(r), {"t", "HEAD"}); },
        [&](auto r) { git_stash_apply_job(std::move(r), stash); },
        [&](auto r) { git_stash_pop_job(std::move(r), stash); },
        [&](auto r) { git_stash_drop_job(std::move(r), stash); },
        [&](auto r) { git_switch_job(std::move(r), "other"); },
        [&](auto r) { git_merge_job(std::move(r), "other"); },
        [&](auto r) { git_rebase_job(std::move(r), "other"); },
        [&](auto r) { git_delete_branch_job(std::move(r), "other"); },
        [&](auto r) { git_switch_track_job(std::move(r), {"other", "origin/other", true}); },
        [&](auto r) { git_create_branch_job(std::move(r), {"new", std::nullopt, true}); },
        [&](auto r) { git_fetch_job(std::move(r)); },
        [&](auto r) { git_pull_job(std::move(r)); },
        [&](auto r) { git_push_job(std::move(r), true); },
        [&](auto r) { git_push_job(std::move(r), false); },
        [&](auto r) { git_continue_job(std::move(r), GitOperation::Merge); },
        [&](auto r) { git_abort_job(std::move(r), GitOperation::Rebase); },
        [&](auto r) { git_stash_push_job(std::move(r), "m"); },
        [&](auto r) { git_add_job(std::move(r), file); },
        [&](auto r) { git_checkout_detached_job(std::move(r), "HEAD"); },
        [&](auto r) { git_reset_hard_job(std::move(r), "HEAD"); },
        [&](auto r) { git_reset_job(std::move(r), {"HEAD", ResetMode::Soft}); },
        [&](auto r) { git_revert_job(std::move(r), {"HEAD", false}); },
        [&](auto r) { git_cherry_pick_job(std::move(r), {"HEAD", false}); },
        [&](auto r) { git_rebase_continue_job(std::move(r), {file}); },
        [&](auto r) { git_sync_job(std::move(r)); },
        [&](auto r) { git_worktree_add_branch_job(std::move(r), {"wb", folder, std::nullopt, {"*"}, false}); },
        [&](auto r) { git_worktree_add_tracking_job(std::move(r), {folder, "other", "other", true, {"*"}, false}); },
        [&](auto r) { git_worktree_add_detached_job(std::move(r), {folder, "HEAD", {"*"}, false}); },
        [&](auto r) { git_worktree_prune_job(std::move(r)); },
        [&](auto r) { git_worktree_check_job(std::move(r), {{GitHead::Kind::Detached, ""}, repo.root()}); },
        [&](auto r) { git_worktree_remove_job(std::move(r), {folder, "other"}); },
    };
    for (size_t i = 0; i < jobs.size(); ++i) {
        std::string error = error_of(run_operation(repo, jobs[i]));
        EXPECT_TRUE(error.starts_with("This repository is set up to run programs")) << i << ": " << error;
    }
    EXPECT_FALSE(std::filesystem::exists(marker)) << read_text(marker);
    EXPECT_FALSE(std::filesystem::exists(folder));
    // Only reads ran: the trust check's listing and the stash look-ups.
    for (const GitCall& call : repo.calls()) {
        std::vector<std::string> args = command_args(call);
        // git stash both reads and writes, so the subcommand alone does not decide: stash list
        // passes and stash drop does not. args[1] is looked at only when args[0] is stash.
        bool read = args[0] == "config" || (args[0] == "stash" && args[1] == "list");
        EXPECT_TRUE(read) << args[0];
    }
}
