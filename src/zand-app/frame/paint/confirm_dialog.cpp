// draw_confirm_dialog: the card of a confirmation question.

#include "zand-app/frame/paint/confirm_dialog.h"

#include "zand-app/app/app.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/theme.h"

#include <algorithm>

namespace zand::app {

namespace {

constexpr uint8_t UI_FONT = render::SLOT_INTERFACE;

constexpr float CARD_RADIUS = 12;
constexpr float CARD_SHADOW_BLUR = 16;
constexpr float CARD_SHADOW_DROP = 4;

constexpr float MARGIN = 24;
constexpr float MESSAGE_ROW = 20;
constexpr float DETAIL_ROW = 18;
constexpr float DETAIL_GAP = 6;
// From the card's bottom to the top of the button row.
constexpr float BUTTON_ROW_FROM_BOTTOM = 52;
constexpr float BUTTON_HEIGHT = 28;
constexpr float BUTTON_PADDING = 28;
constexpr float BUTTON_MIN_WIDTH = 72;
constexpr float BUTTON_GAP = 8;
// The check box's label starts 20 px into its rectangle.
constexpr float CHECK_BOX_LABEL_INSET = 20;

} // namespace

// Two message lines and one detail line give 40 + 24 + 72 + 28 = 164; without the detail it is
// 140. The three margins lie above the text, between text and buttons, and below the buttons.
float confirm_card_height(size_t message_lines, size_t detail_lines) {
    const float detail = detail_lines > 0 ? DETAIL_ROW * float(detail_lines) + DETAIL_GAP : 0;
    return MESSAGE_ROW * float(message_lines) + detail + MARGIN + MARGIN + BUTTON_HEIGHT + MARGIN;
}

// The card brings the rectangle and the wrapped lines, the dialog the buttons and check box. The
// rectangle's height must come from the same line counts: text runs down from the top while the
// button row is placed from the bottom, so a lower card would make them overlap.
void draw_confirm_dialog(const ConfirmCard& card, App& app, render::Canvas& canvas) {
    if (!app.dialog) return;
    ConfirmDialog& dialog = *app.dialog;
    const render::Theme& theme = *app.theme;
    const render::Rect& r = card.rect;
    const float ui = app.fonts.ui_font_size;
    const float small = app.fonts.ui_font_size_small;

    // Only the background depends on this test. The rest still runs, so the recorded rectangles
    // are renewed in any case.
    if (paintable(r)) {
        // The card's own area is a hole in its shadow and ring.
        const render::DeviceRoundedRect hole = render::snap_rounded_rect(r, canvas.scale, CARD_RADIUS);
        canvas.draw_shadow(r, theme.color(ThemeSlot::BoxShadow), hole, CARD_RADIUS, CARD_SHADOW_BLUR,
                           CARD_SHADOW_DROP);
        // One pixel larger on each side, with the card cut out, this leaves a one-pixel border.
        // The radius grows by the same pixel so that the border keeps its width round the corners.
        canvas.fill_rounded_rect({r.x - 1, r.y - 1, r.width + 2, r.height + 2},
                                 theme.color(ThemeSlot::BoxRing), hole, CARD_RADIUS + 1);
        canvas.fill_rect_in_clip(r, theme.color(ThemeSlot::EditorBackground),
                                 {CARD_RADIUS, CARD_RADIUS, CARD_RADIUS, CARD_RADIUS}, canvas.clip);
    }

    const float text_x = r.x + MARGIN;
    for (size_t i = 0; i < card.message_lines.size(); ++i) {
        // Rows are placed by their centre: the first lies 24 + 10 = 34 below the card's top, the
        // second 54.
        const float centre = r.y + MARGIN + MESSAGE_ROW * float(i) + MESSAGE_ROW / 2;
        canvas.draw_text(UI_FONT, false, false, card.message_lines[i], ui, text_x,
                         ui_text_baseline(app, centre, ui), theme.color(ThemeSlot::Text), r);
    }
    const float detail_top = r.y + MARGIN + MESSAGE_ROW * float(card.message_lines.size()) + DETAIL_GAP;
    for (size_t j = 0; j < card.detail_lines.size(); ++j) {
        const float centre = detail_top + DETAIL_ROW * float(j) + DETAIL_ROW / 2;
        canvas.draw_text(UI_FONT, false, false, card.detail_lines[j], small, text_x,
                         ui_text_baseline(app, centre, small), theme.color(ThemeSlot::TextSecondary), r);
    }

    // Buttons from the right edge leftwards, in list order.
    const float row_top = r.y + r.height - BUTTON_ROW_FROM_BOTTOM;
    float right = r.x + r.width - MARGIN;
    // Starts one gap beyond the right margin, so that without buttons the gap taken off below
    // cancels out and the check box may use the full text width.
    float leftmost = right + BUTTON_GAP;
    // Refilled in the order of dialog.buttons, so an index into these rectangles names the same
    // button as dialog.hover.button.
    dialog.button_rects.clear();
    for (size_t i = 0; i < dialog.buttons.size(); ++i) {
        const DialogButton& button = dialog.buttons[i];
        // A label 60 wide gives 88; one 30 wide gives 58 and is raised to 72.
        const float width =
            std::max(canvas.fonts.text_width(UI_FONT, button.label, ui) + BUTTON_PADDING, BUTTON_MIN_WIDTH);
        const render::Rect rect{right - width, row_top, width, BUTTON_HEIGHT};
        // The Enter key is tested first, so a dangerous button that answers to Enter is painted as
        // primary.
        const ButtonKind kind = button.key == DIALOG_KEY_ENTER ? ButtonKind::Primary
                                : button.danger                ? ButtonKind::Danger
                                                               : ButtonKind::Normal;
        const bool hovered = dialog.hover.kind == DialogHover::Kind::Button && dialog.hover.button == i;
        draw_button(app, canvas, rect, button.label, kind, true, hovered);
        dialog.button_rects.push_back(rect);
        leftmost = rect.x;
        right = rect.x - BUTTON_GAP;
    }

    // Reset first, so a dialog without a check label keeps no rectangle from an earlier paint.
    dialog.check_box_rect.reset();
    if (dialog.check_label) {
        const float wanted =
            canvas.fonts.text_width(UI_FONT, *dialog.check_label, ui) + CHECK_BOX_LABEL_INSET;
        // In a card 400 wide at x 0 with one button of 100, leftmost is 276 and the room 276 - 8 -
        // 24 = 244. A shorter label keeps its own width, and buttons that fill the row leave 0
        // instead of a negative width.
        const float room = leftmost - BUTTON_GAP - text_x;
        const render::Rect rect{text_x, row_top, std::max(std::min(wanted, room), 0.0f), BUTTON_HEIGHT};
        draw_labeled_checkbox(app, canvas, rect, *dialog.check_label, dialog.check_state);
        dialog.check_box_rect = rect;
    }
}

} // namespace zand::app
