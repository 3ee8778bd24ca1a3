#pragma once
// The window's Git state as the menus read it: references into the real
// state (never a copy: a status may hold 10,000 entries), made afresh by
// each `App::git_state()` call and read at once.

#include "zand-app/git/state/git_form.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-git/stash.h"
#include "zand-git/status.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zand::app {

struct App;

struct GitMenuView {
    const App* app = nullptr;
    // The window's repository folder (its own worktree).
    const std::optional<std::filesystem::path>& repository;
    const std::optional<git::GitStatus>& status;
    // Local by name, then remote.
    const std::vector<git::GitBranchRef>& branches;
    const std::vector<git::GitStash>& stashes;
    // Main first; none when there is no list.
    const std::vector<git::GitWorktree>* worktrees = nullptr;
    // A Git operation of the window is running.
    bool busy = false;
    // The commit panel: its amend switch, a commit or rollback of it
    // running, its two groups collapsed, some folder of it collapsed.
    bool amend = false;
    bool panel_running = false;
    bool conflicts_collapsed = false, changes_collapsed = false;
    bool some_folder_collapsed = false;
    // The change-list rows selected.
    size_t selected_rows = 0;
    // The history author menu's names.
    const std::vector<std::string>& authors;
    // The active tab's history (its filters and loaded rows), else none.
    const GitLogTab* history_tab = nullptr;
    // The open Git form (its chosen base branch), else none.
    const std::optional<GitForm>& form;

    // Asked only by the menus that show them: each may look at every
    // changed file.
    // Some changed file is checked for the next commit.
    bool some_change_checked() const;
    // Some selected row's file can be opened.
    bool selection_can_open() const;
    // The first local branch (the current one included) decorating the
    // active history's loaded row of `commit`; none when the row is not
    // loaded or carries none.
    std::optional<std::string> commit_local_branch(std::string_view commit) const;
};

} // namespace zand::app
