/*
 * Brings one group of status items up to date and paints it. `draw_status_items` passes the wanted
 * items to the shared `StatusItems` state, collects a frame for each item to show, has the frames
 * placed from the right edge, and then paints highlights and texts. The update must come before
 * the frames are read, and the frames before the placements. The caller's right edge and hit list
 * are updated on the way, so groups have to be drawn in their order on screen, starting at the
 * right.
 */
#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/paint/status_items.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/shape.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

constexpr uint8_t UI_FONT = render::SLOT_INTERFACE;
constexpr float STATUS_BOX_RADIUS = 6;
// The item keys with a look of their own.
constexpr uint8_t STATUS_KEY_BRANCH = 0;
// These two values must match the keys that `draw_status_bar` gives its branch and update items.
constexpr uint8_t STATUS_KEY_UPDATE = 10;
// Where the branch item's text starts, after its icon.
constexpr float BRANCH_TEXT_OFFSET = 14;

render::Color faded(render::Color colour, float alpha) {
    colour.a *= alpha;
    return colour;
}

render::Rect intersect(const render::Rect& a, const render::Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

// Narrows the canvas clip for the guard's lifetime.
class ClipScope {
  public:
    // The new clip is intersected with the current one, so nested scopes can only narrow it.
    // Copying is disabled below because a second guard would restore the same saved clip again.
    ClipScope(render::Canvas& canvas, const render::Rect& clip) : m_canvas(canvas), m_saved(canvas.clip) {
        canvas.clip = intersect(canvas.clip, clip);
    }
    ~ClipScope() { m_canvas.clip = m_saved; }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

  private:
    render::Canvas& m_canvas;
    render::Rect m_saved;
};

} // namespace

void draw_status_item_text(render::Canvas& canvas, const App& app, render::Rect row, std::string_view text,
                           uint8_t key, float x, float alpha) {
    // Written as a negation so that a NaN alpha returns here too, along with zero and negative
    // values.
    if (!(alpha > 0)) return;
    const render::Theme& theme = *app.theme;
    float size = app.fonts.ui_font_size_small;
    float cy = row.y + row.height / 2;
    float baseline = ui_text_baseline(app, cy, size);
    ThemeSlot colour = key == STATUS_KEY_UPDATE ? ThemeSlot::Accent : ThemeSlot::TextSecondary;
    if (key != STATUS_KEY_BRANCH) {
        canvas.draw_text(UI_FONT, false, false, text, size, x, baseline, faded(theme.color(colour), alpha),
                         canvas.clip);
        return;
    }
    // The text's drawn end positions the chevron, so the chevron follows the branch name whatever
    // its length.
    float end = canvas.draw_text(UI_FONT, false, false, text, size, x + BRANCH_TEXT_OFFSET, baseline,
                                 faded(theme.color(colour), alpha), canvas.clip);
    // A small down chevron: the branch item opens a menu.
    float chevron_x = end + 7;
    float chevron_y = std::round(cy);
    render::Shape strokes[] = {
        render::line_shape(chevron_x - 2.75f, chevron_y - 1.375f, chevron_x, chevron_y + 1.375f),
        render::line_shape(chevron_x, chevron_y + 1.375f, chevron_x + 2.75f, chevron_y - 1.375f),
    };
    canvas.stroke_shapes(strokes, faded(theme.color(ThemeSlot::TextDim), alpha), canvas.clip, 1.2f);
}

void draw_status_items(render::Canvas& canvas, const App& app, StatusItems& states,
                       StatusTransitions transitions, std::span<const uint8_t> group_slots, float alpha,
                       std::span<const StatusItem> items, render::Rect row, float& right_x,
                       std::vector<HitRect>& hits, const StatusItemHighlight& highlight, Instant now) {
    float size = app.fonts.ui_font_size_small;
    auto measure = [&](std::string_view text) { return canvas.fonts.text_width(UI_FONT, text, size); };
    states.update(group_slots, items, measure, transitions, now);

    states.frames.clear();
    StatusItemCursor cursor = states.cursor();
    while (auto frame = next_status_item(cursor, group_slots, now))
        states.frames.push_back(*frame);
    states.placements.clear();
    // `right_x` is both the starting edge and the result. The call also fills the placements and
    // is given the caller's hit list.
    right_x = place_status_items(states.frames, row, right_x, alpha, states.placements, hits);

    const render::Theme& theme = *app.theme;
    size_t count = states.frames.size();
    for (size_t i = 0; i < count; ++i) {
        // Placements run from right to left and frames from left to right, so one index is
        // reversed: with five frames, placement 0 belongs to frame 4.
        const StatusItemFrame& f = states.frames[count - 1 - i];
        const StatusItemPlacement& p = states.placements[i];
        // Only settled items of a settled group are highlighted; an open
        // menu's item keeps its highlight whatever the pointer does.
        if (p.clickable) {
            constexpr render::CornerRadii round{STATUS_BOX_RADIUS, STATUS_BOX_RADIUS, STATUS_BOX_RADIUS,
                                                STATUS_BOX_RADIUS};
            // The open menu is tested first, so its item keeps the pressed look even while
            // hovered.
            if (f.press_target == highlight.menu_open)
                canvas.fill_rect_in_clip(p.box, theme.color(ThemeSlot::PressedFill), round, canvas.clip);
            else if (f.press_target == highlight.hovered)
                canvas.fill_rect_in_clip(p.box, theme.color(ThemeSlot::HoverFill), round, row);
        }
        // Set after the highlight is filled, so only the texts are cut to `text_clip` and the box
        // keeps its full size.
        ClipScope clip(canvas, p.text_clip);
        // While a text changes, the old and the new one are drawn at their own positions and
        // alphas. Both are also scaled by the group's alpha: a text at 0.5 in a group at 0.5 shows
        // at 0.25.
        if (f.previous_text)
            draw_status_item_text(canvas, app, row, *f.previous_text, f.slot, p.previous_text_x,
                                  f.previous_text_alpha * alpha);
        draw_status_item_text(canvas, app, row, f.text, f.slot, p.text_x, f.text_alpha * alpha);
    }
}

} // namespace zand::app
