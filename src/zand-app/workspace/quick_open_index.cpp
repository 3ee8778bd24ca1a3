// The folder's file index as quick open keeps it: started when a folder is
// shown, started over when the folder changes or is marked stale, and each
// new version taken in with the selected file kept selected.

#include "zand-app/app/app.h"
#include "zand-app/app/jobs.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/workspace/internal.h"
#include "zand-config/app_state.h"
#include "zand-platform/path_components.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zand::app {

namespace {

bool same_root(const workspace::FileIndexState& state, const std::filesystem::path& root) {
    return state.root && platform::paths_equal(*state.root, root.native());
}

} // namespace

void App::start_file_index(const std::filesystem::path& root) {
    workspace::FileIndexState& index_state = quick_open.index_state;
    if (!proxy) {
        // Without an event loop nothing would take the scan's result in:
        // the folder is scanned here and now.
        if (index_state.cancel_flag) index_state.cancel_flag->store(true);
        workspace::FileIndexState fresh;
        fresh.limit = index_state.limit;
        fresh.root = root.native();
        const std::atomic<bool> cancel{false};
        fresh.index = std::make_shared<const workspace::FileIndex>(
            workspace::scan_files(root.native(), cancel, fresh.limit));
        index_state = std::move(fresh);
        return;
    }
    if (same_root(index_state, root)) {
        // The current version stays in use until the new one arrives.
        index_state.pending_paths.clear();
        index_state.rescan_requested = false;
        workspace::start_file_scan(index_state, std::nullopt);
        return;
    }
    workspace::FileIndexState fresh;
    fresh.limit = index_state.limit;
    fresh.root = root.native();
    fresh.notifier = progress_waker<UserEvent::FileIndexProgress>(*proxy, EventTarget::of(window_id));
    workspace::start_file_scan(fresh, std::nullopt);
    if (index_state.cancel_flag) index_state.cancel_flag->store(true);
    index_state = std::move(fresh);
}

void App::refresh_file_index_entry(std::vector<std::string> paths) {
    workspace::FileIndexState& index_state = quick_open.index_state;
    if (!index_state.root || paths.empty()) return;
    if (proxy) {
        workspace::refresh_file_index_entry(index_state, {std::move(paths), false});
        return;
    }
    // Without an event loop nothing would take a scan's result in: the
    // index is brought up to date here and now.
    const std::atomic<bool> cancel{false};
    std::optional<workspace::FileIndex> updated =
        workspace::update_file_index(*index_state.root, *index_state.index, paths, cancel, index_state.limit);
    if (!updated) return;
    index_state.index = std::make_shared<const workspace::FileIndex>(std::move(*updated));
    index_state.cached_query.clear();
    index_state.cached_matches.clear();
    if (quick_open.visible) update_quick_open_results();
    needs_redraw = true;
}

void restart_file_index_if_root_changed(App& app) {
    if (!app.folder) return;
    QuickOpenState& q = app.quick_open;
    if (same_root(q.index_state, *app.folder)) {
        if (!q.index_stale) return;
        q.index_stale = false;
        app.start_file_index(*app.folder);
        if (q.visible) app.update_quick_open_results();
        return;
    }
    if (q.index_state.cancel_flag) q.index_state.cancel_flag->store(true);
    app.start_file_index(*app.folder);
}

void App::poll_file_index() {
    QuickOpenState& q = quick_open;
    workspace::FileIndexState& index_state = q.index_state;
    const bool file_mode =
        !q.places_open() && !q.query.text.starts_with('>') && !q.query.text.starts_with('@');
    // The selected file, by its path: entry ids change with the index.
    std::optional<std::string> kept;
    if (file_mode && q.selected < q.results.size() && q.results[q.selected] <= UINT32_MAX)
        if (auto entry = workspace::index_entry_at(*index_state.index, uint32_t(q.results[q.selected])))
            kept = std::string(entry->first);
    const std::shared_ptr<const workspace::FileIndex> before = index_state.index;
    // Also starts the scan of what changed meanwhile.
    if (!workspace::take_file_scan_result(index_state) || index_state.index == before) return;
    needs_redraw = true;
    if (!file_mode || !q.visible) return;
    const float scroll = q.scroll;
    update_quick_open_results();
    if (!kept) return;
    const auto [found, at] = workspace::find_index_entry(*index_state.index, *kept);
    if (!found) return;
    auto row = std::ranges::find(q.results, uint64_t(at));
    if (row == q.results.end()) return;
    q.selected = size_t(row - q.results.begin());
    q.scroll = scroll;
    (void)quick_open_list_geometry(*this);
}

} // namespace zand::app
