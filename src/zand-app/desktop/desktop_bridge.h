#pragma once
// The desktop's side of the window's desktop actions: the portal's file
// chooser and the file manager's reveal, each run on a thread of its own.

#include "zand-app/desktop/state/file_dialog.h"
#include "zand-platform/child_process.h"
#include "zand-platform/desktop/file_manager.h"
#include "zand-shell/shell.h"

#include <cstdint>
#include <filesystem>

namespace zand::app {

// Shows the chooser, waits for the user and posts exactly one event to the
// window: its FileDialogResult, or FileDialogFailed.
void file_dialog_thread(shell::LoopProxy proxy, uint32_t window_id, FileDialogRequest request,
                        FileDialogKind kind, uint64_t document);

// Asks the file manager to show the item, falling back to "xdg-open" on its
// folder; failures stay on this thread.
using platform::reveal_in_file_manager_dbus;

// "xdg-open" with the one argument `target`.
platform::ProcessCommand xdg_open(const std::filesystem::path& target);

} // namespace zand::app
