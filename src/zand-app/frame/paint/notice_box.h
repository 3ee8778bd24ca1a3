#pragma once
// One error notice box: the warning icon, the message and an optional
// action button, at the top right of the editor area.

#include "zand-app/frame/state/floating_bars.h"
#include "zand-render/canvas.h"

#include <optional>
#include <string_view>

namespace zand::app {

struct App;

// `offset` moves the box vertically (its show animation).
NoticeLayout draw_notice(App& app, render::Canvas& canvas, std::string_view message,
                         std::optional<std::string_view> action_label, float offset);

} // namespace zand::app
