#pragma once
// Patterns in git's ignore-file syntax, matched the way git matches them:
// "#" comments, "\#" and "\!" escapes, trailing blanks trimmed unless
// escaped, "!" negation, a trailing "/" for folders only, a leading or inner
// "/" anchoring the pattern to its file's folder (else the name matches at
// any depth), "*" and "?" within one component, classes with ranges, "!" or
// "^" negation and "[:name:]" sets, "**/x", "x/**" and "a/**/b". The last
// matching pattern decides; matching is case-sensitive and by bytes.
//
// Matching costs at most a constant times the path's length times the
// pattern's length, whatever the pattern: globs run as a set of states over
// the path's bytes, never by backtracking.
//
// A matcher is immutable once built; any number of threads may ask it.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::git {

enum class IgnoreVerdict : uint8_t {
    // No pattern matched.
    NoOpinion,
    // The last matching pattern ignores the path.
    Ignore,
    // The last matching pattern is negated ("!"): the path is kept.
    Keep,
};

// A pattern git could never match (an unclosed class, an unknown class name,
// a trailing lone "\"), given where such a pattern is an error.
struct IgnorePatternError {
    // The pattern as given.
    std::string pattern;
    // What is wrong with it, in a few words.
    std::string description;
};

class IgnoreMatcher {
  public:
    struct Token;
    struct Pattern;

    // Matches nothing.
    IgnoreMatcher();
    ~IgnoreMatcher();
    IgnoreMatcher(IgnoreMatcher&&) noexcept;
    IgnoreMatcher& operator=(IgnoreMatcher&&) noexcept;
    IgnoreMatcher(const IgnoreMatcher&);
    IgnoreMatcher& operator=(const IgnoreMatcher&);

    // The lines of one ignore file (LF or CR LF; a leading UTF-8 byte-order
    // mark is skipped). A line git cannot match never matches.
    static IgnoreMatcher parse(std::string_view file_text);
    // The file's lines; a file that is missing, unreadable, not a regular
    // file or over GIT_IGNORE_FILE_LIMIT matches nothing.
    static IgnoreMatcher read_file(const std::string& path);
    // Each pattern read as one line of an ignore file, in order; the first
    // that git could never match is an error.
    static std::expected<IgnoreMatcher, IgnorePatternError> from_patterns(std::span<const std::string> patterns);

    // The verdict on a path relative to the matcher's folder ("/" between
    // components, no leading "/"); `is_folder` says whether it names a folder.
    IgnoreVerdict verdict(std::string_view relative_path, bool is_folder) const;
    // The same, adding the work done to `steps` (bytes times states
    // visited), for tests that bound the cost.
    IgnoreVerdict verdict(std::string_view relative_path, bool is_folder, uint64_t& steps) const;

    bool empty() const;
    // The patterns that can match (blank lines, comments and patterns git
    // could never match are left out).
    size_t size() const;

  private:
    std::vector<Pattern> m_patterns;
};

} // namespace zand::git
