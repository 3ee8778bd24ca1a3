// The window's Git operations: one at a time, each a job off the loop that
// reports through the operation channel; the Git, branch and stash menus'
// actions; and the small texts the menus show.

#include "zand-app/git/operations.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/paint/area.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/dialog_answers.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/internal.h"
#include "zand-app/input/state/menu_action.h"
#include "zand-app/workspace/state/prompt.h"
#include "zand-config/app_state.h"
#include "zand-git/operations.h"
#include "zand-git/sync.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_components.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace zand::app {

namespace {

using git::GitOperation;
using git::OperationRequest;

std::string message(std::string_view id) {
    return i18n::format_message_current(id);
}

// Git keeps branch and stash names as bytes that need not be UTF-8, so the name goes through
// utf8_lossy before it enters a message.
std::string message_named(std::string_view id, std::string_view name) {
    return i18n::format_message_current(id, i18n::MessageArgs().set("name", platform::utf8_lossy(name)));
}

// The job's thread sends the result; the event then makes the window drain.
void run_operation(const App& app, OperationRequest request,
                   std::move_only_function<void(OperationRequest)> job) {
    // The request travels inside the closure, so the job owns its copies of the root, label and
    // environment and needs nothing from the window's state. The closure is mutable because it
    // moves the request out, which makes it good for one run only.
    app.start_git_job(
        [request = std::move(request), job = std::move(job)]() mutable { job(std::move(request)); },
        UserEvent::GitResultsReady{});
}

// Null when no branch in the list is marked current, as with a detached HEAD or an empty list. The
// pointer points into git.branches, so use it before the list can change and don't hand it to a
// job.
const git::GitBranchRef* current_branch(const GitState& git) {
    auto found = std::ranges::find_if(git.branches, &git::GitBranchRef::is_current);
    return found == git.branches.end() ? nullptr : &*found;
}

bool folder_exists(const std::string& path) {
    std::error_code error;
    // The error_code overload returns false instead of throwing, so a path that cannot be read
    // counts as missing.
    return std::filesystem::is_directory(path, error);
}

// Another worktree than the window's own, not stale, with `branch` checked
// out: its index in the list.
std::optional<size_t> other_worktree_with_branch(const GitState& git, std::string_view branch) {
    for (size_t i = 0; i < git.worktrees.size(); ++i) {
        const git::GitWorktree& w = git.worktrees[i];
        // The window's own worktree must not match: open_worktree_at refuses it, and a checkout
        // sent there would end without doing anything.
        if (git.repository_root && platform::paths_equal(w.path, git.repository_root->native())) continue;
        if (w.head.kind != git::GitHead::Kind::Branch || w.head.name != branch) continue;
        // The disk is asked last, only for a worktree that holds the branch and is not marked
        // prunable. Skipping a stale entry lets the caller go on with the checkout rather than
        // open a folder that is gone.
        if (w.prunable || !folder_exists(w.path)) continue;
        return i;
    }
    return std::nullopt;
}

// A merge does not reach this function: start_git_remote_op sends it to the commit panel before it
// asks for a label. What is neither a rebase nor a cherry-pick gets the revert text.
std::string_view continue_label_id(GitOperation operation) {
    switch (operation) {
    case GitOperation::Rebase:
        return "git-op-continue-rebase";
    case GitOperation::CherryPick:
        return "git-op-continue-cherry-pick";
    default:
        return "git-op-continue-revert";
    }
}

// Unlike continuing, aborting a merge runs as a job, so the merge has its own text here.
std::string_view abort_label_id(GitOperation operation) {
    switch (operation) {
    case GitOperation::Merge:
        return "git-op-abort-merge";
    case GitOperation::Rebase:
        return "git-op-abort-rebase";
    case GitOperation::CherryPick:
        return "git-op-abort-cherry-pick";
    default:
        return "git-op-abort-revert";
    }
}

} // namespace

// Claims the window's single operation and fills in what the job needs. The result is empty when
// another operation runs, which a notice says, or silently when there is no repository. A caller
// that gets a request must pass it to a job: the result carrying its id is what ends the busy
// state in apply_own_result.
std::optional<OperationRequest> begin_git_operation(App& app, std::string label) {
    if (app.git.busy_operation) {
        app.show_notice(message("git-op-busy"));
        return std::nullopt;
    }
    if (!app.git.repository_root) return std::nullopt;
    // The label is copied here because the request takes the original a few lines below.
    app.git.busy_operation = label;
    // The counter must rise before the request copies it, since is_own_operation compares the two.
    // From 4 it goes to 5 and the request carries 5; a result with id 5 and the same root is the
    // window's own, while one with id 4 is treated as foreign.
    ++app.git.operation_counter;
    OperationRequest request;
    request.sender = app.results.git_results.sender;
    // The job keeps the root as it is now. If the window moves to another repository meanwhile,
    // the result still names the old one and is reported through apply_foreign_result.
    request.root = app.git.repository_root->native();
    request.label = std::move(label);
    request.operation_id = app.git.operation_counter;
    request.slot = app.git.context_slot;
    request.environment = process_tool_environment();
    app.needs_redraw = true;
    return request;
}

// True means that the job was started, not that it succeeded; success or failure arrives later
// through apply_operation_results. On false the job is dropped without having run.
bool App::start_git_operation(std::string label, std::move_only_function<void(OperationRequest)> job) {
    std::optional<OperationRequest> request = begin_git_operation(*this, std::move(label));
    if (!request) return false;
    run_operation(*this, std::move(*request), std::move(job));
    return true;
}

// Expects a request from begin_git_operation and does not check the busy state itself. The
// operation is captured by value, so a status refresh while the job waits cannot change which one
// is continued.
void start_git_continue(App& app, OperationRequest request, GitOperation operation) {
    run_operation(app, std::move(request),
                  [operation](OperationRequest r) { git::git_continue_job(std::move(r), operation); });
}

// Same precondition as start_git_continue: the request must already have claimed the busy state.
void start_git_abort(App& app, OperationRequest request, GitOperation operation) {
    run_operation(app, std::move(request),
                  [operation](OperationRequest r) { git::git_abort_job(std::move(r), operation); });
}

// The paths move into the job, which hands them on once. The returned bool can be ignored because
// begin_git_operation has already told the user when another operation is running.
void start_git_rebase_continue(App& app, std::string label, std::vector<std::string> paths) {
    (void)app.start_git_operation(std::move(label), [paths = std::move(paths)](OperationRequest r) mutable {
        git::git_rebase_continue_job(std::move(r), std::move(paths));
    });
}

// Fetch, pull, push, continue and abort claim the busy state; the stash prompt and the two forms
// only open here and leave it alone. Tags without a case do nothing.
void App::start_git_remote_op(MenuActionTag action) {
    using T = MenuActionTag;
    switch (action) {
    case T::GitFetch:
        (void)start_git_operation(message("git-op-fetch"),
                                  [](OperationRequest r) { git::git_fetch_job(std::move(r)); });
        break;
    case T::GitPull:
        (void)start_git_operation(message("git-op-pull"),
                                  [](OperationRequest r) { git::git_pull_job(std::move(r)); });
        break;
    case T::GitPush: {
        const git::GitBranchRef* current = current_branch(git);
        // Worked out here and captured as a bool, so that the job's thread never touches the
        // branch list. Without a current branch it is false.
        const bool has_upstream = current && current->upstream.has_value();
        (void)start_git_operation(message("git-op-push"), [has_upstream](OperationRequest r) {
            git::git_push_job(std::move(r), has_upstream);
        });
        break;
    }
    case T::GitContinue: {
        // Relies on the last status read: with no status yet, or no operation in progress, there
        // is nothing to continue and no notice appears.
        if (!git.status || !git.status->operation) return;
        const GitOperation operation = *git.status->operation;
        // A merge ends with a commit, which the panel makes.
        if (operation == GitOperation::Merge) {
            show_commit_panel();
            return;
        }
        if (std::optional<OperationRequest> request =
                begin_git_operation(*this, message(continue_label_id(operation))))
            start_git_continue(*this, std::move(*request), operation);
        break;
    }
    case T::GitAbort: {
        // As for continuing, the last known status decides. A merge is not singled out here and
        // goes through the abort job like the others.
        if (!git.status || !git.status->operation) return;
        const GitOperation operation = *git.status->operation;
        if (std::optional<OperationRequest> request =
                begin_git_operation(*this, message(abort_label_id(operation))))
            start_git_abort(*this, std::move(*request), operation);
        break;
    }
    case T::StashChanges:
        open_prompt_overlay(PromptKind{PromptKind::Tag::StashMessage, {}, 0, {}}, TextField{});
        break;
    case T::GitNewBranch:
        open_git_form(GitFormKind::NewBranch);
        break;
    case T::NewWorktree:
        open_git_form(GitFormKind::NewWorktree);
        break;
    default:
        break;
    }
}

void App::start_git_remote_op(GitRemoteOp operation) {
    // The commit button's sync: pull, then push what is ahead.
    if (operation == GitRemoteOp::Sync) {
        (void)start_git_operation(message("git-op-sync"), [](OperationRequest r) { git::git_sync_job(std::move(r)); });
        return;
    }
    // Indexed by the value of GitRemoteOp, so the order must follow that enum: 0 gives fetch, 1
    // push, 2 pull, 3 continue and 4 abort. Sync has no menu tag and has returned above; a value
    // past the end does nothing.
    static constexpr MenuActionTag TAGS[] = {MenuActionTag::GitFetch, MenuActionTag::GitPush,
                                             MenuActionTag::GitPull, MenuActionTag::GitContinue,
                                             MenuActionTag::GitAbort};
    if (size_t(operation) < std::size(TAGS)) start_git_remote_op(TAGS[size_t(operation)]);
}

// Takes the branch by value because its name is moved into the jobs. Each case must therefore
// build its label from the name before the lambda takes it.
void App::start_branch_op(BranchOp operation, git::GitBranchRef branch) {
    switch (operation) {
    case BranchOp::Checkout: {
        // An owned copy, since ref_short_name returns a view into branch.name, which is moved from
        // below. For the remote branch "origin/topic" this is "topic".
        const std::string local(ref_short_name(branch));
        // Git refuses a branch another worktree holds: that worktree opens.
        if (std::optional<size_t> other = other_worktree_with_branch(git, local)) {
            // This path claims no operation, so it works even while another one is running.
            open_worktree_at(*other, true);
            return;
        }
        std::string label = message_named("git-op-checkout", local);
        if (branch.is_remote) {
            // Whether the local branch exists is found here, on the window's own list, before the
            // job starts. Checking out "origin/topic" when a local "topic" exists gives "topic",
            // "origin/topic" and true; a remote branch of the same name does not count.
            git::SwitchTrackAction track{local, std::move(branch.name), false};
            track.local_exists = std::ranges::any_of(
                git.branches, [&](const git::GitBranchRef& b) { return !b.is_remote && b.name == local; });
            (void)start_git_operation(std::move(label), [track = std::move(track)](OperationRequest r) mutable {
                git::git_switch_track_job(std::move(r), std::move(track));
            });
        } else {
            (void)start_git_operation(std::move(label), [name = std::move(branch.name)](OperationRequest r) mutable {
                git::git_switch_job(std::move(r), std::move(name));
            });
        }
        break;
    }
    case BranchOp::CheckoutInNewWorktree:
        checkout_in_default_worktree(*this, std::move(branch));
        break;
    case BranchOp::NewBranch:
        // From the current branch the form follows HEAD.
        open_git_form(GitFormKind::NewBranch,
                      branch.is_current ? std::nullopt : std::optional<std::string>(std::move(branch.name)));
        break;
    case BranchOp::Merge: {
        std::string label = message_named("git-op-merge", branch.name);
        (void)start_git_operation(std::move(label), [name = std::move(branch.name)](OperationRequest r) mutable {
            git::git_merge_job(std::move(r), std::move(name));
        });
        break;
    }
    case BranchOp::Rebase: {
        std::string label = message_named("git-op-rebase-onto", branch.name);
        (void)start_git_operation(std::move(label), [name = std::move(branch.name)](OperationRequest r) mutable {
            git::git_rebase_job(std::move(r), std::move(name));
        });
        break;
    }
    case BranchOp::Delete: {
        std::string label = message_named("git-op-delete-branch", branch.name);
        (void)start_git_operation(std::move(label), [name = std::move(branch.name)](OperationRequest r) mutable {
            git::git_delete_branch_job(std::move(r), std::move(name));
        });
        break;
    }
    case BranchOp::Compare: {
        open_git_log();
        // The comparison needs the log in the active tab, so it is given up when opening the log
        // did not bring it there.
        if (!active_tab_shows_history_log()) break;
        const git::GitBranchRef* current = current_branch(git);
        // The current branch is the first side and the chosen branch the second. With a detached
        // HEAD there is no branch name, and "HEAD" stands in for it.
        start_git_commit_files(*this, current ? current->name : std::string("HEAD"), std::move(branch.name));
        break;
    }
    }
}

void App::start_stash_op(StashOpCode operation, git::GitStash stash) {
    switch (operation) {
    case StashOpCode::Apply:
    case StashOpCode::Pop: {
        const bool pop = operation == StashOpCode::Pop;
        // The name only serves the label. The job gets the commit id, because names such as
        // stash@{1} shift when a stash is added or removed, and a waiting job could then hit the
        // wrong one.
        std::string label = message_named(pop ? "git-op-stash-pop" : "git-op-stash-apply", stash.name);
        (void)start_git_operation(std::move(label), [pop, oid = std::move(stash.oid)](OperationRequest r) mutable {
            if (pop)
                git::git_stash_pop_job(std::move(r), std::move(oid));
            else
                git::git_stash_apply_job(std::move(r), std::move(oid));
        });
        break;
    }
    case StashOpCode::Drop: {
        // A dropped stash cannot be recovered: without a window to ask in,
        // nothing is dropped.
        if (!native_window) return;
        // A dialog that is already open is not replaced; the user is asked to close it first, and
        // the stash stays.
        if (dialog) {
            show_notice(message("common-close-dialog-first"));
            return;
        }
        ConfirmDialog question;
        // Must be built before the stash is moved into the answer below.
        question.title = message_named("git-stash-drop-confirm", stash_message_label(stash.message));
        question.detail = message("git-stash-drop-confirm-detail");
        question.buttons = {{message("git-stash-drop-confirm-button"), DIALOG_KEY_ENTER, true},
                            {message("common-cancel"), DIALOG_KEY_ESCAPE}};
        // Nothing is dropped and no operation is claimed here: the drop, with the stash it
        // concerns, travels inside the dialog's answer.
        question.on_answer = git_log_op_answer(GitLogOperation::drop_stash(std::move(stash)));
        (void)open_dialog(std::move(question));
        break;
    }
    }
}

void App::open_worktree_at(size_t index, bool new_window) {
    const std::vector<git::GitWorktree>& worktrees = git.worktrees;
    // An index from a menu may be older than the list, so one past the end is ignored.
    if (index >= worktrees.size()) return;
    if (git.repository_root && platform::paths_equal(worktrees[index].path, git.repository_root->native()))
        return;
    // A copy rather than a reference: open_folder switches the repository, and the list entry may
    // not outlive that.
    std::filesystem::path path = worktrees[index].path;
    if (new_window)
        shared->queue_open_in_new_window(std::move(path));
    else
        open_folder(path);
}

void App::open_worktree(size_t index, WorktreeWindow where) {
    open_worktree_at(index, where == WorktreeWindow::New);
}

// The result is a view into the caller's text, which must outlive it.
std::string_view short_oid(std::string_view oid) {
    return oid.substr(0, std::min<size_t>(oid.size(), 7));
}

std::string_view ref_short_name(const git::GitBranchRef& branch) {
    std::string_view name = branch.name;
    if (!branch.is_remote) return name;
    // Only the first slash separates the remote, so "origin/feature/login" gives "feature/login".
    // The result is a view into branch.name and ends with it.
    const size_t slash = name.find('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::string stash_message_label(std::string_view message) {
    constexpr size_t LIMIT = 40;
    // Git puts the branch before the message, so "On main: try cache" becomes "try cache". Later
    // colons stay, and a message without ": " is kept whole.
    const size_t colon = message.find(": ");
    if (colon != std::string_view::npos) message.remove_prefix(colon + 2);
    // Made valid before measuring, so that the character count and the cut below work on the same
    // text.
    std::string text = platform::utf8_lossy(message);
    if (platform::utf8_char_count(text) <= LIMIT) return text;
    // The limit counts characters while resize counts bytes, so the limit is converted first and a
    // multi-byte character is never split. A text of 40 characters has already returned whole; one
    // of 41 keeps 40 and gains the ellipsis.
    text.resize(platform::utf8_char_to_byte(text, LIMIT));
    text += "…";
    return text;
}

std::string_view stash_menu_label(uint8_t action) {
    switch (action) {
    case 0:
        return ZAND_CACHED_MESSAGE("git-stash-apply");
    case 1:
        return ZAND_CACHED_MESSAGE("git-stash-pop");
    default:
        return ZAND_CACHED_MESSAGE("git-stash-drop");
    }
}

} // namespace zand::app
