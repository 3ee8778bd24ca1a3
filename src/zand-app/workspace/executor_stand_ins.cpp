// The workspace's operations that commands call and that are not built yet:
// each records its call (app/stand_ins.h).

#include "zand-app/app/app.h"

#include <algorithm>

namespace zand::app {

// Turns each command into one entry in `stand_ins`: the call's name, with its arguments, if any,
// as numbers or text. This query is the exception: it records nothing and returns the path held in
// `stand_ins`, which may be none. The commands don't call one another or change other window
// state.
std::optional<std::filesystem::path> App::focused_item_path() const {
    return stand_ins.focused_item_path;
}
void App::copy_reference(bool absolute) {
    stand_ins.record("copy_reference", {absolute});
}
namespace {
// Keeps the given order: "a" and "b" give "a,b", an empty span gives "". The comma depends on the
// text so far, so none leads.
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
void App::show_files_view() {
    stand_ins.record("show_files_view");
}

// What the context menus' runners call.
void App::compare_files(const std::filesystem::path& first, const std::filesystem::path& second) {
    stand_ins.record("compare_files", first.string() + "," + second.string());
}
void App::search_result_menu_action(const MenuAction& action, uint64_t row, bool file_heading) {
    // The row needs its cast: a braced list refuses to narrow uint64_t to a signed type. The flag
    // becomes 0 or 1.
    stand_ins.record("search_result_menu_action", {int64_t(action.tag), int64_t(row), file_heading});
}
} // namespace zand::app
