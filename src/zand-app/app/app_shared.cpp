/*
 * Finds the open window that already shows a folder, and lets a caller leave one window out of the
 * lookup.
 */
#include "zand-app/app/state/app_shared.h"

namespace zand::app {

std::optional<uint32_t> find_window_with_folder(const AppShared& shared, const std::filesystem::path& path,
                                                std::optional<uint32_t> exclude) {
    auto list = shared.window_list.borrow();
    for (const WindowEntry& entry : *list) {
        if (exclude && entry.window_id == *exclude) continue;
        if (entry.folder == path) return entry.window_id;
        std::error_code ec;
        auto canonical = std::filesystem::canonical(entry.folder, ec);
        // Only the entry's folder is resolved; `path` is compared as given, so callers wanting
        // symlinks matched pass a canonical path.
        if (!ec && canonical == path) return entry.window_id;
    }
    return std::nullopt;
}

} // namespace zand::app
