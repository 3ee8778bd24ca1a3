#pragma once
// The window's side of project search: the query, the running search and
// the result groups sorted by label, with a running total and a revision
// that rises with every change. Merges what a search delivers, applies a
// refresh of listed files as one change, searches one file again, removes
// files or matches.
//
// Threads: the window's thread alone; the only state shared with the
// search threads is inside the ProjectSearch.

#include "zand-workspace/natural_order.h"
#include "zand-workspace/project_search.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zand::workspace {

enum class SearchErrorKind : uint8_t { Regex, Pattern };

struct SearchError {
    SearchErrorKind kind = SearchErrorKind::Pattern;
    std::string text;
};

struct SearchResults {
    std::optional<SearchError> error;
    std::optional<ProjectSearch> search;
    std::vector<FileMatches> files; // in result order
    std::string root;
    std::optional<SearchQuery> query;
    std::optional<editor::SearchMatcher> matcher;
    std::optional<SearchWaker> waker;
    uint64_t total = 0;
    uint64_t revision = 0;
    bool limit_reached = false;
};

// Takes every waiting message and merges them; whether anything visible changed.
bool poll_project_search(SearchResults& results);
bool merge_search_batch(SearchResults& results, std::vector<FileMatches> batch, bool done);
// Sorts the batch, adds its counts to the total and merges it into the list
// (a batch's group before an equal label of the list).
void sort_file_results(std::vector<FileMatches>& files, uint64_t& total, std::vector<FileMatches> batch);
// The groups of every path in the set replaced by the new ones.
void remove_results_in_set(SearchResults& results, const platform::PathSet& paths,
                           std::vector<FileMatches> groups);
// Searches one file again (its open text when given) and puts the outcome
// in place.
void research_file(SearchResults& results, const std::string& path,
                   std::shared_ptr<const editor::DocumentText> text);
void remove_file_results(SearchResults& results, std::string_view path);
void remove_match_result(SearchResults& results, std::string_view path, size_t index);
// Stops a running search and clears the record but its root.
void cancel_project_search(SearchResults& results);

// Starts a refresh of listed files: a new one when no search runs; when a
// refresh runs, one that takes over its paths and texts; none while a full
// search runs (its results would be lost).
void start_listed_refresh(SearchResults& results, std::vector<std::string> paths, OpenDocumentTexts texts,
                          const SearchSeams& seams = {});

} // namespace zand::workspace
