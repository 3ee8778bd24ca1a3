#pragma once
// Find queries compiled into matchers: a substring finder for a case-sensitive
// literal of one line, else a regular expression in the plain role, or in the
// backtracking role for what the plain role refuses (regex.h). A matcher
// finds the next match at or after a byte offset of a haystack (a line, or a
// whole text joined by LF), and the finding rule turns that into the
// leftmost, non-overlapping, non-empty matches of the haystack.
//
// Threads: a matcher is immutable except for its gave-up flag, an atomic
// shared by all its copies; copies may search on any threads at once.

#include "zand-platform/error.h"
#include "zand-platform/regex.h"
#include "zand-platform/regex_syntax.h"
#include "zand-platform/substring_finder.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zand::editor {

using zand::platform::Error;
using zand::platform::ErrorOr;

// What the user typed and the three toggles.
struct FindQuery {
    std::string text;
    bool case_sensitive = false;
    bool whole_word = false;
    bool regex = false; // false: `text` is literal
};

// A match in a document: chars [start, end), never empty. Lists of matches
// are sorted by start and never overlap.
struct FindMatch {
    uint64_t start = 0;
    uint64_t end = 0;
    bool operator==(const FindMatch&) const = default;
    auto operator<=>(const FindMatch&) const = default;
};

enum class MatcherEngine : uint8_t { Substring, Plain, Backtracking };

enum class FindStatus : uint8_t { Found, None, GaveUp };
// One answer of SearchMatcher::find_at, in bytes of the haystack.
struct FindAt {
    FindStatus status = FindStatus::None;
    size_t start = 0, end = 0;
};

class SearchMatcher {
  public:
    // A substring finder over the needle's bytes.
    static SearchMatcher substring(std::string needle, bool whole_word);
    // A compiled regular expression of either role.
    static SearchMatcher regular(platform::Regex regex, MatcherEngine engine, bool whole_word,
                                 bool regex_option, bool multi_line);

    MatcherEngine engine() const { return m_engine; }
    bool is_regex() const { return m_engine != MatcherEngine::Substring; }
    // The compiled expression; null for a substring finder.
    const platform::Regex* regex() const { return m_regex ? &*m_regex : nullptr; }
    const std::string& needle() const { return m_finder.needle(); }
    // The finder of a substring matcher's needle.
    const platform::SubstringFinder& finder() const { return m_finder; }

    // The leftmost match that starts at or after `from`. A regular expression
    // sees the whole haystack, so anchors and word boundaries at `from` see
    // the text before it.
    FindAt find_at(std::string_view haystack, size_t from) const;

    // The line prefilter: a plain expression that matches somewhere on every
    // line on which the query can match (none: every line may match).
    const std::optional<platform::Regex>& line_prefilter() const { return m_line_prefilter; }
    void set_line_prefilter(std::optional<platform::Regex> prefilter) {
        m_line_prefilter = std::move(prefilter);
    }
    // False only when the prefilter finds the line cannot match.
    bool line_may_match(std::string_view line) const;

    // The engine gave up on a search. Set by any copy; read and reset at once.
    void set_gave_up() const { m_gave_up->store(true, std::memory_order_relaxed); }
    bool take_gave_up() const { return m_gave_up->exchange(false, std::memory_order_relaxed); }
    // For tests: the one flag every copy shares.
    const std::atomic<bool>* gave_up_flag() const { return m_gave_up.get(); }

    bool whole_word = false;
    bool regex_option = false; // the query's `regex` toggle
    bool multi_line = false;

  private:
    SearchMatcher() = default;
    MatcherEngine m_engine = MatcherEngine::Substring;
    platform::SubstringFinder m_finder;
    std::optional<platform::Regex> m_regex;
    std::optional<platform::Regex> m_line_prefilter;
    std::shared_ptr<std::atomic<bool>> m_gave_up = std::make_shared<std::atomic<bool>>(false);
};

// Whether a query is multi-line: it holds an LF, or (as a regular expression)
// a backslash before n, r or W.
bool query_is_multi_line(const FindQuery& query);

// Compiles a query; the error is the text to show. An empty query is the
// caller's to handle (it builds no matcher).
ErrorOr<SearchMatcher> build_search_regex(const FindQuery& query);

// The plain pattern derived from a parsed backtracking pattern that matches
// on every line where the pattern can; none when it cannot be derived.
std::optional<std::string> line_prefilter_pattern(const platform::RegexNode& node);

// Neither end of bytes [start, end) of the haystack continues a word: a word
// char (`_`, Unicode alphabetic or numeric) on both sides of either edge
// fails the match.
bool is_whole_word_match(std::string_view haystack, size_t start, size_t end);

// The finding rule: the matches of a haystack from byte 0, leftmost,
// non-overlapping, non-empty, whole words when asked, each to `on_match`
// (start, end in bytes), which returns false to stop. A search the engine gave
// up on sets the matcher's flag and ends the haystack.
template <class OnMatch>
void find_matches(const SearchMatcher& matcher, std::string_view haystack, OnMatch&& on_match);

// The run of a sorted match list that overlaps chars [from, to).
std::span<const FindMatch> matches_in_range(std::span<const FindMatch> matches, uint64_t from, uint64_t to);

// ---- implementation

size_t find_step_len(std::string_view haystack, size_t at);

template <class OnMatch>
void find_matches(const SearchMatcher& matcher, std::string_view haystack, OnMatch&& on_match) {
    size_t pos = 0;
    for (;;) {
        FindAt hit = matcher.find_at(haystack, pos);
        if (hit.status == FindStatus::None) return;
        if (hit.status == FindStatus::GaveUp) {
            matcher.set_gave_up();
            return;
        }
        if (hit.start == hit.end ||
            (matcher.whole_word && !is_whole_word_match(haystack, hit.start, hit.end))) {
            pos = hit.start + find_step_len(haystack, hit.start);
            if (pos > haystack.size()) return;
            continue;
        }
        if (!on_match(hit.start, hit.end)) return;
        pos = hit.end;
    }
}

} // namespace zand::editor
