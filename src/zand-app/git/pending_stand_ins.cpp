// Git panel functions whose owners land separately: each records its call
// (app/stand_ins.h) until its real definition replaces it.

#include "zand-app/app/app.h"
#include "zand-app/git/commit_list.h"

namespace zand::app {

void App::start_git_last_commit_info() {
    stand_ins.record("start_git_last_commit_info");
}

void open_file_diff(App& app, const std::string& path, uint8_t mode, uint64_t request) {
    app.stand_ins.record("open_file_diff", path + " " + std::to_string(mode) + " " + std::to_string(request));
}

} // namespace zand::app
