// Which tree row shows the path of the open tree menu, so the painter can
// draw that row as the menu's opener.

#include "zand-app/app/app.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-workspace/file_tree.h"

namespace zand::app {

// The row showing the open tree menu's path; none for the empty area's
// menu or once the row scrolled out of the tree's rows.
std::optional<size_t> App::tree_context_menu_row() const {
    if (!context_menu || context_menu->kind.tag != MenuKindTag::TreeMenu || !context_menu->kind.path ||
        !file_tree)
        return std::nullopt;
    const std::string& wanted = context_menu->kind.path->native();
    for (size_t row = 0; row < file_tree->rows.size(); ++row)
        if (file_tree->rows[row].path() == wanted) return row;
    return std::nullopt;
}


} // namespace zand::app
