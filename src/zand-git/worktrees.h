#pragma once
// Linked worktrees: creating one (a new branch, an existing or remote
// branch, a commit) with the ignored files the user asked for copied in,
// pruning stale records, and the two halves of removal: what would be lost,
// then git's record and the branch.
//
// Each job blocks on git, runs on its own job thread and sends one
// GitJobResult whose follow-up tells the window what to do next.

#include "zand-git/operations.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace zand::git {

// Folders are paths (bytes, as the file system names them); git gets them as
// given. `copy_patterns` is git.worktreeCopy, empty when copying is off.
struct WorktreeAddBranchAction {
    std::string branch;
    std::string folder;
    std::optional<std::string> start_point;
    std::vector<std::string> copy_patterns;
    bool new_window = false;
};
struct WorktreeAddTrackingAction {
    std::string folder;
    std::string local_branch;
    // As listed: for a remote-tracking branch, remote, "/", name.
    std::string listed_branch;
    bool local_exists = false;
    std::vector<std::string> copy_patterns;
    bool new_window = false;
};
struct WorktreeAddDetachedAction {
    std::string folder;
    std::string commit;
    std::vector<std::string> copy_patterns;
    bool new_window = false;
};
struct WorktreeCheckAction {
    GitHead head;
    std::string folder;
};
struct WorktreeRemoveAction {
    std::string folder;
    std::optional<std::string> branch;
};

// Success opens the new folder; the summary tells what was copied.
void git_worktree_add_branch_job(OperationRequest request, WorktreeAddBranchAction action);
void git_worktree_add_tracking_job(OperationRequest request, WorktreeAddTrackingAction action);
void git_worktree_add_detached_job(OperationRequest request, WorktreeAddDetachedAction action);
// Success asks for a full status refresh.
void git_worktree_prune_job(OperationRequest request);
// Success carries the WorktreeCheckFacts.
void git_worktree_check_job(OperationRequest request, WorktreeCheckAction action);
// After the window moved the folder to the trash: git's record, then the
// branch when one is named (refused by git unless merged).
void git_worktree_remove_job(OperationRequest request, WorktreeRemoveAction action);

// Copies the ignored files and folders of `source` that the patterns select
// (gitignore lines in order: "!" keeps out, a trailing "/" matches folders
// only) into `target`, never over anything that exists there. The count of
// entries copied (a folder counts once), or the text of what went wrong;
// entries copied before a failure stay.
std::expected<uint64_t, std::string> copy_ignored_to_worktree(const GitContext& context, std::string_view source,
                                                              std::string_view target,
                                                              std::span<const std::string> patterns,
                                                              std::shared_ptr<platform::ProcessCancel> cancel);
// "Couldn't copy “entry”: error".
std::string copy_failed_message(std::string_view entry, std::string_view error);

// The non-empty NUL-separated entries of "ls-files -z" output.
std::vector<std::string_view> split_nul_entries(std::string_view output);
// Modified and untracked counts of "status --porcelain -z --no-renames"
// output: a record beginning with "??" is untracked, any other modified.
std::pair<uint64_t, uint64_t> count_worktree_status(std::string_view output);
// The upstream in "%(refname) NUL %(upstream)" lines for `ref`.
std::optional<std::string> upstream_of_ref(std::string_view output, std::string_view ref);

} // namespace zand::git
