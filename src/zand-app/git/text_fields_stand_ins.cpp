// The Git views as the keys of their text fields call them: the history
// view's filter, the commit button and the change list.

#include "zand-app/app/app.h"

namespace zand::app {

void App::filter_git_log_from_field() {
    stand_ins.record("filter_git_log_from_field");
}

void App::commit_checked() {
    stand_ins.record("commit_checked");
}


} // namespace zand::app
