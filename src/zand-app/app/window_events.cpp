// A window's events, one row per kind: a close goes to
// workspace/close_flow.cpp, keys to input/key_routing.cpp, typed text to
// input/ime_routing.cpp; the small rows are handled here.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/internal.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/kit/themes.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/workspace/state/tree_commands.h"
#include "zand-app/workspace/unkept_texts.h"
#include "zand-config/app_state.h"
#include "zand-config/state_file.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/format_message.h"
#include "zand-render/window_renderer.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace zand::app {

namespace {

// A terminal tab's notification state once the user has seen the tab.

} // namespace

void window_destroyed(App& app) {
    // Nothing can be painted or asked any more; the backups a quit writes
    // are written, and no unkept backup is dropped, as nobody said "don't
    // save". What they cannot keep goes to a private folder, named on
    // standard error.
    app.renderer.reset();
    app.native_window.reset();
    app.keep_texts_of_ending_window();
    if (app.shared->window_count <= 1) {
        app.quit_confirmed = true;
        return;
    }
    app.save_window_state();
    app.hidden = true;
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
                window_destroyed(*this);
            } else if constexpr (std::is_same_v<E, CloseRequested>) {
                request_close_window();
            } else if constexpr (std::is_same_v<E, FileDropped>) {
                handle_dropped_file(e.path);
            } else if constexpr (std::is_same_v<E, FileHovered>) {
                // Where it would land follows the pointer: the tree marks
                // the folder under it.
                hovered_file = std::filesystem::path(e.path);
                update_tree_hover();
            } else if constexpr (std::is_same_v<E, FileHoverCancelled>) {
                tree_commands.external_drop.reset();
                if (hovered_file) {
                    hovered_file.reset();
                    needs_redraw = true;
                }
            } else if constexpr (std::is_same_v<E, FocusChanged>) {
                window_focused = e.gained;
                if (e.gained)
                    focus_gained();
                else
                    focus_lost(*this);
                needs_redraw = true;
            } else if constexpr (std::is_same_v<E, OcclusionChanged>) {
                occluded = e.occluded;
                if (!e.occluded) needs_redraw = true;
            } else if constexpr (std::is_same_v<E, RedrawRequested>) {
                redraw();
            } else if constexpr (std::is_same_v<E, ThemeChanged>) {
                // Only an automatic theme follows the system, and not while
                // ZAND_THEME names one.
                if (theme_preference(theme_mode) == ThemePreference::None) apply_theme(e.dark);
            } else if constexpr (std::is_same_v<E, KeyInput>) {
                handle_key_input(e);
            } else if constexpr (std::is_same_v<E, ModifiersChanged>) {
                // The left and right Alt keys come with the modifiers.
                input_state.modifiers = e.modifiers;
                // File references in terminal output are marked by the held
                // modifiers, and Alt makes a tree drag copy.
                if (terminal.visible) locate_output_references();
                if (input_state.tree_press && input_state.tree_press->drag_started)
                    tree_drag_move(frame.pointer_x, frame.pointer_y);
            } else if constexpr (std::is_same_v<E, ImeInput>) {
                handle_ime_input(e);
            } else if constexpr (std::is_same_v<E, PointerMoved>) {
                frame.pointer_inside = true;
                float s = renderer ? scale_factor : 1.0f;
                handle_pointer_move(float(e.x) / s, float(e.y) / s);
            } else if constexpr (std::is_same_v<E, PointerLeft>) {
                frame.pointer_inside = false;
                // The tab strip keeps the widths of a closed tab only while the
                // pointer may close the next one.
                if (std::optional<TabWidthFreeze> freeze =
                        std::exchange(input_state.tab_width_freeze, std::nullopt);
                    freeze && freeze->width)
                    needs_redraw = true;
                set_pointer_target({});
            } else if constexpr (std::is_same_v<E, Wheel>) {
                handle_wheel(e);
            } else if constexpr (std::is_same_v<E, Button>) {
                handle_button(e);
            }
            // Moves, the pointer entering and anything else change nothing.
        },
        event);
}

void App::focus_gained() {
    // Folder changes gathered in the background are handled now.
    on_folder_changed();
    restart_caret_blink();
    if (deferred_error) {
        std::string text = std::move(*deferred_error);
        deferred_error.reset();
        show_error_notice(std::move(text));
    }
    terminal_focus_gained();
    // Another window may have changed the state file meanwhile.
    if (state_path) state = config::AppState::read(*state_path);
}

void focus_lost(App& app) {
    // Files deleted meanwhile are noticed while the user is away.
    std::vector<uint64_t> ids;
    ids.reserve(app.documents.documents.size());
    for (const editor::Document& doc : app.documents.documents)
        ids.push_back(doc.id);
    app.on_deleted_on_disk(ids);
    // No release reaches a window without the focus: every drag ends here,
    // and a pressed close box closes nothing later.
    app.end_tree_drag();
    app.tab_drag_end();
    app.tab_strip.drag.reset();
    app.input_state.pointer_drag = PointerDrag{};
    app.input_state.pending_tab_close.reset();
}

void App::record_recent_folder() {
    if (!folder) return;
    config::update_state_file(state_path, state,
                              [&](config::AppState& s) { s.record_recent_folder(*folder); });
}

} // namespace zand::app
