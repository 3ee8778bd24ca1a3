#pragma once
// The folder watcher as the window's clock sees it: changes are released in
// a batch once their debounce has passed; the tree folders listed again in
// the background, each by the number of its newest request. Main thread only.

#include "zand-app/workspace/state/watch_batch.h"
#include "zand-platform/path_set.h"
#include "zand-shell/shell.h"

#include <cstdint>
#include <optional>

namespace zand::app {

struct TreeListingRequests {
    // Folder path to the number of its newest listing request.
    platform::PathMap<uint64_t> newest;
    uint64_t counter = 0;
};

struct FolderWatchState {
    // Present while the window watches its folder.
    std::optional<FolderWatcher> watcher;
    // End of the debounce of the changes gathered so far.
    std::optional<shell::Instant> deadline;
    TreeListingRequests listings;
};

} // namespace zand::app
