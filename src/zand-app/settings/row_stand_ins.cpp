// The page's commands that the tool rows call and that are not built yet:
// each records its call (app/stand_ins.h).

#include "zand-app/app/app.h"

namespace zand::app {

void App::scroll_settings_row_into_view() {
    stand_ins.record("scroll_settings_row_into_view");
}

void App::open_settings_row_menu(const SettingsRow& row) {
    stand_ins.record("open_settings_row_menu", std::to_string(uint64_t(row.id)) + " " + row.language);
}

} // namespace zand::app
