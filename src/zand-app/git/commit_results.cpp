// What the commit panel's jobs report: a commit, the last message for
// amend, the last commit for the undo banner, an undone commit and a
// rollback. A result for a repository the window has left meanwhile is
// only reported, naming that folder.

#include "zand-app/app/app.h"
#include "zand-app/app/state/timed_work.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_text_fields.h"
#include "zand-app/git/state/git_view_state.h"
#include "zand-app/git/operations.h"
#include "zand-config/app_state.h"
#include "zand-config/white_space.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_components.h"
#include "zand-platform/path_display.h"

#include <chrono>
#include <filesystem>

namespace zand::app {

namespace {

// How long the commit button names the commit just made.
constexpr std::chrono::milliseconds COMMITTED_LABEL{1600};

bool same_repository(const App& app, const std::string& root) {
    return app.git.repository_root && platform::paths_equal(app.git.repository_root->native(), root);
}

std::string folder_name(const std::string& root) {
    return platform::path_file_name_lossy(std::filesystem::path(root));
}

// The message's first line without its line break.
std::string subject_of(std::string_view message) {
    std::string_view line = message.substr(0, message.find('\n'));
    if (line.ends_with('\r')) line.remove_suffix(1);
    return std::string(line);
}

// The whole text replaced as one undoable edit, the caret at its end.
void replace_message(TextField& field, std::string_view text) {
    field.select_all();
    (void)field.replace_range(text, false);
    field.caret = field.anchor = field.text.size();
}

void full_refresh(App& app) {
    app.git.full_refresh = true;
    app.refresh_git_status();
}

void apply_commit(App& app, git::CommitPanelResult::Commit& commit) {
    if (!same_repository(app, commit.root)) {
        i18n::MessageArgs args = i18n::MessageArgs().set("name", folder_name(commit.root));
        if (commit.outcome)
            app.show_notice_owned(
                i18n::format_message_current("git-commit-done-in", args.set("oid", *commit.outcome)));
        else
            app.show_error_notice(i18n::format_message_current(
                "git-commit-failed-in", args.set("error", commit.outcome.error().message)));
        return;
    }
    CommitPanel& panel = app.commit_panel;
    panel.busy = false;
    if (!commit.outcome) {
        panel.push_after_commit = false;
        app.show_error_notice(i18n::format_message_current(
            "git-commit-failed", i18n::MessageArgs().set("error", commit.outcome.error().message)));
        // A failed commit may still have touched the index.
        full_refresh(app);
        return;
    }
    panel.excluded_hunks.clear();
    TextField& field = app.git_fields.commit_message;
    // A message typed while the commit ran stays.
    const std::string_view typed = config::trim_white_space(field.text);
    if (typed == config::trim_white_space(commit.message)) {
        field.history.push(typed);
        replace_message(field, "");
    }
    if (panel.push_after_commit) {
        panel.push_after_commit = false;
        app.start_git_remote_op(GitRemoteOp::Push);
    }
    panel.amend = false;
    panel.saved_message.reset();
    panel.unchecked.clear();
    ++panel.check_version;
    const std::string& oid = *commit.outcome;
    app.show_notice_owned(i18n::format_message_current(
        "git-commit-done", i18n::MessageArgs().set("oid", oid).set("subject", subject_of(commit.message))));
    app.git_view.committed_oid =
        CommittedOid{std::string(short_oid(oid)), instant_after(shell::monotonic_now(), COMMITTED_LABEL)};
    full_refresh(app);
}

void apply_last_message(App& app, git::CommitPanelResult::LastMessage& last) {
    // Amend was switched off while the message was read.
    if (!app.commit_panel.amend) return;
    TextField& field = app.git_fields.commit_message;
    if (field.text != last.message) replace_message(field, last.message);
}

void apply_last_commit(App& app, git::CommitPanelResult::LastCommit& last) {
    if (!same_repository(app, last.root)) return;
    const std::optional<git::GitStatus>& status = app.git.status;
    const std::optional<std::string> head = status ? status->head_id : std::nullopt;
    // HEAD moved after the read started: the next status asks again.
    const std::optional<std::string> read = last.info ? std::optional(last.info->oid) : std::nullopt;
    if (read != head) return;
    app.commit_panel.last_commit = std::move(last.info);
}

void apply_undo(App& app, git::CommitPanelResult::UndoCommit& undo) {
    const bool same = same_repository(app, undo.root);
    const std::string oid(short_oid(undo.commit.oid));
    if (!undo.outcome) {
        // The commit may still be there: the next status reads it again.
        app.commit_panel.last_commit_head = {};
        app.show_error_notice(i18n::format_message_current(
            "git-undo-commit-failed", i18n::MessageArgs().set("error", undo.outcome.error().message)));
        if (same) full_refresh(app);
        return;
    }
    if (!same) {
        app.show_notice_owned(i18n::format_message_current(
            "git-undo-commit-done-in", i18n::MessageArgs().set("name", folder_name(undo.root)).set("oid", oid)));
        return;
    }
    TextField& field = app.git_fields.commit_message;
    if (config::trim_white_space(field.text).empty()) replace_message(field, undo.commit.message);
    app.show_notice_owned(
        i18n::format_message_current("git-undo-commit-done", i18n::MessageArgs().set("oid", oid)));
    full_refresh(app);
}

void apply_rollback(App& app, git::CommitPanelResult::Rollback& rollback) {
    if (!same_repository(app, rollback.root)) {
        i18n::MessageArgs args = i18n::MessageArgs().set("name", folder_name(rollback.root));
        if (rollback.outcome)
            app.show_notice_owned(i18n::format_message_current(
                "git-rollback-done-in", args.set("count", double(*rollback.outcome))));
        else
            app.show_error_notice(i18n::format_message_current(
                "git-rollback-failed-in", args.set("error", rollback.outcome.error().message)));
        return;
    }
    app.commit_panel.busy = false;
    if (rollback.outcome)
        app.show_notice_owned(i18n::format_message_current(
            "git-rollback-done", i18n::MessageArgs().set("count", double(*rollback.outcome))));
    else
        app.show_error_notice(i18n::format_message_current(
            "git-rollback-failed", i18n::MessageArgs().set("error", rollback.outcome.error().message)));
    // Open tabs and the status catch up with the files, also after a failure.
    app.on_folder_changed();
}

} // namespace

void App::apply_commit_result(git::CommitPanelResult result) {
    std::visit(
        [&](auto& kind) {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, git::CommitPanelResult::Commit>)
                apply_commit(*this, kind);
            else if constexpr (std::is_same_v<K, git::CommitPanelResult::LastMessage>)
                apply_last_message(*this, kind);
            else if constexpr (std::is_same_v<K, git::CommitPanelResult::LastCommit>)
                apply_last_commit(*this, kind);
            else if constexpr (std::is_same_v<K, git::CommitPanelResult::UndoCommit>)
                apply_undo(*this, kind);
            else
                apply_rollback(*this, kind);
        },
        result.kind);
    needs_redraw = true;
}

} // namespace zand::app
