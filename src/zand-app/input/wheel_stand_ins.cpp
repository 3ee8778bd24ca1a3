// What the wheel and dropped files call of subsystems still to come: the
// terminal's input and wheel, the Git and search
// panels' limits, the preview's and the merge view's scrolling, and the
// tree's drop target and copy. Each records its call; queries answer from
// `stand_ins`.

#include "zand-app/app/app.h"

#include <cmath>

namespace zand::app {




bool App::merge_card_hit(float, float) const {
    return stand_ins.merge_card_hit;
}

void App::merge_view_scroll(float dx, float dy, float x, float y) {
    stand_ins.record("merge_view_scroll", {std::lround(dx), std::lround(dy), std::lround(x), std::lround(y)});
}



} // namespace zand::app
