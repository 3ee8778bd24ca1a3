// Git's operations that commands call and that are not built yet: each
// records its call (app/stand_ins.h).

#include "zand-app/app/app.h"

namespace zand::app {

bool App::git_log_history_step(bool forward) {
    stand_ins.record("git_log_history_step", {forward});
    return stand_ins.git_log_history_step;
}
void App::focus_history_filter() {
    stand_ins.record("focus_history_filter");
}
void App::commit_details_file_action(MenuActionTag action, const std::optional<std::filesystem::path>& file) {
    stand_ins.record("commit_details_file_action",
                     std::to_string(int(action)) + "," + (file ? file->string() : ""));
}
void App::start_git_commit_files(std::string from, std::string to) {
    stand_ins.record("start_git_commit_files", from + " " + to);
}

void App::select_git_commit(size_t index) {
    stand_ins.record("select_git_commit", {int64_t(index)});
}
void App::open_first_commit_file_diff() {
    stand_ins.record("open_first_commit_file_diff");
}

} // namespace zand::app
