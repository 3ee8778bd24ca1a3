// Diff tab actions (stubs until built).

#include "zand-app/app/app.h"

namespace zand::app {

void App::revert_diff_hunk(uint64_t) {}

bool App::diff_has_hunk_at_caret() const {
    return false;
}

} // namespace zand::app
