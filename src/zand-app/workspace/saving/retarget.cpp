// A renamed or moved file or folder: every record of the window keyed by a
// path under it follows, so that a later save writes to the new place.

#include "zand-app/app/app.h"
#include "zand-app/app/state/close_request.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-editor/document_list.h"
#include "zand-platform/path_components.h"
#include "zand-workspace/file_index.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zand::app {

namespace {

// `path` with its leading `from` replaced by `to`; none when it does not
// lie under `from` (component by component).
std::optional<std::filesystem::path> moved_path(const std::filesystem::path& path,
                                                const std::filesystem::path& from,
                                                const std::filesystem::path& to) {
    if (!platform::path_starts_with(path.native(), from.native())) return std::nullopt;
    std::vector<std::string_view> parts = platform::path_components(path.native());
    const size_t skip = platform::path_components(from.native()).size();
    std::filesystem::path result = to;
    for (size_t i = skip; i < parts.size(); ++i)
        result /= std::string(parts[i]);
    return result;
}

} // namespace

void App::retarget_moved_path(const std::filesystem::path& from, const std::filesystem::path& to) {
    auto move_in_place = [&](std::filesystem::path& path) {
        if (std::optional<std::filesystem::path> moved = moved_path(path, from, to)) path = std::move(*moved);
    };
    for (editor::Document& doc : documents.documents)
        if (doc.path)
            if (std::optional<std::filesystem::path> moved = moved_path(*doc.path, from, to))
                doc.apply_path_settings(std::move(*moved));

    std::map<std::filesystem::path, std::vector<uint64_t>>& bookmarks = documents.bookmarks_by_path;
    std::vector<std::pair<std::filesystem::path, std::vector<uint64_t>>> taken;
    for (auto it = bookmarks.begin(); it != bookmarks.end();) {
        if (std::optional<std::filesystem::path> moved = moved_path(it->first, from, to)) {
            taken.emplace_back(std::move(*moved), std::move(it->second));
            it = bookmarks.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [path, lines] : taken)
        bookmarks.insert_or_assign(std::move(path), std::move(lines));

    for (std::filesystem::path& path : recent_paths)
        move_in_place(path);
    for (ClosedTab& closed : closed_tabs)
        move_in_place(closed.path);
    for (LocationEntry& entry : navigation.location_history)
        if (entry.path) move_in_place(*entry.path);

    // Quick open finds the new name at once, not after the watcher's pass.
    refresh_file_index_entry({from.native(), to.native()});
    // Results showing the old paths are searched again.
    if (!search_panel.rows.empty()) start_global_search();
    needs_redraw = true;
}

} // namespace zand::app
