// The workspace's share of the window's timed work, not built yet: each
// records its call (app/stand_ins.h).

#include "zand-app/app/app.h"

#include <cmath>

namespace zand::app {

bool App::global_search_running() const {
    return stand_ins.global_search_running;
}
void App::poll_global_search() {
    stand_ins.record("poll_global_search");
}
void App::tree_drag_move(float x, float y) {
    stand_ins.record("tree_drag_move", {int64_t(std::lround(x)), int64_t(std::lround(y))});
}
void App::update_drop_target(float x, float y) {
    stand_ins.record("update_drop_target", {int64_t(std::lround(x)), int64_t(std::lround(y))});
}
void App::release_folder_changes() {
    stand_ins.record("release_folder_changes");
}

} // namespace zand::app
