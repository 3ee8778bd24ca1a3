// What the window makes of finished operations: its own operation ends the
// busy state with a notice, its follow-up and a look at what changed on
// disk; an operation of a repository the window has left is only reported,
// naming that repository.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/internal.h"
#include "zand-app/git/state/git_form_target.h"
#include "zand-i18n/format_message.h"

#include <utility>
#include <variant>

namespace zand::app {

namespace {

bool is_own_operation(const GitState& git, const git::GitJobResult& result) {
    return git.busy_operation && result.operation_id == git.operation_counter &&
           repository_matches(git.repository_root, result.root);
}

void apply_own_result(App& app, git::GitJobResult result) {
    app.git.busy_operation.reset();
    const bool form_waits = app.git_form && app.git_form->creating && app.git_form->creating_op == result.operation_id;
    if (!result.outcome) {
        if (form_waits) {
            // The form shows the error where the user can correct the name.
            app.git_form->creating = false;
            app.git_form->error = std::move(result.outcome.error().message);
            app.git_form->focused = GitFormTarget::Name;
            app.needs_redraw = true;
            return;
        }
        app.show_error_notice(i18n::format_message_current(
            "git-op-failed",
            i18n::MessageArgs().set("what", result.label).set("error", result.outcome.error().message)));
    } else {
        if (form_waits) app.close_git_form();
        git::GitOperationDone& done = *result.outcome;
        if (auto* facts = std::get_if<git::WorktreeCheckFacts>(&done.follow_up)) {
            app.confirm_worktree_removal(std::move(*facts));
        } else {
            i18n::MessageArgs args;
            args.set("what", result.label);
            if (done.summary.empty()) {
                app.show_notice_owned(i18n::format_message_current("git-op-done", args));
            } else {
                args.set("summary", done.summary);
                app.show_notice_owned(i18n::format_message_current("git-op-done-summary", args));
            }
            apply_git_follow_up(app, std::move(done.follow_up));
        }
    }
    // Failed operations change the work tree too (a merge stopped at its
    // conflicts).
    app.on_folder_changed();
}

void apply_foreign_result(App& app, git::GitJobResult result) {
    const std::string name = repository_display_name(result.root);
    if (!result.outcome) {
        app.show_error_notice(i18n::format_message_current("git-op-failed-in",
                                                           i18n::MessageArgs()
                                                               .set("name", name)
                                                               .set("what", result.label)
                                                               .set("error", result.outcome.error().message)));
        return;
    }
    git::GitOperationDone& done = *result.outcome;
    // The removal question is about a repository the window no longer shows.
    if (std::holds_alternative<git::WorktreeCheckFacts>(done.follow_up)) return;
    app.show_notice_owned(i18n::format_message_current(
        "git-op-done-in", i18n::MessageArgs().set("name", name).set("what", result.label)));
    // A worktree made for the old repository is never opened over the new one.
    if (auto* open = std::get_if<git::FollowUpOpenFolder>(&done.follow_up))
        app.shared->queue_open_in_new_window(std::filesystem::path(std::move(open->path)));
}

} // namespace

void App::apply_operation_results() {
    drain_channel(results.git_results.receiver, [&](git::GitJobResult result) {
        if (is_own_operation(git, result))
            apply_own_result(*this, std::move(result));
        else
            apply_foreign_result(*this, std::move(result));
    });
    needs_redraw = true;
}

void apply_git_follow_up(App& app, git::GitFollowUp follow_up) {
    std::visit(
        [&]<class F>(F& f) {
            if constexpr (std::is_same_v<F, git::FollowUpFullRefresh>) {
                app.git.full_refresh = true;
                app.refresh_git_status();
            } else if constexpr (std::is_same_v<F, git::FollowUpOpenFolder>) {
                if (!f.new_window) {
                    // The folder switch finds the repository anew.
                    app.open_folder(std::filesystem::path(std::move(f.path)));
                } else {
                    app.shared->queue_open_in_new_window(std::filesystem::path(std::move(f.path)));
                    // The repository's worktree list changed.
                    app.git.full_refresh = true;
                    app.refresh_git_status();
                }
            }
            // Nothing to do, and the removal question is asked before.
        },
        follow_up);
}

} // namespace zand::app
