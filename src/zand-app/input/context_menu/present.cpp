// Where menus open from: the sidebar's buttons and the secondary press.

#include "zand-app/app/app.h"

namespace zand::app {

void App::open_sidebar_menu_primary() {}
void App::open_sidebar_menu_secondary() {}
void App::open_context_menu_at_pointer(float, float) {}
bool App::editor_context_press(float, float) {
    return false;
}

} // namespace zand::app
