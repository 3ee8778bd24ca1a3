#pragma once
// The changes of the window's folder gathered between two releases: the
// watcher's thread adds to it, the window takes it whole after the debounce.
//
// Threads: `collect_watch_events` runs on the watcher's thread and
// `take_watch_batch` on the main thread; both hold the batch's mutex only
// while they read or change it.

#include "zand-platform/error.h"
#include "zand-platform/folder_watch.h"
#include "zand-platform/path_set.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zand::app {

// A batch holding more paths than this is looked at whole instead.
inline constexpr size_t WATCH_BATCH_PATH_LIMIT = 4096;
// How long the window waits for more changes after the first of a batch.
inline constexpr std::chrono::milliseconds WATCH_DEBOUNCE{100};

struct WatchBatch {
    std::mutex mutex;
    platform::PathSet changed;
    // The whole folder must be looked at again: events were lost, the watch
    // failed somewhere or too many paths came.
    bool rescan = false;
    // A file of the repository's state inside `.git` changed.
    bool git_changed = false;
    // A wake-up was posted and the batch not taken yet.
    bool notified = false;
};

// What the handler knows of the folder: the folder and its `.git` folder.
struct WatchFilter {
    std::string folder;
    std::string git_dir;
};

// Files the repository's state lives in, relative to its `.git` folder:
// HEAD, index and packed-refs, and anything below refs but lock files.
bool is_git_state_path(std::string_view relative);

// Takes one event of the watcher into the batch; true when the window must
// be woken (the first time something is pending since the last take).
bool collect_watch_events(WatchBatch& batch, const WatchFilter& filter,
                          const platform::ErrorOr<platform::WatchEvent>& event);

struct TakenWatchBatch {
    // Sorted by their components.
    std::vector<std::string> paths;
    bool rescan = false;
    bool git_changed = false;
    bool empty() const { return paths.empty() && !rescan && !git_changed; }
};

// Moves everything out of the batch and clears its flags, so that the next
// change posts a new wake-up.
TakenWatchBatch take_watch_batch(WatchBatch& batch);

// The window's watcher: dropping it stops the watch and joins its thread.
struct FolderWatcher {
    std::filesystem::path folder;
    std::unique_ptr<platform::ChangeWatcher> watcher;
    std::shared_ptr<WatchBatch> batch = std::make_shared<WatchBatch>();
};

} // namespace zand::app
