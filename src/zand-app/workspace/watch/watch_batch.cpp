/*
 * Gathers watcher events into a shared batch and hands that batch over whole. collect_watch_events
 * holds the batch's mutex while it sorts paths into git state changes, hidden paths to ignore and
 * changed paths. It returns true only when a batch not yet announced has something to report.
 * take_watch_batch empties the batch under the same mutex and clears `notified`, so that a later
 * event can announce again.
 */
#include "zand-app/workspace/state/watch_batch.h"
#include "zand-app/workspace/watch/path_order.h"

#include "zand-platform/path_components.h"
#include "zand-workspace/directory_listing.h"

#include <algorithm>
#include <utility>

namespace zand::app {

namespace {

// The components of `path` below `base`, or nothing when it is not inside.
std::optional<std::vector<std::string_view>> components_below(std::string_view path, std::string_view base) {
    std::vector<std::string_view> p = platform::path_components(path), b = platform::path_components(base);
    // Whole components are compared, so "/a/bc" is not inside "/a/b". The size test comes first
    // because std::equal reads as many items of p as b has. A path equal to the base gives an
    // empty list, not nullopt.
    if (b.size() > p.size() || !std::equal(b.begin(), b.end(), p.begin())) return std::nullopt;
    p.erase(p.begin(), p.begin() + std::ptrdiff_t(b.size()));
    return p;
}

// Below the top level only "refs" counts: "refs/heads/main" is state, while "refs/heads/main.lock"
// and "logs/HEAD" are not. The git folder itself, an empty list, is not state either.
bool is_git_state_components(const std::vector<std::string_view>& relative) {
    if (relative.empty()) return false;
    if (relative.size() == 1)
        return relative[0] == "HEAD" || relative[0] == "index" || relative[0] == "packed-refs" ||
               relative[0] == "refs";
    return relative[0] == "refs" && !relative.back().ends_with(".lock");
}

} // namespace

bool is_git_state_path(std::string_view relative) {
    return is_git_state_components(platform::path_components(relative));
}

bool collect_watch_events(WatchBatch& batch, const WatchFilter& filter,
                          const platform::ErrorOr<platform::WatchEvent>& event) {
    std::lock_guard lock(batch.mutex);
    // A failed event may have lost changes, so it asks for a rescan just as an explicit request
    // does.
    if (!event || event->rescan) {
        batch.rescan = true;
    } else if (event->kind == platform::WatchEventKind::Access) {
        return false;
    } else {
        for (const std::filesystem::path& path : event->paths) {
            const std::string& text = path.native();
            // Git state is tested before the rescan shortcut below, so git_changed is still
            // recorded once a rescan is due. Other paths in the git folder go on to the ordinary
            // tests.
            if (auto in_git = components_below(text, filter.git_dir)) {
                if (is_git_state_components(*in_git)) {
                    batch.git_changed = true;
                    continue;
                }
            }
            if (batch.rescan) continue;
            if (auto relative = components_below(text, filter.folder)) {
                // Only names below the watched folder are tested, so a hidden name among the
                // folder's own parents hides nothing.
                if (std::ranges::any_of(*relative, workspace::is_always_hidden)) continue;
            }
            platform::path_set_insert(batch.changed, text);
        }
        if (batch.changed.size() > WATCH_BATCH_PATH_LIMIT) {
            // Dropped with its memory: a rescan reads everything anyway.
            platform::PathSet().swap(batch.changed);
            batch.rescan = true;
        }
    }
    // One announcement covers everything collected until the batch is taken: the first useful
    // event returns true, later ones add to the batch and return false.
    if (batch.notified || (!batch.rescan && !batch.git_changed && batch.changed.empty())) return false;
    batch.notified = true;
    return true;
}

TakenWatchBatch take_watch_batch(WatchBatch& batch) {
    TakenWatchBatch taken;
    platform::PathSet changed;
    {
        // Only the swap and the flag resets need the lock; moving the strings and sorting them
        // happen after its release, so collecting is not held up.
        std::lock_guard lock(batch.mutex);
        changed.swap(batch.changed);
        taken.rescan = std::exchange(batch.rescan, false);
        taken.git_changed = std::exchange(batch.git_changed, false);
        batch.notified = false;
    }
    taken.paths.reserve(changed.size());
    // Set elements are const, so each node is extracted to let its string be moved out. it++ steps
    // on before extract invalidates the iterator to that node.
    for (auto it = changed.begin(); it != changed.end();)
        taken.paths.push_back(std::move(changed.extract(it++).value()));
    sort_paths(taken.paths);
    return taken;
}

bool plain_absolute_path(std::string_view path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return false;
    for (size_t i = 0; i < path.size(); ++i) {
        // Each separator is judged by what follows it: "/a//b", "/a/./b" and "/a/" fail, and "/"
        // alone passes through the i == 0 case. A ".." component is accepted.
        if (path[i] != '/') continue;
        std::string_view rest = path.substr(i + 1);
        if (rest.empty() || rest.front() == '/' || rest == "." || rest.starts_with("./")) return i == 0 && rest.empty();
    }
    return true;
}

void sort_paths(std::vector<std::string>& paths) {
    // Watched paths are joined from a canonical root and plain names, so
    // their components compare as bytes with the separator below every
    // other byte; anything else takes the component walk.
    if (!std::ranges::all_of(paths, plain_absolute_path)) {
        std::ranges::sort(paths, [](const std::string& a, const std::string& b) {
            return platform::compare_paths(a, b) < 0;
        });
        return;
    }
    // No path holds a NUL byte: the separator becomes one for the sort, so
    // that whole strings compare at memcmp's speed.
    for (std::string& path : paths)
        std::ranges::replace(path, '/', '\0');
    // With '/' left in, "/a-b" would sort before "/a/b", since '-' is the lower byte; as NUL the
    // separator sorts first. plain_absolute_path has ruled out other NULs, so the swap back
    // restores each path exactly.
    std::ranges::sort(paths);
    for (std::string& path : paths)
        std::ranges::replace(path, '\0', '/');
}

} // namespace zand::app
