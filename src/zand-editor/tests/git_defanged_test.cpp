// A repository that would run its own programs during ordinary git commands
// runs none of them until it is trusted.

#include "git_test_support.h"

#include "zand-config/state_file.h"
#include "zand-editor/git_blob.h"
#include "zand-editor/git_commit.h"
#include "zand-editor/git_status.h"
#include "zand-editor/git_trust.h"

#include <set>

using namespace zand::editor;
using namespace zand::editor::test;

namespace {

// Runs one panel job to its end and returns its result. The sender goes into the request itself
// when that is a CommitPanelJob, otherwise into the CommitPanelJob it carries as job. try_recv
// does not wait, so the job must send before it returns. std::get throws if the result is of
// another kind than Kind.
template <class Kind, class Job, class Request> Kind run_panel_job(Job job, Request request) {
    auto [sender, receiver] = zand::platform::make_channel<CommitPanelResult>();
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
    std::string marker = repo.folder() / "marker";
    // Every program writes its name to the marker; filters pass their input on.
    std::string program = repo.folder().write("program.sh", "#!/bin/sh\necho \"$0 $*\" >> '" + marker + "'\n", 0755);
    std::string filter = repo.folder().write("filter.sh", "#!/bin/sh\necho \"$0 $*\" >> '" + marker + "'\ncat\n", 0755);
    // Ties every path to the filter and diff drivers named x, so the filter.x and diff.x settings
    // below apply to a.txt.
    repo.write(".gitattributes", "* filter=x diff=x\n");
    repo.write("a.txt", "a\n");
    // This commit comes before the hooks and settings exist. Git ignores a filter attribute whose
    // driver is not configured, so the setup commit goes through plainly.
    repo.commit_all();
    for (std::string hook : {"pre-commit", "commit-msg", "post-commit", "post-checkout", "post-index-change",
                             "reference-transaction", "pre-auto-gc", "post-rewrite", "prepare-commit-msg"})
        repo.write("hooks/" + hook, "#!/bin/sh\necho " + hook + " >> '" + marker + "'\n", 0755);
    // Each program here is one that git itself would start. With required set, a failing filter is
    // an error and not a silent pass-through.
    for (auto [key, value] : std::initializer_list<std::pair<std::string, std::string>>{
             {"core.fsmonitor", program},
             {"core.hooksPath", "hooks"},
             {"core.pager", program},
             {"diff.external", program},
             {"filter.x.clean", filter},
             {"filter.x.smudge", filter},
             {"filter.x.required", "true"},
             {"diff.x.textconv", program},
         })
        repo.git({"config", key, value});
    repo.write("a.txt", "a\n"); // the same content, newer: status must look again
    // Setup may have left a marker; remove accepts a missing file. From here on the marker's
    // existence means that a program ran, and clear_calls limits subcommands() to the calls below.
    std::filesystem::remove(marker);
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
    // The sender stays empty here. run_panel_job takes its request by value and fills in the copy,
    // so this job can serve every request below.
    CommitPanelJob job{{}, repo.root(), repo.slot(), repo.tools()};
    auto last = run_panel_job<CommitPanelResult::LastCommit>(git_last_commit_info_job, job);
    // The undo request below dereferences info, so the test cannot go on without it.
    ASSERT_TRUE(last.info);

    CommitRequest commit;
    commit.message = "refused";
    commit.paths = {repo.path("a.txt")};
    commit.job = job;
    auto committed = run_panel_job<CommitPanelResult::Commit>(git_commit_job, commit);
    ASSERT_FALSE(committed.outcome);
    EXPECT_TRUE(committed.outcome.error().message.starts_with("This repository is set up to run programs"))
        << committed.outcome.error().message;
    // Restoring a file normally makes git run the smudge filter, so rollback has to be refused
    // like the commit.
    RollbackRequest rollback;
    rollback.restore_paths = {repo.path("a.txt")};
    rollback.job = job;
    EXPECT_FALSE(run_panel_job<CommitPanelResult::Rollback>(git_rollback_job, rollback).outcome);
    EXPECT_FALSE(
        run_panel_job<CommitPanelResult::UndoCommit>(git_undo_commit_job, UndoCommitRequest{*last.info, job}).outcome);

    // Covers the reads and the three refused operations together; on failure the marker's text
    // names what ran.
    EXPECT_FALSE(std::filesystem::exists(marker)) << read_text(marker);
    // A refused operation must not start a changing command such as commit either, even one that
    // happens to run no program.
    const std::set<std::string> reads = {"config", "status", "cat-file", "log"};
    for (const std::string& sub : repo.subcommands())
        EXPECT_TRUE(reads.count(sub)) << sub;

    // Trusted through the state file: the same commit runs its hook.
    std::string state_path = repo.folder() / "state/state.json";
    zand::config::AppState state;
    // Trust is recorded for the root together with the fingerprint of its present settings.
    uint64_t fingerprint = git_untrusted_settings(context, repo.root())->fingerprint;
    zand::config::update_state_file(state_path, state, [&](zand::config::AppState& s) {
        s.trust_repository(repo.root(), fingerprint);
    });
    // The state is read back from disk, so this checks what was saved and not just the object in
    // memory; nullptr means there is nothing to ask.
    EXPECT_EQ(git_trust_to_ask(context, repo.root(), zand::config::AppState::read(state_path), {}), nullptr);
    repo.write("a.txt", "changed\n");
    // Paths and job are still those of the refused request, so trust and the changed file make the
    // difference.
    commit.message = "trusted";
    auto trusted = run_panel_job<CommitPanelResult::Commit>(git_commit_job, commit);
    ASSERT_TRUE(trusted.outcome) << trusted.outcome.error().message;
    ASSERT_TRUE(std::filesystem::exists(marker));
    EXPECT_NE(read_text(marker).find("pre-commit"), std::string::npos);
}
