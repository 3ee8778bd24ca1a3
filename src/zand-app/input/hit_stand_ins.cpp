// What hit testing asks of views that are not built yet: each answers from
// the rectangles a test records in `stand_ins`, and nothing in the program.

#include "zand-app/app/app.h"

#include <algorithm>

namespace zand::app {

std::optional<uint64_t> App::preview_region_at(float x, float y) const {
    return hit_test_rects_flagged(stand_ins.preview_regions, x, y);
}

bool App::is_preview_action_region(uint64_t region) const {
    return std::ranges::find(stand_ins.preview_action_regions, region) !=
           stand_ins.preview_action_regions.end();
}

} // namespace zand::app
