// Showing a window only with a complete frame, its title, and the hover
// target under the pointer.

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

PointerTarget App::pointer_target_at(float x, float y) const {
    if (frame.context_menu_open) return {};
    return pointer_target_script ? pointer_target_script(x, y) : PointerTarget{};
}

void App::set_pointer_target(const PointerTarget& wanted) {
    PointerTarget target = frame.context_menu_open ? PointerTarget{} : wanted;
    if (target == frame.hover_target) return;
    frame.hover_target = target;
    frame.hover_started =
        target.has_hover_effect() ? std::optional<Instant>(shell::monotonic_now()) : std::nullopt;
    frame.hover_shown = false;
    needs_redraw = true;
}

void App::apply_cursor_icon() {
    ++cursor_script.applied;
    if (native_window) native_window->set_cursor(cursor_script.icon);
}

void App::refresh_hover() {
    PointerTarget target = pointer_target_at(frame.pointer_x, frame.pointer_y);
    if (target == frame.hover_target) return;
    set_pointer_target(target);
    apply_cursor_icon();
}

} // namespace zand::app
