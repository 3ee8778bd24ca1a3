#pragma once
// What a file chooser is for and what its thread is asked to show. Main
// thread only, except the request, which the chooser thread owns once handed
// over.

#include "zand-platform/desktop/portal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zand::app {

// Where the answer goes: a file or a folder to open, the path of a Save As,
// or the folder field of the Git create form.
enum class FileDialogKind : uint8_t {
    OpenFile = 0,
    OpenFolder = 1,
    SaveAs = 2,
    GitFolder = 3,
};

using platform::FileDialogRequest;

// The kind's title in the current language, every "…" at its end removed.
std::string file_dialog_title(FileDialogKind kind);

} // namespace zand::app
