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

void App::start_git_commit(git::CommitRequest request) {
    stand_ins.record("start_git_commit", request.message);
}

void App::start_undo_commit() {
    stand_ins.record("start_undo_commit");
}

void App::confirm_rollback(std::vector<std::string> paths) {
    stand_ins.record("confirm_rollback", {int64_t(paths.size())});
}

void App::rollback_paths(std::vector<std::string> paths) {
    stand_ins.record("rollback_paths", {int64_t(paths.size())});
}

void App::show_commit_panel() {
    stand_ins.record("show_commit_panel");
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

std::optional<std::string> commit_blocker_text(const App&) {
    return std::nullopt;
}

std::optional<std::pair<uint32_t, uint32_t>> commit_panel_sync_counts(const App&) {
    return std::nullopt;
}

bool git_sync_running(const App&) {
    return false;
}

} // namespace zand::app
