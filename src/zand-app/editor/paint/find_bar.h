#pragma once
// The find bar's controls: where each lies in the bar, and its tooltip.

#include "zand-render/geometry.h"

#include <cstdint>
#include <string>

namespace zand::app {

struct App;

// Controls by index: 0 replace toggle, 1 match case, 2 whole word, 3
// regular expression, 4 previous, 5 next, 6 filter lines, 7 close, 8
// replace, 9 replace all.
inline constexpr uint8_t FIND_BAR_CONTROLS = 10;
render::Rect find_bar_control_rect(const render::Rect& bar, uint8_t index);

// The control's label with its bound shortcut, as a tooltip text.
std::string find_bar_tooltip(const App& app, uint8_t index);

} // namespace zand::app
