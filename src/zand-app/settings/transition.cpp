// The settings page over the window: at rest a scrim, a soft shadow and a
// 1 px border round the live panel; while it opens or closes, the window and
// the panel are captured once and every further frame only composites the
// two pictures, the panel scaled and faded about its centre.

#include "zand-app/app/app.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/settings/paint.h"
#include "zand-render/canvas.h"
#include "zand-render/theme.h"

#include <algorithm>

namespace zand::app {

namespace {

constexpr float PANEL_RADIUS = 12;

struct TransitionLook {
    float scale = 1;
    float opacity = 1;
};

TransitionLook transition_look(const SettingsPageState& page) {
    if (!page.transition.running()) return {};
    const float e = page.transition.eased(shell::monotonic_now());
    if (page.opening) return {0.95f + 0.05f * e, e};
    return {1 - 0.02f * e, 1 - e};
}

// Captures `rect` into `slot`, reusing its buffer.
void capture(const render::Canvas& canvas, const render::DeviceRect& rect,
             std::optional<render::PixelSnapshot>& slot) {
    if (!slot) slot.emplace();
    slot->rect = canvas.capture_pixels(rect, slot->pixels);
    slot->scale = canvas.scale;
}

} // namespace

render::DeviceRoundedRect settings_panel_pixels(const Rect& panel, float scale) {
    return render::snap_rounded_rect(panel, scale, PANEL_RADIUS);
}

const std::optional<SettingsHit>& settings_hovered(const App& app) {
    return app.settings_page.hovered;
}

bool settings_hovered_is(const App& app, const SettingsHit& hit) {
    const std::optional<SettingsHit>& hovered = settings_hovered(app);
    return hovered && *hovered == hit;
}

bool settings_transition_snapshots_fit(const App& app, const render::Canvas& canvas,
                                       const SettingsLayout& layout) {
    const SettingsPageState& page = app.settings_page;
    if (!page.background_snapshot || !page.panel_snapshot) return false;
    const render::PixelSnapshot& bg = *page.background_snapshot;
    const render::PixelSnapshot& panel = *page.panel_snapshot;
    return bg.scale == canvas.scale &&
           bg.rect == canvas.device_canvas_clip().intersect(canvas.frame_rect()) &&
           panel.scale == canvas.scale &&
           panel.rect == render::device_shape_rect(layout.panel, canvas.scale).intersect(canvas.frame_rect());
}

void draw_settings_page(App& app, render::Canvas& canvas) {
    const SettingsLayout layout = app.settings_layout();
    SettingsPageState& page = app.settings_page;
    const render::Theme& theme = *app.theme;
    const render::DeviceRoundedRect hole = settings_panel_pixels(layout.panel, canvas.scale);
    if (!page.transition.running()) {
        canvas.fill_rounded_rect(app.layout.window, theme.color(ThemeSlot::Scrim), hole, 0);
        canvas.draw_shadow(layout.panel, theme.color(ThemeSlot::BoxShadow), hole, PANEL_RADIUS, 16, 4);
        const Rect& p = layout.panel;
        canvas.fill_rounded_rect(
            {p.x - 1, p.y - 1, std::max(p.width + 2, 0.0f), std::max(p.height + 2, 0.0f)},
            theme.color(ThemeSlot::BoxRing), hole, PANEL_RADIUS + 1);
        draw_settings_frame(app, canvas, layout);
        return;
    }
    // The first frame of a transition, or one after the window changed:
    // new pictures of the window and of the panel painted over it.
    capture(canvas, canvas.device_canvas_clip(), page.background_snapshot);
    draw_settings_frame(app, canvas, layout);
    capture(canvas, hole.rect, page.panel_snapshot);
    settings_page_transition(app, canvas, layout);
}

void settings_page_transition(App& app, render::Canvas& canvas, const SettingsLayout& layout) {
    SettingsPageState& page = app.settings_page;
    if (!page.background_snapshot) return;
    const TransitionLook look = transition_look(page);
    const render::Theme& theme = *app.theme;
    render::Color scrim = theme.color(ThemeSlot::Scrim);
    scrim.a *= std::clamp(look.opacity, 0.0f, 1.0f);
    // A picture of another scale is never written back.
    canvas.draw_snapshot(*page.background_snapshot, scrim);
    if (page.panel_snapshot)
        canvas.draw_snapshot_scaled(theme, layout.panel, *page.panel_snapshot, PANEL_RADIUS, look.opacity,
                                    look.scale);
}

void App::settings_page_upkeep(shell::Instant now) {
    SettingsPageState& page = settings_page;
    if (page.transition.expired(now)) page.transition = Animation{};
    if (!page.transition.running()) {
        page.background_snapshot.reset();
        page.panel_snapshot.reset();
    }
    if (page.toggle_animation && page.toggle_animation->animation.expired(now)) page.toggle_animation.reset();
    if (page.mode_animation && page.mode_animation->animation.expired(now)) page.mode_animation.reset();
}

bool App::settings_page_animating() const {
    const SettingsPageState& page = settings_page;
    return page.transition.running() ||
           (page.toggle_animation && page.toggle_animation->animation.running()) ||
           (page.mode_animation && page.mode_animation->animation.running());
}

} // namespace zand::app
