// The active HTML document opened in the desktop's web browser.

#include "zand-app/app/app.h"

namespace zand::app {

void App::open_preview_in_browser() {}

} // namespace zand::app
