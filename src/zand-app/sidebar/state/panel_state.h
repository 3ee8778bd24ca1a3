#pragma once
// What the search view keeps from frame to frame: its replacement preview,
// rebuilt only when the query or the replace text changes, the replacements
// it expanded for the rows painted so far, and text buffers reused so that
// a warm frame allocates nothing. Main thread only.

#include "zand-editor/find/search_matcher.h"
#include "zand-workspace/project_search.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace zand::app {

// What the replacement preview was built for: the query of the listed
// results and the replace text.
struct SearchPreviewKey {
    workspace::SearchQuery query;
    std::string replace;
    bool operator==(const SearchPreviewKey&) const = default;
};

// The summary line's text and what it was formatted from.
struct SearchSummaryKey {
    uint64_t files = 0, total = 0;
    bool more = false, finished = false;
    uint8_t language = 0;
    bool operator==(const SearchSummaryKey&) const = default;
};

struct SearchViewState {
    std::optional<SearchPreviewKey> preview_key;
    // The compiled query, in regex mode only; without it every row shows
    // the replace text itself.
    std::optional<editor::SearchMatcher> preview_matcher;
    // The replace text as the expansion reads it (escapes resolved).
    std::string preview_template;
    // How many times the preview compiled its query.
    uint64_t preview_compilations = 0;
    // Expanded replacements by file and match, for the results' revision
    // `expanded_revision`; control chars shown as spaces.
    std::unordered_map<uint64_t, std::string> expanded;
    uint64_t expanded_revision = 0;

    std::optional<SearchSummaryKey> summary_key;
    std::string summary;
};

} // namespace zand::app
