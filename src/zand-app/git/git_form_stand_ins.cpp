// What the create form reads of the Git panels still to come.

#include "zand-app/app/app.h"

namespace zand::app {

GitFormPlan App::git_form_plan() const {
    return stand_ins.git_form_plan;
}

void App::close_git_form() {
    stand_ins.record("close_git_form");
    git_form.reset();
}

} // namespace zand::app
