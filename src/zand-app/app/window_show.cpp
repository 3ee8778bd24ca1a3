// Showing a window only with a complete frame, and its title.

#include "zand-app/app/app.h"
#include "zand-app/app/internal.h"

namespace zand::app {

// Layout and drawing finish before set_visible, which would otherwise reveal a window with nothing
// current in it.
void show_hidden(App& app) {
    app.hidden = false;
    app.occluded = false;
    app.needs_redraw = true;
    app.relayout();
    app.redraw();
    if (app.native_window) {
        app.native_window->set_visible(true);
        app.native_window->focus();
    }
}

void App::first_frame() {
    if (hidden) show_hidden(*this);
    if (native_window) {
        native_window->unminimize();
        native_window->focus();
    }
    // The frame that show_hidden drew came before the window was unminimized, so one more is
    // requested.
    needs_redraw = true;
}

// Unlike first_frame, this leaves a window that isn't hidden untouched.
void App::bring_back_window() {
    if (hidden) show_hidden(*this);
}

void App::set_window_title(shell::NativeWindow* window, std::string_view title) {
    if (window) window->set_title(title);
}

} // namespace zand::app
