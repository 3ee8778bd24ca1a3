// Stand-in until this view lands.

#include "zand-app/app/app.h"

namespace zand::app {

void App::draw_status_bar(render::Canvas&) {}

} // namespace zand::app
