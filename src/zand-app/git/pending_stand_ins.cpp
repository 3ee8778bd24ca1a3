// Git panel functions whose owners land separately: each records its call
// (app/stand_ins.h) until its real definition replaces it.

#include "zand-app/app/app.h"

namespace zand::app {

void App::commit_list_toggle_row(size_t row) {
    stand_ins.record("commit_list_toggle_row", {int64_t(row)});
}

std::vector<std::string> App::commit_list_selected_paths() const {
    return {};
}

void App::commit_list_open_diff(const std::string& path) {
    stand_ins.record("commit_list_open_diff", path);
}

void App::commit_list_toggle_selected(const std::string& path) {
    stand_ins.record("commit_list_toggle_selected", path);
}

void App::commit_list_select_range(size_t row) {
    stand_ins.record("commit_list_select_range", {int64_t(row)});
}

void App::commit_list_extend_to_path(const std::string& path) {
    stand_ins.record("commit_list_extend_to_path", path);
}

void App::commit_list_select_paths(std::vector<std::string> paths) {
    stand_ins.record("commit_list_select_paths", {int64_t(paths.size())});
}

void App::commit_list_reveal_selected() {
    stand_ins.record("commit_list_reveal_selected");
}

void App::toggle_commit_entry(size_t entry) {
    stand_ins.record("toggle_commit_entry", {int64_t(entry)});
}

void App::toggle_commit_view_mode() {
    stand_ins.record("toggle_commit_view_mode");
}

void App::toggle_commit_group_checkbox(ChangeGroup group) {
    stand_ins.record("toggle_commit_group_checkbox", {int64_t(group)});
}

void App::toggle_commit_directory_checkbox(size_t row) {
    stand_ins.record("toggle_commit_directory_checkbox", {int64_t(row)});
}

void App::start_git_last_commit_info() {
    stand_ins.record("start_git_last_commit_info");
}

std::shared_ptr<const CommitListModel> commit_list_build(App&) {
    return std::make_shared<const CommitListModel>();
}

std::vector<std::string> commit_list_file_paths(App&) {
    return {};
}

std::vector<std::string> commit_list_paths_of_row(App&, size_t) {
    return {};
}

std::vector<CommitStickyRow> commit_list_sticky_rows(const App&, const CommitListModel&) {
    return {};
}

float commit_list_max_scroll(App&) {
    return 0;
}

bool commit_list_has_multi_selection(const App&) {
    return false;
}

} // namespace zand::app
