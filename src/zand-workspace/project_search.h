#pragma once
// The project search engine: one search of a folder (or of a list of files)
// on a worker-pool thread and up to three helpers, streaming one FileMatches
// per file to the window over the search's own channel and waking it at most
// every 50 ms, stopping by itself at 20,000 matches.
//
// Threads: a ProjectSearch belongs to the window's thread. The job's threads
// share the path queue of a list search or the folders still to read of a
// folder search (one mutex), the last-wake time (another; never two held),
// and atomics for the match counter and the cancel and limit flags; each has
// its own sender, matcher copy, read buffer and, in a folder search, ignore
// stack.

#include "zand-editor/document_text.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-git/ignore_matcher.h"
#include "zand-platform/channel.h"
#include "zand-platform/main_wake.h"
#include "zand-platform/path_set.h"
#include "zand-workspace/search_file.h"
#include "zand-workspace/workspace_ignore.h"

#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zand::workspace {

inline constexpr uint64_t MAX_SEARCH_MATCHES = 20000;
inline constexpr std::chrono::milliseconds SEARCH_WAKE_INTERVAL{50};
inline constexpr size_t SEARCH_QUEUE_LIMIT = 1024;

// What the user asked for, as typed.
struct SearchQuery {
    std::string text;
    std::string include;
    std::string exclude;
    bool case_sensitive = false;
    bool whole_word = false;
    bool regex = false;
    editor::FindQuery find_query() const { return {text, case_sensitive, whole_word, regex}; }
    bool operator==(const SearchQuery&) const = default;
};

// The include and exclude patterns of one search, as gitignore-style rules
// relative to the folder (an include rule is a plain line, an exclude rule a
// "!" line): the last matching rule decides.
class GlobFilter {
  public:
    GlobFilter() = default;
    // The rules in order, for tests and callers that show them.
    const std::vector<std::string>& rules() const { return m_rules; }
    bool has_include() const { return m_has_include; }
    // Take (an include rule), Leave (an exclude rule, or a file no rule
    // takes while includes exist) or Default (the ignore files decide).
    WalkFilterVerdict decide(std::string_view relative, WalkKind kind) const;

  private:
    friend std::expected<GlobFilter, std::string> build_glob_filters(std::string_view, std::string_view,
                                                                     std::string_view);
    std::vector<std::string> m_rules;
    git::IgnoreMatcher m_matcher;
    bool m_has_include = false;
};

// Compiles the include and exclude texts (items split at ","); the error is
// the message to show.
std::expected<GlobFilter, std::string> build_glob_filters(std::string_view root, std::string_view include,
                                                          std::string_view exclude);

// False for the always-hidden names, files and folders alike.
bool is_searchable_name(std::string_view name);

// Unsaved texts of open documents, searched instead of their files.
using OpenDocumentTexts =
    std::shared_ptr<const platform::PathMap<std::shared_ptr<const editor::DocumentText>>>;

struct FolderScope {
    GlobFilter filter;
};
// The whole folder, or listed files searched as given (no ignore files,
// always-hidden names or patterns apply to them).
using SearchScope = std::variant<FolderScope, std::vector<std::string>>;

// A refresh of listed files: what it received so far, the paths it
// refreshes and the texts it searches.
struct RefreshScope {
    std::vector<FileMatches> received;
    platform::PathSet paths;
    OpenDocumentTexts texts;
};

struct SearchDone {};
using SearchMessage = std::variant<FileMatches, SearchDone>;

using SearchWaker = platform::MainWake;
using SearchInstant = std::chrono::steady_clock::time_point;

// Seams for tests: the machine's parallelism, the clock of the wakes, and
// the helper count the job settled on.
struct SearchSeams {
    std::optional<size_t> parallelism;
    std::function<SearchInstant()> clock;
    std::function<void(size_t helpers)> on_helpers;
};

// The window's handle of a running search. Dropping it cancels the search.
class ProjectSearch {
  public:
    ProjectSearch(platform::Receiver<SearchMessage> receiver, std::shared_ptr<std::atomic<bool>> cancel,
                  std::shared_ptr<std::atomic<bool>> limit, std::optional<RefreshScope> refresh);
    ProjectSearch(ProjectSearch&&) noexcept = default;
    ProjectSearch& operator=(ProjectSearch&&) = delete;
    ~ProjectSearch();

    platform::Received<SearchMessage> try_recv() { return m_receiver.try_recv(); }
    bool limit_reached() const { return m_limit->load(); }
    std::optional<RefreshScope>& refresh() { return m_refresh; }
    // Paths searched again while this full search runs: its later groups
    // for them are dropped.
    platform::PathSet& researched() { return m_researched; }

  private:
    platform::Receiver<SearchMessage> m_receiver;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    std::shared_ptr<std::atomic<bool>> m_limit;
    std::optional<RefreshScope> m_refresh;
    platform::PathSet m_researched;
};

struct SearchResults;

// Starts a search of the record's folder with its matcher and waker (none
// without both) and puts it in the record's slot, dropping the one there.
void start_project_search(SearchResults& results, SearchScope scope, OpenDocumentTexts texts,
                          std::optional<RefreshScope> refresh, const SearchSeams& seams = {});

} // namespace zand::workspace
