// The buttons of the top bar beside the tab strip: the view-mode switch of a
// file that can be previewed, the link button of an HTML file, the sidebar
// toggle, and the window's own controls when it draws its decorations.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/top_bar.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/icons.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/kit/themes.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-render/canvas.h"

#include <array>
#include <cmath>
#include <numbers>

namespace zand::app {

using render::Rect;
using render::Shape;

namespace {

// Passed by stroke() for each icon drawn through it. It isn't multiplied by an icon's scale, so a
// shrinking icon keeps its line thickness.
constexpr float ICON_STROKE = 1.25f;
constexpr float BUTTON_RADIUS = 6;
// Three segments and the two gaps between them: 3 * 28 + 2 * 4 = 92. Change it together with
// SEGMENT_WIDTH and SEGMENT_GAP, or the segments no longer fill the switch's rectangle.
constexpr float SWITCH_FULL_WIDTH = 92;
constexpr float SEGMENT_WIDTH = 28;
constexpr float SEGMENT_GAP = 4;
constexpr float CONTROL_SIZE = 28;
// From one control's left edge to the next, which leaves 30 - 28 = 2 between neighbours.
constexpr float CONTROL_STEP = 30;

// Icons shrink to 0.6 of their size while their button hides.
float icon_scale(float reveal) {
    // Linear and not clamped: a reveal of 0 gives 0.6, 0.5 gives 0.8 and 1 gives full size.
    return 0.6f + 0.4f * reveal;
}

// The overlap of two rectangles. Without one, the size is clamped to zero instead of going
// negative: spans 0..10 and 20..30 give x 20 and width 0.
Rect intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

// The mode the switch shows for a tab that can switch, else none.
std::optional<uint8_t> switchable_mode(const editor::Document& doc) {
    // The order of the tests matters: a diff or log tab has no mode whatever its other flags say,
    // and an empty result makes the switch non-interactive.
    if (doc.diff_tab || doc.log_tab || !shows_preview_switch(doc)) return std::nullopt;
    // Tested before preview_split, so a document that exists only as a preview reports Preview
    // even with that flag set.
    if (doc.image_preview || doc.markdown_preview_only) return uint8_t(editor::PreviewMode::Preview);
    // A table preview reports Split or Preview, not Source; the documents that reach the last
    // return report Split or Source.
    if (doc.table_preview)
        return uint8_t(doc.preview_split ? editor::PreviewMode::Split : editor::PreviewMode::Preview);
    return uint8_t(doc.preview_split ? editor::PreviewMode::Split : editor::PreviewMode::Source);
}

void stroke(render::Canvas& canvas, std::span<const Shape> shapes, const render::Color& color,
            const Rect& clip) {
    canvas.stroke_shapes(shapes, color, clip, ICON_STROKE);
}

// Draws one segment's icon around (cx, cy), with q scaling its offsets from that centre. The
// caller passes the segment's index as the mode, so the numeric values of PreviewMode decide which
// icon stands in which segment.
void draw_mode_icon(render::Canvas& canvas, uint8_t mode, float cx, float cy, float q,
                    const render::Color& color, const Rect& clip) {
    using render::arc_shape, render::circle_shape, render::line_shape;
    switch (editor::PreviewMode(mode)) {
    // Two angle brackets with a slash between them, 14 wide and 11 high at q = 1.
    case editor::PreviewMode::Source: {
        std::array<Shape, 5> s = {
            line_shape(cx - 3.5f * q, cy - 4 * q, cx - 7 * q, cy),
            line_shape(cx - 7 * q, cy, cx - 3.5f * q, cy + 4 * q),
            line_shape(cx + 3.5f * q, cy - 4 * q, cx + 7 * q, cy),
            line_shape(cx + 7 * q, cy, cx + 3.5f * q, cy + 4 * q),
            line_shape(cx + 1.5f * q, cy - 5.5f * q, cx - 1.5f * q, cy + 5.5f * q),
        };
        stroke(canvas, s, color, clip);
        break;
    }
    case editor::PreviewMode::Split: {
        // Snapped to whole pixels at full size so the thin frame stays sharp;
        // while revealing it scales about the centre.
        float w = 14.5f, h = 12, r = 3;
        float x = std::round(cx - 8) + 0.75f, y = std::round(cy - 7) + 1;
        // The corner moves towards the centre by the same factor that shrinks the size and radius,
        // so the frame doesn't drift. With cx = 100 and q = 0.6, x goes from 92.75 to 95.65 and w
        // from 14.5 to 8.7, and the middle stays at 100.
        if (q < 1) {
            x = cx + (x - cx) * q, y = cy + (y - cy) * q;
            w *= q, h *= q, r *= q;
        }
        constexpr float HALF_PI = std::numbers::pi_v<float> / 2;
        constexpr float PI = std::numbers::pi_v<float>;
        // Taken after the scaling, so the divider follows the shrunken frame.
        float mid = x + w / 2;
        // The straight edges stop r short of each corner and a quarter arc fills each gap. A
        // change to r has to reach both.
        std::array<Shape, 9> s = {
            line_shape(x + r, y, x + w - r, y),
            line_shape(x + w, y + r, x + w, y + h - r),
            line_shape(x + w - r, y + h, x + r, y + h),
            line_shape(x, y + h - r, x, y + r),
            arc_shape(x + w - r, y + r, r, -HALF_PI, 0),
            arc_shape(x + w - r, y + h - r, r, 0, HALF_PI),
            arc_shape(x + r, y + h - r, r, HALF_PI, PI),
            arc_shape(x + r, y + r, r, PI, PI + HALF_PI),
            line_shape(mid, y, mid, y + h),
        };
        stroke(canvas, s, color, clip);
        break;
    }
    case editor::PreviewMode::Preview: {
        // An eye: two arcs of radius 8.5 with centres 4 below and above the middle, and a pupil.
        // The angles make the lids meet at mid-height: 8.5 * sin(0.49) is about 4, which cancels
        // the offset, and 8.5 * cos(0.49) puts the corners about 7.5 to each side.
        std::array<Shape, 3> s = {
            arc_shape(cx, cy + 4 * q, 8.5f * q, -2.6516f, -0.4900f),
            arc_shape(cx, cy - 4 * q, 8.5f * q, 0.4900f, 2.6516f),
            circle_shape(cx, cy, 2 * q),
        };
        stroke(canvas, s, color, clip);
        break;
    }
    }
}

void draw_view_mode_switch(App& app, render::Canvas& canvas, Instant now) {
    const Rect& sw = app.layout.view_mode_switch;
    // Nothing is drawn until some tab has recorded a mode. After that the recorded mode outlives
    // its tab, which lets the switch fade out with its last state.
    if (!(sw.width > 0) || !paintable(sw) || !app.top_bar.recorded_view_mode) return;
    uint8_t current = *app.top_bar.recorded_view_mode;
    bool interactive = app.top_bar.switch_interactive;
    // Named so that it lives until the function returns; an unnamed temporary would end before
    // anything is drawn.
    OpacityScope fade(canvas, panel_reveal_alpha(app.panel_flags.view_mode, interactive));
    float q = icon_scale(app.panel_flags.view_mode.value(now));
    const render::Theme& colors = *app.theme;
    // Segments and gaps shrink with the switch's current width. At 46, half of 92, a segment is 14
    // wide and the step is 16, so the third one ends at 2 * 16 + 14 = 46.
    float width = SEGMENT_WIDTH * sw.width / SWITCH_FULL_WIDTH;
    float step = (SEGMENT_WIDTH + SEGMENT_GAP) * sw.width / SWITCH_FULL_WIDTH;
    render::CornerRadii radii{BUTTON_RADIUS, BUTTON_RADIUS, BUTTON_RADIUS, BUTTON_RADIUS};
    for (uint8_t k = 0; k < 3; ++k) {
        Rect segment{sw.x + step * float(k), sw.y, width, sw.height};
        bool is_current = k == current;
        // A switch that is on its way out is still painted but no longer reacts to the pointer.
        bool hovered = interactive &&
                       app.frame.hover_target == PointerTarget{PointerTargetKind::PreviewModeSegment, k, 0};
        if (is_current)
            canvas.fill_rect_in_clip(segment, colors.color(ThemeSlot::PressedFill), radii,
                                     app.layout.top_bar);
        // Painted after the pressed fill, so a current segment under the pointer gets both.
        if (hovered)
            canvas.fill_rect_in_clip(segment, colors.color(ThemeSlot::HoverFill), radii, app.layout.top_bar);
        const render::Color& icon =
            colors.color(is_current || hovered ? ThemeSlot::Text : ThemeSlot::TextSecondary);
        // The icon's size follows q, not the segment's width, so it is clipped to its own segment
        // to keep it out of the neighbours while the switch is narrow.
        draw_mode_icon(canvas, k, segment.x + segment.width / 2, segment.y + segment.height / 2, q, icon,
                       intersect(segment, app.layout.top_bar));
    }
}

void draw_link_button(App& app, render::Canvas& canvas, Instant now) {
    const Rect& b = app.layout.link_button;
    if (!(b.width > 0) || !paintable(b)) return;
    // Whether the active file is HTML drives both the fade and the hover, so a button that is
    // hiding ignores the pointer.
    bool html = app.active_html_path().has_value();
    OpacityScope fade(canvas, panel_reveal_alpha(app.panel_flags.link_button, html));
    float q = icon_scale(app.panel_flags.link_button.value(now));
    const render::Theme& colors = *app.theme;
    bool hovered =
        html && app.frame.hover_target == PointerTarget{PointerTargetKind::OpenInBrowserButton, 0, 0};
    if (hovered)
        canvas.fill_rect_in_clip(b, colors.color(ThemeSlot::HoverFill),
                                 {BUTTON_RADIUS, BUTTON_RADIUS, BUTTON_RADIUS, BUTTON_RADIUS},
                                 app.layout.top_bar);
    float cx = b.x + b.width / 2, cy = b.y + b.height / 2;
    // Both scale with q, so the globe keeps its proportions and half_angle stays the same at each
    // size. The bulge is a divisor below and must not become zero.
    float r = 6.5f * q, bulge = 2.8f * q;
    // The meridians: arcs through the circle's top and bottom points.
    float big = (bulge * bulge + r * r) / (2 * bulge);
    // Half the angle a meridian spans. At full size big is (7.84 + 42.25) / 5.6, about 8.94, and
    // the angle about 0.81. The min keeps rounding from pushing the argument above 1, where asin
    // gives NaN.
    float half_angle = std::asin(std::min(r / big, 1.0f));
    constexpr float PI = std::numbers::pi_v<float>;
    std::array<Shape, 4> s = {
        render::circle_shape(cx, cy, r),
        render::line_shape(cx - r, cy, cx + r, cy),
        // Centred right of the globe, bulging left.
        render::arc_shape(cx + (big - bulge), cy, big, PI - half_angle, PI + half_angle),
        // Centred left, bulging right.
        render::arc_shape(cx - (big - bulge), cy, big, -half_angle, half_angle),
    };
    stroke(canvas, s, colors.color(hovered ? ThemeSlot::Text : ThemeSlot::TextSecondary),
           intersect(b, app.layout.top_bar));
}

// Unlike the two buttons above it has no fade or scale, it is clipped to the window rather than
// the top bar, and its icon keeps the secondary colour under the pointer.
void draw_sidebar_toggle(App& app, render::Canvas& canvas) {
    const Rect& b = app.layout.sidebar_toggle;
    if (!paintable(b)) return;
    const render::Theme& colors = *app.theme;
    if (app.frame.hover_target == PointerTarget{PointerTargetKind::SidebarToggle, 0, 0})
        canvas.fill_rect_in_clip(b, colors.color(ThemeSlot::HoverFill),
                                 {BUTTON_RADIUS, BUTTON_RADIUS, BUTTON_RADIUS, BUTTON_RADIUS},
                                 app.layout.window);
    draw_sidebar_toggle_icon(canvas, app.sidebar_visible, colors.color(ThemeSlot::TextSecondary),
                             app.layout.window, b.x + b.width / 2, b.y + b.height / 2);
}

} // namespace

// Updates the recorded mode and the interactive flag first, because draw_view_mode_switch reads
// both. Without an active document the mode is empty, so the switch stops being interactive but
// keeps its record.
void App::draw_top_bar_buttons(render::Canvas& canvas) {
    const editor::Document* doc = active_document();
    std::optional<uint8_t> mode = doc ? switchable_mode(*doc) : std::nullopt;
    // Kept for other tabs, so a hiding switch goes on showing the last mode.
    if (mode) top_bar.recorded_view_mode = mode;
    top_bar.switch_interactive = mode.has_value();
    // Read once, so both icon scales are taken at the same instant.
    Instant now = shell::monotonic_now();
    draw_view_mode_switch(*this, canvas, now);
    draw_link_button(*this, canvas, now);
    draw_sidebar_toggle(*this, canvas);
}

void App::draw_window_controls(render::Canvas& canvas) {
    const Rect& group = layout.window_controls;
    if (!(group.width > 0) || !paintable(group)) return;
    const render::Theme& colors = *theme;
    // Without a native window the middle button shows the maximize square.
    bool maximized = native_window && native_window->is_maximized();
    render::CornerRadii radii{BUTTON_RADIUS, BUTTON_RADIUS, BUTTON_RADIUS, BUTTON_RADIUS};
    for (uint8_t id = 0; id < 3; ++id) {
        // Only the group's origin places the buttons; their size is fixed. They start at 0, 30 and
        // 60, so the row is 88 wide whatever the group's width.
        Rect b{group.x + CONTROL_STEP * float(id), group.y, CONTROL_SIZE, CONTROL_SIZE};
        bool hovered = frame.hover_target == PointerTarget{PointerTargetKind::WindowButton, id, 0};
        bool close = id == 2;
        if (hovered)
            canvas.fill_rect_in_clip(b, colors.color(close ? ThemeSlot::Error : ThemeSlot::HoverFill), radii,
                                     layout.window);
        // Text colours pair with the fill: the hovered close button lies on the error colour and
        // takes the accent text, while the other two take the normal text when hovered.
        const render::Color& color = colors.color(!hovered ? ThemeSlot::TextSecondary
                                                  : close  ? ThemeSlot::TextOnAccent
                                                           : ThemeSlot::Text);
        float cx = b.x + b.width / 2, cy = b.y + b.height / 2;
        using render::line_shape;
        Rect clip = layout.window;
        if (id == 0) {
            std::array<Shape, 1> s = {line_shape(cx - 5, cy, cx + 5, cy)};
            stroke(canvas, s, color, clip);
        } else if (id == 1 && !maximized) {
            float x = cx - 5, y = cy - 5;
            std::array<Shape, 4> s = {line_shape(x, y, x + 10, y), line_shape(x + 10, y, x + 10, y + 10),
                                      line_shape(x + 10, y + 10, x, y + 10), line_shape(x, y + 10, x, y)};
            stroke(canvas, s, color, clip);
        } else if (id == 1) {
            // Restore: the front square and, behind it, the corner of the back one.
            float x = cx - 5, y = cy - 3;
            // Both squares together fill the same 10 by 10 box as the maximize icon. With the
            // centre at (14, 14) the front one spans 9..17 by 11..19, and the back one shows only
            // the edges that reach up to 9 and right to 19.
            std::array<Shape, 8> s = {line_shape(x, y, x + 8, y),
                                      line_shape(x + 8, y, x + 8, y + 8),
                                      line_shape(x + 8, y + 8, x, y + 8),
                                      line_shape(x, y + 8, x, y),
                                      line_shape(cx - 3, cy - 3, cx - 3, cy - 5),
                                      line_shape(cx - 3, cy - 5, cx + 5, cy - 5),
                                      line_shape(cx + 5, cy - 5, cx + 5, cy + 3),
                                      line_shape(cx + 5, cy + 3, cx + 3, cy + 3)};
            stroke(canvas, s, color, clip);
        } else {
            // Two diagonals of a 9 by 9 box, slightly smaller than the 10 wide icons beside it.
            std::array<Shape, 2> s = {line_shape(cx - 4.5f, cy - 4.5f, cx + 4.5f, cy + 4.5f),
                                      line_shape(cx + 4.5f, cy - 4.5f, cx - 4.5f, cy + 4.5f)};
            stroke(canvas, s, color, clip);
        }
    }
}

} // namespace zand::app
