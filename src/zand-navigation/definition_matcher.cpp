#include "zand-navigation/definition_matcher.h"

#include "zand-core/text_tests.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>

namespace zand::navigation {

namespace {

using platform::utf8_decode;

constexpr std::string_view NAME_GROUP = "(?P<NAME>";

// Leading qualifier parts such as "a.", "A::" or "self:".
constexpr std::string_view QUALIFIER = R"re((?:[\w$]+(?:\.|::|:))*)re";
constexpr std::string_view SIGIL = "[$@%&]?";
// After a name ending in a word char: no word char, "$", "'", "?", "!" or "-".
constexpr std::string_view END_AFTER_WORD_CHAR = R"re((?:[^\w$'?!-]|$))re";
constexpr std::string_view END_OTHERWISE = R"re((?:\W|$))re";

struct FragmentTemplate {
    std::string_view pattern; // {qualifier}, {sigil}, {word} and {end} to fill in
    DefinitionKind kind;
    bool reject_after_keyword = false;
};

constexpr auto D = DefinitionKind::Declaration;

// clang-format off
constexpr std::array<FragmentTemplate, 20> TEMPLATES = {{
    // A declaration keyword, modifiers or pointer stars, a qualified prefix and a sigil.
    {R"re(\b(?:fn|struct|enum|trait|type|union|mod|const|static|def|defp|defmacro|defmacrop|defguard|defprotocol|defimpl|defdelegate|defmodule|defn-|defn|defmulti|defonce|defrecord|deftype|defstruct|class|interface|func|function|fun|sub|object|typedef|protocol|extension|module|namespace|record|macro_rules!|macro|data|newtype)\s+(?:(?:mut|rec|mutable|inline|private|abstract|static|async)\s+|\*\s*)*{qualifier}{sigil}(?P<NAME>{word}){end})re", D},
    // A function with a receiver in parentheses.
    {R"re(\bfunc\s*\([^)]*\)\s*(?P<NAME>{word}){end})re", D},
    // A preprocessor macro.
    {R"re(#\s*define\s+(?P<NAME>{word}){end})re", D},
    // A shell function.
    {R"re(^(?P<NAME>{word})\s*\(\)\s*\{)re", D},
    // A function or arrow function assigned to a name or a key.
    {R"re((?:^|[^\w$])(?P<NAME>{word})\s*[:=]\s*(?:async\s*)?(?:function\b|\([^)]*\)\s*=>|[\w$]+\s*=>))re", D},
    // A method with a body on the same line.
    {R"re(^\s*(?:(?:public|private|protected|static|async|override|get|set)\s+)*(?P<NAME>{word})\s*\([^)]*\)\s*\{)re", D},
    // A method after access or other modifiers.
    {R"re(^\s*(?:(?:public|private|protected|static|final|abstract|synchronized|override|virtual|inline|internal|open|async|extern|unsafe|sealed|partial)\s+)+[\w<>\[\],.?*&:\s]*\b(?P<NAME>{word})\s*\()re", D},
    // A field or property after modifiers.
    {R"re(^\s*(?:(?:public|private|protected|internal|static|final|readonly|const|volatile|transient|late|required|abstract|override|declare)\s+)+(?:[\w<>\[\],.?]+\s+)*?{sigil}(?P<NAME>{word})\??\s*(?:[:=;{]|$))re", D},
    // A function after a C-like type word.
    {R"re(^\s*(?:void|int|bool|boolean|string|float|double|long|char|short|byte|auto|unsigned)\s+[*&]*(?P<NAME>{word})\s*\()re", D},
    // A C-style function head: return type, optional class qualifier, no semicolon after "(".
    {R"re(^[A-Za-z_][\w:<>,*&\s]*(?:[\s*&]|::)(?P<NAME>{word})\s*\([^;]*$)re", D, true},
    // An attribute accessor symbol.
    {R"re(\battr_(?:reader|writer|accessor)\b[^#]*:(?P<NAME>{word}){end})re", D},
    // A type signature at a line start.
    {R"re(^(?P<NAME>{word})\s+::\s)re", D},
    // A function equation with parameters at a line start.
    {R"re(^(?P<NAME>{word})(?:\s+[a-z_][\w']*)+\s*=(?:[^=]|$))re", D},
    // A function or macro command naming its first argument, keyword in any case.
    {R"re(\b(?i:function|macro)\s*\(\s*(?P<NAME>{word}){end})re", D},
    // A rule target at a line start.
    {R"re(^(?P<NAME>{word})\s*::?(?:\s|$))re", D},
    // A database object creation, keywords in any case, schema parts and quoting.
    {R"re(\b(?i:create)\s+(?:(?i:or\s+replace)\s+)?(?:(?i:temp|temporary|unique|materialized)\s+)?(?i:table|view|function|procedure|index|trigger|type|schema|database|sequence)\s+(?:(?i:if\s+not\s+exists)\s+)?(?:[\w"`]+\.)*["`]?(?P<NAME>{word}){end})re", D},
    // A variable binding.
    {R"re(\b(?:let|var|val|local|my|our|state)\s+(?:(?:mut|rec|mutable|inline|function)\s+)*{sigil}(?P<NAME>{word}){end})re", DefinitionKind::Binding},
    // A typed function head followed by a body or a trailing qualifier.
    {R"re(^\s*[\w<>\[\],.?*&:]+\s+[*&]*(?P<NAME>{word})\s*\([^;]*\)\s*(?:\{|=>|throws\b|const\b|noexcept\b|override\b|->))re", D, true},
    // An assignment at the line start, optionally typed, not a comparison.
    {R"re(^(?P<NAME>{word})\s*(?::[^=]*)?=(?:[^=]|$))re", DefinitionKind::Assignment},
    // The same assignment indented.
    {R"re(^\s+(?P<NAME>{word})\s*(?::[^=]*)?=(?:[^=]|$))re", DefinitionKind::Assignment},
}};
// clang-format on

// Statement keywords: a "name(" after one of them is a call, not a head.
constexpr std::array<std::string_view, 33> STATEMENT_KEYWORDS = {
    "return", "new",  "else", "throw", "await",  "yield",  "case",    "go",     "defer",
    "puts",   "print", "echo", "not",  "and",    "or",     "in",      "of",     "typeof",
    "delete", "raise", "do",   "then", "when",   "if",     "while",   "for",    "switch",
    "catch",  "using", "lock", "sizeof", "default", "export",
};

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

// `_`, alphabetic or numeric.
bool is_name_char(char32_t c) {
    return core::word_char_class(c) == core::WordCharClass::Word;
}

// The word before the name, by the keyword rule: back over white space, "&"
// and "*", then the last piece of the text before, split at non-name chars,
// with one empty last piece dropped.
std::string_view preceding_word(std::string_view line, size_t name_start) {
    size_t p = name_start;
    while (p > 0) {
        size_t len = platform::utf8_prev_len(line, p);
        char32_t c = utf8_decode(line, p - len).cp;
        if (c != U'&' && c != U'*' && !platform::is_white_space(c)) break;
        p -= len;
    }
    size_t end = p;
    if (end > 0) {
        size_t len = platform::utf8_prev_len(line, end);
        if (!is_name_char(utf8_decode(line, end - len).cp)) end -= len;
    }
    size_t start = end;
    while (start > 0) {
        size_t len = platform::utf8_prev_len(line, start);
        if (!is_name_char(utf8_decode(line, start - len).cp)) break;
        start -= len;
    }
    return line.substr(start, end - start);
}

bool holds_white_space(std::string_view word) {
    bool found = false;
    platform::utf8_for_each(word, [&](char32_t c, size_t, size_t) { found = found || platform::is_white_space(c); });
    return found;
}

} // namespace

bool is_statement_keyword_before_name(std::string_view word) {
    return std::find(STATEMENT_KEYWORDS.begin(), STATEMENT_KEYWORDS.end(), word) != STATEMENT_KEYWORDS.end();
}

std::vector<DefinitionFragment> DefinitionPatterns::fragments(std::string_view word, bool with_indented_assignment) {
    std::string escaped = platform::regex_escape(word);
    bool ends_in_name_char = false;
    if (!word.empty()) {
        size_t len = platform::utf8_prev_len(word, word.size());
        ends_in_name_char = is_name_char(utf8_decode(word, word.size() - len).cp);
    }
    std::string_view end = ends_in_name_char ? END_AFTER_WORD_CHAR : END_OTHERWISE;
    std::vector<DefinitionFragment> out;
    size_t count = with_indented_assignment ? TEMPLATES.size() : INDENTED_ASSIGNMENT_FRAGMENT;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::string text(TEMPLATES[i].pattern);
        // The word last: an escaped word may itself hold a brace.
        replace_all(text, "{qualifier}", QUALIFIER);
        replace_all(text, "{sigil}", SIGIL);
        replace_all(text, "{end}", end);
        size_t at = text.find("{word}");
        text.replace(at, 6, escaped);
        out.push_back({std::move(text), TEMPLATES[i].reject_after_keyword, TEMPLATES[i].kind});
    }
    return out;
}

std::string join_definition_fragments(const std::vector<DefinitionFragment>& fragments, bool case_insensitive) {
    std::string out = case_insensitive ? "(?i)" : "";
    for (size_t i = 0; i < fragments.size(); ++i) {
        if (i > 0) out += '|';
        std::string text = fragments[i].text;
        size_t at = text.find(NAME_GROUP);
        if (at != std::string::npos) text.replace(at, NAME_GROUP.size(), fmt::format("(?P<k{}>", i));
        out += text;
    }
    return out;
}

std::optional<DefinitionMatcher> DefinitionMatcher::new_matcher(std::string_view word, bool with_indented_assignment,
                                                                bool case_insensitive) {
    if (word.empty() || holds_white_space(word)) return std::nullopt;
    std::vector<DefinitionFragment> fragments = DefinitionPatterns::fragments(word, with_indented_assignment);
    std::string pattern = join_definition_fragments(fragments, case_insensitive);
    auto compiled = platform::compile_regex_role(pattern, platform::RegexRole::Plain, platform::RegexSyntax::None);
    if (!compiled) return std::nullopt;
    DefinitionMatcher matcher(std::move(*compiled));
    matcher.word = std::string(word);
    matcher.case_insensitive = case_insensitive;
    for (size_t i = 0; i < fragments.size(); ++i) {
        fragments[i].text = fmt::format("k{}", i);
        std::optional<uint32_t> group = matcher.regex.group_number(fragments[i].text);
        if (!group) return std::nullopt;
        matcher.m_groups.push_back(*group);
    }
    matcher.fragments = std::move(fragments);
    return matcher;
}

std::optional<DefinitionHit> DefinitionMatcher::match_line(std::string_view line) const {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    platform::RegexMatch match = regex.find(line);
    if (!match.matched()) return std::nullopt;
    for (size_t i = 0; i < fragments.size(); ++i) {
        uint32_t group = m_groups[i];
        if (group >= match.groups.size() || !match.groups[group]) continue;
        size_t name_start = match.groups[group]->first;
        if (fragments[i].reject_after_keyword &&
            is_statement_keyword_before_name(preceding_word(line, name_start)))
            return std::nullopt;
        bool indented = !line.empty() && platform::is_white_space(utf8_decode(line, 0).cp);
        return DefinitionHit{platform::utf8_char_count(line.substr(0, name_start)), fragments[i].kind, indented};
    }
    return std::nullopt;
}

} // namespace zand::navigation
