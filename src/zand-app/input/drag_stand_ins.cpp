// What pointer moves and drags call of subsystems still to come: each
// operation records its call (positions in whole logical pixels); each
// query answers what `stand_ins` holds.

#include "zand-app/app/app.h"

#include <algorithm>

namespace zand::app {

namespace {
int64_t px(float v) {
    return int64_t(v);
}
} // namespace

void App::merge_view_drag(float x, float y) {
    stand_ins.record("merge_view_drag", {px(x), px(y)});
}

} // namespace zand::app
