// The Git history view as the live reaction of its filter field calls it.

#include "zand-app/app/app.h"

namespace zand::app {

void App::filter_git_log_from_field() {
    stand_ins.record("filter_git_log_from_field");
}

} // namespace zand::app
