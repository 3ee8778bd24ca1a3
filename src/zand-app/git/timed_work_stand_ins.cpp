// The Git panels' share of the window's timed work, not built yet: each
// records its call (app/stand_ins.h).

#include "zand-app/app/app.h"

namespace zand::app {


} // namespace zand::app
