#pragma once
// What the window does with the records of zand-app/git/state/change_popup_view.h.

#include "zand-app/git/state/change_popup_view.h"
#include "zand-render/canvas.h"
#include "zand-render/geometry.h"
#include "zand-syntax/token.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zand::app {

struct App;

// Paints a button left of `x`, moving `x` 26 px left.
void draw_popup_tool_button(App& app, const PopupToolbar& toolbar, render::Canvas& canvas, float& x,
                            uint8_t kind);

// Paints a separator, moving `x` 10 px left.
void draw_popup_tool_separator(App& app, const PopupToolbar& toolbar, render::Canvas& canvas, float& x);

} // namespace zand::app
