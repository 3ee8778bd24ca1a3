#pragma once
// The operations a window runs on its repository with one git command each
// (switch, merge, rebase, branches, tags, fetch, pull, push, stashes,
// continue and abort, staging a resolved file, the history tab's commands),
// and the records every operation job shares: the request it receives, the
// result it sends back and the follow-up it asks of the window.
//
// Each job blocks on git, runs on its own job thread, owns its request and
// sends exactly one GitJobResult on the request's channel (a closed channel
// drops it). Jobs share only the context slot and the trust cache.

#include "zand-git/repository.h"
#include "zand-git/stash.h"
#include "zand-git/status.h"
#include "zand-platform/channel.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zand::git {

// What git_worktree_check_job found out about one worktree before removal.
struct WorktreeCheckFacts {
    // The worktree's folder, as given.
    std::string path;
    // For a branch head.
    std::optional<std::string> branch;
    // Changed tracked paths, staged or not, deletions included.
    uint64_t modified = 0;
    uint64_t untracked = 0;
    // Commits reachable from the worktree's HEAD and from no branch, tag or
    // remote-tracking branch; 0 for a branch head.
    uint64_t unreachable = 0;
    // The branch is contained in its upstream (else in the repository's
    // HEAD); false unless the head is a branch.
    bool merged = false;
    bool operator==(const WorktreeCheckFacts&) const = default;
};

// What the window does after a successful operation, chosen by the job; the
// variant's index is the follow-up's code.
struct FollowUpNothing {
    bool operator==(const FollowUpNothing&) const = default;
};
struct FollowUpFullRefresh {
    bool operator==(const FollowUpFullRefresh&) const = default;
};
// A worktree the job created.
struct FollowUpOpenFolder {
    std::string path;
    bool new_window = false;
    bool operator==(const FollowUpOpenFolder&) const = default;
};
using GitFollowUp = std::variant<FollowUpNothing, FollowUpFullRefresh, FollowUpOpenFolder, WorktreeCheckFacts>;

struct GitOperationDone {
    // Possibly empty; for most jobs git's first non-blank line.
    std::string summary;
    GitFollowUp follow_up;
    bool operator==(const GitOperationDone&) const = default;
};

struct GitJobResult {
    // The request's root, label and id, unchanged.
    std::string root;
    std::string label;
    GitResult<GitOperationDone> outcome = git_error({});
    uint64_t operation_id = 0;
};

// What every operation job receives by value. The action's own data is the
// job's second argument.
struct OperationRequest {
    platform::Sender<GitJobResult> sender;
    // The work tree in which git runs.
    std::string root;
    // The finished text of the running operation (the window's busy marker).
    std::string label;
    uint64_t operation_id = 0;
    std::shared_ptr<GitContextSlot> slot;
    std::shared_ptr<tools::ToolEnvironment> environment;
};

// Runs `body` with the located git (or sends git_unusable_message without
// running it) and sends its outcome with the request's root, label and id.
void run_operation_job(const OperationRequest& request,
                       const std::function<GitResult<GitOperationDone>(const GitContext&)>& body);

// Action data.
struct TagAction {
    std::string tag;
    std::string commit;
};
struct SwitchTrackAction {
    std::string local_branch;
    // Remote, "/", branch.
    std::string remote_branch;
    bool local_exists = false;
};
struct CreateBranchAction {
    std::string name;
    std::optional<std::string> start_point;
    bool check_out = false;
};
enum class ResetMode : uint8_t { Soft, Mixed };
struct ResetAction {
    std::string commit;
    ResetMode mode = ResetMode::Mixed;
};
// A revert or cherry-pick; a merge commit (two or more parents) takes its
// first parent as the mainline.
struct PickAction {
    std::string commit;
    bool is_merge = false;
};
enum class StashVerb : uint8_t { Apply, Pop, Drop };

// The twenty-three one-command operations. Values from the user or the
// repository follow "--end-of-options", paths are literal pathspecs after
// "--", so nothing is ever read as an option or a pattern.
void git_tag_job(OperationRequest request, TagAction action);
void git_stash_apply_job(OperationRequest request, std::string stash_oid);
void git_stash_pop_job(OperationRequest request, std::string stash_oid);
void git_stash_drop_job(OperationRequest request, std::string stash_oid);
void git_switch_job(OperationRequest request, std::string branch);
void git_merge_job(OperationRequest request, std::string ref);
void git_rebase_job(OperationRequest request, std::string onto);
void git_delete_branch_job(OperationRequest request, std::string branch);
void git_switch_track_job(OperationRequest request, SwitchTrackAction action);
void git_create_branch_job(OperationRequest request, CreateBranchAction action);
void git_fetch_job(OperationRequest request);
void git_pull_job(OperationRequest request);
// Without an upstream, pushes HEAD to the first remote git lists and sets
// it as the upstream.
void git_push_job(OperationRequest request, bool has_upstream);
void git_continue_job(OperationRequest request, GitOperation operation);
void git_abort_job(OperationRequest request, GitOperation operation);
// Untracked files are stashed too; an empty message passes none.
void git_stash_push_job(OperationRequest request, std::string message);
// Stages one file (an absolute path).
void git_add_job(OperationRequest request, std::string path);
void git_checkout_detached_job(OperationRequest request, std::string commit);
void git_reset_hard_job(OperationRequest request, std::string commit);
void git_reset_job(OperationRequest request, ResetAction action);
void git_revert_job(OperationRequest request, PickAction action);
void git_cherry_pick_job(OperationRequest request, PickAction action);
// Stages the paths (deletions included) when there are any, then continues
// the rebase; a failed staging leaves the rebase where it was.
void git_rebase_continue_job(OperationRequest request, std::vector<std::string> paths);

// "merge", "rebase", "cherry-pick", "revert".
std::string_view git_operation_subcommand(GitOperation operation);

// Finds the stash by its commit id just before acting (positions shift as
// stashes come and go) and runs "stash <verb> --end-of-options stash@{n}".
GitResult<std::string> git_stash_command(const GitContext& context, std::string_view root, StashVerb verb,
                                         std::string_view oid);

// The remote `push` sets as upstream: the first line of "git remote"
// output, trimmed, that is neither empty nor begins with "-".
std::optional<std::string> first_remote_name(std::string_view remote_output);

} // namespace zand::git
