/*
 * Receives the event loop's events for the whole process, hands them to the right window and then
 * settles what they left behind. Window and user events end in `after_event`, which repeats its
 * round of settings, closed windows, waiting closes, quit and queued requests until the queue is
 * empty or the quit is finished. A quit starts from a window's `quit_confirmed` and advances
 * through `pending_quit` and `asking` across several events, because no step blocks on an answer.
 * The end of the loop leads to `exit_windows`, which records the folders; a termination signal or
 * a lost display runs a last backup pass before that.
 */
#include "zand-app/app/app_host.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/close_request.h"
#include "zand-app/app/update/updater.h"
#include "zand-app/workspace/unkept_texts.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-config/state_file.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/runtime_paths.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace zand::app {

using namespace platform;
using namespace shell;

// The pointer goes into the `windows` vector, so adding or erasing a window invalidates it. Keep
// the id across such steps and look it up again.
App* AppHost::find_window(uint32_t id) {
    for (App& app : windows)
        if (app.window_id == id) return &app;
    return nullptr;
}

App* AppHost::key_window() {
    // A recorded id can outlive its window, since erasing windows leaves `focused_id` as it was.
    // The failed lookup then falls through to the first window, and null comes back only when
    // there are no windows.
    if (focused_known)
        if (App* app = find_window(focused_id)) return app;
    return windows.empty() ? nullptr : &windows.front();
}

// A named window that is gone gives null, not a substitute, so a job's result can't land in a
// window that did not ask for it.
App* AppHost::addressee(EventTarget target) {
    return target.kind == EventTarget::Kind::Window ? find_window(target.window) : key_window();
}

// Replaces the window's own shared state and diagnostics stream with the host's, so that its
// requests reach the queue `after_event` reads.
void register_window(AppHost& host, uint32_t id, App app) {
    app.window_id = id;
    app.shared = host.shared;
    app.diagnostics = host.diagnostics;
    // Marks the settings as already applied. Otherwise `spread_changed_settings` could take the
    // new window for one with fresh changes and push its settings to the others.
    app.applied_generation = app.settings_generation;
    if (!host.focused_known) {
        host.focused_known = true;
        host.focused_id = id;
    }
    // This may reallocate the vector: references and pointers to windows taken before the call
    // must not be used after it.
    host.windows.push_back(std::move(app));
    sync_window_list(host);
}

bool sync_window_list(AppHost& host) {
    AppShared& shared = *host.shared;
    shared.window_count = host.windows.size();
    std::vector<WindowEntry> now;
    // A window without a folder is counted above but not listed: three windows, one of them
    // without a folder, give a count of 3 and two entries.
    for (const App& app : host.windows)
        if (app.folder) now.push_back({app.window_id, *app.folder});
    {
        // The block ends the borrow before `set` replaces the list it looks at.
        auto list = shared.window_list.borrow();
        // The size test comes first because `std::equal` takes no end for the second list and
        // would read past it if it were shorter. The order counts too: the same windows in another
        // order are a change.
        bool same = now.size() == list->size() &&
                    std::equal(now.begin(), now.end(), list->begin(), [](auto& a, auto& b) {
                        return a.window_id == b.window_id && a.folder == b.folder;
                    });
        if (same) return false;
    }
    shared.window_list.set(std::move(now));
    return true;
}

void AppHost::handle_event(ShellEvent&& event, ActiveLoop& loop) {
    std::visit(
        [&]<class E>(E& e) {
            if constexpr (std::is_same_v<E, Resumed>) {
                // An index, with the size read again each turn, holds even if creating a window
                // changes the vector, where an iterator would not.
                for (size_t i = 0; i < windows.size(); ++i)
                    create_window(windows[i], loop);
                after_event(loop);
            } else if constexpr (std::is_same_v<E, WindowEventFor>) {
                // The shell knows a window by its native id, not by `window_id`. A window with no
                // native window yet can't match, and an event for an unknown id ends here without
                // `after_event`.
                auto found = std::find_if(windows.begin(), windows.end(), [&](const App& app) {
                    return app.native_window && app.native_window->id() == e.window;
                });
                if (found == windows.end()) return;
                // Losing the focus does not clear the record, so a quit or a signal that comes
                // while another program has the focus still finds the last window used. A button
                // press counts as well as a focus event.
                bool focus =
                    std::holds_alternative<FocusChanged>(e.event) && std::get<FocusChanged>(e.event).gained;
                bool press = std::holds_alternative<Button>(e.event) && std::get<Button>(e.event).pressed;
                if (focus || press) {
                    focused_known = true;
                    focused_id = found->window_id;
                }
                found->handle_window_event(e.event);
                // `found` is of no use after this call, which can erase windows and open new ones.
                after_event(loop);
            } else if constexpr (std::is_same_v<E, UserEventFor>) {
                if (auto* user = dynamic_cast<UserEvent*>(e.payload.get())) handle_user_event(*user, loop);
            } else if constexpr (std::is_same_v<E, AboutToWait>) {
                // `before_wait` runs for each window, and the loop gets the earliest deadline:
                // with deadlines in 40 ms, none and in 16 ms, it is the one in 16 ms. With no
                // deadline at all an empty value is passed on.
                std::optional<Instant> earliest;
                for (App& app : windows)
                    if (auto deadline = app.before_wait(); deadline && (!earliest || *deadline < *earliest))
                        earliest = deadline;
                loop.set_control_flow({earliest});
            } else if constexpr (std::is_same_v<E, LoopExiting>) {
                // A quit that a signal started ends under that signal. One that `end_by_signal`
                // has already recorded is kept.
                if (!termination_signal) termination_signal = signal_quit;
                exit_windows();
            } else if constexpr (std::is_same_v<E, TerminationRequested>) {
                end_by_signal(e.signal, loop);
            }
        },
        event);
}

// Events that concern the whole process are handled in place, the rest by the window they are
// addressed to. `after_event` follows in both cases, even when the event was dropped.
void AppHost::handle_user_event(UserEvent& event, ActiveLoop& loop) {
    std::visit(
        [&]<class E>(E& e) {
            if constexpr (std::is_same_v<E, UserEvent::UpdateNote>) {
                shared->update_note.set(e.note);
                for (App& app : windows)
                    app.needs_redraw = true;
            } else if constexpr (std::is_same_v<E, UserEvent::UpdateCheckDue>) {
                // The first window speaks for the process, as a settings change is handed to the
                // other windows too. An unset value counts as on.
                if (!windows.empty() && windows.front().settings.update.auto_check.value_or(true))
                    start_update_check();
            } else if constexpr (std::is_same_v<E, UserEvent::UpdateStatus>) {
                shared->update_status.set(e.status);
                for (App& app : windows)
                    app.needs_redraw = true;
            } else if constexpr (std::is_same_v<E, UserEvent::SystemAppearance>) {
                // Kept for windows made later; each window decides whether
                // its theme follows.
                shared->system_dark = e.dark;
                for (App& app : windows)
                    app.handle_window_event(shell::ThemeChanged{e.dark});
            } else if constexpr (std::is_same_v<E, UserEvent::InstanceOpen>) {
                // While a quit is asking, the client is refused, so that nothing opens in windows
                // that may be about to go.
                if (pending_quit) {
                    (void)std::move(e.reply).send(false);
                } else if (std::move(e.reply).send(true)) {
                    // Carried out only when the listener still waits for the
                    // answer: a client that gave up opens the files itself.
                    open_instance_request(*this, loop, std::move(e.entries));
                }
            } else if constexpr (std::is_same_v<E, UserEvent::OpenPaths>) {
                // These paths carry no reply, so during a quit they are passed over without an
                // answer.
                if (!pending_quit) {
                    std::vector<OpenRequestEntry> entries;
                    for (const std::string& path : e.paths)
                        entries.push_back({std::nullopt, std::nullopt, absolutize_path(path).string()});
                    open_instance_request(*this, loop, std::move(entries));
                }
            } else if (App* target = addressee(event.target)) {
                target->handle_user_event(event);
            } else {
                // A job that outlived its window: the payload goes with the
                // event.
                ++dropped_events;
            }
        },
        event.body);
    after_event(loop);
}

namespace {

// True while some close, of tabs or of the window, waits for an answer or a save. A quit can't ask
// or judge the window until this turns false.
bool close_pending(const App& app) {
    const PendingClose& slots = app.pending_close;
    return slots.unsaved_answer || slots.save_as_dialog || slots.saves_after_formatting ||
           slots.terminal_programs_answer;
}

// The quit's own kind of close; any other close that holds the window makes
// it busy.
bool slot_holds_window_close(const std::optional<CloseRequest>& slot) {
    // Two overloads, because some slots hold the request itself and others a step that wraps it.
    return slot && slot->kind == CloseKind::LastWindow;
}
bool slot_holds_window_close(const std::optional<CloseStep>& slot) {
    return slot && slot->request.kind == CloseKind::LastWindow;
}

// The close of a window: the terminals' question first, then the documents'.
void ask_window_close(App& app) {
    CloseRequest request{CloseKind::LastWindow, {}, {}};
    // A true result means that the terminals' step has taken the close over; the documents are
    // asked about here only when it has not.
    if (!confirm_close_folder_terminals(app, request)) app.confirm_close_unsaved(std::move(request));
}

} // namespace

// Asks first, then reads the slots to learn whether the request took hold, since asking reports
// nothing back.
void AppHost::close_window_by_id(uint32_t id) {
    // Also the state for an id whose window is gone: `advance_quit` then finds no window and moves
    // on to the next.
    uint8_t state = ASKING_ASKED;
    if (App* app = find_window(id)) {
        ask_window_close(*app);
        // Busy: another close (of tabs, or of the window alone) holds the
        // window, so this one was dropped and is asked again once that ends.
        const PendingClose& slots = app->pending_close;
        bool window_close =
            (slots.unsaved_answer && slot_holds_window_close(slots.unsaved_answer->request)) ||
            slot_holds_window_close(slots.save_as_dialog) ||
            slot_holds_window_close(slots.saves_after_formatting) ||
            slot_holds_window_close(slots.terminal_programs_answer);
        // With a save dialog of a tab close open, for example, `close_pending` is true but no slot
        // holds a `LastWindow` request, so the state is `ASKING_BUSY`. A window that agreed at
        // once is not busy, whatever its slots hold.
        if (!app->quit_confirmed && close_pending(*app) && !window_close) state = ASKING_BUSY;
    }
    // Outside a quit the outcome is not recorded, as a stale `asking` would mislead the next one.
    if (pending_quit) asking = {id, state};
}

void AppHost::spread_changed_settings() {
    auto changed = std::find_if(windows.begin(), windows.end(), [](const App& app) {
        return app.settings_generation != app.applied_generation;
    });
    if (changed == windows.end()) return;
    // Copies: applying them may change what a window holds.
    config::Settings settings = changed->settings;
    config::Settings baseline = changed->settings_baseline;
    for (App& app : windows)
        if (&app != &*changed) app.apply_changed_settings(settings, baseline);
    // Applying settings may raise a window's own generation. Marking all the windows, not just the
    // source, keeps the same settings from being handed back in the next round.
    for (App& app : windows)
        app.applied_generation = app.settings_generation;
}

// Goes as far as it can without waiting: false means that no quit runs, that a question is open or
// that the quit was declined. The next call carries on from `pending_quit` and `asking`.
bool AppHost::advance_quit() {
    // The question a signal raised was answered with Cancel: a later quit
    // is the user's own.
    if (signal_quit && !pending_quit && std::none_of(windows.begin(), windows.end(), [](const App& a) {
            return a.quit_confirmed || close_pending(a);
        }))
        signal_quit.reset();
    if (!pending_quit &&
        std::any_of(windows.begin(), windows.end(), [](const App& a) { return a.quit_confirmed; })) {
        // The focused window first, so that, taken from the end, it is asked
        // last.
        std::vector<uint32_t> ids;
        App* key = key_window();
        if (key && !key->quit_confirmed) ids.push_back(key->window_id);
        // The list is taken from its end. With windows 1, 2 and 3, where 2 has the focus and 3 has
        // agreed, it becomes 2, 1: window 1 is asked first and window 2 last.
        for (const App& app : windows)
            if (&app != key && !app.quit_confirmed) ids.push_back(app.window_id);
        // An empty list still counts as a quit: when the one window has agreed, the loop below
        // returns true at once.
        pending_quit = std::move(ids);
        asking = {};
    }
    if (!pending_quit) return false;
    for (;;) {
        if (asking.state == ASKING_NONE) {
            if (pending_quit->empty()) return true;
            uint32_t id = pending_quit->back();
            pending_quit->pop_back();
            // With `pending_quit` set, this call fills `asking`, and the next turn reads the
            // outcome. Windows with nothing to ask are thus passed in a single call.
            close_window_by_id(id);
            continue;
        }
        App* app = find_window(asking.window_id);
        // A window that has gone in the meantime can't object and counts as agreed.
        if (!app || app->quit_confirmed) {
            asking = {};
            continue;
        }
        // The user is answering this window's question.
        if (close_pending(*app)) return false;
        // The other close has ended, but this window has not yet been asked for the quit, so free
        // slots don't mean that it declined.
        if (asking.state == ASKING_BUSY) {
            close_window_by_id(asking.window_id);
            continue;
        }
        // Declined: every window stays, and no restart follows.
        pending_quit.reset();
        asking = {};
        shared->restart_requested = false;
        signal_quit.reset();
        // A flag left set would start a new quit on the next call.
        for (App& window : windows)
            window.quit_confirmed = false;
        return false;
    }
}

void AppHost::after_event(ActiveLoop& loop) {
    // Serving requests can open windows, change folders or queue more requests, so the whole round
    // runs again after each batch.
    for (;;) {
        spread_changed_settings();

        // Closed windows go once another window is shown.
        if (std::any_of(windows.begin(), windows.end(), [](const App& app) { return !app.hidden; }))
            std::erase_if(windows, [](const App& app) { return app.hidden; });

        // A window close that waited for its tabs to close goes on.
        for (App& app : windows)
            if (app.close_resume && !close_pending(app)) {
                // Cleared before asking, so that if the question sets it again the new value
                // stays.
                app.close_resume = false;
                ask_window_close(app);
            }

        bool quit_finished = advance_quit();
        sync_window_list(*this);

        // Swaps in an empty queue: what is requested while this batch is served waits for the next
        // turn.
        std::vector<AppRequest> taken = std::exchange(*shared->requests.borrow_mut(), {});
        if (taken.empty()) {
            if (quit_finished) loop.exit();
            return;
        }
        // The predicate does the work itself; `std::erase_if` calls it once for each element. Path
        // moves thus go ahead of the other kinds, whatever their place in the queue.
        std::erase_if(taken, [&](const AppRequest& request) {
            auto* moved = std::get_if<PathMovedRequest>(&request);
            if (moved) apply_path_move_to_windows(*this, moved->old_path, moved->new_path);
            return moved != nullptr;
        });
        std::erase_if(taken, [&](const AppRequest& request) {
            const bool removed = std::holds_alternative<RemovedWorktreesRequest>(request);
            if (removed) close_folders_of_removed_worktrees(*this);
            return removed;
        });
        // The moves and removals above can change the folders that `exit_windows` records, so they
        // are carried out even at the end of a quit. Requests to open or raise a window are
        // dropped.
        if (quit_finished) {
            loop.exit();
            return;
        }
        for (AppRequest& request : taken) {
            if (auto* open = std::get_if<OpenInNewWindowRequest>(&request)) {
                open_new_window(*this, loop, std::move(open->folder));
            } else if (auto* focus = std::get_if<FocusWindowRequest>(&request)) {
                if (App* app = find_window(focus->window_id)) app->first_frame();
                // Recorded now and not when the shell reports the focus, so that a quit or request
                // handled next already sees this window as the key one.
                focused_known = true;
                focused_id = focus->window_id;
            }
        }
    }
}

void AppHost::exit_windows() {
    // The focused window comes last, so that its folder stays as `last`.
    std::vector<App*> order;
    App* key = key_window();
    for (App& app : windows)
        if (&app != key) order.push_back(&app);
    if (key) order.push_back(key);

    for (App* app : order) {
        if (app->backups_out_of_date()) (void)app->backup_all_now();
        bool restore = app->settings.editor.restore_folder.value_or(true);
        std::optional<std::filesystem::path> folder = app->folder;
        // With restoring on, a window without a folder clears `last` only if no window shows that
        // folder. If another window has just recorded `/p` and the focused one has no folder, `/p`
        // stays.
        auto change = [&](config::AppState& state) {
            if (folder && restore) {
                state.last = folder;
            } else if (!restore) {
                state.last.reset();
            } else if (state.last && !find_window_with_folder(*shared, *state.last, std::nullopt)) {
                state.last.reset();
            }
        };
        // Without a state file the change is made to the window's state in memory alone.
        if (persistence.one_off || !app->state_path)
            change(app->state);
        else
            config::update_state_file(app->state_path, app->state, change);
        app->save_window_state();
    }

    if (persistence.one_off || !persistence.state_path || !key) return;
    // Written even when empty, as with a single window or with restoring off, so that a list from
    // an earlier run does not come back.
    std::vector<std::filesystem::path> others;
    if (key->settings.editor.restore_folder.value_or(true))
        for (App& app : windows)
            if (&app != key && app.folder) others.push_back(*app.folder);
    config::update_state_file(
        persistence.state_path, key->state, [&](config::AppState& state) { state.otherWindows = others; },
        config::StateWriteFailure::OpenWindows);
}

void AppHost::end_by_signal(int signal, ActiveLoop& loop) {
    // Gathered anew at each signal: if the text has been saved or backed up since the first one, a
    // second signal ends the process without a rescue.
    std::vector<UnkeptText> unkept;
    for (App& app : windows) {
        std::vector<UnkeptText> more = app.last_backup_pass();
        std::move(more.begin(), more.end(), std::back_inserter(unkept));
    }
    // Everything typed is in a backup: the loop's end records the sessions.
    if (unkept.empty()) {
        termination_signal = signal;
        loop.exit();
        return;
    }
    report_unkept_texts(*diagnostics, unkept);
    if (signal_found_unkept) {
        // Asked again: the text goes where the user can find it, and the
        // process ends as it was told to.
        (void)rescue_unkept_texts(*diagnostics, unkept);
        termination_signal = signal;
        loop.exit();
        return;
    }
    // Declining the quit leaves this set, so a later signal that again finds unkept text does not
    // ask a second time.
    signal_found_unkept = true;
    *diagnostics << "zand: " << i18n::format_message_current("cmd-signal-unkept-asks") << '\n';
    diagnostics->flush();
    // As Ctrl+Q in the focused window: each window with text to lose asks.
    if (!pending_quit) {
        // Set before the close is requested, so that `advance_quit` finds it. A quit already under
        // way goes on and does not take on this signal.
        signal_quit = signal;
        if (App* key = key_window()) key->request_window_close();
    }
    after_event(loop);
}

// Unlike `end_by_signal`, this writes unkept text out on the first call and records the folders
// itself without going through the loop's exit.
void AppHost::end_without_display() {
    // Nothing may reach the window system now: the last passes and what
    // the exit records, then what no backup keeps goes to the private
    // folder.
    std::vector<UnkeptText> unkept;
    for (App& app : windows) {
        std::vector<UnkeptText> more = app.last_backup_pass();
        std::move(more.begin(), more.end(), std::back_inserter(unkept));
    }
    exit_windows();
    report_unkept_texts(*diagnostics, unkept);
    (void)rescue_unkept_texts(*diagnostics, unkept);
}

} // namespace zand::app
