// What the window's keys and events call of subsystems still to come: each
// records its call (app/stand_ins.h). The field handlers edit their field
// with the common field keys meanwhile, so that the fields stay usable.

#include "zand-app/app/app.h"

namespace zand::app {




void App::close_settings_page() {
    stand_ins.record("close_settings_page");
    frame.settings_page_open = false;
    needs_redraw = true;
}

void App::settings_focus_step(bool forward) {
    stand_ins.record("settings_focus_step", {forward});
}

void App::choose_theme(uint8_t direction) {
    stand_ins.record("choose_theme", {direction});
}

void App::settings_activate_row() {
    stand_ins.record("settings_activate_row");
}

} // namespace zand::app
