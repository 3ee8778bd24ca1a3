// The window's side of the folder watcher: starting it for the folder, the
// debounce after its wake-up, the release of a batch to every view that
// shows the folder, and the recheck when the window gets the focus back.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/jobs.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/timed_work.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/workspace/state/folder_watch.h"
#include "zand-app/workspace/internal.h"
#include "zand-app/workspace/state/search_fields.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-app/workspace/state/tree_jobs.h"
#include "zand-config/app_state.h"
#include "zand-config/json.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document_list.h"
#include "zand-platform/background_pool.h"
#include "zand-platform/path_components.h"
#include "zand-platform/path_set.h"
#include "zand-workspace/directory_listing.h"

#include <algorithm>
#include <span>
#include <system_error>

namespace zand::app {

namespace fs = std::filesystem;

namespace {

// The changed paths as Git sees them: through their resolved folders, so that
// a folder reached over a link is tested where it lies. Siblings share one
// resolution; a path whose folder cannot be resolved stays as it is.
std::vector<std::string> resolved_for_git(std::span<const std::string> paths) {
    std::vector<std::string> out;
    out.reserve(paths.size());
    platform::PathMap<std::string> folders;
    // The paths come sorted, so a folder's files follow one another: most
    // look-ups are the previous path's folder, compared as written.
    std::string_view last_parent;
    const std::string* last_resolved = nullptr;
    for (const std::string& path : paths) {
        std::string_view parent = platform::path_parent(path);
        if (!last_resolved || parent != last_parent) {
            auto it = folders.find(parent);
            if (it == folders.end()) {
                std::error_code error;
                fs::path resolved = fs::canonical(fs::path(std::string(parent)), error);
                it = folders.emplace(std::string(parent), error ? std::string(parent) : resolved.native()).first;
            }
            last_parent = parent;
            last_resolved = &it->second;
        }
        out.push_back(platform::path_join(*last_resolved, platform::path_file_name(path)));
    }
    return out;
}

// Whether `path` is one of `sorted` (ordered by compare_paths): a batch holds
// thousands of paths, the documents and results to test a few hundred.
bool in_sorted_paths(std::span<const std::string> sorted, std::string_view path) {
    auto it = std::ranges::lower_bound(sorted, path, [](std::string_view a, std::string_view b) {
        return platform::compare_paths(a, b) < 0;
    });
    return it != sorted.end() && platform::compare_paths(*it, path) == 0;
}

} // namespace

void App::start_folder_watch() {
    if (folder && folder_watch.watcher && platform::paths_equal(folder_watch.watcher->folder.native(), folder->native()))
        return;
    folder_watch.watcher.reset();
    folder_watch.deadline.reset();
    discover_repository();
    if (folder && proxy) {
        FolderWatcher watching;
        watching.folder = *folder;
        WatchFilter filter{folder->native(), platform::path_join(folder->native(), ".git")};
        platform::WatchHandler handler = [batch = watching.batch, filter = std::move(filter), proxy = *proxy,
                                          target = EventTarget::of(window_id)](
                                             platform::ErrorOr<platform::WatchEvent> event) {
            if (collect_watch_events(*batch, filter, event)) (void)post(proxy, target, UserEvent::WatchEvent{});
        };
        platform::WatchOptions options;
        options.unwatched_names.assign(workspace::ALWAYS_HIDDEN_NAMES.begin(), workspace::ALWAYS_HIDDEN_NAMES.end());
        // The first frame never waits for the walk of a large folder.
        options.walk_below_root_in_background = true;
        // A folder that cannot be watched leaves the window to its rechecks
        // on focus; nothing is said.
        if (auto watcher = platform::ChangeWatcher::watch_recursive(*folder, std::move(handler), std::move(options))) {
            watching.watcher = std::move(*watcher);
            folder_watch.watcher = std::move(watching);
        }
    }
    if (bench.mode == BenchMode::None && proxy) restart_file_index_if_root_changed(*this);
}

void App::arm_watch_debounce() {
    // Later wake-ups of the same batch leave the deadline where it is.
    if (!folder_watch.deadline) folder_watch.deadline = instant_after(shell::monotonic_now(), WATCH_DEBOUNCE);
}

void start_tree_listing(App& app, std::vector<uint64_t> generations, workspace::TreeListingRequest scan) {
    if (!app.proxy) {
        (void)app.results.tree_listings.sender.send(list_tree_dirs_job(std::move(generations), scan));
        app.drain_tree_listings();
        return;
    }
    platform::submit_background_job(
        channel_job(*app.proxy, EventTarget::of(app.window_id), app.results.tree_listings.sender,
                    UserEvent::TreeListingsReady{},
                    [generations = std::move(generations), scan = std::move(scan)]() mutable {
                        return list_tree_dirs_job(std::move(generations), scan);
                    }));
}

void App::release_watch_batch() {
    if (!folder_watch.watcher) return;
    TakenWatchBatch taken = take_watch_batch(*folder_watch.watcher->batch);
    if (taken.empty()) return;
    const bool rescan = taken.rescan;

    if (file_tree) {
        std::optional<std::span<const std::string>> scope;
        if (!rescan) scope = std::span<const std::string>(taken.paths);
        workspace::TreeListingRequest scan = workspace::tree_dirs_to_scan(*file_tree, scope);
        std::vector<uint64_t> generations;
        generations.reserve(scan.dirs.size());
        for (const std::string& dir : scan.dirs) {
            uint64_t generation = ++folder_watch.listings.counter;
            folder_watch.listings.newest.insert_or_assign(dir, generation);
            generations.push_back(generation);
        }
        if (!scan.dirs.empty()) start_tree_listing(*this, std::move(generations), std::move(scan));
    }

    {
        std::vector<editor::StatEntry> entries;
        for (const editor::Document& doc : documents.documents) {
            // A pending tab reads its file when it is shown; a save in
            // flight leaves its own stamp.
            if (!doc.path || doc.pending || saves_in_flight.contains(doc.id)) continue;
            if (rescan || in_sorted_paths(taken.paths, doc.path->native()))
                entries.push_back({doc.id, file_checks.raise(doc.id), *doc.path});
        }
        if (!entries.empty()) start_stat_job(*this, std::move(entries));
    }

    workspace::SearchResults& found = *search_panel.results;
    if (rescan) {
        if (!search_fields.query.text.empty()) start_global_search();
    } else {
        std::vector<std::string> listed;
        platform::PathSet seen;
        for (const workspace::FileMatches& f : found.files)
            if (in_sorted_paths(taken.paths, f.path) && platform::path_set_insert(seen, f.path))
                listed.push_back(f.path);
        if (!listed.empty()) {
            if (found.matcher) {
                // Open files are searched in their tabs' text, the rest on disk.
                auto texts = std::make_shared<platform::PathMap<std::shared_ptr<const editor::DocumentText>>>();
                for (const editor::Document& doc : documents.documents) {
                    if (doc.pending || !doc.path || !platform::path_set_contains(seen, doc.path->native())) continue;
                    if (texts->contains(doc.path->native())) continue;
                    if (const platform::Rope* rope = doc.text().rope())
                        texts->insert_or_assign(doc.path->native(),
                                                std::make_shared<const editor::DocumentText>(*rope));
                }
                workspace::start_listed_refresh(found, std::move(listed), std::move(texts));
            }
            needs_redraw = true;
        }
    }

    if (git.repository_root && git.ignore_rules) {
        git::GitRefresh refresh = rescan ? git::GitRefresh::Fresh
                                         : git::git_refresh_for_batch(*git.ignore_rules,
                                                                      resolved_for_git(taken.paths), false,
                                                                      taken.git_changed);
        if (rescan) git.ignore_rules->clear();
        if (refresh == git::GitRefresh::Fresh) git.full_refresh = true;
        if (refresh != git::GitRefresh::None) refresh_git_status();
    }

    workspace::refresh_file_index_entry(quick_open.index_state, {std::move(taken.paths), rescan});

    relayout();
    clamp_active_editor_scroll();
    needs_redraw = true;
}

void App::on_folder_changed() {
    {
        std::vector<editor::StatEntry> entries;
        for (const editor::Document& doc : documents.documents)
            if (doc.path && !doc.pending && !saves_in_flight.contains(doc.id))
                entries.push_back({doc.id, file_checks.raise(doc.id), *doc.path});
        if (!entries.empty()) start_stat_job(*this, std::move(entries));
    }

    // The watcher sees a repository whose work tree and `.git` folder lie in
    // the watched folder; anything else is asked again.
    const std::optional<fs::path>& repository = git.repository_root;
    std::error_code error;
    const bool watched = folder_watch.watcher && repository &&
                         platform::path_starts_with(repository->native(), folder_watch.watcher->folder.native()) &&
                         fs::is_directory(*repository / ".git", error);
    if (!watched) {
        git.full_refresh = true;
        refresh_git_status();
    }

    if (!folder_watch.watcher && folder && file_tree) {
        workspace::TreeListingRequest scan = workspace::tree_dirs_to_scan(*file_tree, std::nullopt);
        workspace::tree_apply_listings(*file_tree, workspace::read_listed_dirs(scan));
        quick_open.index_stale = true;
    }

    relayout();
    clamp_active_editor_scroll();
    needs_redraw = true;
}

void App::drain_tree_listings() {
    bool changed = false;
    drain_channel(results.tree_listings.receiver,
                  [&](TreeListingJobResult r) { changed |= apply_tree_listing(*this, std::move(r)); });
    if (!changed || !file_tree) return;
    // One empty row may show below the last.
    const float end = (float(file_tree->rows.size()) + 1) * TREE_ROW_HEIGHT - layout.file_tree.height;
    tree_view.scroll_y = std::clamp(tree_view.scroll_y, 0.0f, std::max(end, 0.0f));
    needs_redraw = true;
}

bool apply_tree_listing(App& app, TreeListingJobResult result) {
    workspace::TreeListingResult kept;
    kept.root = std::move(result.listings.root);
    kept.missing = std::move(result.listings.missing);
    auto& listings = result.listings.listings;
    for (size_t i = 0; i < listings.size() && i < result.generations.size(); ++i) {
        auto newest = app.folder_watch.listings.newest.find(listings[i].first);
        // Only the newest request of a folder counts.
        if (newest == app.folder_watch.listings.newest.end() || newest->second != result.generations[i])
            continue;
        app.folder_watch.listings.newest.erase(newest);
        kept.listings.push_back(std::move(listings[i]));
    }
    if (!app.file_tree || kept.listings.empty()) return false;
    return workspace::tree_apply_listings(*app.file_tree, std::move(kept));
}

} // namespace zand::app
