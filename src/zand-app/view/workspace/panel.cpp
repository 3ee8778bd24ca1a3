// Stub: the search view lands here.

#include "zand-app/app/app.h"
#include "zand-app/view/workspace/sidebar.h"

namespace zand::app {

void draw_search_view(App&, render::Canvas&) {}

} // namespace zand::app
