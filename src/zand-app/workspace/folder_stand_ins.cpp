// What opening and closing a folder calls of subsystems still to come:
// each records its call (app/stand_ins.h).

#include "zand-app/app/app.h"

namespace zand::app {

void App::close_windows_of_removed_worktrees() {
    stand_ins.record("close_windows_of_removed_worktrees");
}
void App::refresh_git_status() {
    stand_ins.record("refresh_git_status", {git.trust_changed, git.full_refresh});
    git.trust_changed = false;
    git.full_refresh = false;
}
// Walks up from the folder to the first one holding `.git` and takes it as
// the window's repository, with fresh ignore rules.
void App::discover_repository() {
    stand_ins.record("discover_repository");
    std::optional<std::filesystem::path>& repository = git.repository_root;
    repository.reset();
    git.ignore_rules.reset();
    if (!folder) return;
    for (std::filesystem::path at = *folder;; at = at.parent_path()) {
        std::error_code error;
        if (std::filesystem::exists(at / ".git", error)) {
            repository = at;
            git.ignore_rules.emplace(at.native());
            return;
        }
        if (!at.has_relative_path()) return;
    }
}

} // namespace zand::app
