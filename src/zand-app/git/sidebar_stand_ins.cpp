// What the sidebar asks of the Git panels until they land: the states a
// test fills, a changes count, and a commit view that records its call.

#include "zand-app/app/app.h"

namespace zand::app {

const TreeGitStates& App::tree_git_states() const {
    return stand_ins.tree_git_states;
}

std::optional<std::string> App::git_change_count_badge() const {
    if (!panel_flags.repository_present || stand_ins.git_change_count == 0) return std::nullopt;
    if (stand_ins.git_change_count > 99) return std::string("99+");
    return std::to_string(stand_ins.git_change_count);
}


} // namespace zand::app
