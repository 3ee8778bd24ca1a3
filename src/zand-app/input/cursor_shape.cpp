// The cursor shape for the last pointer position.

#include "zand-app/app/app.h"

namespace zand::app {

void App::apply_cursor_icon() {
    ++cursor_script.applied;
    if (native_window) native_window->set_cursor(cursor_script.icon);
}

} // namespace zand::app
