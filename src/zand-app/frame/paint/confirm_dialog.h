#pragma once
// The confirmation dialog's card: message, detail, buttons and check box.

#include "zand-app/kit/text_wrap.h"
#include "zand-render/canvas.h"

#include <string>
#include <string_view>
#include <vector>

namespace zand::app {

struct App;

struct ConfirmCard {
    render::Rect rect;
    std::vector<std::string> message_lines;
    std::vector<std::string> detail_lines;
};

// The card's height for its line counts: message rows of 20, detail rows of
// 18 (plus 6 above them when there is a detail) and the margins and button
// row around them.
float confirm_card_height(size_t message_lines, size_t detail_lines);

// Paints the card of `app.dialog` and records its button and check-box
// rectangles in it. Nothing without a dialog.
void draw_confirm_dialog(const ConfirmCard& card, App& app, render::Canvas& canvas);

} // namespace zand::app
