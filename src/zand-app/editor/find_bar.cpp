// The find bar: opening, searching as the query changes, stepping,
// replacing and showing only matching lines.
#include "zand-app/app/app.h"

namespace zand::app {

void App::open_find_bar(bool replace) {
    stand_ins.record("open_find_bar", {replace});
}
void App::find_step(bool forward) {
    stand_ins.record("find_step", {forward});
}
void App::replace_one() {
    stand_ins.record("replace_one");
}
void App::replace_all() {
    stand_ins.record("replace_all");
}
bool App::select_all_matches() {
    stand_ins.record("select_all_matches");
    return stand_ins.select_all_matches;
}
void App::find_bar_action(uint8_t action) {
    stand_ins.record("find_bar_action", {action});
}
void App::set_find_query(std::string_view text) {
    stand_ins.record("set_find_query", text);
}
void App::set_find_replacement(std::string_view text) {
    stand_ins.record("set_find_replacement", text);
}
void App::find_in_file_tab() {
    stand_ins.record("find_in_file_tab");
}

} // namespace zand::app
