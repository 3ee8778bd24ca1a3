#pragma once
// The desktop portal over the session bus: its file chooser and the
// appearance the user picked. Blocking; call from a thread of its own.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zand::platform {

// What one file dialog asks the chooser for. Built on the main thread and
// owned by the dialog's thread once handed over.
struct FileDialogRequest {
    // "OpenFile" or "SaveFile".
    std::string method;
    // The kind's title without its trailing ellipsis.
    std::string title;
    // The chooser picks folders.
    bool directory = false;
    // A Save As's proposed name and start folder; the folder is the path's
    // bytes and one NUL, the portal's byte-array form.
    std::optional<std::string> current_name;
    std::optional<std::vector<uint8_t>> current_folder;
    bool operator==(const FileDialogRequest&) const = default;
};

} // namespace zand::platform
