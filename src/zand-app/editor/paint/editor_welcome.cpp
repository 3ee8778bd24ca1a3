// The editor welcome: in a window with a folder but no tab, a centred list
// of seven common actions with their icons and key chips. It only informs,
// so it records no hit rectangles.

#include "zand-app/app/app.h"
#include "zand-app/editor/paint/editor_area_kind.h"
#include "zand-app/input/state/commands.h"
#include "zand-app/input/state/key_bindings.h"
#include "zand-app/kit/icons.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-i18n/cached_message.h"
#include "zand-platform/open_folder.h"
#include "zand-render/font_set.h"
#include "zand-render/shape.h"
#include "zand-render/theme.h"

#include <array>
#include <cmath>
#include <string>

namespace zand::app {

namespace {

constexpr uint8_t UI_FONT = render::SLOT_INTERFACE;

constexpr float LIST_WIDTH = 280;
constexpr float ROW_HEIGHT = 36;
constexpr float ICON_X = 10;
constexpr float LABEL_X = 32;
constexpr float CHIP_TOP = 8;
constexpr float CHIP_HEIGHT = 20;
constexpr float CHIP_PADDING = 7;
constexpr float CHIP_RADIUS = 6;
constexpr float ICON_STROKE = 1.25f;

enum class WelcomeIcon : uint8_t { Documents, Folder, NewFile, Magnifier, Sidebar, Gear };

struct WelcomeRow {
    std::string_view label_id;
    WelcomeIcon icon;
    Command command;
};

constexpr std::array<WelcomeRow, 7> ROWS{{
    {"editor-welcome-open-file", WelcomeIcon::Documents, Command::OpenFile},
    {"editor-welcome-open-folder", WelcomeIcon::Folder, Command::OpenFolder},
    {"editor-welcome-new-file", WelcomeIcon::NewFile, Command::NewFile},
    {"editor-welcome-go-to-file", WelcomeIcon::Documents, Command::GoToFile},
    {"editor-welcome-find-in-files", WelcomeIcon::Magnifier, Command::FindInFiles},
    {"editor-welcome-toggle-sidebar", WelcomeIcon::Sidebar, Command::ToggleSidebar},
    {"editor-welcome-settings", WelcomeIcon::Gear, Command::Settings},
}};

std::array<i18n::MessageSlots, ROWS.size()> label_slots;

// The binding table is fixed for the life of the process, so the chips'
// texts are made once; an empty text means the row has no chip.
const std::array<std::string, ROWS.size()>& chip_texts() {
    static const std::array<std::string, ROWS.size()> texts = [] {
        std::array<std::string, ROWS.size()> out;
        for (size_t i = 0; i < ROWS.size(); ++i)
            if (const KeyBinding* binding = first_binding(ROWS[i].command)) out[i] = binding_text(*binding);
        return out;
    }();
    return texts;
}

// A circle with its handle leaving 0.5 px beyond the rim on the lower-right
// diagonal.
void draw_magnifier(render::Canvas& canvas, const render::Color& color, const render::Rect& clip, float cx,
                    float cy) {
    constexpr float RADIUS = 4.75f;
    constexpr float DIAGONAL = 3.3587573f; // RADIUS × cos 45°
    const float ox = cx - 1, oy = cy - 1;
    const std::array shapes{
        render::circle_shape(ox, oy, RADIUS),
        render::line_shape(ox + DIAGONAL + 0.5f, oy + DIAGONAL + 0.5f, cx + 5.75f, cy + 5.75f),
    };
    canvas.stroke_shapes(shapes, color, clip, ICON_STROKE);
}

void draw_row_icon(render::Canvas& canvas, WelcomeIcon icon, const render::Color& color,
                   const render::Rect& clip, float cx, float cy) {
    switch (icon) {
    case WelcomeIcon::Documents:
        draw_copy_icon(canvas, color, clip, cx, cy, 1);
        break;
    case WelcomeIcon::Folder:
        draw_folder_icon(canvas, true, color, clip, cx - 7.5f, cy - 6);
        break;
    case WelcomeIcon::NewFile:
        draw_new_file_icon(canvas, color, clip, cx, cy);
        break;
    case WelcomeIcon::Magnifier:
        draw_magnifier(canvas, color, clip, cx, cy);
        break;
    case WelcomeIcon::Sidebar:
        draw_sidebar_toggle_icon(canvas, true, color, clip, cx, cy);
        break;
    case WelcomeIcon::Gear:
        draw_gear_icon(canvas, color, clip, cx, cy);
        break;
    }
}

} // namespace

void draw_editor_welcome(App& app, render::Canvas& canvas) {
    // Everything is clipped to the area: in a narrow window the list stays
    // centred and its sides are cut off.
    const render::Rect area = app.layout.editor_area;
    if (!(area.width > 0 && area.height > 0)) return;
    const render::Theme& colors = *app.theme;
    const float ui = app.fonts.ui_font_size;
    const float small = app.fonts.ui_font_size_small;
    const float ch = app.ui_font_metrics.cap_height;
    // A baseline m below a y centres mixed-case text on that y.
    const float m = (app.ui_font_metrics.x_height + ch) / 4;

    const float top = std::round((area.height - float(ROWS.size()) * ROW_HEIGHT) / 2 + area.y);
    const float left = std::round((area.width - LIST_WIDTH) / 2 + area.x);
    const std::array<std::string, ROWS.size()>& chips = chip_texts();

    for (size_t i = 0; i < ROWS.size(); ++i) {
        const WelcomeRow& row = ROWS[i];
        const float y = top + ROW_HEIGHT * float(i);
        const float baseline = std::round(y + ROW_HEIGHT / 2 + m);
        // The icon's middle on the text's visual middle, on half pixels.
        const float cy = std::round(2 * (baseline - m)) / 2;
        draw_row_icon(canvas, row.icon, colors.color(ThemeSlot::TextSecondary), area, left + ICON_X, cy);
        canvas.draw_text(UI_FONT, false, false, i18n::cached_message(label_slots[i], row.label_id), ui,
                         left + LABEL_X, baseline, colors.color(ThemeSlot::TextSecondary), area);

        const std::string& chip = chips[i];
        if (chip.empty()) continue;
        const float w = canvas.fonts.text_width(UI_FONT, chip, small);
        const float chip_y = std::round(y + CHIP_TOP);
        canvas.fill_rect_in_clip(
            {left + LIST_WIDTH - w - 2 * CHIP_PADDING, chip_y, w + 2 * CHIP_PADDING, CHIP_HEIGHT},
            colors.color(ThemeSlot::PressedFill), {CHIP_RADIUS, CHIP_RADIUS, CHIP_RADIUS, CHIP_RADIUS}, area);
        const float chip_baseline = std::round(chip_y + CHIP_HEIGHT / 2 + (ch * small / ui) / 2);
        canvas.draw_text(UI_FONT, false, false, chip, small, left + LIST_WIDTH - w - CHIP_PADDING,
                         chip_baseline, colors.color(ThemeSlot::TextSecondary), area);
    }
}

} // namespace zand::app
