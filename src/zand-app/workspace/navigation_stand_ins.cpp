// Stand-ins of the workspace for the tree's keys.

#include "zand-app/app/app.h"

namespace zand::app {

void App::set_tree_folder_expanded(size_t row, FolderExpand mode) {
    stand_ins.record("set_tree_folder_expanded", {int64_t(row), int64_t(mode)});
}

} // namespace zand::app
