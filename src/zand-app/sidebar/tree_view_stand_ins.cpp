// What the tree painter asks of workspace operations still to come: each
// answers the field of `stand_ins` a test sets.

#include "zand-app/app/app.h"

namespace zand::app {

std::optional<size_t> App::tree_context_menu_row() const {
    return stand_ins.tree_context_menu_row;
}

const platform::PathSet& App::tree_cut_paths() const {
    return stand_ins.tree_cut_paths;
}

const std::optional<std::string>& App::tree_external_drop_folder() const {
    return stand_ins.tree_external_drop_folder;
}

} // namespace zand::app
