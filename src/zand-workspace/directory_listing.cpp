/*
 * Turns folders on disk into sorted tree entries. list_directory drains next_visible_dir_entry and
 * then sorts; read_listed_dirs does this for a batch and also checks which expanded paths have
 * stopped being folders. A failure costs just the entry or the listing it hits, never the whole
 * batch.
 */
#include "zand-workspace/directory_listing.h"

#include "zand-platform/path_components.h"
#include "zand-platform/unique_fd.h"
#include "zand-platform/utf8.h"
#include "zand-workspace/natural_order.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace zand::workspace {

using namespace zand::platform;

namespace {

bool is_folder(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a folder passes; a failed call counts as no folder.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

bool is_always_hidden(std::string_view name) {
    return std::find(ALWAYS_HIDDEN_NAMES.begin(), ALWAYS_HIDDEN_NAMES.end(), name) !=
           ALWAYS_HIDDEN_NAMES.end();
}

std::optional<TreeEntry> next_visible_dir_entry(OpenFolder& folder) {
    // Status calls relative to the open folder need no full path and stay correct if the folder is
    // renamed meanwhile.
    int dir_fd = ::dirfd(folder.dir());
    while (const dirent* entry = ::readdir(folder.dir())) {
        std::string_view raw = entry->d_name;
        if (raw == "." || raw == "..") continue;
        std::string name = utf8_lossy(raw);
        if (is_always_hidden(name)) continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            // Fifos, sockets and devices are lumped in with regular files, since only folder or
            // not matters below.
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
        }
        bool folder_entry = type == DT_DIR;
        if (type == DT_LNK) {
            struct stat st {};
            // Flag 0 follows the link; for a dangling one the call fails and the entry stays a
            // file.
            folder_entry = ::fstatat(dir_fd, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        // The path is joined from the raw bytes, because a name with replaced bytes would no
        // longer open the file.
        return TreeEntry{path_join(folder.path(), raw), std::move(name), !folder_entry};
    }
    return std::nullopt;
}

ErrorOr<TreeListing> list_directory(const std::string& folder) {
    OpenFolder open = TRY(OpenFolder::open(folder));
    TreeListing entries;
    while (auto entry = next_visible_dir_entry(open))
        entries.push_back(std::move(*entry));
    // Two invalid names can look the same after replacement; a stable sort leaves such equals in
    // the order they were read.
    std::stable_sort(entries.begin(), entries.end(), [](const TreeEntry& x, const TreeEntry& y) {
        if (x.is_file != y.is_file) return !x.is_file;
        return natural_less(x.name, y.name);
    });
    return entries;
}

TreeListingResult read_listed_dirs(const TreeListingRequest& request) {
    TreeListingResult result;
    result.root = request.root;
    result.listings.reserve(request.dirs.size());
    for (const std::string& dir : request.dirs) {
        auto listing = list_directory(dir);
        // A folder that fails keeps its slot with nullopt, so the caller can tell it from an empty
        // one.
        result.listings.emplace_back(dir, listing ? std::optional<TreeListing>(std::move(*listing))
                                                  : std::nullopt);
    }
    for (const std::string& path : request.expanded)
        if (!is_folder(path)) result.missing.push_back(path);
    return result;
}

} // namespace zand::workspace
