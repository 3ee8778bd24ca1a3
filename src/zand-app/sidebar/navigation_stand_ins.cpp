// Stand-ins of the sidebar for the tree's keys.

#include "zand-app/app/app.h"

namespace zand::app {

std::optional<size_t> App::tree_new_entry_row() const {
    return stand_ins.tree_new_entry_row;
}

} // namespace zand::app
