// Selection with the pointer in the editor text, and the sticky rows.
#include "zand-app/app/app.h"

namespace zand::app {

namespace {
int64_t px(float v) {
    return int64_t(v);
}
} // namespace

std::optional<std::pair<uint64_t, uint64_t>> App::box_point_at(float, float) const {
    return stand_ins.box_point;
}
void App::drag_box_select(float x, float y) {
    stand_ins.record("drag_box_select", {px(x), px(y)});
}
void App::drag_select_to(float x, float y) {
    stand_ins.record("drag_select_to", {px(x), px(y)});
}
std::optional<StickyRowHit> App::sticky_row_at(float, float) const {
    return stand_ins.sticky_row;
}
void App::press_sticky_row(uint64_t line, uint64_t row, float x) {
    stand_ins.record("press_sticky_row", {int64_t(line), int64_t(row), px(x)});
}

} // namespace zand::app
