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

void App::preview_text_drag(float x, float y) {
    stand_ins.record("preview_text_drag", {px(x), px(y)});
}
void App::merge_view_drag(float x, float y) {
    stand_ins.record("merge_view_drag", {px(x), px(y)});
}
void App::diff_pointer_press(uint8_t unit, bool alt, uint64_t start, uint64_t end, float x, float y) {
    stand_ins.record("diff_pointer_press", {unit, alt, int64_t(start), int64_t(end), px(x), px(y)});
}
void App::diff_pointer_move(uint64_t first, uint64_t second, float x, float y) {
    stand_ins.record("diff_pointer_move", {int64_t(first), int64_t(second), px(x), px(y)});
}
void App::diff_extend_selection(uint8_t unit, uint64_t start, uint64_t end, float x, float y) {
    stand_ins.record("diff_extend_selection", {unit, int64_t(start), int64_t(end), px(x), px(y)});
}

} // namespace zand::app
