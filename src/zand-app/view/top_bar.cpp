// Stand-in until this view lands.

#include "zand-app/app/app.h"

namespace zand::app {

void App::draw_top_bar_buttons(render::Canvas&) {}
void App::draw_window_controls(render::Canvas&) {}

} // namespace zand::app
