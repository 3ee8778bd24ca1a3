/*
 * Turns repository actions into git command lines, runs them and reports how each ended. Most jobs
 * only build an argument list; it goes through a small helper into run_operation_job, which looks
 * up the git context in the shared slot, runs the given body and sends the result on the request's
 * channel. Stash actions, push and continuing a rebase need more than one git call, so their
 * bodies stop at the first step that fails. Everything runs in sequence on the calling thread.
 */
#include "zand-git/operations.h"

#include "zand-config/white_space.h"
#include "zand-git/parse.h"
#include "zand-i18n/cached_message.h"

#include <algorithm>
#include <functional>

namespace zand::git {

namespace {

using Args = std::vector<std::string>;

// Passes an error on unchanged. A success becomes the summary with FollowUpNothing, so no job
// built on this helper asks the window for further action.
GitResult<GitOperationDone> done_with(GitResult<std::string> summary) {
    if (!summary) return std::unexpected(std::move(summary).error());
    return GitOperationDone{std::move(*summary), FollowUpNothing{}};
}

// The shape of most jobs: one state-changing git command whose first line
// is the summary.
void run_one_command(const OperationRequest& request, Args args) {
    run_operation_job(request, [&](const GitContext& context) {
        return done_with(git_run_op(context, request.root, args));
    });
}

void run_stash_job(const OperationRequest& request, StashVerb verb, const std::string& oid) {
    run_operation_job(request, [&](const GitContext& context) {
        return done_with(git_stash_command(context, request.root, verb, oid));
    });
}

// The switch has no default, so a compiler can warn when a new verb lacks a case. The final return
// covers values outside the enum with "apply", the one verb that leaves the stash in the list.
std::string_view stash_verb_text(StashVerb verb) {
    switch (verb) {
    case StashVerb::Apply:
        return "apply";
    case StashVerb::Pop:
        return "pop";
    case StashVerb::Drop:
        return "drop";
    }
    return "apply";
}

// A merge has several parents, and git refuses to pick or revert it without being told which one
// to diff against. Reverting merge abc gives "revert --no-edit -m 1 --end-of-options abc"; the
// option must come before --end-of-options or it would be read as a revision.
Args pick_args(std::initializer_list<std::string> head, const PickAction& action) {
    Args args(head);
    if (action.is_merge) args.insert(args.end(), {"-m", "1"});
    args.insert(args.end(), {"--end-of-options", action.commit});
    return args;
}

} // namespace

// The body runs before this returns, so callers may capture their locals by reference. When no
// context is found the body is never called, and the outcome carries the message for that error
// instead.
void run_operation_job(const OperationRequest& request,
                       const std::function<GitResult<GitOperationDone>(const GitContext&)>& body) {
    GitJobResult result;
    result.root = request.root;
    result.label = request.label;
    result.operation_id = request.operation_id;
    auto context = git_context(*request.slot, request.environment);
    if (!context)
        result.outcome = std::unexpected(git_unusable_message(context.error()));
    else
        result.outcome = body(*context);
    (void)request.sender.send(std::move(result));
}

std::string_view git_operation_subcommand(GitOperation operation) {
    switch (operation) {
    case GitOperation::Merge:
        return "merge";
    case GitOperation::Rebase:
        return "rebase";
    case GitOperation::CherryPick:
        return "cherry-pick";
    case GitOperation::Revert:
        return "revert";
    }
    return "merge";
}

// Compares commit ids in a fresh listing and uses the name found there. If the wanted stash was
// stash@{0} and another has been pushed since, the command gets stash@{1}. An id no longer listed
// returns the "git-stash-gone" message and changes nothing.
GitResult<std::string> git_stash_command(const GitContext& context, std::string_view root, StashVerb verb,
                                         std::string_view oid) {
    auto stashes = git_stash_list(context, root, std::make_shared<platform::ProcessCancel>());
    if (!stashes) return std::unexpected(std::move(stashes).error());
    auto found = std::find_if(stashes->begin(), stashes->end(), [&](const GitStash& s) { return s.oid == oid; });
    if (found == stashes->end()) return git_error(std::string(ZAND_CACHED_MESSAGE("git-stash-gone")));
    Args args = {"stash", std::string(stash_verb_text(verb)), "--end-of-options", found->name};
    return git_run_op(context, root, args);
}

std::optional<std::string> first_remote_name(std::string_view remote_output) {
    std::optional<std::string> found;
    for_each_output_line(remote_output, [&](std::string_view line) {
        line = config::trim_white_space(line);
        // Once a name is found, later lines are passed over here. For the lines "-x", "origin" and
        // "backup" the result is "origin".
        if (found || line.empty() || line.starts_with('-')) return;
        found = std::string(line);
    });
    return found;
}

// The tag name must come before the commit. Without --force, git fails if the tag already exists
// rather than moving it.
void git_tag_job(OperationRequest request, TagAction action) {
    run_one_command(request, {"tag", "--end-of-options", action.tag, action.commit});
}

void git_stash_apply_job(OperationRequest request, std::string stash_oid) {
    run_stash_job(request, StashVerb::Apply, stash_oid);
}

void git_stash_pop_job(OperationRequest request, std::string stash_oid) {
    run_stash_job(request, StashVerb::Pop, stash_oid);
}

void git_stash_drop_job(OperationRequest request, std::string stash_oid) {
    run_stash_job(request, StashVerb::Drop, stash_oid);
}

void git_switch_job(OperationRequest request, std::string branch) {
    run_one_command(request, {"switch", "--end-of-options", branch});
}

void git_merge_job(OperationRequest request, std::string ref) {
    // --no-edit accepts the generated merge message, so git does not open an editor and leave the
    // job waiting on it.
    run_one_command(request, {"merge", "--no-edit", "--end-of-options", ref});
}

void git_rebase_job(OperationRequest request, std::string onto) {
    run_one_command(request, {"rebase", "--end-of-options", onto});
}

void git_delete_branch_job(OperationRequest request, std::string branch) {
    // Plain --delete lets git refuse a branch that is not fully merged; the refusal comes back as
    // the job's error.
    run_one_command(request, {"branch", "--delete", "--end-of-options", branch});
}

void git_switch_track_job(OperationRequest request, SwitchTrackAction action) {
    // The flag comes from the caller and is not checked again. If it is false but the local branch
    // exists, git refuses to create it a second time.
    if (action.local_exists)
        run_one_command(request, {"switch", "--end-of-options", action.local_branch});
    else
        // git names the new local branch after the remote one and sets it as
        // the upstream.
        run_one_command(request, {"switch", "--track", "--end-of-options", action.remote_branch});
}

void git_create_branch_job(OperationRequest request, CreateBranchAction action) {
    // The name is the value of --create, so it must follow it directly, ahead of --end-of-options.
    // Name "fix" from "v1" gives "switch --create fix --end-of-options v1" or "branch
    // --end-of-options fix v1". With no start point git uses HEAD.
    Args args = action.check_out ? Args{"switch", "--create", action.name, "--end-of-options"}
                                 : Args{"branch", "--end-of-options", action.name};
    if (action.start_point) args.push_back(*action.start_point);
    run_one_command(request, std::move(args));
}

void git_fetch_job(OperationRequest request) {
    run_one_command(request, {"fetch", "--all", "--prune"});
}

void git_pull_job(OperationRequest request) {
    run_one_command(request, {"pull"});
}

void git_push_job(OperationRequest request, bool has_upstream) {
    run_operation_job(request, [&](const GitContext& context) -> GitResult<GitOperationDone> {
        // Comes first, so an untrusted root stops the job before either the push or the remote
        // listing.
        if (auto trusted = git_require_trust(context, request.root); !trusted)
            return std::unexpected(trusted.error());
        if (has_upstream) return done_with(git_run_op(context, request.root, Args{"push"}));
        platform::ProcessCommand command = git_command(context, request.root);
        command.args.push_back("remote");
        auto listed =
            git_run_capture(std::move(command), GIT_LISTING_TIMEOUT, std::make_shared<platform::ProcessCancel>());
        if (!listed) return std::unexpected(std::move(listed).error());
        auto remote = first_remote_name(*listed);
        // An empty listing, or one with no usable name, ends here with its own message and no push
        // is tried.
        if (!remote) return git_error(std::string(ZAND_CACHED_MESSAGE("git-push-no-remote")));
        return done_with(
            git_run_op(context, request.root, Args{"push", "--set-upstream", "--end-of-options", *remote, "HEAD"}));
    });
}

void git_continue_job(OperationRequest request, GitOperation operation) {
    run_one_command(request, {std::string(git_operation_subcommand(operation)), "--continue"});
}

void git_abort_job(OperationRequest request, GitOperation operation) {
    run_one_command(request, {std::string(git_operation_subcommand(operation)), "--abort"});
}

void git_stash_push_job(OperationRequest request, std::string message) {
    Args args = {"stash", "push", "--include-untracked"};
    // --message takes the next argument as its value, even one that begins with "-".
    if (!message.empty()) args.insert(args.end(), {"--message", message});
    run_one_command(request, std::move(args));
}

void git_add_job(OperationRequest request, std::string path) {
    Args args = {"add", "--"};
    for (std::string& spec : literal_pathspecs(std::span(&path, 1), request.root))
        args.push_back(std::move(spec));
    run_one_command(request, std::move(args));
}

void git_checkout_detached_job(OperationRequest request, std::string commit) {
    // --detach is what lets switch accept a commit that is not a branch.
    run_one_command(request, {"switch", "--detach", "--end-of-options", commit});
}

// The reset jobs end with "--" so git reads the commit as a revision, never
// as a path.
void git_reset_hard_job(OperationRequest request, std::string commit) {
    run_one_command(request, {"reset", "--hard", commit, "--"});
}

void git_reset_job(OperationRequest request, ResetAction action) {
    run_one_command(request, {"reset", action.mode == ResetMode::Soft ? "--soft" : "--mixed", action.commit, "--"});
}

void git_revert_job(OperationRequest request, PickAction action) {
    run_one_command(request, pick_args({"revert", "--no-edit"}, action));
}

void git_cherry_pick_job(OperationRequest request, PickAction action) {
    run_one_command(request, pick_args({"cherry-pick"}, action));
}

void git_rebase_continue_job(OperationRequest request, std::vector<std::string> paths) {
    run_operation_job(request, [&](const GitContext& context) -> GitResult<GitOperationDone> {
        // The check matters: "add --all --" without paths would stage the whole work tree.
        if (!paths.empty()) {
            Args args = {"add", "--all", "--"};
            for (std::string& spec : literal_pathspecs(paths, request.root))
                args.push_back(std::move(spec));
            if (auto staged = git_run_op(context, request.root, args); !staged)
                return std::unexpected(std::move(staged).error());
        }
        // Only this command's output becomes the summary; the text from staging is dropped.
        return done_with(git_run_op(context, request.root, Args{"rebase", "--continue"}));
    });
}

} // namespace zand::git
