// App::draw_overlay_layer and App::draw_modal_layer: the overlays that zoom
// in when they open and shrink away when they close.

#include "zand-app/frame/state/overlay_layer.h"
#include "zand-app/frame/paint/overlay_layer.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/workspace/state/prompt.h"
#include "zand-app/workspace/paint/quick_open_view.h"
#include "zand-render/canvas.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace zand::app {

namespace {

// Animates three overlays, the top bar prompt, quick open and the Git form, each with its own slot
// in closing_snapshots. In every frame track_overlay_transition first turns a change of visibility
// into a started animation, then draw_overlay_closing gets its turn, and then
// paint_with_open_animation paints the overlay if it is shown. Each such paint also captures the
// overlay's pixels, because by the time it closes the state it was drawn from is gone.
constexpr std::chrono::milliseconds OPEN_DURATION{220};
constexpr std::chrono::milliseconds CLOSE_DURATION{150};
constexpr float TOP_BAR_RADIUS = 10;
constexpr float DIALOG_RADIUS = 12;
// The opening image grows from 95 % of its size.
constexpr float OPEN_START_SCALE = 0.95f;
// Room around an opening overlay for its shadow.
constexpr float BACKGROUND_MARGIN = 24;
constexpr float PROMPT_SIDE_ROOM = 40;
constexpr float PROMPT_MAX_WIDTH = 320;
constexpr float PATH_PROMPT_MAX_WIDTH = 560;
constexpr float PROMPT_TOP = 8;
constexpr float PROMPT_HEIGHT = 36;

// Without a duration the result has no use; draw_modal_layer tests s.duration before it relies on
// it.
float slot_progress(const ClosingSnapshot& s) {
    return Animation{s.started, s.duration}.progress(shell::monotonic_now());
}

// The overlay's pixels become the slot's image, kept for its close.
void capture_overlay(render::Canvas& canvas, ClosingSnapshot& s, const Rect& rect) {
    if (!s.image) s.image.emplace();
    // The rectangle that capture_pixels returns is kept together with the scale, as the pixels can
    // only be placed again with both.
    s.device_rect = canvas.capture_pixels(render::device_shape_rect(rect, canvas.scale), *s.image);
    s.rect = rect;
    s.capture_scale = canvas.scale;
}

// Works on a copy of the theme's colour. A factor of 1 gives the full dim, 0 none.
void fill_window(App& app, render::Canvas& canvas, float alpha_factor) {
    render::Color dim = app.theme->color(ThemeSlot::Scrim);
    dim.a *= alpha_factor;
    canvas.fill_rect_in_clip(app.layout.window, dim, {}, canvas.clip);
}

} // namespace

// Centred in the editor area, with its left edge rounded. An area of 400 leaves 360, which a plain
// prompt cuts to 320 and a path prompt uses in full. Below 40 the width is 0.
Rect top_bar_prompt_rect(const Rect& editor_area, const PromptKind& kind) {
    const float w = total_clamp(editor_area.width - PROMPT_SIDE_ROOM, 0,
                                kind.asks_path() ? PATH_PROMPT_MAX_WIDTH : PROMPT_MAX_WIDTH);
    return {std::round(editor_area.x + (editor_area.width - w) / 2), editor_area.y + PROMPT_TOP, w,
            PROMPT_HEIGHT};
}

// Only a change of visibility starts an animation, so calling this every frame does not restart
// it. It has to run before the slot is painted, which depends on the fields set here.
void App::track_overlay_transition(size_t slot, bool visible) {
    if (slot >= closing_snapshots.size()) return;
    ClosingSnapshot& s = closing_snapshots[slot];
    if (visible == s.shown) return;
    // The duration is read back from the animation, so what start_animation returns counts and not
    // the constant.
    const Animation a = start_animation(*this, visible ? OPEN_DURATION : CLOSE_DURATION);
    s.started = a.start;
    s.duration = a.duration;
    s.opening = visible;
    s.shown = visible;
    // A reopened overlay must not shrink away as its old picture.
    if (visible) s.image.reset();
}

void App::paint_with_open_animation(render::Canvas& canvas, size_t slot, const Rect& rect, float radius,
                                    platform::FunctionRef<void(render::Canvas&)> painter) {
    // A slot out of range still gets its overlay painted, just without animation or picture.
    if (slot >= closing_snapshots.size()) return painter(canvas);
    ClosingSnapshot& s = closing_snapshots[slot];
    // At rest the overlay is captured after each paint, so a close starts from how it last looked.
    if (!s.duration || !s.opening) {
        painter(canvas);
        capture_overlay(canvas, s, rect);
        return;
    }
    // Paint the overlay as usual, take its picture, put back what lay under
    // it, and draw the picture scaled and faded in its place.
    const Rect around{rect.x - BACKGROUND_MARGIN, rect.y - BACKGROUND_MARGIN,
                      std::max(rect.width + 2 * BACKGROUND_MARGIN, 0.0f),
                      std::max(rect.height + 2 * BACKGROUND_MARGIN, 0.0f)};
    if (!s.background) s.background.emplace();
    // Has to be taken before the painter runs, or the overlay would be part of its own background.
    s.background_rect = canvas.capture_pixels(render::device_shape_rect(around, canvas.scale), *s.background);
    s.background_scale = canvas.scale;
    // Runs at full size even while the picture is smaller, so what it records, such as the input
    // method's area, fits the final place.
    painter(canvas);
    capture_overlay(canvas, s, rect);

    // The buffers are lent to the snapshots for the calls: moving them costs
    // no allocation.
    render::PixelSnapshot under{std::move(*s.background), s.background_rect, s.background_scale};
    canvas.draw_snapshot(under, render::Color{0, 0, 0, 0});
    // Given back so that the next frame can reuse the buffer.
    s.background = std::move(under.pixels);

    // The eased progress drives both fade and size: at 0 the scale is 0.95, at 0.5 it is 0.975, at
    // 1 it is full size.
    const float e = ease_out_cubic(slot_progress(s));
    render::PixelSnapshot picture{std::move(*s.image), s.device_rect, s.capture_scale};
    canvas.draw_snapshot_scaled(*theme, rect, picture, radius, e,
                                OPEN_START_SCALE + (1 - OPEN_START_SCALE) * e);
    // The slot needs its picture back, as the overlay may close before it has finished opening.
    s.image = std::move(picture.pixels);
}

void App::draw_overlay_layer(render::Canvas& canvas) {
    const bool prompt_shown = prompt_field.has_value();
    // While the places list is open it uses the picker's place without
    // the picker's animation.
    const bool picker_shown = quick_open.visible && !quick_open.places_open();
    // Both slots are tracked and both closing overlays drawn before an open one is painted, so an
    // overlay that opens while the other closes lies on top.
    track_overlay_transition(OVERLAY_SLOT_PROMPT, prompt_shown);
    track_overlay_transition(OVERLAY_SLOT_QUICK_OPEN, picker_shown);
    draw_overlay_closing(*this, canvas, OVERLAY_SLOT_PROMPT);
    draw_overlay_closing(*this, canvas, OVERLAY_SLOT_QUICK_OPEN);

    if (prompt_shown) {
        const Rect rect = top_bar_prompt_rect(layout.editor_area, prompt_kind);
        paint_with_open_animation(canvas, OVERLAY_SLOT_PROMPT, rect, TOP_BAR_RADIUS,
                                  [&](render::Canvas& c) { draw_top_bar_prompt(*this, c, rect); });
    }
    if (picker_shown) {
        paint_with_open_animation(canvas, OVERLAY_SLOT_QUICK_OPEN, layout.quick_open, TOP_BAR_RADIUS,
                                  [&](render::Canvas& c) { draw_quick_open(*this, c); });
    } else if (quick_open.visible) {
        draw_quick_open(*this, canvas);
    } else if (quick_open.fading_places) {
        // The places list fades slowly at first: halfway through, the opacity is still 0.75.
        const QuickOpenState::FadingPlaces& fading = *quick_open.fading_places;
        const float t = fading.animation.progress(shell::monotonic_now());
        OpacityScope fade(canvas, total_clamp(1 - t * t, 0, 1));
        (void)draw_places_popup(canvas, fading.rect, std::nullopt, false);
    }
}

// Returns whether the form is open. draw_frame then adds the pop-up layer and ends the frame; on
// false it goes on, even if a closing card was just painted.
bool App::draw_modal_layer(render::Canvas& canvas) {
    const bool shown = git_form.has_value();
    track_overlay_transition(OVERLAY_SLOT_MODAL, shown);
    const ClosingSnapshot& s = closing_snapshots[OVERLAY_SLOT_MODAL];
    const float t = slot_progress(s);
    // The dim fades with the closing card, and quickly: halfway through, an eighth of it is left.
    if (s.duration && s.image && !s.opening && !s.shown)
        fill_window(*this, canvas, (1 - t) * (1 - t) * (1 - t));
    draw_overlay_closing(*this, canvas, OVERLAY_SLOT_MODAL);
    if (!shown) return false;

    const GitFormLayout form =
        git_form_layout(layout.window, git_form->kind == GitFormKind::NewWorktree,
                        git_form_option_rows(git_form->kind, !settings.git.worktree_copy.empty()));
    // While opening, the dim covers the card's area too, since the card is still smaller and
    // partly see-through. It follows the same curve as the zoom.
    if (s.duration && s.opening) {
        fill_window(*this, canvas, ease_out_cubic(t));
    } else {
        // The card's own area stays undimmed, so the card's corners show the
        // dim and nothing under it twice.
        canvas.fill_rounded_rect(layout.window, theme->color(ThemeSlot::Scrim),
                                 render::snap_rounded_rect(form.dialog, canvas.scale, DIALOG_RADIUS), 0);
    }
    // The dim has to be down by now, because the background captured for the opening card must
    // include it.
    paint_with_open_animation(canvas, OVERLAY_SLOT_MODAL, form.dialog, DIALOG_RADIUS,
                              [&](render::Canvas& c) { draw_modal_dialog(*this, c, form); });
    return true;
}

} // namespace zand::app
