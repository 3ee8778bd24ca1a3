// The terminal panel's operations that commands call and that are not built
// yet: each records its call (app/stand_ins.h).

#include "zand-app/app/app.h"

namespace zand::app {

bool App::terminal_has_active_tab() const {
    return stand_ins.terminal_tabs > 0;
}
size_t App::terminal_tab_count() const {
    return stand_ins.terminal_tabs;
}
size_t App::terminal_active_tab() const {
    return stand_ins.terminal_active;
}
void App::copy_terminal_selection() {
    stand_ins.record("copy_terminal_selection");
}
void App::terminal_select_all() {
    stand_ins.record("terminal_select_all");
}
void App::focus_or_toggle_terminal_panel() {
    stand_ins.record("focus_or_toggle_terminal_panel");
}
void App::clear_terminal() {
    stand_ins.record("clear_terminal");
}
void App::open_terminal_tab() {
    stand_ins.record("open_terminal_tab");
}
void App::confirm_close_terminal_tab() {
    stand_ins.record("confirm_close_terminal_tab");
}
void App::activate_terminal_tab(size_t index) {
    stand_ins.record("activate_terminal_tab", {int64_t(index)});
}
void App::start_terminal_find() {
    stand_ins.record("start_terminal_find");
}
void App::toggle_terminal_maximized() {
    stand_ins.record("toggle_terminal_maximized");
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
void App::goto_failed_command(bool next) {
    stand_ins.record("goto_failed_command", {next});
}
void App::run_selection_in_terminal() {
    stand_ins.record("run_selection_in_terminal");
}

} // namespace zand::app
