#pragma once
// The process object: every window of the process, the one handler of the
// event loop, and the orderly end that records the windows' folders.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/instance_server.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"

#include <ostream>

namespace zand::app {

// Where a full instance keeps its files; a one-off process or a benchmark
// run keeps none and records nothing.
struct Persistence {
    bool one_off = false;
    std::optional<std::filesystem::path> settings_path;
    std::optional<std::filesystem::path> state_path;
    std::optional<std::filesystem::path> backups_dir;
};

struct AppHost {
    AppHost(std::optional<shell::LoopProxy> proxy_, Persistence persistence_, std::ostream& diagnostics_)
        : proxy(std::move(proxy_)), persistence(std::move(persistence_)), diagnostics(&diagnostics_) {}

    // First, so that it goes last: the listener stops after every window.
    std::optional<InstanceServer> instance_server;
    std::optional<shell::LoopProxy> proxy;
    std::vector<App> windows;
    std::optional<std::vector<uint32_t>> pending_quit;
    // The window a quit asks now: `state` 2 none, 0 asked, 1 busy with
    // another close and asked again once it ends.
    static constexpr uint8_t ASKING_ASKED = 0, ASKING_BUSY = 1, ASKING_NONE = 2;
    struct Asking {
        uint32_t window_id = 0;
        uint8_t state = ASKING_NONE;
    };
    Asking asking;
    Persistence persistence;
    bool focused_known = false;
    uint32_t focused_id = 0;
    std::shared_ptr<AppShared> shared = std::make_shared<AppShared>();
    uint32_t next_window_id = 1;
    // Where "zand: " lines go.
    std::ostream* diagnostics;
    // 1 when the only window could not be created.
    int exit_status = 0;
    // The signal that asked the process to end, once one did.
    std::optional<int> termination_signal;
    // A signal whose last backups failed started a quit that asks in the
    // windows; it gives the exit status once that quit ends, and is
    // forgotten when the quit is declined.
    std::optional<int> signal_quit;
    // A signal found unsaved text that no backup keeps: the next one writes
    // it to a private folder and ends the process without asking.
    bool signal_found_unkept = false;
    // Events that came for a window that had closed, released unread.
    uint64_t dropped_events = 0;

    void handle_event(shell::ShellEvent&& event, shell::ActiveLoop& loop);
    void after_event(shell::ActiveLoop& loop);
    // Asks one window to close as part of a quit.
    void close_window_by_id(uint32_t id);
    void create_window(App& app, shell::ActiveLoop& loop);
    // The X server went away: the last pass and the state file, and what no
    // backup keeps written to a private folder; nobody can be asked, and
    // nothing may reach the window system.
    void end_without_display();

    App* find_window(uint32_t id);
    // The recorded focused window while it exists, else the first.
    App* key_window();
    // Where a window's user event goes: the named window, or for the focused
    // window `key_window`; none when that window is gone.
    App* addressee(EventTarget target);

  private:
    void handle_user_event(UserEvent& event, shell::ActiveLoop& loop);
    // The first window whose settings changed hands them to the others.
    void spread_changed_settings();
    // Starts a quit once a window agreed to it and asks the windows one by
    // one; true once every window has agreed.
    bool advance_quit();
    // Cases A and B of window creation: the line on standard error, then the
    // end of the process for its only window, else that window hidden.
    void window_failed(App& app, shell::ActiveLoop& loop, std::string_view prefix, std::string_view error);
    void exit_windows();
    // A termination signal: the last backup pass, then the end; or, when
    // it keeps not all unsaved text, the quit that asks (a second signal
    // writes that text to a private folder and ends).
    void end_by_signal(int signal, shell::ActiveLoop& loop);
};

// Adds a window under `id`; it becomes the focused one when none is recorded.
void register_window(AppHost& host, uint32_t id, App app);
// Counts the windows and rebuilds the list of those with a folder when it
// changed; true when it did.
bool sync_window_list(AppHost& host);

// The configured fonts that do not load, as "key “name”" items.
std::vector<std::string> font_missing_items(const config::Settings& settings);

// Another window: the one that shows the folder raised, refused in a
// one-off process, a hidden one reused, else a new one like the focused.
void open_new_window(AppHost& host, shell::ActiveLoop& loop, std::optional<std::filesystem::path> folder);
// A second start's files and folders, in the window whose folder holds
// them (app/instance_request.cpp).
void open_instance_request(AppHost& host, shell::ActiveLoop& loop, std::vector<OpenRequestEntry> entries);
// Every window follows a moved path: its records keyed by paths under the
// old one move to the new one, and a window with a folder lists the
// folders of both paths again.
void apply_path_move_to_windows(AppHost& host, const std::filesystem::path& old_path,
                                const std::filesystem::path& new_path);
// Every window whose folder was a linked worktree of its repository and is
// no longer there closes that folder; its tabs stay (app/host_requests.cpp).
void close_folders_of_removed_worktrees(AppHost& host);

} // namespace zand::app
