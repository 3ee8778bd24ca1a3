// The hover target under the pointer.

#include "zand-app/app/app.h"

namespace zand::app {

bool PointerTarget::eq(const PointerTarget& x, const PointerTarget& y) {
    return x == y;
}

bool PointerTarget::has_hover_effect() const {
    return kind != PointerTargetKind::None;
}

PointerTarget App::pointer_target_at(float x, float y) const {
    if (frame.context_menu_open) return {};
    if (pointer_target_script) return pointer_target_script(x, y);
    return window_region_at(x, y).target;
}

void App::set_pointer_target(const PointerTarget& wanted) {
    PointerTarget target = frame.context_menu_open ? PointerTarget{} : wanted;
    if (PointerTarget::eq(target, frame.hover_target)) return;
    frame.hover_target = target;
    frame.hover_since =
        target.has_hover_effect() ? std::optional<Instant>(shell::monotonic_now()) : std::nullopt;
    frame.hover_redrawn = false;
    needs_redraw = true;
}

void App::refresh_hover() {
    PointerTarget target = pointer_target_at(frame.pointer_x, frame.pointer_y);
    if (PointerTarget::eq(target, frame.hover_target)) return;
    set_pointer_target(target);
    apply_cursor_icon();
}

} // namespace zand::app
