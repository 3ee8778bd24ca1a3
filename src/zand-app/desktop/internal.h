#pragma once
// What the files of the desktop share of the window, and no other room calls.

#include "zand-app/app/app.h"
#include "zand-app/desktop/state/file_dialog.h"

namespace zand::app {

// Without a file chooser the path is asked in the top-bar prompt; its
// answer goes where the chooser's would (desktop/path_prompt.cpp).
void open_path_prompt(App& app, FileDialogKind kind, uint64_t document);

} // namespace zand::app
