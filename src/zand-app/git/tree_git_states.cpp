// The tree's Git state lookup, run for every visible row of every frame.

#include "zand-app/git/state/tree_git_states.h"

namespace zand::app {

uint8_t git_status_of_path(const TreeGitStates& git, std::string_view path) {
    // Without a repository or before its first status nothing is hashed.
    if (git.states.empty()) return TREE_GIT_NONE;
    auto found = git.states.find(path);
    return found == git.states.end() ? TREE_GIT_NONE : found->second;
}

} // namespace zand::app
