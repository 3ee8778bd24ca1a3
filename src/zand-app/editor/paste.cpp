// Paste into the editor and the fields.
#include "zand-app/app/app.h"

namespace zand::app {

void App::paste() {
    stand_ins.record("paste");
}

} // namespace zand::app
