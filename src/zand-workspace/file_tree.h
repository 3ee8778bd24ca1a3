#pragma once
// The model of a window's file tree: the listed and expanded folders, the
// flat list of visible rows, the cursor, the anchor and the multi-selection,
// and a cache of folder listings shared with the rows. It knows nothing of
// pixels. The tree's file operations live here too.
//
// Concurrency: a FileTree belongs to its window's main thread. The file
// operations at the end (temp_rename_path, names_equal_ignoring_case) touch
// only the disk and run on any thread.

#include "zand-platform/error.h"
#include "zand-platform/path_set.h"
#include "zand-workspace/directory_listing.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::workspace {

// A folder's listing, held by the cache and by every row of that folder.
using SharedListing = std::shared_ptr<const TreeListing>;
using ListingCache = platform::PathMap<SharedListing>;

struct TreeRow {
    // The row of the folder holding this entry; none at depth 0.
    std::optional<size_t> parent;
    SharedListing listing;
    size_t index = 0;
    size_t depth = 0;
    // One past the last row of this row's expanded subtree.
    size_t subtree_end = 0;
    // A folder whose path is in the tree's `expanded`.
    bool expanded = false;

    const TreeEntry& entry() const { return (*listing)[index]; }
    const std::string& path() const { return entry().path; }
};

// Invariants: rows are in depth-first order, children right after their
// folder in its listing order; `cursor` is below the row count; after every
// rebuild the multi-selection holds only paths of visible rows.
struct FileTree {
    std::optional<size_t> cursor;
    // Canonical: links resolved.
    std::string root;
    // The root's last component, or its whole path when it has none; lossy UTF-8.
    std::string root_name;
    // The root is not a row; its entries are the rows of depth 0.
    std::vector<TreeRow> rows;
    std::optional<std::string> anchor;
    // Empty when only the cursor row is selected.
    platform::PathSet selection;
    // Always holds the root.
    platform::PathSet expanded;
    ListingCache listings;

    // Canonicalises the folder (the system's error when it cannot) and builds
    // the tree: only the root expanded, rows built, nothing selected.
    static platform::ErrorOr<FileTree> create(const std::string& folder);
};

// Rows.
void tree_rebuild_rows(FileTree& tree);
void tree_push_rows(ListingCache& listings, const platform::PathSet& expanded, const std::string& folder,
                    std::optional<size_t> parent, std::vector<TreeRow>& rows);

// Cursor and selection.
void tree_set_cursor(FileTree& tree, std::optional<size_t> row);
void tree_select_all(FileTree& tree);
void tree_extend_selection(FileTree& tree, size_t row);
bool tree_select_paths(FileTree& tree, std::span<const std::string> paths);
bool tree_is_selected(const FileTree& tree, size_t row);
std::vector<std::string> tree_selected_paths(const FileTree& tree);
// The selected paths without those inside another selected path.
std::vector<std::string> tree_selected_roots(const FileTree& tree);
// Where a new entry goes: the cursor's folder, the folder holding the cursor's
// file, or the root.
std::string tree_selected_folder(const FileTree& tree);

// Refreshing and revealing.
TreeListingRequest tree_dirs_to_scan(const FileTree& tree,
                                     std::optional<std::span<const std::string>> changed);
bool tree_apply_listings(FileTree& tree, TreeListingResult result);
bool tree_refresh_all(FileTree& tree);
bool tree_refresh_path(FileTree& tree, std::span<const std::string> changed);
void tree_reveal(FileTree& tree, std::string_view path);

// Changes on disk.
enum class TreeEntryKind : uint8_t { File, Folder };
// Creates the entry typed in the name box inside `folder` (a name with "/"
// creates sub-folders), then refreshes and reveals it. Refuses with the
// message "workspace-tree-invalid-name" or "workspace-tree-name-taken".
platform::ErrorOr<std::string> tree_create_entry(FileTree& tree, const std::string& folder,
                                                 std::string_view typed_name, TreeEntryKind kind,
                                                 std::string_view content = {});
// Re-bases the tree after `old_path` moved to `new_path` on disk.
void tree_rename_path(FileTree& tree, const std::string& old_path, const std::string& new_path);
// The temporary name of a rename: "." + the source's file name (lossy) +
// "." + pid + ".rename", beside the source.
std::string temp_rename_temporary(const std::string& source, int pid);
// Renames through that temporary name (for a change of letter case only; pid
// -1 is ours); puts the source back when the second step fails.
platform::ErrorOr<void> temp_rename_path(const std::string& source, const std::string& destination,
                                         int pid = -1);
// Whether both paths name one file (device and inode, links not followed).
bool names_equal_ignoring_case(const std::string& a, const std::string& b);

} // namespace zand::workspace
