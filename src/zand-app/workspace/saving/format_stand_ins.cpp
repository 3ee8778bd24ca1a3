// What saving calls of the formatters until they are built.

#include "zand-app/app/app.h"

namespace zand::app {

// No format or fix step exists yet: every save is a plain one.
bool App::save_action_applies(uint64_t) {
    return false;
}

} // namespace zand::app
