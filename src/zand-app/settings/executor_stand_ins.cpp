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
void App::note_formatter_discovered(uint8_t row_kind, size_t language) {
    stand_ins.record("note_formatter_discovered", {row_kind, int64_t(language)});
}
void App::forget_formatter_choice(size_t language) {
    stand_ins.record("forget_formatter_choice", {int64_t(language)});
}
void App::set_language(uint8_t value) {
    stand_ins.record("set_language", {value});
}
void App::settings_row_command(std::string_view language, uint8_t task, const MenuAction& action) {
    stand_ins.record("settings_row_command", std::string(language) + "," + std::to_string(task) + "," +
                                                 std::to_string(int(action.tag)) + "," +
                                                 std::to_string(action.index));
}

} // namespace zand::app
