// What the pointer asks of the editor pane before the painting exists.

#include "zand-app/app/app.h"

namespace zand::app {

float App::scrollbar_opacity(uint8_t) const {
    // No bar is painted until the editor's painting exists.
    return 0;
}

} // namespace zand::app
