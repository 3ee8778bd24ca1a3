// Stand-in until this view lands.

#include "zand-app/app/app.h"

namespace zand::app {

std::optional<PressTarget> App::chrome_press_target(float, float) const {
    return std::nullopt;
}
std::optional<PointerTarget> App::chrome_pointer_target(float, float) const {
    return std::nullopt;
}

} // namespace zand::app
