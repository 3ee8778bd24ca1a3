// What quick open reads of the navigation still to come.

#include "zand-app/app/app.h"

namespace zand::app {

std::optional<ImeArea> App::draw_places_popup(render::Canvas&, const Rect&, std::optional<size_t>, bool) {
    stand_ins.record("draw_places_popup");
    return std::nullopt;
}

} // namespace zand::app
