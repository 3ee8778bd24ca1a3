// What the shared controls call of subsystems still to come: the scroll
// areas' fade and hover state. Each records its call; queries answer from
// `stand_ins`.

#include "zand-app/app/app.h"
#include "zand-app/view/controls.h"

namespace zand::app {

ScrollbarLook scrollbar_opacity(App& app, uint8_t area_kind, uint64_t content_key,
                                const std::optional<render::Rect>& track, float) {
    app.stand_ins.record("scrollbar_opacity", {area_kind, int64_t(content_key), track.has_value()});
    if (!track) return {};
    return {1, app.stand_ins.scrollbar_hover};
}

} // namespace zand::app
