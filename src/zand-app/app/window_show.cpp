// Showing a window only with a complete frame, and its title.

#include "zand-app/app/app.h"

namespace zand::app {

void App::show_hidden() {
    hidden = false;
    occluded = false;
    needs_redraw = true;
    relayout();
    redraw();
    if (native_window) {
        native_window->set_visible(true);
        native_window->focus();
    }
}

void App::first_frame() {
    if (hidden) show_hidden();
    if (native_window) {
        native_window->unminimize();
        native_window->focus();
    }
    needs_redraw = true;
}

void App::bring_back_window() {
    if (hidden) show_hidden();
}

void App::set_window_title(shell::NativeWindow* window, std::string_view title) {
    if (window) window->set_title(title);
}

} // namespace zand::app
