// What opening and closing a folder calls of subsystems still to come:
// each records its call (app/stand_ins.h).

#include "zand-app/app/app.h"

namespace zand::app {

} // namespace zand::app
