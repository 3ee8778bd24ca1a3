#pragma once
// Regular expressions over UTF-8 text, through PCRE2. Every pattern is
// compiled with a match limit and a depth limit, so a hostile pattern (one
// read from a project's files, or typed into a search) ends its search with
// RegexStatus::LimitExceeded instead of running for minutes; callers decide
// what such a search means (usually: no match).
//
// Offsets are bytes of the subject. Subjects must be valid UTF-8 unless the
// pattern was compiled without RegexSyntax::Utf, or with
// RegexSyntax::InvalidUtf.
//
// Two roles serve searches typed by users (compile_regex_role): the plain
// role takes only patterns an engine without backtracking could run, checked
// by our own parser (regex_syntax.h), and refuses the rest with a message
// that says "not supported"; the backtracking role takes whatever the library
// accepts, and gives up after 1,000,000 steps of one search.
//
// Threads: a compiled Regex is immutable; any number of threads may search
// with it (and with its copies, which share the compiled code) at once.

#include "zand-platform/error.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zand::platform {

// Bounds of one search: backtracking steps (PCRE2's match limit) and nested
// backtracking frames (its depth limit).
struct RegexLimits {
    uint32_t match_limit = 1000000;
    uint32_t depth_limit = 10000;
};

// Compile options, combined with |.
enum class RegexSyntax : uint32_t {
    None = 0,
    Utf = 1,       // the pattern and subjects are UTF-8; classes and "." work on chars
    Caseless = 2,  // letters match either case (Unicode case folding with Utf)
    Multiline = 4, // ^ and $ match at line starts and ends
    DotAll = 8,    // "." matches a line break too
    Jit = 16,      // compile to machine code where the system allows it (faster searches, slower compile)
    CrLf = 32,     // ^ and $ take CR, LF and CR LF as line ends (CR LF as one)
    InvalidUtf =
        64, // subjects may hold invalid UTF-8, which never matches; no check of the subject per search
};
constexpr RegexSyntax operator|(RegexSyntax a, RegexSyntax b) {
    return RegexSyntax(uint32_t(a) | uint32_t(b));
}
constexpr bool has_flag(RegexSyntax set, RegexSyntax flag) {
    return (uint32_t(set) & uint32_t(flag)) != 0;
}

enum class RegexStatus : uint8_t {
    Matched,
    NoMatch,
    LimitExceeded, // the match or depth limit was reached: the answer is unknown
    Failed,        // any other failure of the engine (an invalid subject, out of memory)
};

// The outcome of one search. Group 0 is the whole match; a group that took no
// part in the match is none.
struct RegexMatch {
    RegexStatus status = RegexStatus::NoMatch;
    std::vector<std::optional<std::pair<size_t, size_t>>> groups; // byte ranges [start, end)

    bool matched() const { return status == RegexStatus::Matched; }
    size_t start() const { return groups.at(0)->first; }
    size_t end() const { return groups.at(0)->second; }
};

// The whole match alone, without groups: nothing is allocated.
struct RegexSpan {
    RegexStatus status = RegexStatus::NoMatch;
    size_t start = 0, end = 0;
    bool matched() const { return status == RegexStatus::Matched; }
};

class Regex {
  public:
    // The pattern's error says what is wrong and at which byte offset.
    static ErrorOr<Regex> compile(std::string_view pattern, RegexSyntax syntax = RegexSyntax::Utf,
                                  RegexLimits limits = {});

    // A match that starts exactly at `offset`.
    RegexMatch match_at(std::string_view subject, size_t offset) const;
    // The leftmost match that starts at or after `offset`.
    RegexMatch find(std::string_view subject, size_t offset = 0) const;
    // A match of the whole subject (anchored at both ends).
    RegexMatch match_whole(std::string_view subject) const;

    // The same, without the groups.
    RegexSpan find_span(std::string_view subject, size_t offset = 0) const;

    // Capturing groups, not counting group 0.
    uint32_t capture_count() const;
    // The number of the group of that name (the first, for a duplicated name).
    std::optional<uint32_t> group_number(std::string_view name) const;

  private:
    struct Compiled;
    explicit Regex(std::shared_ptr<const Compiled> compiled) : m_compiled(std::move(compiled)) {}
    RegexMatch run(std::string_view subject, size_t offset, uint32_t options) const;
    std::shared_ptr<const Compiled> m_compiled;
};

// Literal text as a pattern that matches exactly it: every char with a
// meaning in patterns is escaped.
std::string regex_escape(std::string_view text);

enum class RegexRole : uint8_t { Plain, Backtracking };
// The library's own default match limit: the plain role's bound, so a
// pattern that makes even that role backtrack without end gives up too.
inline constexpr RegexLimits PLAIN_ROLE_LIMITS{.match_limit = 10000000, .depth_limit = 10000000};
// The backtracking role's steps per search; no other bound.
inline constexpr RegexLimits BACKTRACKING_ROLE_LIMITS{.match_limit = 1000000, .depth_limit = 1000000};

// Compiles a search pattern in a role, with Utf, InvalidUtf and Jit added to
// the syntax. The plain role refuses a construct it lacks with a message that
// holds "not supported", and a pattern with a syntax error with the library's
// message. Class subtraction ("[X--Y]") means a char of X not in Y in both.
ErrorOr<Regex> compile_regex_role(std::string_view pattern, RegexRole role, RegexSyntax syntax);

} // namespace zand::platform
