// A window's events and timed work, as far as the window has views: a frame
// is the clear colour, a close asks nothing yet.

#include "zand-app/app/app.h"
#include "zand-config/state_file.h"

#include <algorithm>

namespace zand::app {

void App::redraw() {
    needs_redraw = false;
    if (!renderer || !renderer->surface) return;
    // A surface that cannot give its pixels skips the frame.
    auto buffer = renderer->surface->buffer();
    if (!buffer) return;
    std::fill(buffer->pixels.begin(), buffer->pixels.end(), renderer->background | 0xff000000u);
    if (native_window) native_window->pre_present_notify();
    if (renderer->surface->present({})) ++frames_drawn;
}

void App::confirm_close_unsaved(CloseRequest request) {
    // No document can be unsaved yet: the close completes at once.
    if (request.kind == 1) {
        quit_confirmed = true;
    } else if (request.kind == 2) {
        hidden = true;
        if (native_window) native_window->set_visible(false);
    }
}

void App::handle_window_event(const platform::WindowEvent& event) {
    using namespace platform;
    std::visit(
        [&]<class E>(const E& e) {
            if constexpr (std::is_same_v<E, Resized> || std::is_same_v<E, ScaleFactorChanged>) {
                if (renderer && native_window) {
                    auto [width, height] = native_window->inner_size();
                    scale_factor = float(native_window->scale_factor());
                    renderer->scale = scale_factor;
                    (void)renderer->surface->resize(width, height);
                }
                needs_redraw = true;
            } else if constexpr (std::is_same_v<E, CloseRequested>) {
                CloseRequest request{uint8_t(shared->window_count <= 1 ? 1 : 2)};
                if (!confirm_close_folder_terminals(*this, request)) confirm_close_unsaved(request);
            } else if constexpr (std::is_same_v<E, FocusChanged>) {
                window_focused = e.gained;
                if (e.gained) {
                    last_input_at = monotonic_now();
                    caret_visible = true;
                    if (state_path) state = config::AppState::read(*state_path);
                }
                needs_redraw = true;
            } else if constexpr (std::is_same_v<E, OcclusionChanged>) {
                occluded = e.occluded;
                if (!e.occluded) needs_redraw = true;
            } else if constexpr (std::is_same_v<E, RedrawRequested>) {
                redraw();
            }
        },
        event);
}

// Nothing addressed to a window is handled yet.
void App::handle_user_event(UserEvent&) {}

std::optional<Instant> App::before_wait() {
    std::optional<Instant> earliest;
    if (next_frame_at) {
        if (*next_frame_at <= platform::monotonic_now()) {
            next_frame_at.reset();
            needs_redraw = true;
        } else {
            earliest = next_frame_at;
        }
    }
    if (needs_redraw && native_window && (!occluded || bench.mode != BenchMode::None))
        native_window->request_redraw();
    return earliest;
}

void App::record_recent_folder() {
    if (!folder) return;
    config::update_state_file(state_path, state, [&](config::AppState& s) { s.record_recent_folder(*folder); });
}

} // namespace zand::app
