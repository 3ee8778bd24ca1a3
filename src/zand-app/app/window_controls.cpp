// The window's own controls: what a press hits, the title area that moves
// the window and the window buttons the program draws.

#include "zand-app/app/app.h"
#include "zand-app/input/press_kinds.h"
#include "zand-app/layout/layout.h"

namespace zand::app {

namespace {

constexpr uint8_t PRESS_TITLE_AREA = uint8_t(PressKind::TitleArea);
constexpr uint8_t PRESS_WINDOW_EDGE = uint8_t(PressKind::WindowEdge);
constexpr uint8_t PRESS_NOTHING = uint8_t(PressKind::Nothing);

// The window buttons, as `on_close_requested` numbers them.
constexpr uint8_t BUTTON_MINIMIZE = 0;
constexpr uint8_t BUTTON_MAXIMIZE = 1;
constexpr uint8_t BUTTON_CLOSE = 2;

} // namespace

PressTarget App::press_target_at(float x, float y) const {
    if (press_target_script) return press_target_script(x, y);
    if (auto chrome = chrome_press_target(x, y)) return *chrome;
    // The rest of the top band moves the window.
    return PressTarget{y < EDITOR_TOP ? PRESS_TITLE_AREA : PRESS_NOTHING, 0, 0};
}

shell::WindowHit App::window_hit_at(double x, double y) const {
    float s = renderer ? scale_factor : 1.0f;
    PressTarget target = press_target_at(float(x) / s, float(y) / s);
    if (target.kind == PRESS_TITLE_AREA) return {shell::WindowHit::Kind::Move, 0};
    if (target.kind == PRESS_WINDOW_EDGE && target.a < 8)
        return {shell::WindowHit::Kind::Resize, uint8_t(target.a)};
    return {};
}

void App::title_bar_press(float, float) {
    if (native_window) native_window->start_interactive_move();
}

void App::on_close_requested(uint8_t button) {
    if (!native_window) return;
    switch (button) {
    case BUTTON_MINIMIZE:
        native_window->minimize();
        break;
    case BUTTON_MAXIMIZE:
        native_window->set_maximized(!native_window->is_maximized());
        break;
    case BUTTON_CLOSE:
        handle_window_event(shell::CloseRequested{});
        break;
    default:
        break;
    }
}

} // namespace zand::app
