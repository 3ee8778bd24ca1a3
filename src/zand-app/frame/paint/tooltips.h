#pragma once
// What the window does with the records of zand-app/frame/state/tooltips.h.

#include "zand-app/frame/state/tooltips.h"
#include "zand-app/kit/pointer_target.h"
#include "zand-render/canvas.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace zand::app {

struct App;

void draw_tooltips(App& app, render::Canvas& canvas);

} // namespace zand::app
