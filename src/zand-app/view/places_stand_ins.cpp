// What quick open reads of the navigation still to come.

#include "zand-app/app/app.h"

#include <cmath>

namespace zand::app {

// Records where the list would go: x, y, width, height, the hovered row (−1
// for none), whether the caret shows and the opacity in percent.
std::optional<ImeArea> App::draw_places_popup(render::Canvas& canvas, const Rect& rect,
                                              std::optional<size_t> hovered_row, bool caret_shown) {
    stand_ins.record("draw_places_popup", {std::lround(rect.x), std::lround(rect.y), std::lround(rect.width),
                                           std::lround(rect.height), hovered_row ? int64_t(*hovered_row) : -1,
                                           caret_shown ? 1 : 0, std::lround(canvas.opacity * 100)});
    return std::nullopt;
}

} // namespace zand::app
