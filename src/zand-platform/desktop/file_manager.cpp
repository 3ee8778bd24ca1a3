/*
 * Shows a file in the desktop's file manager by a D-Bus call, and starts an opener program on the
 * containing folder when that call fails.
 */
#include "zand-platform/desktop/file_manager.h"

#include "zand-platform/desktop/dbus.h"
#include "zand-platform/desktop/file_uri.h"
#include "zand-platform/detached_task.h"
#include "zand-platform/error.h"

#include <systemd/sd-bus.h>

#include <cstdio>

namespace zand::platform {

namespace {

DbusResult<void> show_items(const std::filesystem::path& path) {
    DbusConnection bus = TRY(DbusConnection::open_session());
    DbusMessage call =
        TRY(bus.new_method_call("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                "org.freedesktop.FileManager1", "ShowItems"));
    const std::string uri = "file://" + percent_encode_path(path.native());
    // ShowItems(as uris, s startup_id): one URI, no startup id.
    int r = sd_bus_message_append(call.get(), "ass", 1, uri.c_str(), "");
    if (r < 0) return std::unexpected(DbusError::local("building the ShowItems call", r));
    TRY(bus.call(call));
    return {};
}

} // namespace

void reveal_in_file_manager_dbus(std::filesystem::path path, const std::string& opener) {
    // True as soon as the call is answered without an error; every other outcome falls through to
    // the opener.
    if (show_items(path)) return;
    ProcessCommand command;
    command.program = opener;
    // "/home/u/a.txt" opens "/home/u". A bare relative name has no parent and is passed as it
    // stands.
    command.args = {(path.has_parent_path() ? path.parent_path() : path).string()};
    if (auto started = spawn_detached_task(command); !started) {
        const std::string line = "zand: 无法打开文件管理器：" + started.error().text() + "\n";
        std::fputs(line.c_str(), stderr);
    }
}

} // namespace zand::platform
