#pragma once
// Showing an item in the desktop's file manager: asked over the session bus,
// else its folder is opened. Blocking; call from a thread of its own.

#include <filesystem>
#include <string>

namespace zand::platform {

// Asks org.freedesktop.FileManager1 to show the item at the absolute `path`
// selected. When there is no bus, no file manager or any failure, starts
// `opener` (a program looked up on PATH) on the item's folder ("/" stays
// "/") and lets it run; a failure to start that is only written to standard
// error.
void reveal_in_file_manager_dbus(std::filesystem::path path, const std::string& opener = "xdg-open");

} // namespace zand::platform
