/*
 * Follows the desktop's color scheme on one detached thread, which keeps its own bus connection
 * open while it watches and posts each value to the focused event target.
 */
#include "zand-app/desktop/appearance.h"

#include "zand-app/app/state/user_event.h"
#include "zand-platform/desktop/portal_client.h"
#include "zand-platform/thread.h"

#include <atomic>

namespace zand::app {

void start_appearance_watch(shell::LoopProxy proxy) {
    static std::atomic<bool> started{false};
    // exchange sets the flag and returns the old value in one step, so two simultaneous callers
    // can't both go on.
    if (started.exchange(true)) return;
    // Without a thread the windows keep the theme they have.
    (void)platform::spawn_detached_thread("zand-appearance", 0, [proxy = std::move(proxy)]() mutable {
        appearance_watch_thread(std::move(proxy));
    });
}

void appearance_watch_thread(shell::LoopProxy proxy) {
    auto bus = platform::DbusConnection::open_session();
    if (!bus) return;
    (void)platform::watch_color_scheme(*bus, [&](bool dark) {
        (void)post(proxy, EventTarget::focused(), UserEvent::SystemAppearance{dark});
    });
}

} // namespace zand::app
