// Stand-in until this view lands.

#include "zand-app/app/app.h"

namespace zand::app {

void App::draw_tab_strip(render::Canvas&) {}

} // namespace zand::app
