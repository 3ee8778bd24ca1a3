// App::draw_caret_hint: the editor hint as a bubble beside the caret.

#include "zand-app/app/app.h"

namespace zand::app {

void App::draw_caret_hint(render::Canvas&) {}

} // namespace zand::app
