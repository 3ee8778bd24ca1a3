#pragma once
// The hover tooltip: a small card near the element the pointer rested on
// for half a second.

#include "zand-render/canvas.h"

#include <chrono>

namespace zand::app {

struct App;

inline constexpr std::chrono::milliseconds TOOLTIP_DELAY{500};

void draw_tooltips(App& app, render::Canvas& canvas);

} // namespace zand::app
