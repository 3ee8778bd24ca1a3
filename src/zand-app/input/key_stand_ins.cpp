// What the window's keys and events call of subsystems still to come: each
// records its call (app/stand_ins.h). The field handlers edit their field
// with the common field keys meanwhile, so that the fields stay usable.

#include "zand-app/app/app.h"

namespace zand::app {

void App::commit_settings_field() {
    stand_ins.record("commit_settings_field");
}

void App::end_settings_field_edit() {
    stand_ins.record("end_settings_field_edit");
}

} // namespace zand::app
