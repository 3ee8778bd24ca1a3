// The drags a press starts and every move drives.

#include "zand-app/app/app.h"

namespace zand::app {

bool PointerDrag::eq(const PointerDrag& x, const PointerDrag& y) {
    return x == y;
}

bool App::editor_autoscroll_pending() const {
    return false;
}

} // namespace zand::app
