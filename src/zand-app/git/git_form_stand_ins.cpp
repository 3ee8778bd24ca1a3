// What the create form reads of the Git panels still to come.

#include "zand-app/app/app.h"

namespace zand::app {

GitFormPlan App::git_form_plan() const {
    return stand_ins.git_form_plan;
}

} // namespace zand::app
