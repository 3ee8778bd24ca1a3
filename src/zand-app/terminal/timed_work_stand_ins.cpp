// The terminal panel's share of the window's timed work, not built yet:
// each records its call (app/stand_ins.h).

#include "zand-app/app/app.h"

namespace zand::app {

bool App::terminal_program_exited() const {
    return stand_ins.terminal_program_exited;
}
void App::open_pending_terminals() {
    stand_ins.record("open_pending_terminals");
}

} // namespace zand::app
