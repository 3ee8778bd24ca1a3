// The search panel's display rows and its selection, which names a row by
// the file and match it shows so that it survives the rows being rebuilt.

#include "zand-app/workspace/state/search_panel.h"

#include "zand-platform/path_components.h"

namespace zand::app {

// A row out of range clears the selection instead of keeping the old one. What is stored is the
// path, kind and match index, not the row number, so row_target must look the row up again.
void SearchPanel::select_row(size_t row) {
    if (row >= rows.size() || rows[row].file >= results->files.size()) {
        selection.reset();
        return;
    }
    const SearchRow& r = rows[row];
    selection = SearchSelection{results->files[r.file].path, r.kind, r.match};
}

// Finds the file's index by path, then the row with that index. None also comes back when the
// selected match is folded away, since it then has no row, though the selection itself stays.
std::optional<size_t> SearchPanel::row_target() const {
    if (!selection) return std::nullopt;
    const std::vector<workspace::FileMatches>& files = results->files;
    std::optional<size_t> group;
    for (size_t i = 0; i < files.size(); ++i)
        if (platform::paths_equal(files[i].path, selection->path)) {
            group = i;
            break;
        }
    if (!group) return std::nullopt;
    for (size_t k = 0; k < rows.size(); ++k) {
        const SearchRow& r = rows[k];
        if (r.file != *group || r.kind != selection->kind) continue;
        if (r.kind == SearchRowKind::File || r.match == selection->match) return k;
    }
    return std::nullopt;
}

// Match rows follow their file row. With two matches in the first file and a collapsed second one,
// the rows are file, match, match, file. The stored revision lets poll_global_search skip needless
// rebuilds.
void rebuild_search_rows(SearchPanel& panel) {
    panel.collapse_animation.reset();
    panel.rows_revision = panel.results->revision;
    panel.rows.clear();
    const std::vector<workspace::FileMatches>& files = panel.results->files;
    for (size_t i = 0; i < files.size(); ++i) {
        panel.rows.push_back({SearchRowKind::File, i, 0});
        if (platform::path_set_contains(panel.collapsed, files[i].path)) continue;
        for (size_t j = 0; j < files[i].matches.size(); ++j)
            panel.rows.push_back({SearchRowKind::Match, i, j});
    }
}

bool all_result_files_collapsed(const SearchPanel& panel) {
    const std::vector<workspace::FileMatches>& files = panel.results->files;
    // Without this check the loop would find nothing unfolded and report true for an empty list.
    if (files.empty()) return false;
    for (const workspace::FileMatches& file : files)
        if (!platform::path_set_contains(panel.collapsed, file.path)) return false;
    return true;
}

} // namespace zand::app
