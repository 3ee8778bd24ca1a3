#include "zand-app/app/update/updater.h"

namespace zand::app {

void Updater::init(shell::LoopProxy) {}

bool update_timer_started() {
    return false;
}

} // namespace zand::app
