// draw_tooltips: the tooltip of the element the pointer rested on.

#include "zand-app/view/tooltips.h"

#include "zand-app/app/app.h"

namespace zand::app {

void draw_tooltips(App&, render::Canvas&) {}

} // namespace zand::app
