// App::draw_tree_drag_ghost: the label that follows a file-tree drag.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/file_icons.h"
#include "zand-app/kit/icons.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-i18n/format_message.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zand::app {

namespace {

// The limit covers the name alone. The copy wording and PADDING come on top, so the whole ghost
// can be wider than this.
constexpr float NAME_MAX_WIDTH = 240;
// Added once to the text width: TEXT_X takes 30 of it on the left for the icon, which leaves 10 to
// the right of the label.
constexpr float PADDING = 40;
constexpr float HEIGHT = 24;
constexpr float POINTER_DX = 14, POINTER_DY = 10;
constexpr float WINDOW_MARGIN = 4;
constexpr float RADIUS = 6;
constexpr float SHADOW_BLUR = 16, SHADOW_DROP = 4;
constexpr float TEXT_X = 30;

} // namespace

// Paints nothing until the press has become a started drag. Everything is worked out anew from the
// pointer, the modifiers and the drag, so pressing or releasing Alt changes the label on the next
// paint.
void App::draw_tree_drag_ghost(render::Canvas& canvas) {
    if (!tree_view.drag || !tree_view.drag->started) return;
    const TreeDrag& drag = *tree_view.drag;
    const float size = fonts.ui_font_size;

    std::string label =
        drag.count == 1
            ? std::string(elide_text(canvas, drag.first_name, ElideMode::Middle, size, NAME_MAX_WIDTH).view())
            : i18n::format_message_current("workspace-tree-drag-items",
                                           i18n::MessageArgs().set("count", drag.count));
    // Wraps whatever label was chosen above, so either the elided name or the item count goes in
    // as the message's "name".
    if (input_state.modifiers.alt)
        label =
            i18n::format_message_current("workspace-tree-drag-copy", i18n::MessageArgs().set("name", label));

    // Measured after the label is final, because the copy wording changes the width.
    const float width = canvas.fonts.text_width(render::SLOT_INTERFACE, label, size) + PADDING;
    const render::Rect& window = layout.window;
    const float px = frame.pointer_x + POINTER_DX;
    // In a window at x 0 that is 800 wide, a ghost 140 wide gets the limit 656. A pointer at 700
    // asks for 714 and the ghost stays at 656.
    const float limit = window.x + window.width - width - WINDOW_MARGIN;
    // Near the window's right edge the ghost stops following the pointer.
    const float x = std::isnan(limit) ? px : std::min(px, limit);
    const float y = frame.pointer_y + POINTER_DY;
    const render::Rect box{x, y, width, HEIGHT};
    if (!paintable(box)) return;

    const render::Theme& t = *theme;
    // The box is a hole in its shadow and ring, so they never tint it.
    const render::DeviceRoundedRect hole = render::snap_rounded_rect(box, canvas.scale, RADIUS);
    canvas.draw_shadow(box, t.color(ThemeSlot::BoxShadow), hole, RADIUS, SHADOW_BLUR, SHADOW_DROP);
    // The box grown by one on each side, with a radius one larger so that the two curves stay
    // parallel. With the hole cut out, a thin ring is left.
    canvas.fill_rounded_rect({x - 1, y - 1, width + 2, HEIGHT + 2}, t.color(ThemeSlot::BoxRing), hole,
                             RADIUS + 1);
    canvas.fill_rect_in_clip(box, t.color(ThemeSlot::PopupBackground), {RADIUS, RADIUS, RADIUS, RADIUS},
                             canvas.clip);

    // The icon's centre, on the label's row, snapped to half pixels.
    const float offset = (ui_font_metrics.x_height + ui_font_metrics.cap_height) * 0.25f;
    // The offset is half the mean of x-height and cap height. With heights 7 and 9 it is 4, so the
    // baseline is round(y + 16) and the icon's centre lies 4 above it.
    const float baseline = std::round(y + HEIGHT / 2 + offset);
    const float centre = std::round(2 * (baseline - offset)) / 2;
    if (drag.first_is_file) {
        const FileIcon icon = file_icon_for_name(drag.first_name);
        draw_file_icon(canvas, icon, file_icon_color(icon, t.dark != 0), box, x + 13.5f, centre - 7.5f);
    } else {
        draw_folder_icon(canvas, false, t.color(ThemeSlot::FolderIcon), box, x + 12, std::round(centre - 6));
    }
    canvas.draw_text(render::SLOT_INTERFACE, false, false, label, size, x + TEXT_X,
                     ui_text_baseline(*this, y + HEIGHT / 2, size), t.color(ThemeSlot::Text), box);
}

} // namespace zand::app
