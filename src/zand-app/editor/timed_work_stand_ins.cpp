// The editor pane's share of the window's timed work, not built yet: each
// records its call (app/stand_ins.h).

#include "zand-app/app/app.h"

namespace zand::app {

void App::record_caret_location() {
    stand_ins.record("record_caret_location");
}

} // namespace zand::app
