// The project search as the live reactions of its fields call it.

#include "zand-app/app/app.h"

namespace zand::app {

void App::start_global_search() {
    stand_ins.record("start_global_search");
}

} // namespace zand::app
