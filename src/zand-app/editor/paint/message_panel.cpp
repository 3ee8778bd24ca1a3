// The message panel: in place of a document that can't be shown, a centred
// document icon, one line of message and up to three buttons, whose
// rectangles become the window's panel buttons.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/paint/editor_area_kind.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/kit/icons.h"
#include "zand-app/kit/pointer_target.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-render/font_set.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zand::app {

namespace {

constexpr uint8_t UI_FONT = render::SLOT_INTERFACE;

constexpr size_t MAX_BUTTONS = 3;
// Lower areas leave the icon out so that the message and buttons still fit.
constexpr float MIN_HEIGHT_FOR_ICON = 200;
// The 38 px icon and an 18 px gap below it.
constexpr float ICON_BLOCK = 56;
constexpr float ICON_WIDTH = 30;
constexpr float ICON_HEIGHT = 38;
constexpr float MESSAGE_BLOCK = 20;
constexpr float MESSAGE_SIDE_MARGINS = 48;
constexpr float BUTTONS_BLOCK = 46;
// Counted from the top of the message. 38 + 28 gives 66, the sum of MESSAGE_BLOCK and
// BUTTONS_BLOCK, so the buttons end exactly where the centred block ends.
constexpr float BUTTONS_BELOW_MESSAGE = 38;
constexpr float BUTTON_HEIGHT = 28;
constexpr float BUTTON_PADDING = 12;
constexpr float BUTTON_GAP = 8;
constexpr float BUTTON_RADIUS = 6;

} // namespace

void draw_message_panel(App& app, render::Canvas& canvas, std::string_view text,
                        std::span<const PanelButton> buttons) {
    std::vector<HitRect>& recorded = app.hits.message_panel;
    // Emptied first, so that no button of an earlier frame can be pressed.
    recorded.clear();
    const render::Rect area = app.layout.editor_area;
    // The negated test also leaves on NaN sizes. The hit list is already empty here, so a
    // collapsed area has no buttons to press.
    if (!(area.width > 0 && area.height > 0)) return;
    // `widths` below has room for MAX_BUTTONS entries; further buttons are dropped, neither drawn
    // nor recorded.
    buttons = buttons.first(std::min(buttons.size(), MAX_BUTTONS));
    const render::Theme& colors = *app.theme;
    const float ui = app.fonts.ui_font_size;
    const float small = app.fonts.ui_font_size_small;
    // Half the mean of x-height and cap height: the distance from a text's optical middle down to
    // its baseline.
    const float m = (app.ui_font_metrics.x_height + app.ui_font_metrics.cap_height) / 4;
    const float cx = area.x + area.width / 2;

    const float icon_h = area.height >= MIN_HEIGHT_FOR_ICON ? ICON_BLOCK : 0;
    const float buttons_h = buttons.empty() ? 0 : BUTTONS_BLOCK;
    // Centres the whole block, with parts left out counting as 0. With icon and buttons it is 20 +
    // 56 + 46 = 122 px, so an area 400 px high starts it 139 px down.
    float top = std::round((area.height - (MESSAGE_BLOCK + icon_h + buttons_h)) / 2 + area.y);
    if (icon_h > 0) {
        draw_document_icon(canvas, colors.color(ThemeSlot::TextDim), area, std::round(cx - ICON_WIDTH / 2),
                           top, ICON_WIDTH, ICON_HEIGHT);
        top += ICON_BLOCK;
    }

    const ElidedText shown = elide_text(canvas, text, ElideMode::End, ui, area.width - MESSAGE_SIDE_MARGINS);
    const float w = canvas.fonts.text_width(UI_FONT, shown.view(), ui);
    // `top + 10` is the middle of the 20 px message block, and `m` moves from there to the
    // baseline.
    canvas.draw_text(UI_FONT, false, false, shown.view(), ui, std::round(cx - w / 2),
                     std::round(top + 10 + m), colors.color(ThemeSlot::TextSecondary), area);
    if (buttons.empty()) return;

    std::array<float, MAX_BUTTONS> widths{};
    // The subtraction is unsigned and would wrap for an empty list, which has returned above.
    float total = BUTTON_GAP * float(buttons.size() - 1);
    for (size_t i = 0; i < buttons.size(); ++i) {
        widths[i] = canvas.fonts.text_width(UI_FONT, buttons[i].label, small) + 2 * BUTTON_PADDING;
        total += widths[i];
    }
    float x = std::round(cx - total / 2);
    const float by = top + BUTTONS_BELOW_MESSAGE;
    // `m` belongs to the normal UI size, so it is scaled down for the labels' smaller font.
    const float baseline = std::round(by + BUTTON_HEIGHT / 2 + (small / ui) * m);
    const render::CornerRadii radii{BUTTON_RADIUS, BUTTON_RADIUS, BUTTON_RADIUS, BUTTON_RADIUS};
    for (size_t i = 0; i < buttons.size(); ++i) {
        const PanelButton& button = buttons[i];
        const bool primary = i == 0;
        // `x` starts whole and the gap is whole, so rounding the width keeps the following buttons
        // on whole pixels too.
        const render::Rect rect{x, by, std::round(widths[i]), BUTTON_HEIGHT};
        canvas.fill_rect_in_clip(
            rect, colors.color(primary ? ThemeSlot::AccentStrong : ThemeSlot::PressedFill), radii, area);
        const PointerTarget target{PointerTargetKind::MessagePanelButton, uint64_t(button.action)};
        if (PointerTarget::eq(app.frame.hover_target, target))
            canvas.fill_rect_in_clip(rect, colors.color(ThemeSlot::HoverFill), radii, area);
        canvas.draw_text(UI_FONT, false, false, button.label, small, x + BUTTON_PADDING, baseline,
                         colors.color(primary ? ThemeSlot::TextOnAccent : ThemeSlot::Text), area);
        // The recorded rectangle is the one just painted, so a press lands on what is seen. The
        // action is narrowed to a byte, so its values must stay below 256.
        recorded.push_back({rect, uint8_t(button.action)});
        x += rect.width + BUTTON_GAP;
    }
}

} // namespace zand::app
