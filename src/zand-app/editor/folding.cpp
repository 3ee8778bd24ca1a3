// The folding commands and the gutter's fold markers.
#include "zand-app/app/app.h"

namespace zand::app {

void App::fold_command(uint8_t command, uint8_t level) {
    stand_ins.record("fold_command", {command, level});
}
void App::unfold_line(uint64_t line) {
    stand_ins.record("unfold_line", {int64_t(line)});
}
std::optional<uint64_t> App::gutter_fold_marker_at(float, float) const {
    return stand_ins.gutter_fold_marker;
}
void App::toggle_fold_at_line(uint64_t line) {
    stand_ins.record("toggle_fold_at_line", {int64_t(line)});
}

} // namespace zand::app
