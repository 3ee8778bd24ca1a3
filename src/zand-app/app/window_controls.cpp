// The window's own controls: what a press hits until the views record
// their rectangles, the title area that moves the window and the window
// buttons the program draws.

#include "zand-app/app/app.h"
#include "zand-app/layout/layout.h"

namespace zand::app {

PressTarget App::press_target_at(float x, float y) const {
    if (press_target_script) return press_target_script(x, y);
    // Until the chrome records its controls: the top band moves the window.
    return PressTarget{y < EDITOR_TOP ? uint8_t(26) : uint8_t(46), 0, 0};
}

void App::title_bar_press(float, float) {
    if (native_window) native_window->start_interactive_move();
}

void App::on_close_requested(uint8_t button) {
    if (!native_window) return;
    switch (button) {
    case 0:
        native_window->minimize();
        break;
    case 1:
        native_window->set_maximized(!native_window->is_maximized());
        break;
    case 2:
        handle_window_event(shell::CloseRequested{});
        break;
    default:
        break;
    }
}

} // namespace zand::app
