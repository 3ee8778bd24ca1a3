// The Git panels' share of the window's timed work, not built yet: each
// records its call (app/stand_ins.h).

#include "zand-app/app/app.h"

namespace zand::app {

void App::start_git_blame(uint64_t document) {
    stand_ins.record("start_git_blame", {int64_t(document)});
}

} // namespace zand::app
