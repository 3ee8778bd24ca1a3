// The window's own controls: what a press hits, the title area that moves
// the window and the window buttons the program draws.

#include "zand-app/app/app.h"
#include "zand-app/app/internal.h"
#include "zand-app/app/state/window_button.h"
#include "zand-app/input/state/window_region.h"
#include "zand-app/layout/state/layout.h"
#include "zand-render/window_renderer.h"

namespace zand::app {

shell::WindowHit window_hit_at(const App& app, double x, double y) {
    float s = app.renderer ? app.scale_factor : 1.0f;
    WindowRegion target = app.window_region_at(float(x) / s, float(y) / s);
    if (target.kind == RegionKind::TopBand) return {shell::WindowHit::Kind::Move, 0};
    if (target.kind == RegionKind::ResizeEdge && target.a < 8)
        return {shell::WindowHit::Kind::Resize, uint8_t(target.a)};
    return {};
}

void App::on_close_requested(WindowButton button) {
    switch (button) {
    case WindowButton::Minimize:
        if (native_window) native_window->minimize();
        break;
    case WindowButton::Maximize:
        if (native_window) native_window->set_maximized(!native_window->is_maximized());
        break;
    default:
        // Close, and any other number, closes the window.
        request_close_window();
        break;
    }
}

} // namespace zand::app
