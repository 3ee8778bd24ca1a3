#pragma once
// The window's Git state: the repository its folder lies in, the last status
// of that repository with the lists of its branches, stashes and worktrees,
// the running status refresh and the running operation. Every Git view reads
// it; only the main thread touches it.

#include "zand-app/git/state/tree_git_states.h"
#include "zand-git/context.h"
#include "zand-git/ignore_cache.h"
#include "zand-git/stash.h"
#include "zand-git/status.h"
#include "zand-platform/process_runner.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zand::app {

struct GitState {
    // The work-tree root of the repository (the folder holding `.git`).
    std::optional<std::filesystem::path> repository_root;
    // The last status read successfully.
    std::optional<git::GitStatus> status;
    // The text of the last failed refresh; the commit panel shows it.
    std::optional<std::string> status_error;
    // From the last result that carried reference lists.
    std::vector<git::GitBranchRef> branches;
    std::vector<git::GitStash> stashes;
    std::vector<git::GitWorktree> worktrees;
    // Every changed path with every folder above it (below the root), and
    // the ignored paths: what the file tree colours its rows by. The
    // status's own ignored list moves here (`status` keeps it empty).
    TreeGitStates path_states;
    // Raised by every applied result and every change of repository; views
    // key their caches on it.
    uint64_t status_generation = 0;
    // Present while a status refresh runs: its git runs' cancel handle.
    std::shared_ptr<platform::ProcessCancel> refresh_job;
    // The running refresh's number: each start takes a new one, and a
    // result with another number is an older job's.
    uint64_t refresh_number = 0;
    // A refresh was asked for while one ran.
    bool refresh_again = false;
    // The next refresh also rereads branches, stashes and worktrees.
    bool full_refresh = false;
    // The untrusted-settings fingerprints this window has asked about.
    std::vector<uint64_t> asked_trust_fingerprints;
    // Where every git job of the window finds the located git and the trust
    // cache.
    std::shared_ptr<git::GitContextSlot> context_slot = std::make_shared<git::GitContextSlot>();
    // The root's ignore rules as the folder watcher asks them.
    std::optional<git::GitIgnoreCache> ignore_rules;

    // The running operation's label (as "pulling"); present means busy.
    std::optional<std::string> busy_operation;
    // Raised when an operation starts; the new value is its id.
    uint64_t operation_counter = 0;

    // The login environment the window's git jobs locate git with; none:
    // the process's (a test gives its repository's own).
    std::shared_ptr<tools::ToolEnvironment> environment;
};

} // namespace zand::app
