// What windows ask of the process.

#include "zand-app/app/app_host.h"
#include "zand-workspace/file_tree.h"

#include "zand-app/app/app.h"
#include "zand-app/git/state/git_state.h"
#include "zand-config/app_state.h"
#include "zand-platform/path_components.h"
#include "zand-workspace/file_tree.h"

#include <algorithm>
#include <array>
#include <string>
#include <system_error>

namespace zand::app {

void apply_path_move_to_windows(AppHost& host, const std::filesystem::path& old_path,
                                const std::filesystem::path& new_path) {
    // The folders that lost the entry and gained it are listed again.
    const std::array<std::string, 2> changed{old_path.native(), new_path.native()};
    for (App& app : host.windows) {
        app.retarget_moved_path(old_path, new_path);
        if (app.file_tree && workspace::tree_refresh_path(*app.file_tree, changed)) app.relayout();
        app.needs_redraw = true;
    }
}

namespace {

// The window's folder was one of its repository's linked worktrees (not the
// main one) and is gone from the disk. A folder that is merely missing, as
// on an unmounted drive, is left alone.
bool shows_removed_worktree(const App& app) {
    if (!app.folder) return false;
    std::error_code error;
    const bool gone = !std::filesystem::exists(*app.folder, error) && !error;
    if (!gone) return false;
    const std::vector<git::GitWorktree>& worktrees = app.git.worktrees;
    return worktrees.size() > 1 &&
           std::any_of(worktrees.begin() + 1, worktrees.end(), [&](const git::GitWorktree& w) {
               return platform::paths_equal(w.path, app.folder->native());
           });
}

} // namespace

void close_folders_of_removed_worktrees(AppHost& host) {
    for (App& app : host.windows)
        if (shows_removed_worktree(app)) app.close_folder();
}

} // namespace zand::app
