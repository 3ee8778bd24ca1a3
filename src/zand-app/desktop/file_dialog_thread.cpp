// A file chooser's thread: one exchange with the desktop portal on a
// connection of its own, and exactly one event back to the window that
// asked.

#include "zand-app/app/state/user_event.h"
#include "zand-app/desktop/desktop_bridge.h"
#include "zand-platform/desktop/portal_client.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace zand::app {

namespace {

// Error replies that mean nobody offers a file chooser here: the user is
// told to install one, not shown the bus's words.
constexpr std::array<std::string_view, 4> UNAVAILABLE_ERRORS = {
    "org.freedesktop.DBus.Error.ServiceUnknown",
    "org.freedesktop.DBus.Error.UnknownInterface",
    "org.freedesktop.DBus.Error.UnknownObject",
    "org.freedesktop.DBus.Error.UnknownMethod",
};

} // namespace

void file_dialog_thread(shell::LoopProxy proxy, uint32_t window_id, FileDialogRequest request,
                        FileDialogKind kind, uint64_t document) {
    const EventTarget target = EventTarget::of(window_id);
    auto bus = platform::DbusConnection::open_session();
    if (!bus) {
        (void)post(proxy, target, UserEvent::FileDialogFailed{uint64_t(kind), document, std::nullopt});
        return;
    }
    auto chosen = platform::portal_file_chooser(*bus, request);
    if (chosen) {
        std::optional<std::filesystem::path> path;
        if (*chosen) path = std::filesystem::path(std::move(**chosen));
        (void)post(proxy, target, UserEvent::FileDialogResult{uint64_t(kind), document, std::move(path)});
        return;
    }
    const platform::DbusError& error = chosen.error();
    std::optional<std::string> text;
    if (!error.is_reply() || std::find(UNAVAILABLE_ERRORS.begin(), UNAVAILABLE_ERRORS.end(), error.name) ==
                                 UNAVAILABLE_ERRORS.end())
        text = error.describe();
    (void)post(proxy, target, UserEvent::FileDialogFailed{uint64_t(kind), document, std::move(text)});
}

} // namespace zand::app
