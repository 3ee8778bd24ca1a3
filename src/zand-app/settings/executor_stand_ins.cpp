// The settings page's operations that commands call and that are not built
// yet: each records its call (app/stand_ins.h).

#include "zand-app/app/app.h"

namespace zand::app {

void App::open_settings_page() {
    stand_ins.record("open_settings_page");
}
void App::select_settings_page(uint8_t page) {
    stand_ins.record("select_settings_page", {page});
}
bool App::shortcuts_page_shown() const {
    return stand_ins.shortcuts_page_shown;
}
void App::toggle_shortcut_search() {
    stand_ins.record("toggle_shortcut_search");
}
void App::set_zoom(uint8_t direction) {
    stand_ins.record("set_zoom", {direction});
}
void App::set_theme_mode(uint8_t mode) {
    stand_ins.record("set_theme_mode", {mode});
}
void App::toggle_setting(uint8_t setting) {
    stand_ins.record("toggle_setting", {setting});
}

// What the context menus' runners call.
void App::set_language(uint8_t value) {
    stand_ins.record("set_language", {value});
}

} // namespace zand::app
