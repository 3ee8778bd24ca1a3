// The menus' view of the window's Git state.

#include "zand-app/git/state/git_menu_view.h"

#include "zand-app/app/app.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_menu_view.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/log/operations.h"

#include <algorithm>
#include <system_error>

namespace zand::app {

// Gathers the window's Git state, commit panel and history tab into one value, on which the
// methods below answer what a menu asks. The view points back at the App and, when there are
// worktrees, at its list of them, so it must not outlive either. A selected row counts as one even
// when the multi-selection is empty.
GitMenuView App::git_state() const {
    const CommitPanel& panel = commit_panel;
    return GitMenuView{
        .app = this,
        .repository = git.repository_root,
        .status = git.status,
        .branches = git.branches,
        .stashes = git.stashes,
        .worktrees = git.worktrees.empty() ? nullptr : &git.worktrees,
        .busy = git.busy_operation.has_value(),
        .amend = panel.amend,
        .panel_running = panel.busy,
        .conflicts_collapsed = panel.group_collapsed[size_t(ChangeGroup::Conflicts)],
        .changes_collapsed = panel.group_collapsed[size_t(ChangeGroup::Changes)],
        .some_folder_collapsed = !panel.collapsed_folders[0].empty() || !panel.collapsed_folders[1].empty(),
        .selected_rows = std::max(panel.multi_selection.size(), size_t(panel.selected ? 1 : 0)),
        .authors = git_log.git_log_author_choices,
        .history_tab = active_git_log_tab(),
        .form = git_form,
    };
}

bool GitMenuView::some_change_checked() const {
    // Without a status there is nothing to check; otherwise one entry in any state but Unchecked
    // is enough.
    if (!status) return false;
    return std::ranges::any_of(status->entries, [&](const git::GitStatusEntry& entry) {
        return app->commit_panel.file_check_state(entry) != CheckState::Unchecked;
    });
}

bool GitMenuView::selection_can_open() const {
    // The selection menu shows only for several rows: the multi-selection.
    return std::ranges::any_of(app->commit_panel.multi_selection, [](const std::string& path) {
        // The error code overload makes a deleted or unreadable path count as not openable instead
        // of throwing.
        std::error_code error;
        return std::filesystem::is_regular_file(path, error);
    });
}

// Looks the commit up among the loaded rows only, so a commit not loaded yet gives none, just like
// one without a local branch. The name is returned as a copy and stays valid when the rows change.
std::optional<std::string> GitMenuView::commit_local_branch(std::string_view commit) const {
    if (!history_tab) return std::nullopt;
    std::optional<size_t> row = find_log_row_by_oid(history_tab->log.rows, commit);
    if (!row) return std::nullopt;
    const std::string* branch = local_branch_decoration(history_tab->log.rows[*row]);
    if (!branch) return std::nullopt;
    return *branch;
}

} // namespace zand::app
