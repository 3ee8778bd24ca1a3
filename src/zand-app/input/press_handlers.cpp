// The press handlers of the window frame, the find bar, quick open, the
// sidebar, the file tree and the settings page.

#include "zand-app/app/app.h"

namespace zand::app {

void App::title_bar_press(float, float) {
    if (native_window) native_window->start_interactive_move();
}

} // namespace zand::app
