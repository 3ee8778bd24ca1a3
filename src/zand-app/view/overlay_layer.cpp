// App::draw_overlay_layer and App::draw_modal_layer: the overlays that zoom
// in when they open and shrink away when they close.

#include "zand-app/view/overlay_layer.h"

#include "zand-app/app/app.h"
#include "zand-app/view/controls.h"

namespace zand::app {

void draw_top_bar_prompt(App& app, render::Canvas&, const render::Rect&) {
    app.stand_ins.record("draw_top_bar_prompt");
}

void App::track_overlay_transition(size_t, bool) {}

void App::paint_with_open_animation(render::Canvas& canvas, size_t, const Rect&, float,
                                    platform::FunctionRef<void(render::Canvas&)> painter) {
    // Runs the painter once, before returning, on the caller's own canvas; slot, rectangle and
    // number change nothing.
    painter(canvas);
}

void App::draw_overlay_layer(render::Canvas& canvas) {
    draw_overlay_closing(*this, canvas, OVERLAY_SLOT_PROMPT);
    draw_overlay_closing(*this, canvas, OVERLAY_SLOT_QUICK_OPEN);
}

bool App::draw_modal_layer(render::Canvas& canvas) {
    // Only a change of state starts an animation, 220 ms to open and 150 ms to close. Storing the
    // new state stops the next frame from restarting it.
    if (frame.modal_open != frame.modal_was_open) {
        frame.modal_animation = start_animation(*this, std::chrono::milliseconds(frame.modal_open ? 220 : 150));
        frame.modal_was_open = frame.modal_open;
    }
    // Called on closed frames too, so a closing card can still be drawn.
    draw_overlay_closing(*this, canvas, OVERLAY_SLOT_MODAL);
    return frame.modal_open;
}

} // namespace zand::app
