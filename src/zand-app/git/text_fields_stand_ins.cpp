// The Git views as the keys of their text fields call them: the history
// view's filter.

#include "zand-app/app/app.h"

namespace zand::app {

void App::filter_git_log_from_field() {
    stand_ins.record("filter_git_log_from_field");
}

} // namespace zand::app
