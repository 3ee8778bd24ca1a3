#pragma once
// Go to definition without parsing: one set of line patterns, the same for
// every language, that recognise the usual forms of declarations, bindings
// and assignments around an escaped name. A word's alternatives are joined
// into one expression (each alternative its own named group "k0" to "k19")
// and compiled once by the plain regex role, so testing a line costs one
// search.
//
// Threads: a matcher is immutable once made; any thread may test lines.

#include "zand-platform/regex.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zand::syntax {
struct Language;
}

namespace zand::navigation {

enum class DefinitionKind : uint8_t {
    Declaration = 0,
    Binding = 1,    // let, var, local, my, ...
    Assignment = 2, // a name assigned at a line start
};

struct DefinitionFragment {
    // While patterns are built: the alternative's pattern. In a finished
    // matcher: its group name ("k" and the index).
    std::string text;
    // The alternative does not count after a statement keyword ("return foo(").
    bool reject_after_keyword = false;
    DefinitionKind kind = DefinitionKind::Declaration;
};

struct DefinitionHit {
    uint64_t column = 0; // chars of the line before the name
    DefinitionKind kind = DefinitionKind::Declaration;
    bool indented = false; // the line's first char is White_Space
    bool operator==(const DefinitionHit&) const = default;
};

// The index of the indented-assignment alternative, asked for separately:
// the project search leaves it out (it would list every local assignment).
inline constexpr size_t INDENTED_ASSIGNMENT_FRAGMENT = 19;

struct DefinitionPatterns {
    // The alternatives for a word, in order (19, or 20 with the indented
    // assignment), each holding "(?P<NAME>" around the escaped word.
    static std::vector<DefinitionFragment> fragments(std::string_view word, bool with_indented_assignment);
};

// The alternatives joined by "|", each group renamed "k" + index, "(?i)" in
// front when asked. The project search takes this text as a regex query.
std::string join_definition_fragments(const std::vector<DefinitionFragment>& fragments, bool case_insensitive);

class DefinitionMatcher {
  public:
    // None for a word that cannot be a name (empty, or holding White_Space)
    // and for a pattern the plain role refuses.
    static std::optional<DefinitionMatcher> new_matcher(std::string_view word, bool with_indented_assignment,
                                                        bool case_insensitive);

    // Tests one line (a trailing CR or LF is ignored).
    std::optional<DefinitionHit> match_line(std::string_view line) const;

    std::string word;
    std::vector<DefinitionFragment> fragments;
    platform::Regex regex;
    bool case_insensitive = false;

  private:
    DefinitionMatcher(platform::Regex compiled) : regex(std::move(compiled)) {}
    std::vector<uint32_t> m_groups; // the capture number of each fragment's group
};

// The word whose definition or usages are sought.
struct UsageWord {
    std::u32string chars;
    DefinitionMatcher definition;
    const syntax::Language* language = nullptr; // of the document where the search started
    bool case_insensitive = false;

    // The word, as a whole word of the origin language, at `column` of a
    // line's chars (without its break); with case_insensitive each char is
    // compared by its full lower-case mapping (find_usages.cpp).
    bool occurs_at(std::u32string_view line, uint64_t column) const;
};

// The 33 statement keywords after which a C-like function head is a call.
bool is_statement_keyword_before_name(std::string_view word);

} // namespace zand::navigation
