// Fallbacks so this branch links on its own while the scrollbar, sidebar
// and find-bar hit tests are being written beside it: weak, so their real
// definitions replace them; delete this file once those are in.

#include "zand-app/app/app.h"
#include "zand-app/view/find_bar_layout.h"

namespace zand::app {

[[gnu::weak]] std::optional<ScrollbarHit> App::scrollbar_hit(float, float) const {
    return std::nullopt;
}

[[gnu::weak]] std::optional<PointerTarget> App::sidebar_target_at(float, float) const {
    return std::nullopt;
}

[[gnu::weak]] FindBarLayout find_bar_layout(const render::Rect&) {
    return {};
}

[[gnu::weak]] uint8_t find_bar_hit(const FindBarLayout&, float, float) {
    return NO_HIT;
}

} // namespace zand::app
