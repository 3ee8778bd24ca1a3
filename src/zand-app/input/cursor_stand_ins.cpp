// What the cursor shape asks of views still to come: each query answers
// what `stand_ins` holds.

#include "zand-app/app/app.h"

namespace zand::app {

bool App::log_details_text_at(float, float) const {
    return stand_ins.log_details_text;
}

} // namespace zand::app
