// Stand-ins of the editor pane's merge view for the editor area's keys.

#include "zand-app/app/app.h"

namespace zand::app {

bool App::merge_view_active() const {
    return stand_ins.merge_view_active;
}

bool App::merge_view_handle_key(const shell::KeyEvent& key) {
    stand_ins.record("merge_view_handle_key", {int64_t(key.named)});
    return true;
}

} // namespace zand::app
