// The workspace's operations that commands call and that are not built yet:
// each records its call (app/stand_ins.h).

#include "zand-app/app/app.h"

namespace zand::app {

void App::show_file_dialog(uint8_t kind, std::optional<uint64_t> document) {
    if (document)
        stand_ins.record("show_file_dialog", {kind, int64_t(*document)});
    else
        stand_ins.record("show_file_dialog", {kind});
}
void App::request_close_tab(uint64_t document) {
    stand_ins.record("request_close_tab", {int64_t(document)});
}
void App::reopen_closed_tab() {
    stand_ins.record("reopen_closed_tab");
}
void App::cycle_tab(bool forward) {
    stand_ins.record("cycle_tab", {forward});
}
void App::request_close_folder() {
    if (!folder) return;
    CloseRequest request{CloseKind::CloseFolder, {}, std::nullopt};
    if (confirm_close_folder_terminals(*this, request)) return;
    confirm_close_unsaved(std::move(request));
}
void App::request_close_window() {
    stand_ins.record("request_close_window");
}
std::optional<std::filesystem::path> App::focused_item_path() const {
    return stand_ins.focused_item_path;
}
void App::copy_reference(bool absolute) {
    stand_ins.record("copy_reference", {absolute});
}
void App::reveal_in_folder(const std::filesystem::path& path) {
    stand_ins.record("reveal_in_folder", path.string());
}
void App::open_terminal_app_at(const std::optional<std::filesystem::path>& path) {
    stand_ins.record("open_terminal_app_at", path ? path->string() : std::string());
}
namespace {
std::string joined(std::span<const std::string> paths) {
    std::string text;
    for (const std::string& path : paths)
        text += (text.empty() ? "" : ",") + path;
    return text;
}
} // namespace
void App::search_panel_command(uint8_t command) {
    stand_ins.record("search_panel_command", {command});
}
void App::open_search_panel(bool replace) {
    stand_ins.record("open_search_panel", {replace});
}
void App::request_replace_all() {
    stand_ins.record("request_replace_all");
}
void App::step_search_result(bool forward) {
    stand_ins.record("step_search_result", {forward});
}
void App::start_tree_rename(const std::filesystem::path& path) {
    stand_ins.record("start_tree_rename", path.string());
}
void App::search_in_folder(const std::filesystem::path& path) {
    stand_ins.record("search_in_folder", path.string());
}
void App::confirm_trash(std::span<const std::string> paths) {
    stand_ins.record("confirm_trash", joined(paths));
}
void App::confirm_trash_path(const std::filesystem::path& path) {
    stand_ins.record("confirm_trash_path", path.string());
}
void App::toggle_sidebar() {
    stand_ins.record("toggle_sidebar");
}
void App::show_files_view() {
    stand_ins.record("show_files_view");
}
void App::open_path(const std::filesystem::path& path) {
    stand_ins.record("open_path", path.string());
    // A file becomes the active tab.
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        open_folder(path);
        return;
    }
    size_t index = documents.open_path(path);
    documents.active = index;
    (void)documents.load_pending(index);
    needs_redraw = true;
}

// What the context menus' runners call.
void App::compare_files(const std::filesystem::path& first, const std::filesystem::path& second) {
    stand_ins.record("compare_files", first.string() + "," + second.string());
}
void App::reveal_in_tree(const std::filesystem::path& path) {
    stand_ins.record("reveal_in_tree", path.string());
}
void App::activate_tab(size_t index) {
    stand_ins.record("activate_tab", {int64_t(index)});
    // The tab becomes the active one.
    if (index >= documents.documents.size()) return;
    documents.active = index;
    needs_redraw = true;
}
void App::search_result_menu_action(const MenuAction& action, uint64_t row, bool file_heading) {
    stand_ins.record("search_result_menu_action", {int64_t(action.tag), int64_t(row), file_heading});
}

// Until tabs reopen with their caret: the caret goes back when the active
// document has the recorded path.
void App::restore_reopened_tab_caret(const std::filesystem::path& path, uint64_t caret) {
    stand_ins.record("restore_reopened_tab_caret", {int64_t(caret)});
    editor::Document* doc = active_document();
    if (!doc || !doc->path || *doc->path != path) return;
    const uint64_t at = std::min(caret, doc->text().len_chars());
    doc->set_selection(at, at);
}

} // namespace zand::app
