// Git panel functions whose owners land separately: each records its call
// (app/stand_ins.h) until its real definition replaces it.

#include "zand-app/app/app.h"
#include "zand-app/git/commit_list.h"

namespace zand::app {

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

void App::start_git_rebase_continue(std::string label, std::vector<std::string> paths) {
    stand_ins.record("start_git_rebase_continue", label + " " + std::to_string(paths.size()));
}

void App::start_git_last_commit_info() {
    stand_ins.record("start_git_last_commit_info");
}

void open_file_diff(App& app, const std::string& path, uint8_t mode, uint64_t request) {
    app.stand_ins.record("open_file_diff", path + " " + std::to_string(mode) + " " + std::to_string(request));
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
