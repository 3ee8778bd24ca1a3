#pragma once
// The project search panel's state besides its four fields (App::search_fields):
// toggles, results, the flat display rows with a selection that names a
// row by what it shows, scroll, and the fold animation of one file group.
// Main thread only.

#include "zand-app/kit/animation.h"
#include "zand-platform/path_set.h"
#include "zand-workspace/search_results.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zand::app {

enum class SearchRowKind : uint8_t { File = 0, Match = 1 };

// A display row: a file group's row or one of its matches (match 0 for a
// file row).
struct SearchRow {
    SearchRowKind kind = SearchRowKind::File;
    size_t file = 0;
    size_t match = 0;
    bool operator==(const SearchRow&) const = default;
};

struct SearchSelection {
    std::string path;
    SearchRowKind kind = SearchRowKind::File;
    size_t match = 0;
    bool operator==(const SearchSelection&) const = default;
};

// One file group folding or unfolding: the rows with the group's matches
// (the old ones when folding, the new ones when unfolding).
struct SearchCollapseAnimation {
    std::vector<SearchRow> rows;
    Animation animation;
    size_t file_row = 0;
    size_t matches = 0;
    bool opening = false;
};

struct SearchPanel {
    bool case_sensitive = false, whole_word = false, regex = false;
    bool replace_shown = false, filters_shown = false;
    // Boxed: a running search cannot be assigned over, and the window
    // record must move.
    std::unique_ptr<workspace::SearchResults> results = std::make_unique<workspace::SearchResults>();
    std::vector<SearchRow> rows;
    std::optional<uint64_t> rows_revision;
    platform::PathSet collapsed;
    std::optional<SearchSelection> selection;
    float scroll = 0;
    std::optional<SearchCollapseAnimation> collapse_animation;

    // Selects row `row`, or nothing past the end.
    void select_row(size_t row);
    // The row the selection stands for now.
    std::optional<size_t> row_target() const;
};

// The rows of the results: each group's file row followed by its matches
// unless the group is folded.
void rebuild_search_rows(SearchPanel& panel);
// Every group is folded, and there is at least one.
bool all_result_files_collapsed(const SearchPanel& panel);

} // namespace zand::app
