// Tree entries moved into a folder (a drop, or a paste of cut entries) on
// the main thread, and copied into one by a job on the worker pool. Each
// entry goes on its own: a failure is reported and the others still move
// or copy. Paths are handled by their bytes, whatever their names hold.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/workspace/state/tree_jobs.h"
#include "zand-config/app_state.h"
#include "zand-config/json.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/background_pool.h"
#include "zand-platform/path_components.h"
#include "zand-platform/path_display.h"

#include <cstdio>
#include <sys/stat.h>

namespace zand::app {

namespace {

namespace fs = std::filesystem;

// After a move or a copy the tree shows the new entries selected.
void select_in_tree(App& app, std::span<const std::string> paths) {
    (void)workspace::tree_select_paths(*app.file_tree, paths);
    app.tree_view.row_motion.reset();
    app.tree_view.row_animation = {};
    app.focus = Focus::FileTree;
    if (app.file_tree->cursor) app.tree_scroll_row_into_view(*app.file_tree->cursor);
}

// Why one entry cannot move: none when it can (or moved already).
std::optional<std::string> move_refusal(const workspace::FileTree& tree, const std::string& source,
                                        const std::string& target) {
    if (platform::paths_equal(source, tree.root) || !platform::path_starts_with(target, tree.root))
        return i18n::format_message_current("workspace-tree-cannot-move");
    if (platform::path_starts_with(target, source))
        return i18n::format_message_current("workspace-tree-move-into-itself");
    if (platform::path_file_name(source).empty())
        return i18n::format_message_current("workspace-tree-cannot-move");
    return std::nullopt;
}

} // namespace

void App::tree_drop(std::vector<std::filesystem::path> paths, std::filesystem::path destination) {
    // No save may write to an old path once its file has moved.
    wait_for_saves_in_flight();
    const std::string target = destination.native();
    std::vector<std::string> moved;
    for (const fs::path& path : paths) {
        if (!file_tree) break;
        workspace::FileTree& tree = *file_tree;
        const std::string source = path.native();
        auto fail = [&](const std::string& error) {
            show_error_notice(i18n::format_message_current(
                "workspace-tree-move-failed",
                i18n::MessageArgs().set("name", platform::path_file_name_lossy(path)).set("error", error)));
        };
        if (std::optional<std::string> refused = move_refusal(tree, source, target)) {
            fail(*refused);
            continue;
        }
        const std::string moved_to = platform::path_join(target, platform::path_file_name(source));
        if (!platform::paths_equal(moved_to, source)) {
            struct stat st {};
            if (::lstat(moved_to.c_str(), &st) == 0) {
                fail(i18n::format_message_current(
                    "workspace-tree-name-taken-in",
                    i18n::MessageArgs().set("folder", platform::path_file_name_lossy(destination))));
                continue;
            }
            if (::rename(source.c_str(), moved_to.c_str()) != 0) {
                fail(platform::Error::from_last_errno("rename", source).text());
                continue;
            }
            workspace::tree_rename_path(tree, source, moved_to);
        }
        retarget_moved_path(path, moved_to);
        // Entries cut in another window: that window's tabs follow too.
        if (!platform::path_starts_with(source, tree.root))
            shared->requests.borrow_mut()->push_back(PathMovedRequest{path, moved_to});
        moved.push_back(moved_to);
    }
    if (!moved.empty() && file_tree) select_in_tree(*this, moved);
    relayout();
    needs_redraw = true;
}

void App::apply_tree_copy(std::vector<std::filesystem::path> paths, const std::filesystem::path& target) {
    if (!file_tree) return;
    TreeCopyRequest request{std::move(paths), fs::path(file_tree->root), target};
    if (!proxy) {
        finish_tree_copy(copy_tree_items_job(request));
        return;
    }
    // The job has its own copies of the paths; the window only hears of it
    // through the posted result.
    platform::submit_background_job(
        [request = std::move(request), proxy = *proxy, to = EventTarget::of(window_id)]() mutable {
            (void)post(proxy, to, UserEvent::TreeCopyFinished{copy_tree_items_job(request)});
        });
}

void App::finish_tree_copy(TreeCopyResult result) {
    for (std::string& failure : result.failures)
        show_error_notice(std::move(failure));
    std::vector<std::string> copies;
    for (const fs::path& path : result.copies)
        copies.push_back(path.native());
    if (!copies.empty() && file_tree) {
        workspace::tree_refresh_all(*file_tree);
        for (const std::string& path : copies)
            workspace::tree_reveal(*file_tree, path);
        select_in_tree(*this, copies);
    }
    if (!copies.empty())
        workspace::refresh_file_index_entry(quick_open.index_state, {std::move(copies), false});
    relayout();
    needs_redraw = true;
}

} // namespace zand::app
