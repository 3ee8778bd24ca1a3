#pragma once
// What the window does with the records of zand-app/frame/state/tab_strip.h.

#include "zand-app/frame/state/tab_strip.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/kit/text_drawing.h"

#include <optional>
#include <span>
#include <string_view>

namespace zand::app {

struct App;

// Paints one tab and gives back its record.
TabRecord draw_tab(App& app, render::Canvas& canvas, size_t index, const render::Rect& rect,
                   const TabLabel& label, const render::Rect& clip);

} // namespace zand::app
