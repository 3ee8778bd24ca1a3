// Stand-ins of the Git views for the editor area's keys.

#include "zand-app/app/app.h"

namespace zand::app {

void App::diff_view_key(const shell::KeyEvent& key) {
    stand_ins.record("diff_view_key", {int64_t(key.named)});
}

} // namespace zand::app
