#include "zand-app/app/app_host.h"

#include "zand-config/state_file.h"

#include <algorithm>

namespace zand::app {

using namespace platform;
using namespace shell;

App* AppHost::find_window(uint32_t id) {
    for (App& app : windows)
        if (app.window_id == id) return &app;
    return nullptr;
}

App* AppHost::key_window() {
    if (focused_known)
        if (App* app = find_window(focused_id)) return app;
    return windows.empty() ? nullptr : &windows.front();
}

App* AppHost::addressee(EventTarget target) {
    return target.kind == EventTarget::Kind::Window ? find_window(target.window) : key_window();
}

void register_window(AppHost& host, uint32_t id, App app) {
    app.window_id = id;
    app.shared = host.shared;
    app.diagnostics = host.diagnostics;
    app.applied_generation = app.settings_generation;
    if (!host.focused_known) {
        host.focused_known = true;
        host.focused_id = id;
    }
    host.windows.push_back(std::move(app));
    sync_window_list(host);
}

bool sync_window_list(AppHost& host) {
    AppShared& shared = *host.shared;
    shared.window_count = host.windows.size();
    std::vector<WindowEntry> now;
    for (const App& app : host.windows)
        if (app.folder) now.push_back({app.window_id, *app.folder});
    {
        auto list = shared.window_list.borrow();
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
                for (size_t i = 0; i < windows.size(); ++i)
                    create_window(windows[i], loop);
                after_event(loop);
            } else if constexpr (std::is_same_v<E, WindowEventFor>) {
                auto found = std::find_if(windows.begin(), windows.end(), [&](const App& app) {
                    return app.native_window && app.native_window->id() == e.window;
                });
                if (found == windows.end()) return;
                bool focus =
                    std::holds_alternative<FocusChanged>(e.event) && std::get<FocusChanged>(e.event).gained;
                bool press = std::holds_alternative<Button>(e.event) && std::get<Button>(e.event).pressed;
                if (focus || press) {
                    focused_known = true;
                    focused_id = found->window_id;
                }
                found->handle_window_event(e.event);
                after_event(loop);
            } else if constexpr (std::is_same_v<E, UserEventFor>) {
                if (auto* user = dynamic_cast<UserEvent*>(e.payload.get())) handle_user_event(*user, loop);
            } else if constexpr (std::is_same_v<E, AboutToWait>) {
                std::optional<Instant> earliest;
                for (App& app : windows)
                    if (auto deadline = app.before_wait(); deadline && (!earliest || *deadline < *earliest))
                        earliest = deadline;
                loop.set_control_flow({earliest});
            } else if constexpr (std::is_same_v<E, LoopExiting>) {
                exit_windows();
            } else if constexpr (std::is_same_v<E, TerminationRequested>) {
                // As a quit that nobody can answer: the loop's end writes the
                // windows' backups and records their sessions.
                termination_signal = e.signal;
                loop.exit();
            }
        },
        event);
}

void AppHost::handle_user_event(UserEvent& event, ActiveLoop& loop) {
    std::visit(
        [&]<class E>(E& e) {
            if constexpr (std::is_same_v<E, UserEvent::UpdateNote>) {
                shared->update_note.set(e.note);
                for (App& app : windows)
                    app.needs_redraw = true;
            } else if constexpr (std::is_same_v<E, UserEvent::UpdateCheckDue>) {
                if (!windows.empty() && windows.front().settings.update.auto_check.value_or(true))
                    start_background_thread_once();
            } else if constexpr (std::is_same_v<E, UserEvent::UpdateStatus>) {
                shared->update_status.set(e.status);
                for (App& app : windows)
                    app.needs_redraw = true;
            } else if constexpr (std::is_same_v<E, UserEvent::InstanceOpen>) {
                if (pending_quit) {
                    (void)std::move(e.reply).send(false);
                } else if (std::move(e.reply).send(true)) {
                    // Carried out only when the listener still waits for the
                    // answer: a client that gave up opens the files itself.
                    open_instance_request(*this, loop, std::move(e.entries));
                }
            } else if constexpr (std::is_same_v<E, UserEvent::OpenPaths>) {
                if (!pending_quit) {
                    std::vector<OpenRequestEntry> entries;
                    for (std::string& path : e.paths)
                        entries.push_back({std::nullopt, std::nullopt, std::move(path)});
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

void AppHost::after_event(ActiveLoop& loop) {
    // Closed windows go once another window is shown.
    bool any_shown = std::any_of(windows.begin(), windows.end(), [](const App& app) { return !app.hidden; });
    if (any_shown) std::erase_if(windows, [](const App& app) { return app.hidden; });
    sync_window_list(*this);
    shared->requests.borrow_mut()->clear();
    // A confirmed close of the last window ends the process; the quit of
    // several windows comes with the windows' close questions.
    if (std::any_of(windows.begin(), windows.end(), [](const App& app) { return app.quit_confirmed; }))
        loop.exit();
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
        auto change = [&](config::AppState& state) {
            if (folder && restore) {
                state.last = folder;
            } else if (!restore) {
                state.last.reset();
            } else if (state.last && !find_window_with_folder(*shared, *state.last, std::nullopt)) {
                state.last.reset();
            }
        };
        if (persistence.one_off || !app->state_path)
            change(app->state);
        else
            config::update_state_file(app->state_path, app->state, change);
        app->save_window_state();
    }

    if (persistence.one_off || !persistence.state_path || !key) return;
    std::vector<std::filesystem::path> others;
    if (key->settings.editor.restore_folder.value_or(true))
        for (App& app : windows)
            if (&app != key && app.folder) others.push_back(*app.folder);
    config::update_state_file(
        persistence.state_path, key->state, [&](config::AppState& state) { state.otherWindows = others; },
        config::StateWriteFailure::OpenWindows);
}

} // namespace zand::app
