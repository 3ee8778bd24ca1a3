#pragma once
// A window's find state: the query of its find bar with the three toggles, the
// compiled matcher, and the matches in the active document (at most
// MAX_FIND_MATCHES), brought up to date a slice at a time by advance: after an
// edit from the first changed line when the document's change log covers
// every edit since the last scan, else from the start.
//
// Threads: main thread only.

#include "zand-editor/find/find_scan.h"
#include "zand-editor/find/search_matcher.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zand::editor {

class Document;

// The query and toggles a matcher was built from.
struct BuiltQuery {
    std::string text;
    bool case_sensitive = false;
    bool whole_word = false;
    bool regex = false;
    bool operator==(const BuiltQuery&) const = default;
};

struct SearchState {
    std::optional<uint64_t> current; // index into matches, kept by the editor pane
    bool results_valid = false;
    uint64_t scan_doc_id = 0;
    uint64_t scan_version = 0;
    bool scanning = false;
    uint64_t next_line = 0;
    uint64_t next_char = 0;
    bool gave_up = false;
    uint64_t gave_up_line = 0;
    std::string query;
    std::string replacement;
    std::vector<FindMatch> matches;
    std::vector<uint64_t> matching_lines;
    std::optional<BuiltQuery> built_query;
    std::optional<std::string> error;
    std::optional<SearchMatcher> matcher;
    bool case_sensitive = false;
    bool whole_word = false;
    bool regex = false;
    // The clock of the 8 ms slices, and the work one slice may do.
    FindClock clock = [] { return std::chrono::steady_clock::now(); };
    FindSliceBudget slice_budget;

    FindQuery find_query() const { return {query, case_sensitive, whole_word, regex}; }

    // Rebuilds the matcher when the query or a toggle changed since the last
    // build, and then empties the results.
    void refresh_matcher();
    // Brings the results up to date with the document and scans on: one
    // slice of at most about 8 ms and slice_budget's work for a single-line
    // query (scanning stays set when more is to come), the whole text at once
    // for a multi-line one.
    void advance(const Document& document);

  private:
    void clear_results();
    void scan_lines(const Document& document);
    void scan_joined(const Document& document);
};

} // namespace zand::editor
