// Stub: the tree's Git state lookup lands here.

#include "zand-app/git/tree_git_states.h"

namespace zand::app {

uint8_t git_status_of_path(const TreeGitStates&, std::string_view) {
    return TREE_GIT_NONE;
}

} // namespace zand::app
