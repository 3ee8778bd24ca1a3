// The commit menu of a history tab: checking a commit out (its branch, or
// detached after a question), a new worktree, branch or tag at it,
// cherry-picking, reverting and resetting to it, and copying its id or
// message. Every Git command is one busy-guarded operation of the window
// (`App::start_git_operation`); git always gets the full commit id, the
// messages show its short id.

#include "zand-app/git/log/operations.h"

#include "zand-app/app/app.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/dialog_answers.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/internal.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/git/operations.h"
#include "zand-app/input/state/menu_action.h"
#include "zand-app/workspace/state/prompt.h"
#include "zand-config/settings.h"
#include "zand-git/operations.h"
#include "zand-git/worktrees.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/utf8.h"

#include <utility>

namespace zand::app {

namespace {

using git::OperationRequest;

std::string message(std::string_view id, const i18n::MessageArgs& args = {}) {
    return i18n::format_message_current(id, args);
}

i18n::MessageArgs commit_args(std::string_view commit) {
    return i18n::MessageArgs().set("commit", platform::utf8_lossy(short_oid(commit)));
}

// The branch the last status marks current; "HEAD" when none is (a detached
// HEAD, or no status yet).
std::string current_branch_text(const GitState& git) {
    for (const git::GitBranchRef& branch : git.branches)
        if (branch.is_current && !branch.is_remote) return platform::utf8_lossy(branch.name);
    return "HEAD";
}

// The commit, detached, in a new worktree named by its short id, opened in
// a new window once it exists. Without a folder for it nothing starts.
void start_new_worktree_for_commit(App& app, std::string commit) {
    const std::string name(short_oid(commit));
    std::optional<std::filesystem::path> folder = app.new_worktree_folder(name, std::nullopt);
    if (!folder) return;
    git::WorktreeAddDetachedAction action{folder->native(), std::move(commit), app.settings.git.worktree_copy,
                                          true};
    (void)app.start_git_operation(message("git-op-checkout-commit-new-worktree", commit_args(name)),
                                  [action = std::move(action)](OperationRequest r) mutable {
                                      git::git_worktree_add_detached_job(std::move(r), std::move(action));
                                  });
}

// Cherry-pick or revert; a merge is taken against its first parent.
void start_pick(App& app, MenuActionTag action, const git::GitLogCommit& commit) {
    const bool cherry_pick = action == MenuActionTag::LogCherryPick;
    git::PickAction pick{commit.oid, commit.parents.size() >= 2};
    (void)app.start_git_operation(
        message(cherry_pick ? "git-op-cherry-pick" : "git-op-revert", commit_args(commit.oid)),
        [cherry_pick, pick = std::move(pick)](OperationRequest r) mutable {
            if (cherry_pick)
                git::git_cherry_pick_job(std::move(r), std::move(pick));
            else
                git::git_revert_job(std::move(r), std::move(pick));
        });
}

// The notice comes first, then the text goes to the clipboard.
void copy_commit_text(App& app, const GitLogTab& tab, MenuActionTag action, const git::GitLogCommit& commit) {
    std::string text;
    switch (action) {
    case MenuActionTag::LogCopyOid:
        app.show_notice(message("git-log-copied-oid", commit_args(commit.oid)));
        text = commit.oid;
        break;
    case MenuActionTag::LogCopyShortOid:
        app.show_notice(message("git-log-copied-short-oid", commit_args(commit.oid)));
        text = short_oid(commit.oid);
        break;
    default: {
        // The whole message once the details pane has it, else the subject.
        const std::optional<git::GitCommitDetails>& details = tab.details;
        const bool loaded = details && details->oid == commit.oid && details->message;
        app.show_notice(message("git-log-copied-message"));
        text = loaded ? *details->message : commit.subject;
        break;
    }
    }
    (void)app.set_clipboard_text(std::move(text));
}

} // namespace

const std::string* local_branch_decoration(const git::GitLogCommit& commit) {
    for (const git::GitRef& ref : commit.refs) {
        const bool local =
            ref.kind == git::GitRef::Kind::CurrentBranch || ref.kind == git::GitRef::Kind::LocalBranch;
        if (local && ref.name) return &*ref.name;
    }
    return nullptr;
}

void App::git_log_command(MenuActionTag action, std::string_view commit_id) {
    using T = MenuActionTag;
    const GitLogTab* tab = active_git_log_tab();
    if (!tab) return;
    const std::optional<git::GitLogCommit> commit = tab->find_commit(commit_id);
    if (!commit) return;
    std::string oid = commit->oid;
    switch (action) {
    case T::LogCheckout:
        if (const std::string* branch = local_branch_decoration(*commit)) {
            std::string label =
                message("git-op-checkout", i18n::MessageArgs().set("name", platform::utf8_lossy(*branch)));
            (void)start_git_operation(std::move(label), [name = *branch](OperationRequest r) mutable {
                git::git_switch_job(std::move(r), std::move(name));
            });
        } else {
            confirm_git_log_op(GitLogOperation::checkout_commit(std::move(oid)));
        }
        break;
    case T::LogNewBranch:
        open_git_form(GitFormKind::BranchAtCommit, std::nullopt, std::move(oid));
        break;
    case T::LogNewWorktree: {
        // Only the first local branch is tried: it goes into the new
        // worktree when it may be checked out there, else the commit does.
        std::optional<git::GitBranchRef> plan;
        if (const std::string* branch = local_branch_decoration(*commit))
            plan = local_branch_for_new_worktree(*branch);
        if (plan)
            checkout_in_default_worktree(*this, std::move(*plan));
        else
            start_new_worktree_for_commit(*this, std::move(oid));
        break;
    }
    case T::LogCherryPick:
    case T::LogRevert:
        start_pick(*this, action, *commit);
        break;
    case T::LogResetSoft:
    case T::LogResetMixed: {
        git::ResetAction reset{std::move(oid),
                               action == T::LogResetSoft ? git::ResetMode::Soft : git::ResetMode::Mixed};
        std::string label =
            message("git-op-reset", commit_args(reset.commit).set("branch", current_branch_text(git)));
        (void)start_git_operation(std::move(label), [reset = std::move(reset)](OperationRequest r) mutable {
            git::git_reset_job(std::move(r), std::move(reset));
        });
        break;
    }
    case T::LogResetHard:
        confirm_git_log_op(GitLogOperation::reset_hard(std::move(oid)));
        break;
    case T::LogNewTag: {
        TextField name;
        name.char_filter = CharFilter::RefName;
        open_prompt_overlay(PromptKind{PromptKind::Tag::NewTag, std::move(oid), 0, {}}, std::move(name));
        break;
    }
    case T::LogCopyOid:
    case T::LogCopyShortOid:
    case T::LogCopyMessage:
        copy_commit_text(*this, *tab, action, *commit);
        break;
    default:
        return;
    }
    needs_redraw = true;
}

void App::confirm_git_log_op(GitLogOperation operation) {
    using Kind = GitLogOperation::Kind;
    // The Git panel asked its own question before a stash drop.
    if (operation.kind == Kind::DropStash || !native_window) {
        start_git_log_checkout_op(std::move(operation));
        return;
    }
    ConfirmDialog question;
    if (operation.kind == Kind::CheckoutCommit) {
        question.title = message("git-log-detach-confirm", commit_args(operation.commit));
        question.detail = message("git-log-detach-confirm-detail");
        question.buttons = {{message("git-log-detach-confirm-button"), DIALOG_KEY_ENTER},
                            {message("common-cancel"), DIALOG_KEY_ESCAPE}};
    } else {
        const std::string branch = current_branch_text(git);
        question.title =
            message("git-log-reset-hard-confirm", commit_args(operation.commit).set("branch", branch));
        question.detail =
            message("git-log-reset-hard-confirm-detail", i18n::MessageArgs().set("branch", branch));
        question.buttons = {{message("git-log-reset-hard-confirm-button"), DIALOG_KEY_ENTER, true},
                            {message("common-cancel"), DIALOG_KEY_ESCAPE}};
    }
    question.on_answer = git_log_op_answer(std::move(operation));
    // With another dialog open this says so and drops the operation.
    (void)open_dialog(std::move(question));
}

void App::start_git_log_checkout_op(GitLogOperation operation) {
    using Kind = GitLogOperation::Kind;
    switch (operation.kind) {
    case Kind::CheckoutCommit: {
        std::string label = message("git-op-checkout-commit", commit_args(operation.commit));
        (void)start_git_operation(std::move(label),
                                  [commit = std::move(operation.commit)](OperationRequest r) mutable {
                                      git::git_checkout_detached_job(std::move(r), std::move(commit));
                                  });
        break;
    }
    case Kind::ResetHard: {
        // Labelled now: the branch named is the current one at the answer.
        std::string label = message("git-op-reset-hard",
                                    commit_args(operation.commit).set("branch", current_branch_text(git)));
        (void)start_git_operation(std::move(label),
                                  [commit = std::move(operation.commit)](OperationRequest r) mutable {
                                      git::git_reset_hard_job(std::move(r), std::move(commit));
                                  });
        break;
    }
    case Kind::DropStash: {
        std::string label = message(
            "git-op-stash-drop", i18n::MessageArgs().set("name", platform::utf8_lossy(operation.stash.name)));
        // The job finds the stash by its id: positions shift as stashes come and go.
        (void)start_git_operation(std::move(label),
                                  [oid = std::move(operation.stash.oid)](OperationRequest r) mutable {
                                      git::git_stash_drop_job(std::move(r), std::move(oid));
                                  });
        break;
    }
    }
}

} // namespace zand::app
