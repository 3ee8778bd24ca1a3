#pragma once
// The confirmation dialog's card: message, detail, buttons and check box.

#include "zand-render/canvas.h"

#include <string>
#include <vector>

namespace zand::app {

struct App;

struct ConfirmCard {
    render::Rect rect;
    std::vector<std::string> message_lines;
    std::vector<std::string> detail_lines;
};

// Paints the card of `app.dialog` and records its button and check-box
// rectangles in it.
void draw_confirm_dialog(const ConfirmCard& card, App& app, render::Canvas& canvas);

} // namespace zand::app
