// The window's own controls: what a press hits, the title area that moves
// the window and the window buttons the program draws.

#include "zand-app/app/app.h"
#include "zand-app/layout/layout.h"

namespace zand::app {

namespace {

// The window buttons, as `on_close_requested` numbers them; any other
// number closes the window.
constexpr uint8_t BUTTON_MINIMIZE = 0;
constexpr uint8_t BUTTON_MAXIMIZE = 1;

} // namespace

shell::WindowHit App::window_hit_at(double x, double y) const {
    float s = renderer ? scale_factor : 1.0f;
    WindowRegion target = window_region_at(float(x) / s, float(y) / s);
    if (target.kind == RegionKind::TopBand) return {shell::WindowHit::Kind::Move, 0};
    if (target.kind == RegionKind::ResizeEdge && target.a < 8)
        return {shell::WindowHit::Kind::Resize, uint8_t(target.a)};
    return {};
}

void App::on_close_requested(uint8_t button) {
    switch (button) {
    case BUTTON_MINIMIZE:
        if (native_window) native_window->minimize();
        break;
    case BUTTON_MAXIMIZE:
        if (native_window) native_window->set_maximized(!native_window->is_maximized());
        break;
    default:
        request_close_window();
        break;
    }
}

} // namespace zand::app
