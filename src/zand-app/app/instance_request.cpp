// A second start's files and folders: each goes to the window whose folder
// holds it, else to an empty window or a new one, which is then raised.

#include "zand-app/app/app.h"
#include "zand-app/app/app_host.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-editor/document_list.h"
#include "zand-platform/path_components.h"

#include <algorithm>

namespace zand::app {

namespace {

bool is_directory(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// The number of the folder's components when it holds `path`.
std::optional<size_t> containing_depth(const std::filesystem::path& folder,
                                       const std::filesystem::path& path) {
    if (!platform::path_starts_with(path.native(), folder.native())) return std::nullopt;
    return platform::path_components(folder.native()).size();
}

// The window whose folder holds `path` most closely; the later one of two
// equally deep folders.
std::optional<uint32_t> deepest_window_holding(const AppShared& shared, const std::filesystem::path& path) {
    std::optional<uint32_t> found;
    size_t found_depth = 0;
    auto list = shared.window_list.borrow();
    for (const WindowEntry& entry : *list) {
        std::optional<size_t> depth = containing_depth(entry.folder, path);
        if (!depth) {
            std::error_code ec;
            std::filesystem::path canonical = std::filesystem::canonical(entry.folder, ec);
            if (!ec) depth = containing_depth(canonical, path);
        }
        if (depth && (!found || *depth >= found_depth)) {
            found = entry.window_id;
            found_depth = *depth;
        }
    }
    return found;
}

// No folder and no tab: a window a request may take over.
App* empty_window(AppHost& host) {
    auto empty = [](const App& app) { return !app.folder && app.documents.documents.empty(); };
    if (App* key = host.key_window(); key && empty(*key)) return key;
    auto found = std::find_if(host.windows.begin(), host.windows.end(), empty);
    return found == host.windows.end() ? nullptr : &*found;
}

} // namespace

void open_instance_request(AppHost& host, shell::ActiveLoop& loop, std::vector<OpenRequestEntry> entries) {
    std::optional<std::filesystem::path> folder;
    bool folder_given = false;
    for (const OpenRequestEntry& entry : entries)
        if (is_directory(entry.path)) {
            folder = entry.path;
            folder_given = true;
            break;
        }

    std::optional<uint32_t> target;
    if (!folder_given) {
        if (entries.empty()) {
            if (App* key = host.key_window()) target = key->window_id;
        } else {
            // Every entry is a file, or a path that does not exist yet.
            std::filesystem::path file = entries.front().path;
            target = deepest_window_holding(*host.shared, file);
            if (!target) folder = file.parent_path();
        }
    } else {
        target = find_window_with_folder(*host.shared, *folder, std::nullopt);
    }

    if (!target) {
        if (App* empty = empty_window(host)) {
            if (folder) empty->load_folder(*folder);
            target = empty->window_id;
        } else {
            open_new_window(host, loop, folder);
            if (host.focused_known) target = host.focused_id;
        }
    }

    if (!target) return;
    host.focused_known = true;
    host.focused_id = *target;
    App* app = host.find_window(*target);
    if (!app) return;
    for (const OpenRequestEntry& entry : entries) {
        if (is_directory(entry.path)) continue;
        app->open_path(entry.path);
        // A column alone moves nothing.
        if (entry.line) app->go_to_location(*entry.line, entry.column.value_or(0));
    }
    app->first_frame();
}

} // namespace zand::app
