// The scroll areas' fade and hover state as the painters of their bars ask
// for it each frame.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/scroll_area.h"
#include "zand-app/settings/state/layout.h"

namespace zand::app {

namespace {

// Bars 0 to 4 are scroll areas 0 to 4; the terminal's is area 6.
std::optional<uint8_t> area_of_bar(uint64_t bar) {
    if (bar <= uint64_t(ScrollbarId::CommitList)) return uint8_t(bar);
    if (bar == uint64_t(ScrollbarId::Terminal)) return 6;
    return std::nullopt;
}

// The bar is hovered, or its thumb is being dragged.
bool bar_hot(const App& app, uint8_t area) {
    const PointerTarget& hover = app.frame.hover_target;
    if (hover.kind == PointerTargetKind::Scrollbar && area_of_bar(hover.a) == area) return true;
    const PointerDrag& drag = app.input_state.pointer_drag;
    return drag.kind == PointerDrag::Kind::ScrollbarThumb && area_of_bar(drag.unit) == area;
}

constexpr float BAR_THICKNESS = 6;

} // namespace

ScrollbarLook scrollbar_opacity(App& app, uint8_t area_kind, uint64_t content_key,
                                const std::optional<render::Rect>& track, float offset) {
    if (area_kind >= SCROLLBAR_COUNT) return {};
    ScrollbarFadeInput input;
    input.area = area_kind;
    input.owner = content_key;
    input.bar = track.value_or(render::Rect{});
    input.shown = track.has_value();
    input.thickness = BAR_THICKNESS;
    input.value = offset;
    input.hovered = bar_hot(app, area_kind);
    input.pointer_in_bar = app.pointer.hovered_scroll_area == area_kind;
    input.now = shell::monotonic_now();
    ScrollbarFadeLevels levels = update_scrollbar_fade(app.scrollbars[area_kind], input);
    return {levels.opacity, levels.emphasis};
}

} // namespace zand::app

namespace zand::app {

float App::scrollbar_opacity(ScrollArea area) const {
    if (uint8_t(area) >= SCROLLBAR_COUNT) return 0;
    return scrollbars[uint8_t(area)].opacity.shown(shell::monotonic_now());
}

} // namespace zand::app
