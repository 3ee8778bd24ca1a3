#pragma once
// The status job: what changed in the repository and how, what HEAD is, the
// ahead and behind counts, the operation in progress and the conflicted files
// that still hold markers, and on a full refresh the branches, stashes and
// worktrees.
//
// The job blocks on git; it runs on its own job thread and touches shared
// state only through the context slot, the trust cache and its channel.

#include "zand-git/repository.h"
#include "zand-git/stash.h"
#include "zand-platform/channel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zand::git {

// The state of one side (index or work tree) of a changed path; a larger
// code wins where one kind stands for several. Unchanged is no value.
enum class GitFileStatus : uint8_t {
    Deleted = 0,
    Untracked = 1,
    Added = 2,
    Renamed = 3,
    Modified = 4,
    Conflicted = 5,
};

struct GitStatusEntry {
    // Absolute: the root joined with git's path.
    std::string path;
    // Renames and copies: where the file came from, absolute.
    std::optional<std::string> original_path;
    // An untracked folder git reported as a whole ("dir/").
    bool is_directory = false;
    std::optional<GitFileStatus> index;
    std::optional<GitFileStatus> worktree;
    bool operator==(const GitStatusEntry&) const = default;
};

struct GitHead {
    enum class Kind : uint8_t { Unknown, Branch, Detached };
    Kind kind = Kind::Unknown;
    // The branch name, or the first 7 characters of the detached commit.
    std::string name;
    bool operator==(const GitHead&) const = default;
};

// At most this many changed entries are kept.
inline constexpr size_t GIT_STATUS_ENTRY_LIMIT = 10000;

struct GitStatus {
    GitHead head;
    // Absent on an unborn branch.
    std::optional<std::string> head_id;
    uint32_t ahead = 0;
    uint32_t behind = 0;
    std::vector<GitStatusEntry> entries;
    // Entries were dropped at GIT_STATUS_ENTRY_LIMIT.
    bool truncated = false;
    // Ignored files and folders git listed, absolute, without a trailing "/".
    std::vector<std::string> ignored;
    // Conflicted entries whose file still holds a complete conflict region.
    std::vector<std::string> unresolved_conflicts;
    std::optional<GitOperation> operation;
    bool operator==(const GitStatus&) const = default;
};

struct GitBranchRef {
    // Without "refs/heads/" or "refs/remotes/" (a remote branch keeps its
    // remote's name).
    std::string name;
    std::string commit_id{};
    // The upstream's short name; never for remote-tracking branches.
    std::optional<std::string> upstream{};
    bool is_remote = false;
    bool is_current = false;
    bool operator==(const GitBranchRef&) const = default;
};

struct GitWorktree {
    // Canonical when that can be made, else as git printed it.
    std::string path;
    // Branch (the name), Detached (7 characters) or Unknown (neither known).
    GitHead head;
    bool locked = false;
    bool prunable = false;
    bool operator==(const GitWorktree&) const = default;
};

struct GitRefListing {
    // Local branches by name, then remote-tracking branches by name.
    std::vector<GitBranchRef> branches;
    std::vector<GitStash> stashes;
    // Absent when the listing failed.
    std::optional<std::vector<GitWorktree>> worktrees;
    bool operator==(const GitRefListing&) const = default;
};

struct GitStatusResult {
    GitResult<GitStatus> outcome = git_error({});
    // The root of the request.
    std::string root;
    // With a full listing that was asked for and a status that succeeded.
    std::optional<GitRefListing> refs;
    // The request's refresh number, echoed so the window can drop a reply
    // to an older request.
    uint64_t refresh = 0;
};

struct GitStatusRequest {
    platform::Sender<GitStatusResult> sender;
    std::string root;
    // Cancelled by the window when it discovers another repository.
    std::shared_ptr<platform::ProcessCancel> cancel = std::make_shared<platform::ProcessCancel>();
    // Also list branches, stashes and worktrees.
    bool full_listing = false;
    std::shared_ptr<GitContextSlot> slot;
    std::shared_ptr<tools::ToolEnvironment> environment;
    uint64_t refresh = 0;
};

// The job body: one GitStatusResult on the request's channel (a closed
// channel drops it).
void git_status_job(GitStatusRequest request);

// The status of the root, without the channel: what the job sends.
GitStatusResult git_status_run(const GitStatusRequest& request);

} // namespace zand::git
