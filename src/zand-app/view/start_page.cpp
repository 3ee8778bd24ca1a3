// Stand-in until this view lands.

#include "zand-app/app/app.h"

namespace zand::app {

void App::draw_start_page(render::Canvas&) {}

} // namespace zand::app
