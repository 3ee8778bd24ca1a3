// What a new status asks of views whose owners land later (history tabs):
// each records its call (app/stand_ins.h).

#include "zand-app/app/app.h"

namespace zand::app {

void App::reload_history_tabs() {
    stand_ins.record("reload_history_tabs");
}

} // namespace zand::app
