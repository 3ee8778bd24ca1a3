// A file the desktop dropped on the window: typed into the terminal, copied
// into the tree folder under the pointer (or shown, when it already lies
// there), or opened. The path is the drop's own bytes, UTF-8 or not.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/kit/hit_rect.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/workspace/state/tree_commands.h"
#include "zand-workspace/file_tree.h"

#include <system_error>

namespace zand::app {

void App::handle_dropped_file(const std::string& dropped) {
    tree_commands.external_drop.reset();
    if (hovered_file) {
        hovered_file.reset();
        needs_redraw = true;
    }
    const std::filesystem::path path(dropped);
    float x = frame.pointer_x, y = frame.pointer_y;

    if (rect_holds(layout.terminal_panel, x, y) && terminal_has_active_tab()) {
        insert_quoted_paths(path);
        return;
    }

    bool sidebar_shown = layout.sidebar.x + layout.sidebar.width > 0;
    std::optional<std::filesystem::path> target;
    if (sidebar.view == SidebarView::Files && sidebar_shown) target = tree_drag_target_at(x, y);
    if (!target) {
        open_path(path);
        return;
    }

    // A link is compared and copied as what it points to; a path that
    // cannot be resolved (gone meanwhile) is taken as it came.
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::canonical(path, error);
    if (error) resolved = path;

    if (file_tree && resolved.has_parent_path() && resolved.parent_path() == *target) {
        // Already in that folder: show it rather than copy it onto itself.
        workspace::tree_reveal(*file_tree, resolved.native());
        focus = Focus::FileTree;
        if (file_tree->cursor) tree_scroll_row_into_view(*file_tree->cursor);
        relayout();
        needs_redraw = true;
        return;
    }
    apply_tree_copy({resolved}, *target);
}

} // namespace zand::app
