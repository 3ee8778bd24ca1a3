// Multiple cursors: adding, moving and dropping secondary cursors.
#include "zand-app/app/app.h"

namespace zand::app {

void App::add_cursor_vertical(bool below) {
    stand_ins.record("add_cursor_vertical", {below});
}
void App::add_next_occurrence(bool move_last) {
    stand_ins.record("add_next_occurrence", {move_last});
}
void App::select_all_occurrences() {
    stand_ins.record("select_all_occurrences");
}
void App::keep_primary_cursor() {
    stand_ins.record("keep_primary_cursor");
}
void App::add_cursors_to_line_ends() {
    stand_ins.record("add_cursors_to_line_ends");
}
void App::cursor_history_step(bool forward) {
    stand_ins.record("cursor_history_step", {forward});
}
void App::column_select(int64_t columns, int64_t lines) {
    stand_ins.record("column_select", {columns, lines});
}
bool App::toggle_cursor_at(uint64_t offset) {
    stand_ins.record("toggle_cursor_at", {int64_t(offset)});
    editor::Document* doc = active_document();
    if (!stand_ins.toggle_cursor_acts || !doc) return false;
    doc->toggle_cursor_at(offset);
    return true;
}

} // namespace zand::app
