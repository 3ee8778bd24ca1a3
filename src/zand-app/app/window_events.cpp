// A window's events, as far as the window has views: a close goes to
// workspace/close_flow.cpp, keys and typed text to
// input/key_routing.cpp.

#include "zand-app/app/app.h"
#include "zand-config/state_file.h"
#include "zand-i18n/format_message.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace zand::app {

void App::window_destroyed() {
    // Nothing can be painted or asked any more; the backups a quit writes
    // are written, and no unkept backup is dropped, as nobody said "don't
    // save".
    renderer.reset();
    native_window.reset();
    if (shared->window_count <= 1) {
        quit_confirmed = true;
        return;
    }
    (void)backup_all_now();
    save_window_state();
    hidden = true;
}

void App::handle_window_event(const shell::WindowEvent& event) {
    using namespace platform;
    using namespace shell;
    std::visit(
        [&]<class E>(const E& e) {
            if constexpr (std::is_same_v<E, Resized> || std::is_same_v<E, ScaleFactorChanged>) {
                if (renderer && native_window) {
                    auto [width, height] = native_window->inner_size();
                    scale_factor = float(native_window->scale_factor());
                    renderer->scale = scale_factor;
                    (void)renderer->surface->resize(width, height);
                }
                relayout();
                clamp_active_editor_scroll();
                needs_redraw = true;
            } else if constexpr (std::is_same_v<E, Destroyed>) {
                window_destroyed();
            } else if constexpr (std::is_same_v<E, CloseRequested>) {
                CloseRequest request{
                    shared->window_count <= 1 ? CloseKind::LastWindow : CloseKind::WindowWhileOthersStay, {}};
                if (!confirm_close_folder_terminals(*this, request)) confirm_close_unsaved(request);
            } else if constexpr (std::is_same_v<E, FocusChanged>) {
                window_focused = e.gained;
                if (e.gained) {
                    caret_blink_start = monotonic_now();
                    caret_visible = true;
                    if (deferred_error) {
                        std::string text = std::move(*deferred_error);
                        deferred_error.reset();
                        show_error_notice(std::move(text));
                    }
                    if (state_path) state = config::AppState::read(*state_path);
                }
                needs_redraw = true;
            } else if constexpr (std::is_same_v<E, OcclusionChanged>) {
                occluded = e.occluded;
                if (!e.occluded) needs_redraw = true;
            } else if constexpr (std::is_same_v<E, RedrawRequested>) {
                redraw();
            } else if constexpr (std::is_same_v<E, ThemeChanged>) {
                // Only an automatic theme follows the system.
                if (theme_mode == config::ThemeMode::Auto) apply_theme(e.dark);
            } else if constexpr (std::is_same_v<E, KeyInput>) {
                handle_key_input(e);
            } else if constexpr (std::is_same_v<E, ModifiersChanged>) {
                input_state.modifiers = e.modifiers;
            } else if constexpr (std::is_same_v<E, ImeInput>) {
                handle_ime_input(e);
            } else if constexpr (std::is_same_v<E, PointerMoved>) {
                frame.pointer_inside = true;
                float s = renderer ? scale_factor : 1.0f;
                frame.pointer_x = float(e.x) / s;
                frame.pointer_y = float(e.y) / s;
                refresh_hover();
                if (input_state.pointer_drag.kind == PointerDrag::Kind::FieldSelect)
                    field_selection_step(frame.pointer_x, frame.pointer_y);
            } else if constexpr (std::is_same_v<E, PointerLeft>) {
                frame.pointer_inside = false;
                set_pointer_target({});
            } else if constexpr (std::is_same_v<E, Wheel>) {
                handle_wheel(e);
            } else if constexpr (std::is_same_v<E, FileDropped>) {
                handle_dropped_file(e.path);
            } else if constexpr (std::is_same_v<E, Button>) {
                // Releasing the primary button ends whatever drag its press began.
                if (!e.pressed && e.button == 0) input_state.pointer_drag = PointerDrag{};
            }
        },
        event);
}

void App::record_recent_folder() {
    if (!folder) return;
    config::update_state_file(state_path, state,
                              [&](config::AppState& s) { s.record_recent_folder(*folder); });
}

} // namespace zand::app
