/*
 * Paints the table toolbar from a fixed list of buttons and records a click region for each in the
 * same pass. The widths are measured first because the bar's total width depends on them; then a
 * pen position walks from left to right over separators and buttons. The button list,
 * separator_before and button_label are tied together by the button's index, so a change of order
 * in one has to be made in all of them.
 */
#include "zand-app/preview/paint/table_menu.h"

#include "zand-app/kit/theme_slot.h"
#include "zand-app/kit/themes.h"
#include "zand-i18n/cached_message.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/theme.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace zand::app {

namespace {

constexpr float PADDING = 3;
constexpr float BUTTON_HEIGHT = 20;
constexpr float ICON_WIDTH = 20;
// 4 before the line, 1 for the line itself and 4 after it.
constexpr float SEPARATOR_STEP = 9;
constexpr float LABEL_SIZE = 12;
constexpr uint8_t LABEL_FAMILY = 1;
constexpr float TOOLBAR_RADIUS = 6, BUTTON_RADIUS = 4;
constexpr float SHADOW_SOFTNESS = 8, SHADOW_DROP = 2;
// The gap between the toolbar's bottom and the table, and the least gap
// between the pane's top and the toolbar.
constexpr float TABLE_GAP = 6, PANE_GAP = 2;
constexpr size_t BUTTON_COUNT = 8;

struct MenuButton {
    std::string_view action;
    uint8_t alignment; // 0 for text buttons
};
// The nonzero alignments use the same values as TableMenuRequest::alignment, which is how the
// current one is found.
constexpr std::array<MenuButton, BUTTON_COUNT> BUTTONS = {{
    {"left", 1},
    {"center", 2},
    {"right", 3},
    {"row", 0},
    {"column", 0},
    {"delete-row", 0},
    {"delete-column", 0},
    {"delete", 0},
}};

// Groups: alignment, insertion, deleting a part, deleting the table.
bool separator_before(size_t i) {
    // The bar's width counts three of these steps; another separator here must be added there too.
    return i == 3 || i == 5 || i == 7;
}

std::string_view button_label(size_t i) {
    switch (i) {
    case 3:
        return ZAND_CACHED_MESSAGE("preview-table-insert-row");
    case 4:
        return ZAND_CACHED_MESSAGE("preview-table-insert-column");
    case 5:
        return ZAND_CACHED_MESSAGE("preview-table-delete-row");
    case 6:
        return ZAND_CACHED_MESSAGE("preview-table-delete-column");
    case 7:
        return ZAND_CACHED_MESSAGE("preview-table-delete");
    default:
        return {};
    }
}

render::Color tint(render::Color color, float alpha) {
    // Replaces the theme colour's own alpha rather than multiplying it.
    color.a = alpha;
    return color;
}

bool contains(const render::Rect& r, std::pair<float, float> p) {
    // The right and bottom edges are left out, so a point on the border of two touching buttons
    // hits just the right one.
    return p.first >= r.x && p.first < r.x + r.width && p.second >= r.y && p.second < r.y + r.height;
}

// Four bars, the long ones (first and third) 12 wide, the short ones 8,
// lined up the way the button aligns text.
void draw_alignment_icon(render::Canvas& canvas, uint8_t alignment, float cx, float toolbar_top,
                         const render::Color& color, const render::Rect& clip) {
    constexpr float BAR = 1.5f;
    // The long bars run from cx - 6 to cx + 6. A short bar starting at cx - 6 is flush left, at cx
    // - 4 centred, and at cx - 2 it ends flush right at cx + 6.
    const float short_left = alignment == 1 ? cx - 6 : alignment == 2 ? cx - 4 : cx - 2;
    for (int k = 0; k < 4; ++k) {
        const bool long_bar = k % 2 == 0;
        const float top = toolbar_top + 7.5f + 3.5f * float(k);
        canvas.fill_rect_in_clip({long_bar ? cx - 6 : short_left, top, long_bar ? 12.0f : 8.0f, BAR}, color,
                                 {}, clip);
    }
}

} // namespace

std::vector<float> table_menu_button_widths(render::FontSet& fonts) {
    std::vector<float> widths(BUTTON_COUNT, ICON_WIDTH);
    for (size_t i = 0; i < BUTTON_COUNT; ++i) {
        if (BUTTONS[i].alignment != 0) continue;
        const std::string_view label = button_label(i);
        // The 16 is 8 on either side of the label; painting starts the text at x + 8 to match.
        widths[i] = label.empty() ? 20 : fonts.text_width(LABEL_FAMILY, label, LABEL_SIZE) + 16;
    }
    return widths;
}

void paint_table_menu(render::Canvas& canvas, const render::Rect& pane, const TableMenuRequest& request,
                      std::optional<std::pair<float, float>> pointer, const render::Theme& theme,
                      std::vector<PreviewRegion>& regions) {
    const std::vector<float> widths = table_menu_button_widths(canvas.fonts);
    // The fixed part is 2 * 3 + 3 * 9 = 33, before the buttons.
    float total = 2 * PADDING + 3 * SEPARATOR_STEP;
    for (float w : widths)
        total += w;
    // Sits above the table, but is held inside the pane's top and may then cover the table: with
    // pane.y 100 and request.y 120 the wanted 88 becomes 102.
    const render::Rect bar{request.x, std::max(request.y - TABLE_MENU_HEIGHT - TABLE_GAP, pane.y + PANE_GAP),
                           total, TABLE_MENU_HEIGHT};

    canvas.draw_shadow(bar, theme.color(ThemeSlot::BoxShadow), std::nullopt, TOOLBAR_RADIUS, SHADOW_SOFTNESS,
                       SHADOW_DROP);
    const render::CornerRadii bar_corners{TOOLBAR_RADIUS, TOOLBAR_RADIUS, TOOLBAR_RADIUS, TOOLBAR_RADIUS};
    canvas.fill_rect_in_clip(bar, theme.color(ThemeSlot::PopupBackground), bar_corners, pane);

    const render::CornerRadii button_corners{BUTTON_RADIUS, BUTTON_RADIUS, BUTTON_RADIUS, BUTTON_RADIUS};
    float x = bar.x + PADDING;
    const float top = bar.y + PADDING;
    for (size_t i = 0; i < BUTTON_COUNT; ++i) {
        if (separator_before(i)) {
            canvas.fill_rect_in_clip({x + 4, bar.y + 7, 1, 12}, theme.color(ThemeSlot::Divider), {}, pane);
            x += SEPARATOR_STEP;
        }
        const MenuButton& button = BUTTONS[i];
        // With 3 of padding above and below, the height of 20 fills the bar's 26.
        const render::Rect box{x, top, widths[i], BUTTON_HEIGHT};
        // The current alignment shows as chosen even under the pointer.
        const bool active = button.alignment != 0 && button.alignment == request.alignment;
        render::Color ink = theme.color(ThemeSlot::TextSecondary);
        if (active) {
            canvas.fill_rect_in_clip(box, tint(theme.color(ThemeSlot::Accent), 0.18f), button_corners, pane);
            ink = theme.color(ThemeSlot::Accent);
        } else if (pointer && contains(box, *pointer)) {
            canvas.fill_rect_in_clip(box, tint(theme.color(ThemeSlot::Text), 0.08f), button_corners, pane);
        }
        if (button.alignment != 0)
            draw_alignment_icon(canvas, button.alignment, x + widths[i] / 2, bar.y, ink, pane);
        else
            canvas.draw_text(LABEL_FAMILY, false, false, button_label(i), LABEL_SIZE, x + 8, bar.y + 17.2f,
                             ink, pane);
        // Clicking the current alignment takes it away.
        regions.push_back({box.x, box.y, box.width, box.height,
                           table_action(active ? std::string_view("none") : button.action)});
        // Must advance by the width used for `box`, so that painted buttons and click regions stay
        // together.
        x += widths[i];
    }
}

} // namespace zand::app
