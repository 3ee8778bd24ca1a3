// App::draw_find_bar: the find and replace bar at the top right of the
// editor area.

#include "zand-app/view/find_bar.h"

#include "zand-app/app/app.h"

namespace zand::app {

render::Rect find_bar_control_rect(const render::Rect&, uint8_t) {
    return {};
}

std::string find_bar_tooltip(const App&, uint8_t) {
    return {};
}

void App::draw_find_bar(render::Canvas&) {}

} // namespace zand::app
