// The settings page's operations that the context menus call and that are
// not built yet: each records its call (app/stand_ins.h).

#include "zand-app/app/app.h"

namespace zand::app {

void App::note_formatter_discovered(uint8_t row_kind, size_t language) {
    stand_ins.record("note_formatter_discovered", {row_kind, int64_t(language)});
}
void App::forget_formatter_choice(size_t language) {
    stand_ins.record("forget_formatter_choice", {int64_t(language)});
}
void App::settings_row_command(std::string_view language, uint8_t task, const MenuAction& action) {
    stand_ins.record("settings_row_command", std::string(language) + "," + std::to_string(task) + "," +
                                                 std::to_string(int(action.tag)) + "," +
                                                 std::to_string(action.index));
}

} // namespace zand::app
