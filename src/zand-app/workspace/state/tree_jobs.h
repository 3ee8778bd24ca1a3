#pragma once
// The file tree's work on the disk, done by background jobs: reading its
// folders again after changes, and copying dropped items into a folder of the
// tree. Plain functions of their inputs; sending and posting the results is
// left to the window that starts them.

#include "zand-app/app/state/user_event.h"
#include "zand-workspace/directory_listing.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace zand::app {

// Items to copy, in order, into `destination`, which must lie in `root`
// (the window's folder).
struct TreeCopyRequest {
    std::vector<std::filesystem::path> sources;
    std::filesystem::path root;
    std::filesystem::path destination;
};

// Copies each source into the destination under its own name, or the first
// free "stem n.ext" (n = 2, 3, ...) when that is taken; a folder is copied
// whole, links as links. A source that cannot be copied adds its
// `workspace-tree-copy-failed` text to the failures and the next goes on.
TreeCopyResult copy_tree_items_job(const TreeCopyRequest& request);

// The same; `before_create` is called with each free name chosen, just
// before the copy is created there (a seam for racing with the choice).
TreeCopyResult copy_tree_items_job(const TreeCopyRequest& request,
                                   const std::function<void(const std::filesystem::path&)>& before_create);

// The folders read again: the listing numbers the window drew for them, in
// the order of the scan, and the listings read.
struct TreeListingJobResult {
    std::vector<uint64_t> generations;
    workspace::TreeListingResult listings;
};

TreeListingJobResult list_tree_dirs_job(std::vector<uint64_t> generations,
                                        const workspace::TreeListingRequest& scan);

} // namespace zand::app
