// Git's operations that commands call and that are not built yet: each
// records its call (app/stand_ins.h).

#include "zand-app/app/app.h"

namespace zand::app {

void App::git_log_command(MenuActionTag action, std::string_view commit) {
    stand_ins.record("git_log_command", std::to_string(int(action)) + "," + std::string(commit));
}

} // namespace zand::app
