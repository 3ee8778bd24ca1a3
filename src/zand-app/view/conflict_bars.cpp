// The disk-conflict bar and the merge card of the active document.

#include "zand-app/app/app.h"
#include "zand-app/frame/floating_bars.h"

namespace zand::app {

std::string merge_card_labels(uint8_t, uint8_t) {
    return {};
}

void App::draw_disk_conflict_bar(render::Canvas&) {}

void App::draw_merge_card(render::Canvas&) {}

} // namespace zand::app
