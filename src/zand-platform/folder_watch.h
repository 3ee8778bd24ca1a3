#pragma once
// Watching a folder and everything below it for changes made by other
// programs, over inotify. One thread per watcher waits on the kernel's queue
// and calls the handler; dropping the watcher stops and joins that thread.
//
// Every folder below the root gets a watch, and folders that appear later
// (created or moved in) get theirs as they come, with a scan that reports
// what was made in them before their watch existed. Only changes are asked
// for: reads, opens and closes without a write never reach the handler.
//
// Folders named in WatchOptions::unwatched_names get no watch, nor does
// anything below them, with one exception kept for the repository's state:
// a `.git` directly in the root (when `.git` is one of those names) is
// watched itself (HEAD, index, packed-refs) together with every folder below
// its `refs`, so that a branch made while watching is seen; its other
// folders (objects and the rest) get none.
//
// Paths are the system's bytes: names with newlines or invalid UTF-8 come
// through as they are.
//
// Concurrency: the handler runs on the watcher's thread, one call at a time.
// Never drop the watcher from inside its handler (the drop waits for that
// thread).

#include "zand-platform/error.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zand::platform {

enum class WatchEventKind : uint8_t {
    Create,
    Modify,
    Remove,
    // A move: the old and the new path when both lie in the watched tree,
    // else the one that does.
    Rename,
    // Permissions, owner, times or links changed.
    Attribute,
    // Only read. Never produced by this watcher (it asks for changes alone);
    // kept so that a handler's filter can name it.
    Access,
    Other,
};

struct WatchEvent {
    WatchEventKind kind = WatchEventKind::Other;
    std::vector<std::filesystem::path> paths;
    // Events were lost (the kernel's queue overflowed): the paths say
    // nothing, everything must be looked at again.
    bool rescan = false;
};

// Called with an event, or with an error when a folder could not be watched
// (the watch goes on for the rest; ENOSPC when the user's watch limit is
// reached) or the kernel's queue could not be read.
using WatchHandler = std::function<void(ErrorOr<WatchEvent>)>;

struct WatchOptions {
    // Folder names, compared as exact bytes at any depth, inside which
    // nothing is watched (see above for `.git`).
    std::vector<std::string> unwatched_names;
    // inotify_add_watch(2) by default; tests put a failing one in its place.
    std::function<int(int fd, const char* path, uint32_t mask)> add_watch;
    // Only the root is watched before watch_recursive returns; the folders
    // below it are walked on the watcher's thread, so that a caller with a
    // window to show does not wait for a large tree. A change below the root
    // made before its folder's watch exists goes unreported.
    bool walk_below_root_in_background = false;
};

class ChangeWatcher {
  public:
    // Watches `root` and every folder below it before returning (only the
    // root with WatchOptions::walk_below_root_in_background), then starts
    // the thread. Fails when inotify, the root's own watch or the thread
    // cannot be had; a folder below the root that cannot be watched is
    // reported to the handler instead.
    static ErrorOr<std::unique_ptr<ChangeWatcher>>
    watch_recursive(std::filesystem::path root, WatchHandler handler, WatchOptions options = {});
    ~ChangeWatcher();
    ChangeWatcher(const ChangeWatcher&) = delete;
    ChangeWatcher& operator=(const ChangeWatcher&) = delete;

    const std::filesystem::path& root() const;

    struct State;

  private:
    explicit ChangeWatcher(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace zand::platform
