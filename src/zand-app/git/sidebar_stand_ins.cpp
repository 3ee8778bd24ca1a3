// What the sidebar asks of the Git panels until they land: the states a
// test fills and a commit view that records its call.

#include "zand-app/app/app.h"

namespace zand::app {

const TreeGitStates& App::tree_git_states() const {
    return stand_ins.tree_git_states;
}

void App::draw_commit_panel(render::Canvas&) {
    stand_ins.record("draw_commit_panel");
}

} // namespace zand::app
