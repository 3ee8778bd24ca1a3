// Which repository the window's folder lies in, and the one status refresh
// a window runs at a time. A change of repository resets everything that
// belonged to the old one, so nothing of it leaks into the new.

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/editor/paint/area.h"
#include "zand-app/git/state/blame_state.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_text_fields.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-git/change_markers.h"
#include "zand-platform/path_components.h"
#include "zand-workspace/file_tree.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace zand::app {

namespace fs = std::filesystem;

namespace {

// The first folder from `folder` upwards that holds an entry ".git" (a
// folder, or the file of a linked worktree; links followed).
std::optional<fs::path> find_repository_root(const fs::path& folder) {
    for (fs::path at = folder; !at.empty(); at = at.parent_path()) {
        std::error_code error;
        if (fs::exists(at / ".git", error)) return at;
        if (!at.has_relative_path()) break;
    }
    return std::nullopt;
}

bool same_root(const std::optional<fs::path>& a, const std::optional<fs::path>& b) {
    if (!a || !b) return a.has_value() == b.has_value();
    return platform::paths_equal(a->native(), b->native());
}

} // namespace

std::shared_ptr<tools::ToolEnvironment> App::git_job_environment() const {
    return git.environment ? git.environment : process_tool_environment();
}

void App::discover_repository() {
    std::optional<fs::path> candidate;
    if (settings.git.enabled.value_or(false) && folder) candidate = find_repository_root(*folder);
    if (same_root(candidate, git.repository_root)) return;

    // The old repository's refresh: its git is killed, its result dropped.
    if (std::shared_ptr<platform::ProcessCancel> job = std::exchange(git.refresh_job, nullptr))
        platform::cancel_process_group(*job);
    git.refresh_again = false;
    git.full_refresh = false;
    git.repository_root.reset();
    // git is located again and trust starts afresh for the new repository.
    {
        std::lock_guard lock(git.context_slot->mutex);
        git.context_slot->context.reset();
    }
    git.status.reset();
    git.branches.clear();
    git.stashes.clear();
    git.worktrees.clear();
    git.status_error.reset();
    git.ignore_rules.reset();
    ++git.status_generation;
    git.path_states = {};
    change_markers.clear();
    blame.shown.clear();
    blame.results.clear();
    blame.running.clear();
    blame.rerun_at.clear();
    // A running operation's result is then reported as another repository's.
    git.busy_operation.reset();
    // A job still running for the old repository never leaves the new panel
    // busy. The message goes too, but stays one undo away.
    commit_panel = fresh_commit_panel(commit_panel);
    if (TextField& message = git_fields.commit_message; !message.text.empty()) {
        message.select_all();
        (void)message.replace_range("", false);
    }
    if (candidate) {
        git.ignore_rules.emplace(candidate->native());
        git.path_states.root = *candidate;
        git.repository_root = std::move(candidate);
    } else {
        if (sidebar.view == SidebarView::Commit) set_sidebar_search_shown(SidebarView::Files);
        if (focus == Focus::GitPanelField || focus == Focus::GitChangeList)
            focus = documents.active ? Focus::Editor : Focus::FileTree;
    }

    git.full_refresh = true;
    refresh_git_status();
    needs_redraw = true;
}

void App::refresh_git_status() {
    if (!git.repository_root) return;
    if (git.refresh_job) {
        git.refresh_again = true;
        return;
    }
    const bool full = !git.status || git.full_refresh;
    git.full_refresh = false;
    git::GitStatusRequest request;
    request.sender = results.status.sender;
    request.root = git.repository_root->native();
    request.full_listing = full;
    request.slot = git.context_slot;
    request.environment = git_job_environment();
    // A result carrying another number is an older job's (one cancelled by
    // a switch of repository and back, say) and is dropped.
    request.refresh = ++git.refresh_number;
    git.refresh_job = request.cancel;
    start_git_job([request = std::move(request)]() mutable { git::git_status_job(std::move(request)); },
                  UserEvent::GitStatusFinished{});
}

} // namespace zand::app
