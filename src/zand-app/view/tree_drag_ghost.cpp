// App::draw_tree_drag_ghost: the label that follows a file-tree drag.

#include "zand-app/app/app.h"

namespace zand::app {

void App::draw_tree_drag_ghost(render::Canvas&) {}

} // namespace zand::app
