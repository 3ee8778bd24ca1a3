/*
 * Flattens cached folder listings into the list of visible rows, and moves the cursor and
 * selection over that list. Listings and expanded folders are the source, and rows are derived
 * from them, so a function that changes either must call tree_rebuild_rows before row numbers are
 * used again. A refresh runs in three steps: tree_dirs_to_scan names the cached folders to read,
 * read_listed_dirs reads them, and tree_apply_listings swaps in what differs and rebuilds.
 * Selection and anchor are held as paths because a rebuild renumbers the rows, while the cursor is
 * a row number that the rebuild has to translate.
 */
#include "zand-workspace/file_tree.h"

#include "zand-platform/path_components.h"
#include "zand-platform/path_display.h"

#include <algorithm>
#include <filesystem>

namespace zand::workspace {

using namespace zand::platform;

namespace {

bool path_less(const std::string& a, const std::string& b) {
    return compare_paths(a, b) < 0;
}

// Linear over the visible rows, so an entry inside a collapsed folder is not found even when its
// listing is cached.
std::optional<size_t> find_row(const FileTree& tree, std::string_view path) {
    for (size_t i = 0; i < tree.rows.size(); ++i)
        if (paths_equal(tree.rows[i].path(), path)) return i;
    return std::nullopt;
}

} // namespace

ErrorOr<FileTree> FileTree::create(const std::string& folder) {
    std::error_code error;
    std::filesystem::path root = std::filesystem::canonical(folder, error);
    // The error_code overload reports a missing or unreadable folder here instead of throwing.
    if (error) return std::unexpected(Error::from_errno(error.value(), "realpath", folder));
    FileTree tree;
    tree.root = root.native();
    tree.root_name = path_file_name_lossy(root);
    tree.expanded.insert(tree.root);
    tree_rebuild_rows(tree);
    return tree;
}

// Appends the folder's entries after the rows already there, recursing into expanded subfolders.
// The disk is read only when the cache has no listing for the folder, so collapsing and expanding
// again reuses the old one.
void tree_push_rows(ListingCache& listings, const PathSet& expanded, const std::string& folder,
                    std::optional<size_t> parent, std::vector<TreeRow>& rows) {
    size_t depth = parent ? rows[*parent].depth + 1 : 0;
    auto cached = listings.find(folder);
    if (cached == listings.end()) {
        // An unreadable folder lists as empty until the next refresh drops it.
        auto listing = list_directory(folder);
        auto shared = std::make_shared<const TreeListing>(listing ? std::move(*listing) : TreeListing());
        cached = listings.emplace(folder, std::move(shared)).first;
    }
    // This copy of the pointer keeps the entries alive through the recursion, which adds to the
    // cache and may invalidate the iterator. The recursive call also borrows entry.path from this
    // listing.
    SharedListing listing = cached->second;
    for (size_t i = 0; i < listing->size(); ++i) {
        const TreeEntry& entry = (*listing)[i];
        bool is_expanded = !entry.is_file && expanded.contains(entry.path);
        size_t row = rows.size();
        // The subtree end starts as that of a row without children. A folder at row 2 gets 3, and
        // if its expansion appends three rows, the line after the recursion raises it to 6.
        rows.push_back({parent, listing, i, depth, row + 1, is_expanded});
        if (is_expanded) {
            tree_push_rows(listings, expanded, entry.path, row, rows);
            // Indexed afresh because the recursion may have reallocated the vector.
            rows[row].subtree_end = rows.size();
        }
    }
}

void tree_rebuild_rows(FileTree& tree) {
    std::optional<std::string> remembered;
    // The path is copied out before the rows are replaced, since the number means nothing in the
    // new list.
    if (tree.cursor && *tree.cursor < tree.rows.size()) remembered = tree.rows[*tree.cursor].path();
    std::vector<TreeRow> rows;
    rows.reserve(tree.rows.size());
    tree_push_rows(tree.listings, tree.expanded, tree.root, std::nullopt, rows);
    tree.rows = std::move(rows);

    // The cursor stays on its entry, else goes to its nearest visible ancestor.
    tree.cursor.reset();
    if (remembered) {
        // In depth-first order a folder comes before its contents, so going backwards meets the
        // entry itself first, or else its deepest visible ancestor.
        for (size_t i = tree.rows.size(); i-- > 0;) {
            if (path_starts_with(*remembered, tree.rows[i].path())) {
                tree.cursor = i;
                break;
            }
        }
    }
    if (!tree.selection.empty()) {
        PathSet visible;
        visible.reserve(tree.rows.size());
        for (const TreeRow& row : tree.rows)
            visible.insert(row.path());
        std::erase_if(tree.selection, [&](const std::string& p) { return !visible.contains(p); });
    }
}

// A row past the end clears the cursor and the anchor too. The multi-selection is emptied in every
// case, so callers that want one must fill it afterwards.
void tree_set_cursor(FileTree& tree, std::optional<size_t> row) {
    tree.cursor = row && *row < tree.rows.size() ? row : std::nullopt;
    tree.selection.clear();
    tree.anchor = tree.cursor ? std::optional(tree.rows[*tree.cursor].path()) : std::nullopt;
}

void tree_select_all(FileTree& tree) {
    if (tree.rows.empty()) return;
    tree.selection.clear();
    tree.selection.reserve(tree.rows.size());
    for (const TreeRow& row : tree.rows)
        tree.selection.insert(row.path());
    if (!tree.cursor) tree.cursor = 0;
}

// Selects the rows between the anchor and this one, in either direction. The anchor stays put
// while the cursor moves: with the anchor at row 5, extending to 2 selects 2 to 5, and then
// extending to 7 selects 5 to 7.
void tree_extend_selection(FileTree& tree, size_t row) {
    if (row >= tree.rows.size()) return;
    std::optional<size_t> anchor_row;
    if (tree.anchor) anchor_row = find_row(tree, *tree.anchor);
    // The anchor's row may have been hidden or removed by a rebuild; then the cursor serves, and
    // without one the target row is its own anchor.
    if (!anchor_row) anchor_row = tree.cursor;
    size_t anchor = anchor_row.value_or(row);
    size_t from = std::min(anchor, row), to = std::max(anchor, row);
    tree.selection.clear();
    tree.selection.reserve(to - from + 1);
    for (size_t i = from; i <= to; ++i)
        tree.selection.insert(tree.rows[i].path());
    tree.cursor = row;
    tree.anchor = tree.rows[anchor].path();
}

// The cursor goes to the first visible path in the caller's order, not in row order. When none is
// visible the tree is left untouched.
bool tree_select_paths(FileTree& tree, std::span<const std::string> paths) {
    std::optional<size_t> first;
    for (const std::string& path : paths)
        if ((first = find_row(tree, path))) break;
    if (!first) return false;
    // Must come before the inserts below, because it empties the selection.
    tree_set_cursor(tree, first);
    if (paths.size() > 1) {
        for (const std::string& path : paths)
            if (find_row(tree, path)) tree.selection.insert(path);
    }
    return true;
}

bool tree_is_selected(const FileTree& tree, size_t row) {
    if (tree.selection.empty()) return tree.cursor == row;
    return row < tree.rows.size() && tree.selection.contains(tree.rows[row].path());
}

std::vector<std::string> tree_selected_paths(const FileTree& tree) {
    std::vector<std::string> paths;
    if (tree.selection.empty()) {
        if (tree.cursor) paths.push_back(tree.rows[*tree.cursor].path());
        return paths;
    }
    // Walking the rows, not the set, gives the paths in display order.
    for (const TreeRow& row : tree.rows)
        if (tree.selection.contains(row.path())) paths.push_back(row.path());
    return paths;
}

std::vector<std::string> tree_selected_roots(const FileTree& tree) {
    std::vector<std::string> selected = tree_selected_paths(tree);
    std::vector<size_t> order(selected.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorted so that a folder comes before what lies inside it, which lets one pass compare each
    // path with the last one kept. For a, a/b and c, a is kept, a/b is skipped as inside a, and c
    // is kept.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return path_less(selected[a], selected[b]); });
    std::vector<bool> keep(selected.size(), false);
    const std::string* last = nullptr;
    for (size_t i : order) {
        if (last && path_starts_with(selected[i], *last)) continue;
        keep[i] = true;
        last = &selected[i];
    }
    std::vector<std::string> roots;
    // Collected by original index, so the result keeps the row order and not the sorted one.
    for (size_t i = 0; i < selected.size(); ++i)
        if (keep[i]) roots.push_back(std::move(selected[i]));
    return roots;
}

std::string tree_selected_folder(const FileTree& tree) {
    if (!tree.cursor) return tree.root;
    const TreeEntry& entry = tree.rows[*tree.cursor].entry();
    return entry.is_file ? std::string(path_parent(entry.path)) : entry.path;
}

// No value means every cached folder, whereas an empty span asks for none.
TreeListingRequest tree_dirs_to_scan(const FileTree& tree,
                                     std::optional<std::span<const std::string>> changed) {
    TreeListingRequest request;
    request.root = tree.root;
    if (!changed) {
        for (const auto& [folder, listing] : tree.listings)
            request.dirs.push_back(folder);
    } else {
        PathSet wanted;
        for (const std::string& path : *changed) {
            // A changed path can affect its own listing, if it is a folder, and its parent's.
            // Folders that are not cached are skipped, and the set keeps siblings from requesting
            // their parent twice.
            for (std::string_view candidate : {std::string_view(path), path_parent(path)})
                if (tree.listings.contains(candidate) && wanted.emplace(candidate).second)
                    request.dirs.emplace_back(candidate);
        }
    }
    std::sort(request.dirs.begin(), request.dirs.end(), path_less);
    request.expanded.assign(tree.expanded.begin(), tree.expanded.end());
    std::sort(request.expanded.begin(), request.expanded.end(), path_less);
    return request;
}

bool tree_apply_listings(FileTree& tree, TreeListingResult result) {
    // A result read for another root is discarded whole.
    if (!paths_equal(result.root, tree.root)) return false;
    bool changed = false;
    for (auto& [folder, listing] : result.listings) {
        auto cached = tree.listings.find(folder);
        // Only listings still in the cache are replaced; a result never adds a folder.
        if (cached == tree.listings.end()) continue;
        if (!listing) {
            // If an expanded row still needs this folder, the rebuild below lists it again.
            tree.listings.erase(cached);
            changed = true;
            continue;
        }
        const TreeListing& old = *cached->second;
        // The size test comes first because std::equal takes no end for the second range. Order
        // counts as well, so the same entries rearranged are a change.
        bool same =
            old.size() == listing->size() &&
            std::equal(old.begin(), old.end(), listing->begin(), [](const TreeEntry& a, const TreeEntry& b) {
                return a.path == b.path && a.is_file == b.is_file;
            });
        if (same) continue;
        // A new listing is put in place of the old one, which is const and still shared by the
        // current rows until the rebuild.
        cached->second = std::make_shared<const TreeListing>(std::move(*listing));
        changed = true;
    }
    if (changed) {
        // Has to precede the rebuild, which decides from this set which folders to descend into.
        for (const std::string& gone : result.missing)
            path_set_remove(tree.expanded, gone);
        tree_rebuild_rows(tree);
    }
    return changed;
}

bool tree_refresh_all(FileTree& tree) {
    return tree_apply_listings(tree, read_listed_dirs(tree_dirs_to_scan(tree, std::nullopt)));
}

bool tree_refresh_path(FileTree& tree, std::span<const std::string> changed) {
    return tree_apply_listings(tree, read_listed_dirs(tree_dirs_to_scan(tree, changed)));
}

// Expands the folders between the root and the path, then puts the cursor on it. The root itself
// and paths outside it are ignored.
void tree_reveal(FileTree& tree, std::string_view path) {
    std::vector<std::string_view> root = path_components(tree.root);
    std::vector<std::string_view> target = path_components(path);
    if (target.size() <= root.size() || !path_starts_with(path, tree.root)) return;
    std::string folder = tree.root;
    // Stops before the last component, so the target is shown but not expanded: for root /p and
    // path /p/a/b/c, /p/a and /p/a/b are added.
    for (size_t i = root.size(); i + 1 < target.size(); ++i) {
        folder = path_join(folder, target[i]);
        tree.expanded.insert(folder);
    }
    tree_rebuild_rows(tree);
    // Looked up only after the rebuild has created the row; if the listing lacks the path, the
    // cursor is cleared.
    tree_set_cursor(tree, find_row(tree, path));
}

} // namespace zand::workspace
