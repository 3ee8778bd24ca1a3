// What window input routing calls of subsystems still to come: the
// tree's and the tab strip's drags. Each records its call.

#include "zand-app/app/app.h"

namespace zand::app {

void App::end_tree_drag() {
    stand_ins.record("end_tree_drag");
    input_state.tree_press.reset();
}

} // namespace zand::app
