#pragma once
// Reading folders into the entries the file tree and the breadcrumb show:
// the always-hidden names left out, folders first, then the natural order.
// No shared state: any thread may list, and a batch read on a worker thread
// is applied to the tree later on the main thread.

#include "zand-platform/error.h"
#include "zand-platform/open_folder.h"

#include <array>
#include <dirent.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zand::workspace {

// Paths are byte strings as the system gives them (a path object per entry
// would cost a list of its components, and a large folder has many entries).
struct TreeEntry {
    // The listed folder as the caller gave it, joined with the raw file name.
    std::string path;
    // The file name with invalid UTF-8 replaced by U+FFFD.
    std::string name;
    // False for a folder and for a link to one; true for everything else
    // (dangling links included).
    bool is_file = true;
    bool operator==(const TreeEntry&) const = default;
};

using TreeListing = std::vector<TreeEntry>;

// Never listed, at any depth; compared as exact bytes.
inline constexpr std::array<std::string_view, 8> ALWAYS_HIDDEN_NAMES = {
    ".git", ".svn", ".hg", ".idea", ".DS_Store", "__pycache__", ".mypy_cache", ".pytest_cache",
};
bool is_always_hidden(std::string_view name);

// The next entry that can be read and typed and is not always-hidden; nothing
// at the end. The type comes from the entry when the file system gives it,
// else from a status call that does not follow links (an entry it fails on is
// skipped); a link is a folder when its target is one.
std::optional<TreeEntry> next_visible_dir_entry(platform::OpenFolder& folder);

// The folder's entries, folders first, each group by compare_names_natural
// (stable). Only failing to open the folder is an error.
platform::ErrorOr<TreeListing> list_directory(const std::string& folder);

struct TreeListingRequest {
    std::string root;
    std::vector<std::string> dirs;
    std::vector<std::string> expanded;
};

struct TreeListingResult {
    std::string root;
    // In the order of the request's dirs; no listing for a folder that could not be read.
    std::vector<std::pair<std::string, std::optional<TreeListing>>> listings;
    // Expanded paths that are no longer folders (links followed).
    std::vector<std::string> missing;
};

TreeListingResult read_listed_dirs(const TreeListingRequest& request);

} // namespace zand::workspace
