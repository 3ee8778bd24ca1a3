// What windows ask of the process.

#include "zand-app/app/app_host.h"
#include "zand-workspace/file_tree.h"

#include <array>
#include <string>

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

} // namespace zand::app
