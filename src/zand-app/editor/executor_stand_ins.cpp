// The editor pane's operations that commands call and that are not built
// yet: each records its call (app/stand_ins.h).

#include "zand-app/app/app.h"

namespace zand::app {

void App::merge_view_select_all() {
    stand_ins.record("merge_view_select_all");
}
bool App::goto_merge_conflict(bool forward) {
    stand_ins.record("goto_merge_conflict", {forward});
    return stand_ins.goto_merge_conflict;
}

// What the context menus' runners call.
void App::confirm_reopen_with_encoding(uint64_t document, editor::TextEncoding encoding) {
    stand_ins.record("confirm_reopen_with_encoding", std::to_string(document) + "," + encoding.label());
}

} // namespace zand::app
