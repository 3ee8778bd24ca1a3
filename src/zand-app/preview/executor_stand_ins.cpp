// The previews' operations that commands call and that are not built yet:
// each records its call (app/stand_ins.h).

#include "zand-app/app/app.h"

namespace zand::app {

void App::toggle_preview() {
    stand_ins.record("toggle_preview");
}
void App::preview_select_all() {
    stand_ins.record("preview_select_all");
}

// What the context menus' runners call.
void App::refresh_preview_mode() {
    stand_ins.record("refresh_preview_mode");
}

void App::apply_preview_mode(uint8_t mode) {
    stand_ins.record("apply_preview_mode", {mode});
}

} // namespace zand::app
