#pragma once
// The folder watcher as the window's clock sees it: changes are released in
// a batch once their debounce has passed. Main thread only.

#include "zand-shell/shell.h"

#include <optional>

namespace zand::app {

struct FolderWatchState {
    // The window watches its folder.
    bool watching = false;
    // End of the debounce of the changes gathered so far.
    std::optional<shell::Instant> deadline;
};

} // namespace zand::app
