// The editor pane's operations that commands call and that are not built
// yet: each records its call (app/stand_ins.h).

#include "zand-app/app/app.h"

namespace zand::app {

void App::open_symbol_picker() {
    stand_ins.record("open_symbol_picker");
}
void App::open_go_to_line() {
    stand_ins.record("open_go_to_line");
}
void App::go_to_definition() {
    stand_ins.record("go_to_definition");
}
void App::find_references() {
    stand_ins.record("find_references");
}
void App::navigate_history(bool forward) {
    stand_ins.record("navigate_history", {forward});
}
void App::copy_selection(bool cut) {
    stand_ins.record("copy_selection", {cut});
}
void App::paste() {
    stand_ins.record("paste");
}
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
void App::set_indent_style(bool tabs) {
    stand_ins.record("set_indent_style", {tabs});
}
void App::convert_indentation(bool tabs) {
    stand_ins.record("convert_indentation", {tabs});
}
void App::detect_indentation() {
    stand_ins.record("detect_indentation");
}
void App::open_status_bar_menu(uint8_t segment_kind) {
    stand_ins.record("open_status_bar_menu", {segment_kind});
}
void App::open_language_menu() {
    stand_ins.record("open_language_menu");
}
void App::fold_command(uint8_t command, uint8_t level) {
    stand_ins.record("fold_command", {command, level});
}
void App::toggle_bookmark() {
    stand_ins.record("toggle_bookmark");
}
void App::jump_to_bookmark(bool next) {
    stand_ins.record("jump_to_bookmark", {next});
}
void App::list_bookmarks() {
    stand_ins.record("list_bookmarks");
}
void App::clear_bookmarks() {
    stand_ins.record("clear_bookmarks");
}
void App::copy_key_path() {
    stand_ins.record("copy_key_path");
}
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
void App::merge_view_select_all() {
    stand_ins.record("merge_view_select_all");
}
bool App::goto_merge_conflict(bool forward) {
    stand_ins.record("goto_merge_conflict", {forward});
    return stand_ins.goto_merge_conflict;
}

// What the context menus' runners call.
void App::toggle_bookmark(BookmarkOp op) {
    stand_ins.record("toggle_bookmark", {int64_t(op)});
}
void App::change_line_endings(core::LineEnding ending) {
    stand_ins.record("change_line_endings", {int64_t(ending)});
}
void App::confirm_reopen_with_encoding(uint64_t document, editor::TextEncoding encoding) {
    stand_ins.record("confirm_reopen_with_encoding", std::to_string(document) + "," + encoding.label());
}
void App::save_with_encoding(editor::TextEncoding encoding) {
    stand_ins.record("save_with_encoding", encoding.label());
}
void App::set_document_language(const syntax::Language& language) {
    stand_ins.record("set_document_language", language.name);
}

} // namespace zand::app
