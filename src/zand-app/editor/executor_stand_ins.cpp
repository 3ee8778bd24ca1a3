// The editor pane's operations that commands call and that are not built
// yet: each records its call (app/stand_ins.h).

#include "zand-app/app/app.h"

namespace zand::app {

void App::merge_view_select_all() {
    stand_ins.record("merge_view_select_all");
}

} // namespace zand::app
