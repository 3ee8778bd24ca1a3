// The shared look of the floating boxes and their stacking order.

#include "zand-app/kit/floating_box.h"

#include "zand-app/app/app.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/floating_bars.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-render/canvas.h"
#include "zand-render/shape.h"
#include "zand-render/theme.h"

#include <array>
#include <cmath>

namespace zand::app {

namespace {

// Shared by the shadow, the hole and the face, so that their corners line up.
constexpr float BOX_RADIUS = 10;
constexpr float SHADOW_BLUR = 16;
constexpr float SHADOW_DROP = 4;
constexpr float ICON_STROKE = 1.25f;
constexpr float ICON_CENTRE_X = 16;

render::CornerRadii all_corners(float r) {
    return {r, r, r, r};
}

} // namespace

// Paints from back to front: shadow, ring, face. Shadow and ring are given the same pixel-snapped
// hole, so both leave out the same area.
void draw_floating_box(const App& app, render::Canvas& canvas, const render::Rect& box) {
    // Written as a negated condition so that a NaN width or height, which fails its comparison,
    // returns here too.
    if (!(box.width > 0 && box.height > 0 && std::isfinite(box.x) && std::isfinite(box.y))) return;
    const render::Theme& theme = *app.theme;
    const render::DeviceRoundedRect hole = render::snap_rounded_rect(box, canvas.scale, BOX_RADIUS);
    canvas.draw_shadow(box, theme.color(ThemeSlot::BoxShadow), hole, BOX_RADIUS, SHADOW_BLUR, SHADOW_DROP);
    // The box grown by 1 px on each side; with the hole cut out, only that 1 px shows. The radius
    // grows by 1 as well, which keeps the corners concentric.
    canvas.fill_rounded_rect({box.x - 1, box.y - 1, box.width + 2, box.height + 2},
                             theme.color(ThemeSlot::BoxRing), hole, BOX_RADIUS + 1);
    canvas.fill_rect_in_clip(box, theme.color(ThemeSlot::PopupBackground), all_corners(BOX_RADIUS),
                             canvas.clip);
}

// Finds where the rounded baseline lands and steps back by the unrounded offset. With box_y 100,
// x-height 6 and cap height 9, the offset is 3.75, the baseline 122, and 118.25 becomes 118.5.
float snapped_row_centre(const App& app, float box_y) {
    // The baseline's offset from the centre line, unrounded, as text uses it.
    const float offset = (app.ui_font_metrics.x_height + app.ui_font_metrics.cap_height) * 0.25f;
    const float baseline = std::round(box_y + BOX_ROW_HEIGHT / 2 + offset);
    return std::round(2 * (baseline - offset)) / 2;
}

void draw_warning_icon(const App& app, render::Canvas& canvas, float box_x, float box_y,
                       const render::Rect& clip) {
    const render::Color& color = app.theme->color(ThemeSlot::Warning);
    const float cx = box_x + ICON_CENTRE_X, cy = snapped_row_centre(app, box_y);
    // The three sides and the stem of the exclamation mark. Its dot is filled separately below: a
    // 1.5 px square with radius 0.75 is a disc.
    const std::array triangle{render::line_shape(cx, cy - 5, cx + 5.5f, cy + 4.5f),
                              render::line_shape(cx + 5.5f, cy + 4.5f, cx - 5.5f, cy + 4.5f),
                              render::line_shape(cx - 5.5f, cy + 4.5f, cx, cy - 5),
                              render::line_shape(cx, cy - 1.5f, cx, cy + 1)};
    canvas.stroke_shapes(triangle, color, clip, ICON_STROKE);
    canvas.fill_rect_in_clip({cx - 0.75f, cy + 2.25f, 1.5f, 1.5f}, color, all_corners(0.75f), clip);
}

void draw_hover_box(const App& app, render::Canvas& canvas, const render::Rect& rect,
                    const render::Rect& clip) {
    canvas.fill_rect_in_clip(rect, app.theme->color(ThemeSlot::HoverFill), all_corners(HOVER_BOX_RADIUS),
                             clip);
}

void draw_box_button(const App& app, render::Canvas& canvas, const render::Rect& button, float box_y,
                     std::string_view label, bool hovered, const render::Rect& clip) {
    // Painted first so that the label lies over it.
    if (hovered) draw_hover_box(app, canvas, button, clip);
    draw_centered_label(canvas, app, label, app.theme->color(ThemeSlot::Accent), clip,
                        button.x + BOX_LABEL_INSET, box_y, BOX_ROW_HEIGHT);
}

// Tests from the bottom of the stack upwards, so the first box shown is the answer. The gap to the
// next box is not included.
float box_stack_bottom(const App& app, BoxStack lowest) {
    const FloatingBars& bars = app.bars;
    // Relies on BoxStack being declared from top to bottom: DiskConflictBar skips the merge card,
    // and FindBar skips both.
    if (lowest >= BoxStack::MergeCard && bars.merge_card_shown)
        return bars.merge_card_box.y + bars.merge_card_box.height;
    if (lowest >= BoxStack::DiskConflictBar && bars.disk_conflict_buttons)
        return bars.disk_conflict_box.y + bars.disk_conflict_box.height;
    const render::Rect& find = app.layout.find_bar;
    if (find.height > 0) return find.y + find.height;
    return app.layout.editor_area.y;
}

} // namespace zand::app
