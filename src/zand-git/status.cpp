/*
 * Runs git status for one request and packs what it finds into one result. The run gets the git
 * context, inspects the repository's configuration, reads the porcelain listing, then looks up the
 * operation in progress and the conflicted files that still hold markers. A failure in one of the
 * first three steps ends the run with that error as the outcome. Branches, stashes and worktrees
 * come last, and their failures leave the outcome as it is.
 */
#include "zand-git/status.h"

#include "zand-git/conflict_regions.h"
#include "zand-git/parse.h"
#include "zand-git/trust.h"
#include "zand-i18n/cached_message.h"
#include "zand-platform/path_components.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace zand::git {

namespace {

platform::ProcessCommand with_args(platform::ProcessCommand command, std::initializer_list<std::string_view> args) {
    for (std::string_view arg : args)
        command.args.emplace_back(arg);
    return command;
}

// With a null buffer realpath allocates the result with malloc, hence the deleter that calls free.
// A path that can't be resolved, such as a worktree whose folder was deleted, comes back
// unchanged.
std::string canonical_or_same(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : path;
}

// The listings fail independently: a failed branch or stash listing leaves an empty vector, and
// the others are still tried.
GitRefListing list_refs(const GitContext& context, const GitStatusRequest& request) {
    GitRefListing refs;
    auto branches = git_run_capture(
        with_args(git_command(context, request.root),
                  {"for-each-ref", "--format=%(refname)%00%(HEAD)%00%(upstream:short)%00%(objectname)", "refs/heads",
                   "refs/remotes"}),
        GIT_LISTING_TIMEOUT, request.cancel);
    if (branches) refs.branches = parse_branch_refs(*branches);
    auto stashes = git_stash_list(context, request.root, request.cancel);
    if (stashes) refs.stashes = std::move(*stashes);
    // Only a repository with linked worktrees has the folder; without it the
    // list is the main worktree's alone and git is not asked.
    auto common = git_common_dir(request.root);
    struct stat st;
    if (!common || ::stat(platform::path_join(*common, "worktrees").c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        // An engaged but empty list, which callers can tell from the absent one that a failed
        // listing leaves.
        refs.worktrees.emplace();
        return refs;
    }
    auto listing = git_run_capture(
        with_args(git_command(context, request.root), {"worktree", "list", "--porcelain", "-z"}),
        GIT_LISTING_TIMEOUT, request.cancel);
    if (listing) {
        refs.worktrees = parse_worktree_list(*listing);
        for (GitWorktree& worktree : *refs.worktrees)
            worktree.path = canonical_or_same(worktree.path);
    }
    return refs;
}

} // namespace

GitStatusResult git_status_run(const GitStatusRequest& request) {
    GitStatusResult result;
    result.root = request.root;
    result.refresh = request.refresh;
    auto context = git_context(*request.slot, request.environment);
    if (!context) {
        result.outcome = git_error(context.error().text());
        return result;
    }
    // Every refresh reads the configuration and hooks again, so the trust
    // report of what follows is current.
    if (auto inspected = inspect_repository_config(*context, request.root); !inspected) {
        result.outcome = std::unexpected(std::move(inspected).error());
        return result;
    }
    auto output = git_run_capture(with_args(git_command(*context, request.root),
                                            {"status", "--porcelain=v2", "-z", "--branch", "--untracked-files=all",
                                             "--ignored=matching", "--ignore-submodules=dirty"}),
                                  GIT_LISTING_TIMEOUT, request.cancel);
    if (!output) {
        result.outcome = std::unexpected(std::move(output).error());
        return result;
    }
    GitStatus status;
    bool readable = parse_status_porcelain(*output, request.root, status);
    // The entries own their strings, so the raw listing, which can be large, is given up before
    // the conflicted files are read.
    output->clear();
    output->shrink_to_fit();
    if (!readable) {
        result.outcome = git_error(std::string(ZAND_CACHED_MESSAGE("git-status-unreadable")));
        return result;
    }
    if (auto git_dir = resolve_git_dir(request.root)) status.operation = git_operation_state(*git_dir);
    for (const GitStatusEntry& entry : status.entries) {
        // One conflicted side is enough. An entry whose markers are gone stays in entries and is
        // only missing from unresolved_conflicts.
        bool conflicted = entry.index == GitFileStatus::Conflicted || entry.worktree == GitFileStatus::Conflicted;
        if (conflicted && read_conflict_regions(entry.path)) status.unresolved_conflicts.push_back(entry.path);
    }
    result.outcome = std::move(status);
    // Reached only after a successful status, so a result with an error carries no refs.
    if (request.full_listing) result.refs = list_refs(*context, request);
    return result;
}

void git_status_job(GitStatusRequest request) {
    GitStatusResult result = git_status_run(request);
    (void)request.sender.send(std::move(result));
}

} // namespace zand::git
