// The terminal's find as the live reaction of its field calls it.

#include "zand-app/app/app.h"

namespace zand::app {

void App::restart_terminal_find() {
    stand_ins.record("restart_terminal_find");
}

} // namespace zand::app
