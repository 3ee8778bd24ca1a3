// The hover target under the pointer and the cursor shape that goes with it.

#include "zand-app/app/app.h"

namespace zand::app {

PointerTarget App::pointer_target_at(float x, float y) const {
    if (frame.context_menu_open) return {};
    if (pointer_target_script) return pointer_target_script(x, y);
    return chrome_pointer_target(x, y).value_or(PointerTarget{});
}

void App::set_pointer_target(const PointerTarget& wanted) {
    PointerTarget target = frame.context_menu_open ? PointerTarget{} : wanted;
    if (target == frame.hover_target) return;
    frame.hover_target = target;
    frame.hover_since =
        target.has_hover_effect() ? std::optional<Instant>(shell::monotonic_now()) : std::nullopt;
    frame.hover_redrawn = false;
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
