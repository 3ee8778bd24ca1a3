// The terminal panel's operations that commands call and that are not built
// yet: each records its call (app/stand_ins.h).

#include "zand-app/app/app.h"
#include "zand-app/terminal/terminal_ops.h"
#include "zand-pty/wire_types.h"

namespace zand::app {

// Until running programs are asked about, a tab closes at once.
void App::confirm_close_terminal_tab() {
    stand_ins.record("confirm_close_terminal_tab");
    close_terminal_tab(*this, terminal.active);
}
void App::start_terminal_find() {
    stand_ins.record("start_terminal_find");
}
void App::start_terminal_tab_rename() {
    stand_ins.record("start_terminal_tab_rename");
}
void App::focus_command_block(bool next) {
    stand_ins.record("focus_command_block", {next});
}
void App::fold_command_output(bool fold) {
    stand_ins.record("fold_command_output", {fold});
}
void App::run_selection_in_terminal() {
    stand_ins.record("run_selection_in_terminal");
}

// What the context menus' runners call.
void App::start_terminal_tab_rename(size_t tab) {
    stand_ins.record("start_terminal_tab_rename", {int64_t(tab)});
}

} // namespace zand::app

namespace zand::app {

void update_terminal_find(App& app) { app.stand_ins.record("update_terminal_find"); }

} // namespace zand::app
