// Stub: the file tree view lands here.

#include "zand-app/app/app.h"
#include "zand-app/view/workspace/sidebar.h"

namespace zand::app {

void draw_file_tree_view(App&, render::Canvas&) {}

} // namespace zand::app
