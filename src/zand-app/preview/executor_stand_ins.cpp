// The previews' operations that commands call and that are not built yet:
// each records its call (app/stand_ins.h).

#include "zand-app/app/app.h"

namespace zand::app {

void App::preview_select_all() {
    stand_ins.record("preview_select_all");
}

// What the context menus' runners call.
void App::reveal_preview_in_source() {
    stand_ins.record("reveal_preview_in_source");
}

} // namespace zand::app
