#pragma once
// Shared by the move handler, the drags and the scrollbar geometry.

#include "zand-app/app/app.h"

namespace zand::app {

// Tabs that show a header band above their scrolled part.
inline constexpr float TAB_HEADER_BAND = 36;

// Runs the drag in progress one step for a move to (x, y).
void drive_pointer_drag(App& app, float x, float y);

} // namespace zand::app
