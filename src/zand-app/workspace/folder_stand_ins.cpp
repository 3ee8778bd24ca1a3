// What opening and closing a folder calls of subsystems still to come:
// each records its call (app/stand_ins.h).

#include "zand-app/app/app.h"

namespace zand::app {

void App::close_windows_of_removed_worktrees() {
    stand_ins.record("close_windows_of_removed_worktrees");
}

} // namespace zand::app
