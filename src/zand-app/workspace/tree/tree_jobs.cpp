/*
 * Copies files and folders into a tree folder and lists folders, as jobs that take a request and
 * return a result without touching the window. Each source is checked and copied on its own, so
 * the result can hold both finished copies and worded failures. A name already taken in the
 * destination is never overwritten: numbered names are tried until one can be created.
 */
#include "zand-app/workspace/state/tree_jobs.h"

#include "zand-i18n/format_message.h"
#include "zand-platform/file_copy.h"
#include "zand-platform/path_components.h"
#include "zand-platform/path_display.h"

#include <expected>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace zand::app {

namespace {

namespace fs = std::filesystem;

bool entry_exists(const std::string& path) {
    // Not following links: a dangling link takes its name too.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The name for the n-th copy (n >= 2): "stem n.ext", split at the last dot;
// a name whose only dot leads it has no extension.
std::string numbered_name(std::string_view name, uint64_t n) {
    // "a.tar.gz" with n = 2 becomes "a.tar 2.gz", and ".env" becomes ".env 2".
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(name) + " " + std::to_string(n);
    return std::string(name.substr(0, dot)) + " " + std::to_string(n) + std::string(name.substr(dot));
}

using CopyOutcome = std::expected<fs::path, std::string>;

CopyOutcome copy_one(const fs::path& source, const TreeCopyRequest& request,
                     const std::function<void(const fs::path&)>& before_create) {
    const std::string& destination = request.destination.native();
    if (!platform::path_starts_with(destination, request.root.native()))
        return std::unexpected(i18n::format_message_current("workspace-tree-target-outside"));
    // Copying a folder into its own subtree would make the copy part of what is being copied.
    if (platform::path_starts_with(destination, source.native()))
        return std::unexpected(i18n::format_message_current("workspace-tree-copy-into-itself"));
    std::string_view name = platform::path_file_name(source.native());
    if (name.empty()) return std::unexpected(i18n::format_message_current("workspace-tree-cannot-copy"));

    // The first try keeps the source's own name. If "a.txt" and "a 2.txt" exist, the third try
    // gives "a 3.txt". The loop ends only with a copy or an error.
    for (uint64_t n = 1;; ++n) {
        std::string target =
            platform::path_join(destination, n == 1 ? std::string(name) : numbered_name(name, n));
        if (entry_exists(target)) continue;
        // Runs between the test and the creation, and again for each further name tried, so it can
        // be called more than once for one source.
        if (before_create) before_create(target);
        // Created exclusively: a name taken since the test above is left
        // alone and the next number tried.
        platform::ErrorOr<bool> copied = platform::copy_to_new_path(source.native(), target);
        // An error ends this source at once; only a taken name, reported as false, leads to
        // another try.
        if (!copied) return std::unexpected(copied.error().text());
        if (*copied) return fs::path(std::move(target));
    }
}

} // namespace

TreeCopyResult copy_tree_items_job(const TreeCopyRequest& request) {
    return copy_tree_items_job(request, nullptr);
}

TreeCopyResult copy_tree_items_job(const TreeCopyRequest& request,
                                   const std::function<void(const fs::path&)>& before_create) {
    TreeCopyResult result;
    for (const fs::path& source : request.sources) {
        CopyOutcome outcome = copy_one(source, request, before_create);
        if (outcome) {
            result.copies.push_back(std::move(*outcome));
            continue;
        }
        // The message carries the source's name because the caller shows it by itself, without
        // knowing which source failed.
        result.failures.push_back(i18n::format_message_current(
            "workspace-tree-copy-failed", i18n::MessageArgs()
                                              .set("name", platform::path_file_name_lossy(source))
                                              .set("error", std::move(outcome.error()))));
    }
    return result;
}

TreeListingJobResult list_tree_dirs_job(std::vector<uint64_t> generations,
                                        const workspace::TreeListingRequest& scan) {
    // The generations come back unchanged beside the listing, so whoever receives the result still
    // has the numbers the request was made with.
    return {std::move(generations), workspace::read_listed_dirs(scan)};
}

} // namespace zand::app
