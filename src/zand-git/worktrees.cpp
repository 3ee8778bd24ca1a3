/*
 * Runs the worktree operations as jobs: adding in three forms, pruning, checking what a removal
 * would lose, and removing. Each job builds git arguments and works inside run_operation_job,
 * returning a summary and a follow-up or an error. The add jobs share one helper that creates the
 * worktree first and then copies the ignored files matching the user's patterns. The check only
 * gathers facts and leaves the decision to its caller. The removal takes away the record before
 * the branch, an order git requires.
 */
#include "zand-git/worktrees.h"

#include "zand-config/white_space.h"
#include "zand-git/ignore_matcher.h"
#include "zand-git/parse.h"
#include "zand-git/sync.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/file_copy.h"
#include "zand-platform/path_components.h"
#include "zand-platform/utf8.h"

#include <filesystem>
#include <tuple>
#include <sys/stat.h>

namespace zand::git {

using namespace zand::platform;

namespace {

using Args = std::vector<std::string>;

// Runs a reading git command in the given folder and returns its output. Nothing else holds the
// cancel object made here, so the timeout is what bounds the wait.
GitResult<std::string> capture(const GitContext& context, std::string_view repo, Args args) {
    platform::ProcessCommand command = git_command(context, repo);
    command.args.insert(command.args.end(), std::make_move_iterator(args.begin()), std::make_move_iterator(args.end()));
    return git_run_capture(std::move(command), GIT_LISTING_TIMEOUT, std::make_shared<platform::ProcessCancel>());
}

// The shape of the three add jobs: git's own summary is dropped; a failed
// copy is the summary, never a failure (the worktree exists and opens).
void add_worktree(const OperationRequest& request, Args args, const std::string& folder,
                  std::span<const std::string> patterns, bool new_window) {
    run_operation_job(request, [&](const GitContext& context) -> GitResult<GitOperationDone> {
        // A failed add returns before the copy, so no files land in a folder that git refused and
        // no follow-up opens it.
        if (auto added = git_run_op(context, request.root, args); !added) return std::unexpected(added.error());
        // Stays empty when nothing was copied, so a zero count is not announced.
        std::string summary;
        auto copied =
            copy_ignored_to_worktree(context, request.root, folder, patterns, std::make_shared<platform::ProcessCancel>());
        if (!copied)
            summary = std::move(copied.error());
        else if (*copied > 0)
            summary = i18n::format_message_current("git-worktree-copied-ignored",
                                                   i18n::MessageArgs().set("count", *copied));
        return GitOperationDone{std::move(summary), FollowUpOpenFolder{folder, new_window}};
    });
}

// lstat sees a dangling link as existing, where stat would report it missing and the copy would go
// on to write there. Any lstat error counts as missing and is left to the later steps.
bool exists_no_follow(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

// Only the shown text is made valid UTF-8; the copy itself goes on using the raw bytes.
std::string copy_failed_message(std::string_view entry, std::string_view error) {
    return i18n::format_message_current(
        "git-worktree-copy-failed",
        i18n::MessageArgs().set("path", platform::utf8_lossy(entry)).set("error", error));
}

// The views point into the output, which the caller must keep alive while using them. Empty
// entries are dropped.
std::vector<std::string_view> split_nul_entries(std::string_view output) {
    std::vector<std::string_view> entries;
    while (!output.empty()) {
        size_t end = output.find('\0');
        std::string_view entry = output.substr(0, end);
        // The last entry may lack its NUL. Then everything left is removed, since end + 1 would
        // wrap to 0 and the loop would never finish.
        output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
        if (!entry.empty()) entries.push_back(entry);
    }
    return entries;
}

std::pair<uint64_t, uint64_t> count_worktree_status(std::string_view output) {
    uint64_t modified = 0, untracked = 0;
    for (std::string_view record : split_nul_entries(output))
        ++(record.starts_with("??") ? untracked : modified);
    return {modified, untracked};
}

std::optional<std::string> upstream_of_ref(std::string_view output, std::string_view ref) {
    std::optional<std::string> upstream;
    for_each_output_line(output, [&](std::string_view line) {
        size_t nul = line.find('\0');
        // The ref must match in full, because a for-each-ref pattern also lists refs below it, as
        // refs/heads/a/b for refs/heads/a. The first upstream found is kept.
        if (upstream || nul == std::string_view::npos || line.substr(0, nul) != ref) return;
        std::string_view value = line.substr(nul + 1);
        if (!value.empty()) upstream = std::string(value);
    });
    return upstream;
}

// Returns the number of entries copied, where a whole folder counts as one. It stops at the first
// failure, and what was copied before stays in the target.
std::expected<uint64_t, std::string> copy_ignored_to_worktree(const GitContext& context, std::string_view source,
                                                              std::string_view target,
                                                              std::span<const std::string> patterns,
                                                              std::shared_ptr<platform::ProcessCancel> cancel) {
    // Returns before any git process starts, so an add without patterns costs nothing more.
    if (patterns.empty()) return 0;
    auto matcher = IgnoreMatcher::from_patterns(patterns);
    if (!matcher)
        return std::unexpected(i18n::format_message_current(
            "git-worktree-copy-invalid-glob", i18n::MessageArgs()
                                                  .set("glob", platform::utf8_lossy(matcher.error().pattern))
                                                  .set("error", matcher.error().description)));
    platform::ProcessCommand command = git_command(context, source);
    // With "--directory" a wholly ignored folder comes as one entry ending in a slash, such as
    // "cache/", instead of one for each file. "-z" turns off git's quoting of unusual names.
    command.args.insert(command.args.end(),
                        {"ls-files", "-z", "--others", "--ignored", "--exclude-standard", "--directory"});
    auto listed = git_run_capture(std::move(command), GIT_LISTING_TIMEOUT, std::move(cancel));
    if (!listed) return std::unexpected(std::move(listed).error().message);

    uint64_t count = 0;
    // Entries keep git's bytes: a name that is not UTF-8 is still copied.
    for (std::string_view entry : split_nul_entries(*listed)) {
        // Must be read before the slashes are removed, since a pattern such as "cache/" matches
        // folders only and the slash is the only sign of one.
        bool is_folder = entry.ends_with('/');
        while (entry.ends_with('/'))
            entry.remove_suffix(1);
        // An empty entry joined to the source would stand for the whole repository.
        if (entry.empty()) continue;
        // Git has already chosen what is ignored; the user's patterns choose again among those. An
        // entry that no pattern matches, or that a later "!" pattern takes out, is not copied.
        if (matcher->verdict(entry, is_folder) != IgnoreVerdict::Ignore) continue;
        std::string from = platform::path_join(source, entry);
        std::string to = platform::path_join(target, entry);
        // Nothing in the new worktree is overwritten.
        if (exists_no_follow(to)) continue;
        // An ignored folder holding the new worktree would be copied into itself.
        if (platform::path_starts_with(target, from)) continue;
        std::error_code error;
        // The parent may not exist yet in the new worktree: for "sub/cache" the folder "sub" has
        // to be made first. Existing parents are no error.
        std::filesystem::create_directories(std::string(platform::path_parent(to)), error);
        if (error) return std::unexpected(copy_failed_message(entry, platform::Error::from_errno(error.value()).text()));
        // The call takes single files and links as well as folders, so the kind of entry needs no
        // separate branch.
        if (auto copied = copy_dir_recursive(from, to); !copied)
            return std::unexpected(copy_failed_message(entry, copied.error().text()));
        ++count;
    }
    return count;
}

void git_worktree_add_branch_job(OperationRequest request, WorktreeAddBranchAction action) {
    // "--end-of-options" keeps a folder or start point that begins with a dash from being read as
    // an option. The branch needs no such guard, as it is the value of "-b".
    Args args = {"worktree", "add", "-b", action.branch, "--end-of-options", action.folder};
    // Without a start point git starts the new branch at HEAD.
    if (action.start_point) args.push_back(*action.start_point);
    add_worktree(request, std::move(args), action.folder, action.copy_patterns, action.new_window);
}

void git_worktree_add_tracking_job(OperationRequest request, WorktreeAddTrackingAction action) {
    // An existing local branch is checked out as it is and the listed branch is not used.
    // Otherwise a local branch is created that tracks the listed one. Asking for "-b" with an
    // existing name would make git fail.
    Args args = action.local_exists
                    ? Args{"worktree", "add", "--end-of-options", action.folder, action.local_branch}
                    : Args{"worktree", "add", "--track", "-b", action.local_branch, "--end-of-options", action.folder,
                           action.listed_branch};
    add_worktree(request, std::move(args), action.folder, action.copy_patterns, action.new_window);
}

// No branch is created or moved, so commits made there later are held by that worktree's HEAD
// alone. The check job counts them as unreachable.
void git_worktree_add_detached_job(OperationRequest request, WorktreeAddDetachedAction action) {
    add_worktree(request, {"worktree", "add", "--detach", "--end-of-options", action.folder, action.commit},
                 action.folder, action.copy_patterns, action.new_window);
}

void git_worktree_prune_job(OperationRequest request) {
    run_operation_job(request, [&](const GitContext& context) -> GitResult<GitOperationDone> {
        auto pruned = git_run_op(context, request.root, Args{"worktree", "prune"});
        if (!pruned) return std::unexpected(std::move(pruned).error());
        // Unlike the add jobs, this passes on git's own output as the summary.
        return GitOperationDone{std::move(*pruned), FollowUpFullRefresh{}};
    });
}

void git_worktree_check_job(OperationRequest request, WorktreeCheckAction action) {
    run_operation_job(request, [&](const GitContext& context) -> GitResult<GitOperationDone> {
        // Status can run programs the repository configures, such as filters, so the question of
        // trust comes before the first command.
        if (auto trusted = git_require_trust(context, request.root); !trusted)
            return std::unexpected(trusted.error());
        WorktreeCheckFacts facts;
        facts.path = action.folder;
        // Runs in the worktree, not in request.root, whose files are others.
        // "--untracked-files=all" lists each file, so a new folder with three files counts as 3
        // and not as 1.
        auto status =
            capture(context, action.folder, {"status", "--porcelain", "-z", "--no-renames", "--untracked-files=all"});
        if (!status) return std::unexpected(std::move(status).error());
        std::tie(facts.modified, facts.untracked) = count_worktree_status(*status);
        if (action.head.kind != GitHead::Kind::Branch) {
            // Counts the commits that HEAD reaches and no branch, tag or remote branch does. Two
            // commits made on a detached head give 2: nothing would point to them after the
            // removal.
            auto unreachable =
                capture(context, action.folder, {"rev-list", "--count", "HEAD", "--not", "--branches", "--tags", "--remotes"});
            if (!unreachable) return std::unexpected(std::move(unreachable).error());
            facts.unreachable = parse_rev_list_count(*unreachable);
        } else {
            // The commits of a branch stay with it when the worktree goes, so here the question is
            // whether deleting the branch as well would lose work.
            facts.branch = action.head.name;
            std::string ref = "refs/heads/" + action.head.name;
            auto upstreams = capture(context, request.root, {"for-each-ref", "--format=%(refname)%00%(upstream)", ref});
            if (!upstreams) return std::unexpected(std::move(upstreams).error());
            std::string upstream = upstream_of_ref(*upstreams, ref).value_or("HEAD");
            // This runs in request.root, so the fallback HEAD is the one checked out there. In the
            // worktree itself HEAD would be the branch, which is always merged into itself.
            auto merged = capture(context, request.root, {"for-each-ref", "--merged=" + upstream, "--format=%(refname)", ref});
            if (!merged) return std::unexpected(std::move(merged).error());
            // Git prints the ref only if it is merged, so no output leaves the fact false.
            for_each_output_line(*merged, [&](std::string_view line) { facts.merged = facts.merged || line == ref; });
        }
        return GitOperationDone{{}, std::move(facts)};
    });
}

void git_worktree_remove_job(OperationRequest request, WorktreeRemoveAction action) {
    run_operation_job(request, [&](const GitContext& context) -> GitResult<GitOperationDone> {
        if (auto trusted = git_require_trust(context, request.root); !trusted)
            return std::unexpected(trusted.error());
        // Without "--force" git refuses a worktree with modified or untracked files. On failure
        // the job ends here and the branch is not touched.
        auto removed = git_run_op(context, request.root, Args{"worktree", "remove", "--force", "--end-of-options", action.folder});
        if (!removed)
            return git_error(i18n::format_message_current(
                "git-worktree-remove-record-failed", i18n::MessageArgs().set("error", removed.error().message)));
        // Without a branch to delete, as for a detached worktree, removing the record completes
        // the job.
        if (!action.branch) return GitOperationDone{{}, FollowUpFullRefresh{}};
        std::string shown = platform::utf8_lossy(*action.branch);
        // Git will not delete a branch that a worktree has checked out, so the record must be gone
        // by now. "--delete" without force also refuses a branch that is not merged. An error here
        // does not bring the record back.
        auto deleted = git_run_op(context, request.root, Args{"branch", "--delete", "--end-of-options", *action.branch});
        if (!deleted)
            return git_error(i18n::format_message_current(
                "git-worktree-branch-delete-failed",
                i18n::MessageArgs().set("branch", shown).set("error", deleted.error().message)));
        return GitOperationDone{
            i18n::format_message_current("git-worktree-branch-deleted", i18n::MessageArgs().set("branch", shown)),
            FollowUpFullRefresh{}};
    });
}

} // namespace zand::git
