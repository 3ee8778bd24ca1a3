// A window's events and timed work, as far as the window has views: a close
// keeps unsaved text as backups and warns in a notice about what they could
// not keep; keys and typed text go to input/key_routing.cpp.

#include "zand-app/app/app.h"
#include "zand-config/state_file.h"
#include "zand-i18n/format_message.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace zand::app {

void App::confirm_close_unsaved(CloseRequest request) {
    // There is no question with buttons yet. So that nothing typed is lost,
    // a closing window first writes the backups of its documents, which the
    // next start restores. Documents the backups could not keep (no backups
    // folder in a one-off process, hot exit off, a failed write, a large
    // text) turn the close into a notice asking to save; closing again is
    // the answer "don't save" only while that notice is shown, after a frame
    // put it on the screen, and with those documents unchanged since.
    if (request.kind == CloseKind::LastWindow || request.kind == CloseKind::WindowWhileOthersStay) {
        std::set<uint64_t> kept = backup_all_now();
        std::vector<std::pair<uint64_t, uint64_t>> at_risk;
        const editor::Document* first = nullptr;
        for (const editor::Document& doc : documents.documents) {
            if (!doc.history().is_modified() || kept.contains(doc.id)) continue;
            at_risk.emplace_back(doc.id, doc.version());
            if (!first) first = &doc;
        }
        bool answered = close_question && close_question->presented && close_question->unsaved == at_risk &&
                        notices.info && notices.info->serial == close_question->notice_serial;
        if (!at_risk.empty() && !answered) {
            std::string question =
                at_risk.size() == 1
                    ? i18n::format_message_current("workspace-close-save-one",
                                                   i18n::MessageArgs().set("name", first->display_name()))
                    : i18n::format_message_current("workspace-close-save-many",
                                                   i18n::MessageArgs().set("count", int64_t(at_risk.size())));
            uint64_t serial = show_question_notice(
                question + " " + i18n::format_message_current("workspace-close-save-detail", {}),
                NoticeAction::Save);
            close_question = CloseQuestion{std::move(at_risk), serial, false};
            return;
        }
        close_question.reset();
        // The answer is given: backups the close did not keep (all of them
        // with hot exit off) would bring discarded text back at next start.
        drop_unkept_backups();
    }
    if (request.kind == CloseKind::LastWindow) {
        quit_confirmed = true;
    } else if (request.kind == CloseKind::WindowWhileOthersStay) {
        // Exit records only the windows still open: this one's tabs are
        // recorded now, for the next time its folder opens.
        save_window_state();
        hidden = true;
        if (native_window) native_window->set_visible(false);
    }
}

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
                CloseRequest request{shared->window_count <= 1 ? CloseKind::LastWindow
                                                               : CloseKind::WindowWhileOthersStay};
                if (!confirm_close_folder_terminals(*this, request)) confirm_close_unsaved(request);
            } else if constexpr (std::is_same_v<E, FocusChanged>) {
                window_focused = e.gained;
                if (e.gained) {
                    last_input_at = monotonic_now();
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
            } else if constexpr (std::is_same_v<E, PointerLeft>) {
                frame.pointer_inside = false;
                set_pointer_target({});
            } else if constexpr (std::is_same_v<E, Wheel>) {
                if (e.lines) scroll_by_wheel(e.dy);
            }
        },
        event);
}

// A finished backup pass only wakes the window: the timed work after the
// event takes its report. Nothing else is addressed to a window yet.
void App::handle_user_event(UserEvent&) {}

std::optional<Instant> App::before_wait() {
    std::optional<Instant> earliest;
    Instant now = shell::monotonic_now();
    // The frame skipped while the active tab began loading.
    if (frame.load_hold.active) {
        if (load_hold_applies(now)) {
            earliest = *frame.load_hold.since + std::chrono::milliseconds(100);
        } else {
            frame.load_hold.active = false;
            needs_redraw = true;
        }
    }
    if (auto expiry = expire_notices(now); expiry && (!earliest || *expiry < *earliest)) earliest = expiry;
    // Backups: the report of a pass that ended, then the periodic pass,
    // unless the window is closing.
    poll_backup_result(ReportWait::IfReady);
    if (!quit_confirmed && !hidden)
        if (auto due = backup_step(now); due && (!earliest || *due < *earliest)) earliest = due;
    if (next_frame_at) {
        if (*next_frame_at <= now) {
            next_frame_at.reset();
            needs_redraw = true;
        } else if (!earliest || *next_frame_at < *earliest) {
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
