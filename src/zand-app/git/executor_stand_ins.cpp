// Git's operations that commands call and that are not built yet: each
// records its call (app/stand_ins.h).

#include "zand-app/app/app.h"

namespace zand::app {

bool App::git_log_history_step(bool forward) {
    stand_ins.record("git_log_history_step", {forward});
    return stand_ins.git_log_history_step;
}
bool App::active_tab_shows_history_log() const {
    return stand_ins.history_log_tab;
}
void App::focus_history_filter() {
    stand_ins.record("focus_history_filter");
}
void App::open_git_log() {
    stand_ins.record("open_git_log");
}
void App::open_file_history_of_tab() {
    stand_ins.record("open_file_history_of_tab");
}
// What the context menus' runners call.
void App::open_file_history(const std::filesystem::path& path) {
    stand_ins.record("open_file_history", path.string());
}
void App::set_git_log_branch_filter(std::optional<std::string> branch) {
    stand_ins.record("set_git_log_branch_filter", branch.value_or(""));
}
void App::set_git_log_author_filter(std::optional<std::string> author) {
    stand_ins.record("set_git_log_author_filter", author.value_or(""));
}
void App::git_log_command(MenuActionTag action, std::string_view commit) {
    stand_ins.record("git_log_command", std::to_string(int(action)) + "," + std::string(commit));
}
void App::commit_details_file_action(MenuActionTag action, const std::optional<std::filesystem::path>& file) {
    stand_ins.record("commit_details_file_action",
                     std::to_string(int(action)) + "," + (file ? file->string() : ""));
}
void App::start_git_commit_files(std::string from, std::string to) {
    stand_ins.record("start_git_commit_files", from + " " + to);
}

// What blame asks of the history tab.
std::optional<size_t> App::git_log_loaded_commit(uint64_t, std::string_view oid) const {
    auto found = std::ranges::find(stand_ins.git_log_loaded_commits, oid);
    if (found == stand_ins.git_log_loaded_commits.end()) return std::nullopt;
    return size_t(found - stand_ins.git_log_loaded_commits.begin());
}
void App::select_git_commit(size_t index) {
    stand_ins.record("select_git_commit", {int64_t(index)});
}
void App::show_whole_git_log(uint64_t log, std::string select) {
    stand_ins.record("show_whole_git_log", std::to_string(log) + " " + select);
}
void App::start_git_log_page(uint64_t log) {
    stand_ins.record("start_git_log_page", {int64_t(log)});
}

} // namespace zand::app
