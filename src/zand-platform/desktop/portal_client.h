#pragma once
// The portal's calls over the session bus: one exchange with its file
// chooser, and the appearance (light or dark) the user picked. Blocking;
// each runs on a thread of its own with a connection of its own.

#include "zand-platform/desktop/dbus.h"
#include "zand-platform/desktop/portal.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zand::platform {

// Numbers the handle tokens of the process's dialogs ("zand<pid>_<n>"), so
// that dialogs running at the same time never share a request path.
extern std::atomic<uint32_t> dialog_token_counter;

// Where a portal call goes: always "org.freedesktop.portal.Desktop", on one
// object and interface. Borrows the connection.
struct PortalProxy {
    DbusConnection* bus = nullptr;
    std::string path;
    std::string interface;
    DbusResult<DbusMessage> new_call(const std::string& member) const;
};

// Refuses a path or interface name that the bus would not accept.
DbusResult<PortalProxy> portal_desktop_proxy(DbusConnection& bus, std::string path, std::string interface);

// The "uris" of a Response's results, read from `results` positioned at the
// a{sv} dictionary: an array of strings, its elements unwrapped when each is
// a variant holding a string. None when the key is missing or holds anything
// else.
std::optional<std::vector<std::string>> portal_response_uris(sd_bus_message* results);

// One exchange with the portal's file chooser: the path the user chose, or
// none when they cancelled, the answer held no usable file URI, or the
// connection went before an answer came. Blocks, without a time-out, until
// the user answers.
DbusResult<std::optional<std::string>> portal_file_chooser(DbusConnection& bus,
                                                           const FileDialogRequest& request);

// The desktop's "color-scheme" appearance setting: 0 no preference, 1 dark,
// 2 light.
DbusResult<uint32_t> portal_color_scheme(DbusConnection& bus);
inline bool color_scheme_is_dark(uint32_t scheme) {
    return scheme == 1;
}

// Reports the colour scheme's darkness now and at every change the portal
// announces, until the connection goes (then an error). Reports nothing when
// the first read fails.
DbusResult<void> watch_color_scheme(DbusConnection& bus, const std::function<void(bool dark)>& report);

} // namespace zand::platform
