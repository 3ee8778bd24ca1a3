// Stand-ins of the editor pane's table preview and merge view for the
// editor area's keys.

#include "zand-app/app/app.h"

namespace zand::app {

bool App::table_preview_active() const {
    return stand_ins.table_preview_active && focus == Focus::Editor;
}

bool App::table_preview_key(shell::KeyEvent::Kind kind, shell::NamedKey named, bool ctrl) {
    stand_ins.record("table_preview_key", {int64_t(kind), int64_t(named), int64_t(ctrl)});
    return stand_ins.table_preview_takes_keys;
}

bool App::merge_view_active() const {
    return stand_ins.merge_view_active;
}

bool App::merge_view_handle_key(const shell::KeyEvent& key) {
    stand_ins.record("merge_view_handle_key", {int64_t(key.named)});
    return true;
}

} // namespace zand::app
