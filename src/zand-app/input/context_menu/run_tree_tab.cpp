// The tree and tab menus' runners with their multi-selection rules, and the
// path and tab predicates the menu builders share with them.

#include "zand-app/app/app.h"
#include "zand-app/app/state/close_request.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/git/state/git_menu_view.h"
#include "zand-app/input/context_menu/menu_builders.h"
#include "zand-app/input/internal.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-editor/document_list.h"
#include "zand-workspace/file_tree.h"

#include <algorithm>

namespace zand::app {

namespace fs = std::filesystem;

namespace {

// The components of a path without the empty one a trailing separator adds,
// so that "a/b/" and "a/b" compare equal.
std::vector<fs::path> components(const fs::path& path) {
    std::vector<fs::path> parts(path.begin(), path.end());
    // "a/b/" splits into "a", "b" and an empty part, and the empty part is dropped. The size test
    // keeps pop_back off an empty list and leaves a path of one part as it is.
    while (parts.size() > 1 && parts.back().empty())
        parts.pop_back();
    return parts;
}

// Compares spelling alone and does not read the disk: links and ".." stay unresolved, and "a/./b"
// differs from "a/b".
bool same_path(const fs::path& a, const fs::path& b) {
    return components(a) == components(b);
}

// `path` is `base` or lies inside it, by components.
bool path_within(const fs::path& path, const fs::path& base) {
    std::vector<fs::path> inner = components(path), outer = components(base);
    // The size test must come first, because std::equal reads as many parts from `inner` as
    // `outer` has. Comparing parts instead of characters keeps "/a/bc" out of "/a/b". An empty
    // base has no parts and so holds any path.
    return inner.size() >= outer.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

std::vector<fs::path> as_paths(std::span<const std::string> paths) {
    return {paths.begin(), paths.end()};
}

} // namespace

void App::run_tree_item_action(const MenuAction& action, const std::optional<fs::path>& target) {
    if (!file_tree) return;
    // The empty area stands for the folder itself.
    fs::path path = target ? *target : fs::path(file_tree->root);

    std::vector<std::string> selected = tree_selected_paths(*file_tree);
    // From two selected rows on, the item works on the selection and `path` goes unused. A click
    // on the empty area has no target and takes the single-path switch below, whatever is
    // selected.
    if (target && selected.size() >= 2) {
        switch (action.tag) {
        case MenuActionTag::CopyPath:
        case MenuActionTag::CopyRelativePath:
            // Copied paths come from the full selection, not from its roots: a file selected along
            // with its folder gets its own entry in the list.
            copy_paths(as_paths(selected), action.tag == MenuActionTag::CopyRelativePath);
            break;
        // A folder and what lies inside it are moved or trashed once, as the
        // folder.
        case MenuActionTag::Delete:
            confirm_trash(tree_selected_roots(*file_tree));
            break;
        case MenuActionTag::Cut:
            cut_tree_items(tree_selected_roots(*file_tree));
            break;
        case MenuActionTag::Copy:
            copy_tree_items(tree_selected_roots(*file_tree));
            break;
        case MenuActionTag::OpenSelected:
            open_selected_tree_files(*this);
            break;
        case MenuActionTag::CompareSelected: {
            // The files returned here are counted, not the selected rows, so compare_files is
            // called with exactly two or not at all.
            std::vector<fs::path> files = selected_tree_files(*this);
            if (files.size() == 2) compare_files(files[0], files[1]);
            break;
        }
        default:
            break;
        }
        // Returns for unhandled tags too. Rename with several rows selected therefore does nothing
        // instead of falling through to the one clicked path.
        return;
    }

    // The trash, cut and copy calls take a list of strings, so the single path is wrapped to go
    // through the same functions as a multi-selection.
    std::vector<std::string> one{path.string()};
    switch (action.tag) {
    case MenuActionTag::NewFile:
    case MenuActionTag::NewFolder:
        new_tree_entry(action.tag == MenuActionTag::NewFile, TextField{}, std::nullopt);
        break;
    case MenuActionTag::RevealInFolder:
        reveal_in_folder(path);
        break;
    case MenuActionTag::OpenInTerminal:
        open_terminal_app_at(path);
        break;
    case MenuActionTag::FindInFolder:
        search_in_folder(path);
        break;
    case MenuActionTag::CopyPath:
    case MenuActionTag::CopyRelativePath:
        // The span views the local `path` without copying it and is valid only until this function
        // returns.
        copy_paths(std::span(&path, 1), action.tag == MenuActionTag::CopyRelativePath);
        break;
    case MenuActionTag::Rename:
        start_tree_rename(path);
        break;
    case MenuActionTag::Delete:
        confirm_trash(one);
        break;
    case MenuActionTag::Cut:
        cut_tree_items(one);
        break;
    case MenuActionTag::Copy:
        copy_tree_items(one);
        break;
    case MenuActionTag::Paste:
        paste_clipboard_as_file();
        break;
    case MenuActionTag::GitFileHistory:
        // The folder has no history of its own.
        if (target) open_file_history(path);
        break;
    default:
        break;
    }
}

void App::run_tab_item_action(const MenuAction& action, uint64_t document) {
    const std::vector<editor::Document>& tabs = documents.documents;
    // The menu names its tab by id, because positions shift as tabs open and close. If no open
    // document has the id, nothing runs.
    auto found = std::ranges::find(tabs, document, &editor::Document::id);
    if (found == tabs.end()) return;
    size_t position = size_t(found - tabs.begin());
    // Copied out of the document, so later calls do not depend on `found` staying valid. It is
    // empty for a document without a path, and the path items below then do nothing.
    std::optional<fs::path> path = found->path;

    // Closes go through the unsaved-documents question, in tab order.
    auto close_where = [&](auto&& closes) {
        // The ids are gathered before the request is made, so no tab closes while the positions
        // are being tested. When nothing matches, as with closing to the right of the last tab, no
        // request is made.
        std::vector<uint64_t> ids;
        for (size_t i = 0; i < tabs.size(); ++i)
            if (closes(i, tabs[i])) ids.push_back(tabs[i].id);
        if (!ids.empty()) confirm_close_unsaved(CloseRequest{CloseKind::Tabs, std::move(ids), std::nullopt});
    };

    std::vector<uint64_t> selection = dragged_tab_ids();
    auto selected = [&](const editor::Document& doc) {
        return std::ranges::find(selection, doc.id) != selection.end();
    };
    // The group counts only if the clicked tab belongs to it. With tabs A B C D and B, C selected,
    // closing from B takes B and C, and closing the others takes A and D; closing from A takes A
    // alone. Other tags go on to the switch below.
    if (selection.size() >= 2 && selected(*found)) {
        if (action.tag == MenuActionTag::CloseTab) {
            close_where([&](size_t, const editor::Document& doc) { return selected(doc); });
            return;
        }
        if (action.tag == MenuActionTag::CloseOtherTabs) {
            close_where([&](size_t, const editor::Document& doc) { return !selected(doc); });
            return;
        }
    }

    // Both ends are inclusive. With six tabs, 1 and 4 selected and the menu on 1, the span is 1 to
    // 4: closing to the right takes tab 5, closing to the left takes tab 0, and the unselected 2
    // and 3 stay open.
    auto [first, last] = tab_selection_span(document, position);
    switch (action.tag) {
    case MenuActionTag::CloseTab:
        close_where([&](size_t i, const editor::Document&) { return i == position; });
        break;
    case MenuActionTag::CloseOtherTabs:
        close_where([&](size_t i, const editor::Document&) { return i != position; });
        break;
    case MenuActionTag::CloseTabsRight:
        close_where([&](size_t i, const editor::Document&) { return i > last; });
        break;
    case MenuActionTag::CloseTabsLeft:
        close_where([&](size_t i, const editor::Document&) { return i < first; });
        break;
    case MenuActionTag::CloseSavedTabs:
        // Goes over the whole tab list, so the clicked tab closes too if it has no unsaved
        // changes.
        close_where([&](size_t, const editor::Document& doc) { return !doc.history().is_modified(); });
        break;
    case MenuActionTag::CloseAllTabs:
        close_where([&](size_t, const editor::Document&) { return true; });
        break;
    case MenuActionTag::RevealInFolder:
        if (path) reveal_in_folder(*path);
        break;
    case MenuActionTag::CopyPath:
    case MenuActionTag::CopyRelativePath:
        if (path) copy_paths(std::span(&*path, 1), action.tag == MenuActionTag::CopyRelativePath);
        break;
    case MenuActionTag::RevealInTree:
        if (!path) break;
        // The files view is chosen, the sidebar shown and the layout redone before the path is
        // revealed, so that reveal_in_tree works with the sidebar's new geometry.
        set_sidebar_search_shown(SidebarView::Files);
        if (!sidebar_visible) set_sidebar_visible(true);
        relayout();
        needs_redraw = true;
        reveal_in_tree(*path);
        break;
    case MenuActionTag::GitFileHistory:
        if (path) open_file_history(*path);
        break;
    default:
        break;
    }
}

// False while no folder is open. The folder itself counts as inside, and a link is judged by its
// spelling, unlike in path_in_repository.
bool App::has_workspace_relative_path(const fs::path& path) const {
    return folder && path_within(path, *folder);
}

bool App::path_in_repository(const fs::path& path) const {
    const std::optional<fs::path>& root = git_state().repository;
    if (!root) return false;
    // The spelled path is tried first, which spares the disk access and accepts a path that does
    // not exist, such as a deleted file. Only a miss goes on to resolve links.
    if (path_within(path, *root)) return true;
    // A path reached through a link counts by where it leads; one that
    // cannot be resolved is outside.
    std::error_code error;
    // canonical fails for a missing file; the error_code form reports that through `error` instead
    // of throwing, and the answer becomes false.
    fs::path resolved = fs::canonical(path, error);
    return !error && path_within(resolved, *root);
}

// `position` must be the index of `document`, as it is returned for both ends when the tab is not
// part of a selection of two or more.
std::pair<size_t, size_t> App::tab_selection_span(uint64_t document, size_t position) const {
    std::vector<uint64_t> selection = dragged_tab_ids();
    if (selection.size() < 2 || std::ranges::find(selection, document) == selection.end())
        return {position, position};
    std::optional<size_t> first, last;
    const std::vector<editor::Document>& tabs = documents.documents;
    for (size_t i = 0; i < tabs.size(); ++i) {
        if (std::ranges::find(selection, tabs[i].id) == selection.end()) continue;
        // Tabs are walked in order, so `first` is set once and `last` moves on with each selected
        // tab; unselected tabs between them fall inside the span.
        if (!first) first = i;
        last = i;
    }
    if (!first) return {position, position};
    return {*first, *last};
}

// Gives 1 for a file, 0 for a row that is not one, and 2 when there is no tree or none of its rows
// has the path. A path can exist on disk and still give 2, since only the tree's current rows are
// searched.
uint8_t tree_path_is_file(const workspace::FileTree* tree, const fs::path& path) {
    if (!tree) return 2;
    for (const workspace::TreeRow& row : tree->rows)
        if (same_path(row.path(), path)) return row.entry().is_file ? 1 : 0;
    return 2;
}

std::optional<fs::path> tree_row_path(const workspace::FileTree& tree, size_t row) {
    // A row index kept from before the tree changed may lie past the end, so it is checked before
    // use.
    if (row >= tree.rows.size()) return std::nullopt;
    return fs::path(tree.rows[row].path());
}

// Gives the first match by same_path, so a trailing separator makes no difference; an empty list
// gives no position.
std::optional<size_t> path_list_position(std::span<const fs::path> paths, const fs::path& path) {
    for (size_t i = 0; i < paths.size(); ++i)
        if (same_path(paths[i], path)) return i;
    return std::nullopt;
}

} // namespace zand::app
