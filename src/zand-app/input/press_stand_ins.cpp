// What pointer presses and releases call of subsystems still to come: each
// records its call with its arguments (positions in whole logical pixels);
// each query answers what `stand_ins` holds.

#include "zand-app/app/app.h"

namespace zand::app {

namespace {
int64_t px(float v) {
    return int64_t(v);
}

std::string joined(std::span<const std::filesystem::path> paths) {
    std::string out;
    for (const std::filesystem::path& p : paths)
        out += (out.empty() ? "" : ",") + p.string();
    return out;
}
} // namespace

// Terminal panel.
uint8_t App::chrome_region_at(float, float) const {
    return stand_ins.chrome_region;
}
void App::terminal_pointer_press(uint8_t button, float x, float y) {
    stand_ins.record("terminal_pointer_press", {button, px(x), px(y)});
}
void App::confirm_close_terminal_tab(size_t tab) {
    stand_ins.record("confirm_close_terminal_tab", {int64_t(tab)});
}
void App::restart_terminal_helper() {
    stand_ins.record("restart_terminal_helper");
}
void App::toggle_terminal_dock() {
    stand_ins.record("toggle_terminal_dock");
}
void App::toggle_terminal_panel() {
    stand_ins.record("toggle_terminal_panel");
}
void App::press_terminal_tab(size_t tab, float x) {
    stand_ins.record("press_terminal_tab", {int64_t(tab), px(x)});
}
void App::request_visible_terminal_rows() {
    stand_ins.record("request_visible_terminal_rows");
}
void App::send_mouse_report(uint8_t button, bool released, float x, float y) {
    stand_ins.record("send_mouse_report", {button, released, px(x), px(y)});
}
void App::clear_terminal_selection() {
    stand_ins.record("clear_terminal_selection");
}
void App::animated_terminal_tab_offset(uint16_t terminal_id, float offset) {
    stand_ins.record("animated_terminal_tab_offset", {terminal_id, px(offset)});
}

// Menus, bars and overlays.
void App::open_context_menu_at(float x, float y) {
    stand_ins.record("open_context_menu_at", {px(x), px(y)});
}
void App::open_format_output() {
    stand_ins.record("open_format_output");
}
void App::change_popup_button(uint8_t id) {
    stand_ins.record("change_popup_button", {id});
}
void App::merge_conflict_command(uint64_t action) {
    stand_ins.record("merge_conflict_command", {int64_t(action)});
}
void App::keep_mine_on_conflict(uint8_t button) {
    stand_ins.record("keep_mine_on_conflict", {button});
}
void App::quick_open_press(float x, float y) {
    stand_ins.record("quick_open_press", {px(x), px(y)});
}
void App::find_bar_press(float x, float y) {
    stand_ins.record("find_bar_press", {px(x), px(y)});
}
void App::settings_page_press(float x, float y) {
    stand_ins.record("settings_page_press", {px(x), px(y)});
}
void App::git_form_press(float x, float y) {
    stand_ins.record("git_form_press", {px(x), px(y)});
}

// Sidebar and file tree.
void App::open_button_menu() {
    stand_ins.record("open_button_menu");
}
void App::sidebar_panel_press(float x, float y) {
    stand_ins.record("sidebar_panel_press", {px(x), px(y)});
}
void App::reveal_active_file(uint8_t id) {
    stand_ins.record("reveal_active_file", {id});
}
void App::open_sidebar_menu_primary() {
    stand_ins.record("open_sidebar_menu_primary");
}
void App::open_sidebar_menu_secondary() {
    stand_ins.record("open_sidebar_menu_secondary");
}
void App::commit_tree_edit() {
    stand_ins.record("commit_tree_edit");
    tree_view.name_edit.reset();
}
void App::tree_drag_start(float x, float y) {
    stand_ins.record("tree_drag_start", {px(x), px(y)});
}
std::optional<TreeCopyPlan> App::plan_tree_copy(std::span<const std::filesystem::path> paths, bool copy,
                                                float x, float y) {
    stand_ins.record("plan_tree_copy", joined(paths) + " " + std::to_string(copy) + " " +
                                           std::to_string(px(x)) + " " + std::to_string(px(y)));
    if (!stand_ins.tree_copy_target) return std::nullopt;
    return TreeCopyPlan{{paths.begin(), paths.end()}, *stand_ins.tree_copy_target};
}
float App::tree_row_y(size_t row) const {
    // Without an expand animation a row lies where the scroll puts it.
    return stand_ins.tree_row_y.value_or(layout.file_tree.y + float(row) * TREE_ROW_HEIGHT -
                                         tree_view.scroll_y);
}

// Tabs, previews and the start page.
void App::tab_context_menu() {
    stand_ins.record("tab_context_menu");
}
void App::set_preview_mode(uint8_t mode) {
    stand_ins.record("set_preview_mode", {mode});
}
void App::open_preview_in_browser() {
    stand_ins.record("open_preview_in_browser");
}
void App::markdown_preview_click(uint64_t region) {
    stand_ins.record("markdown_preview_click", {int64_t(region)});
}
void App::preview_pane_press(float x, float y) {
    stand_ins.record("preview_pane_press", {px(x), px(y)});
}
void App::open_with_default_app(uint8_t button) {
    stand_ins.record("open_with_default_app", {button});
}

// The editor and its diff and history views.
bool App::active_tab_is_pristine() const {
    return stand_ins.active_tab_is_pristine;
}
void App::editor_text_press(uint64_t a, uint64_t b, float x) {
    stand_ins.record("editor_text_press", {int64_t(a), int64_t(b), px(x)});
}
void App::editor_middle_press(float x, float y) {
    stand_ins.record("editor_middle_press", {px(x), px(y)});
}
bool App::diff_text_hit(float, float) const {
    return stand_ins.diff_text_hit;
}
void App::diff_middle_press(float x, float y) {
    stand_ins.record("diff_middle_press", {px(x), px(y)});
}
void App::diff_view_pointer(float x, float y) {
    stand_ins.record("diff_view_pointer", {px(x), px(y)});
}
void App::diff_tab_event(uint64_t a, uint64_t b) {
    stand_ins.record("diff_tab_event", {int64_t(a), int64_t(b)});
}
void App::jump_to_change(uint64_t index) {
    stand_ins.record("jump_to_change", {int64_t(index)});
}
void App::open_breadcrumb_menu(uint64_t segment) {
    stand_ins.record("open_breadcrumb_menu", {int64_t(segment)});
}
void App::open_fold(uint64_t fold) {
    stand_ins.record("open_fold", {int64_t(fold)});
}
void App::open_log_at_blame_line(uint64_t line) {
    stand_ins.record("open_log_at_blame_line", {int64_t(line)});
}
void App::open_change_popup_at(float x, float y) {
    stand_ins.record("open_change_popup_at", {px(x), px(y)});
}
std::optional<uint64_t> App::gutter_fold_marker_at(float, float) const {
    return stand_ins.gutter_fold_marker;
}
void App::toggle_fold_at_line(uint64_t line) {
    stand_ins.record("toggle_fold_at_line", {int64_t(line)});
}
void App::git_log_key(uint64_t part, uint64_t value, uint8_t count) {
    stand_ins.record("git_log_key", {int64_t(part), int64_t(value), count});
}
void App::select_commit_file(uint64_t value) {
    stand_ins.record("select_commit_file", {int64_t(value)});
}
bool App::git_details_press(uint8_t count, float x, float y) {
    stand_ins.record("git_details_press", {count, px(x), px(y)});
    return stand_ins.git_details_selects;
}

} // namespace zand::app
