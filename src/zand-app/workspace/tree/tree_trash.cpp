// Moving tree entries to the trash: asked first in a window with a native
// window, then each path trashed on its own so that one failure leaves the
// others done; tabs without unsaved changes under a trashed path close.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/dialog_answers.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-app/workspace/state/tree_commands.h"
#include "zand-config/app_state.h"
#include "zand-config/json.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_components.h"
#include "zand-platform/path_display.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace zand::app {

namespace {

namespace fs = std::filesystem;

// The name a message shows: the file name, else the whole path.
std::string shown_name(const fs::path& path) {
    return platform::path_file_name_lossy(path);
}

// The root itself does not count as inside, so confirm_trash drops a request for the opened folder
// as a whole.
bool inside_root(const workspace::FileTree& tree, const fs::path& path) {
    return !platform::paths_equal(path.native(), tree.root) &&
           platform::path_starts_with(path.native(), tree.root);
}

// One blank row counts past the last, as in drain_tree_listings: 10 rows in a list 6 rows high can
// scroll by 11 - 6 = 5 rows. When everything fits, the difference is negative and the limit
// becomes 0.
float max_tree_scroll(const App& app) {
    float rows = app.file_tree ? float(app.file_tree->rows.size()) : 0.0f;
    return std::max(0.0f, (rows + 1) * TREE_ROW_HEIGHT - app.layout.file_tree.height);
}

// The first row the list shows at its scroll offset, and one past the last.
std::pair<size_t, size_t> visible_rows(const App& app) {
    const size_t count = app.file_tree ? app.file_tree->rows.size() : 0;
    const float top = std::max(0.0f, app.tree_view.scroll_y);
    // Rows cut by an edge count as shown, hence rounding down here and up for the end. Scrolled by
    // 2.5 rows in a list 4 rows high, first is 2 and end is ceil(6.5) = 7, so rows 2 to 6.
    const size_t first = std::min(size_t(top / TREE_ROW_HEIGHT), count);
    const float bottom = top + std::max(0.0f, app.layout.file_tree.height);
    const size_t end = std::min(size_t(std::ceil(bottom / TREE_ROW_HEIGHT)), count);
    return {first, std::max(first, end)};
}

} // namespace

// The span points at a local string; confirm_trash copies the paths it keeps, so nothing refers to
// that string after the call.
void App::confirm_trash_path(const std::filesystem::path& path) {
    const std::string one = path.native();
    confirm_trash(std::span<const std::string>(&one, 1));
}

// Paths outside the tree's root are dropped without a message, and no question is asked when none
// is left. The answer handler owns the remaining paths, since the caller's span may be gone by the
// time the user answers.
void App::confirm_trash(std::span<const std::string> paths) {
    if (!file_tree) return;
    std::vector<fs::path> kept;
    for (const std::string& path : paths)
        if (inside_root(*file_tree, path)) kept.emplace_back(path);
    if (kept.empty()) return;
    if (!native_window) {
        trash_entries(std::move(kept));
        return;
    }
    ConfirmDialog question;
    if (kept.size() == 1) {
        // With the error_code overload a path that has vanished reads as not a folder instead of
        // throwing, and gets the item wording.
        std::error_code error;
        const bool is_folder = fs::is_directory(kept.front(), error);
        question.title = i18n::format_message_current(
            is_folder ? "common-trash-confirm-folder" : "common-trash-confirm-item",
            i18n::MessageArgs().set("name", shown_name(kept.front())));
    } else {
        question.title = i18n::format_message_current("common-trash-confirm-items",
                                                      i18n::MessageArgs().set("count", double(kept.size())));
    }
    question.detail = i18n::format_message_current("common-trash-confirm-detail");
    question.buttons = {{i18n::format_message_current("common-trash-move"), DIALOG_KEY_ENTER},
                        {i18n::format_message_current("common-cancel"), DIALOG_KEY_ESCAPE}};
    // Moved last, because the title above still reads the paths.
    question.on_answer = trash_answer(std::move(kept));
    // With a dialog already open the paths are dropped and a notice says why.
    (void)open_dialog(std::move(question));
    needs_redraw = true;
}

void App::trash_entries(std::vector<std::filesystem::path> paths) {
    // No save may write a file back after it went to the trash.
    wait_for_saves_in_flight();
    std::vector<fs::path> trashed;
    for (const fs::path& path : paths) {
        platform::ErrorOr<void> done =
            tree_commands.trash ? tree_commands.trash(path) : trash_with_desktop(path);
        if (!done) {
            // A failed path gets its own notice and stays out of `trashed`, so the tabs, the tree
            // cursor, the file index and the final count deal only with entries that went.
            show_error_notice(i18n::format_message_current(
                "common-trash-delete-failed",
                i18n::MessageArgs().set("name", shown_name(path)).set("error", done.error().text())));
            continue;
        }
        trashed.push_back(path);
    }
    if (trashed.empty()) return;

    auto under_trashed = [&](const fs::path& p) {
        return std::ranges::any_of(
            trashed, [&](const fs::path& t) { return platform::path_starts_with(p.native(), t.native()); });
    };
    // Unsaved text stays open: it is all that is left of the file.
    std::vector<uint64_t> closing;
    // Ids are gathered first and the tabs closed after the loop, so the document list is not
    // changed while it is being walked.
    for (const editor::Document& doc : documents.documents)
        if (doc.path && under_trashed(*doc.path) && !doc.history().is_modified()) closing.push_back(doc.id);
    if (!closing.empty()) close_tabs_by_id(closing);

    if (file_tree) {
        workspace::FileTree& tree = *file_tree;
        // Must come before tree_refresh_all: the row numbers and paths looked up here belong to
        // the list that still shows the trashed entries.
        auto [first, end] = visible_rows(*this);
        std::optional<size_t> place;
        for (size_t row = first; row < end && !place; ++row)
            if (under_trashed(tree.rows[row].path())) place = row;
        workspace::tree_refresh_all(tree);
        // The cursor lands on whatever moved into the first visible trashed row's place. If row 7
        // of 8 went, 7 rows remain and the cursor takes row 6. With no trashed row in view it is
        // cleared.
        if (place && !tree.rows.empty())
            workspace::tree_set_cursor(tree, std::min(*place, tree.rows.size() - 1));
        else
            workspace::tree_set_cursor(tree, std::nullopt);
        // A running fold refers to row numbers from before the refresh, so it cannot go on.
        tree_view.row_motion.reset();
        tree_view.row_animation = {};
        // The list may have become shorter than the old scroll offset allows.
        tree_view.scroll_y = std::min(tree_view.scroll_y, max_tree_scroll(*this));
    }

    if (trashed.size() == 1)
        show_notice_owned(i18n::format_message_current(
            "common-trash-moved-item", i18n::MessageArgs().set("name", shown_name(trashed.front()))));
    else
        show_notice_owned(i18n::format_message_current(
            "common-trash-moved-items", i18n::MessageArgs().set("count", double(trashed.size()))));

    std::vector<std::string> gone;
    for (const fs::path& path : trashed)
        gone.push_back(path.native());
    // The false stands where release_watch_batch passes its rescan flag: these paths alone are
    // refreshed, not the whole folder.
    workspace::refresh_file_index_entry(quick_open.index_state, {std::move(gone), false});
    // Results on show may name files that are gone, so the search runs again; without rows there
    // is nothing to correct.
    if (!search_panel.rows.empty()) start_global_search();
    relayout();
    needs_redraw = true;
}

} // namespace zand::app
