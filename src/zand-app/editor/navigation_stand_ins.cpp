// No operation is left here: each lives in its own room now.

#include "zand-app/app/app.h"

namespace zand::app {} // namespace zand::app
