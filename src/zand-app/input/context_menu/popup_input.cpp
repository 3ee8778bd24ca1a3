// An open menu's keys, presses, wheel and pointer, and its closing.

#include "zand-app/app/app.h"

namespace zand::app {

MenuChoice App::menu_key(const shell::KeyEvent&) {
    return {};
}
MenuChoice App::menu_click(float, float) {
    return {};
}
bool App::menu_contains(float, float) const {
    return false;
}
void App::menu_wheel(float, float, float) {}
void App::on_menu_choice(MenuChoice) {}
void App::close_context_menu() {
    context_menu.reset();
    frame.context_menu_open = false;
    sidebar.menu_opener = MENU_OPENER_NONE;
    needs_redraw = true;
}
void App::popup_pointer_move(float, float) {}

} // namespace zand::app
