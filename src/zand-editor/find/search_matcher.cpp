/*
 * Compiles a find query into a matcher and holds the helpers that searching with it needs.
 * build_search_regex picks the cheapest engine that can run the query: a byte search, then the
 * plain regex engine, then the backtracking one. For single-line regexes it also tries to attach a
 * prefilter, a cheaper pattern that line_may_match uses to rule out lines before the real search.
 * That prefilter comes from the parsed pattern, either as its longest required literal or as a
 * looser pattern that derive writes. A prefilter may let too many lines through, but rejecting a
 * line that matches would lose results.
 */
#include "zand-editor/find/search_matcher.h"

#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cstring>

namespace zand::editor {

using platform::Regex;
using platform::RegexNode;
using platform::RegexNodeKind;
using platform::RegexRole;
using platform::RegexSyntax;

SearchMatcher SearchMatcher::substring(std::string needle, bool whole_word) {
    SearchMatcher m;
    m.m_engine = MatcherEngine::Substring;
    m.m_finder = platform::SubstringFinder(std::move(needle));
    m.whole_word = whole_word;
    return m;
}

SearchMatcher SearchMatcher::regular(Regex regex, MatcherEngine engine, bool whole_word, bool regex_option,
                                     bool multi_line) {
    SearchMatcher m;
    m.m_engine = engine;
    m.m_regex = std::move(regex);
    m.whole_word = whole_word;
    m.regex_option = regex_option;
    m.multi_line = multi_line;
    return m;
}

// Searching from exactly the end of the haystack is allowed, so an empty match there can still be
// found; past the end gives no match.
FindAt SearchMatcher::find_at(std::string_view haystack, size_t from) const {
    if (from > haystack.size()) return {};
    // Only the substring engine leaves the regex unset.
    if (!m_regex) {
        size_t at = m_finder.find(haystack, from);
        if (at == platform::SubstringFinder::npos) return {};
        return {FindStatus::Found, at, at + m_finder.needle().size()};
    }
    platform::RegexSpan span = m_regex->find_span(haystack, from);
    switch (span.status) {
    case platform::RegexStatus::Matched:
        return {FindStatus::Found, span.start, span.end};
    case platform::RegexStatus::LimitExceeded:
        // Kept apart from "no match", because the rest of the line was not proved to be free of
        // matches.
        return {FindStatus::GaveUp};
    default:
        return {};
    }
}

bool SearchMatcher::line_may_match(std::string_view line) const {
    if (!m_line_prefilter) return true;
    // A prefilter that gives up proves nothing.
    return m_line_prefilter->find_span(line).status != platform::RegexStatus::NoMatch;
}

// Decides whether the query has to see several lines at once. A real line break counts in a
// literal query too, while the escapes count only in a regex. Chars are skipped in pairs after a
// backslash, so an escaped backslash followed by "n" is not taken for a line break.
bool query_is_multi_line(const FindQuery& query) {
    const std::string_view text = query.text;
    if (text.find('\n') != std::string_view::npos) return true;
    if (!query.regex) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) continue;
        char next = text[i + 1];
        // \W matches any char that is not a word char, a line break included.
        if (next == 'n' || next == 'r' || next == 'W') return true;
        ++i; // an escaped char, a backslash included, is taken with it
    }
    return false;
}

namespace {

// A pattern that fails to compile is not an error for the user: without a prefilter,
// line_may_match lets every line through to the real matcher.
std::optional<Regex> compile_prefilter(std::string_view pattern, bool case_sensitive) {
    RegexSyntax syntax = RegexSyntax::Multiline | RegexSyntax::CrLf;
    if (!case_sensitive) syntax = syntax | RegexSyntax::Caseless;
    auto compiled = platform::compile_regex_role(pattern, RegexRole::Plain, syntax);
    if (!compiled) return std::nullopt;
    return std::move(*compiled);
}

bool is_word_char(char32_t c) {
    return c == U'_' || platform::is_alphabetic(c) || platform::is_numeric(c);
}

// A piece that is plain text of its own: it can be joined to the next one
// without either changing meaning.
bool is_plain_text(const RegexNode& node) {
    if (node.kind != RegexNodeKind::Piece || node.text.empty()) return false;
    // Besides the regex operators this holds blanks and "#", which extended mode ignores or reads
    // as the start of a comment.
    static constexpr std::string_view special = "\\[(.)|*+?{}^$# \t\r\n";
    return node.text.find_first_of(special) == std::string::npos;
}

// Where the run of plain text pieces with the same flags that starts at
// `start` ends, and the run's text.
size_t plain_run_end(const std::vector<RegexNode>& pieces, size_t start) {
    size_t end = start + 1;
    while (end < pieces.size() && is_plain_text(pieces[end]) && pieces[end].flags == pieces[start].flags)
        ++end;
    return end;
}
std::string plain_run(const std::vector<RegexNode>& pieces, size_t start, size_t end) {
    std::string run;
    for (size_t i = start; i < end; ++i)
        run += pieces[i].text;
    return run;
}

// Both flags are always spelled out, on or off, so the options the prefilter is compiled with
// can't change the piece. "foo" with caseless on and dot_all off becomes "(?i-s:foo)"; with both
// off it is "(?-is:foo)".
std::string piece_with_flags(std::string_view text, const platform::RegexFlags& flags) {
    std::string on, off;
    (flags.caseless ? on : off) += 'i';
    (flags.dot_all ? on : off) += 's';
    std::string out = "(?" + on;
    if (!off.empty()) out += "-" + off;
    out += ":";
    out += text;
    out += ")";
    return out;
}

// Appends a pattern for the plain engine that stands in for `node`, replacing what that engine
// can't run with something looser. On false, `out` is left half written and must be thrown away.
bool derive(const RegexNode& node, std::string& out) {
    switch (node.kind) {
    case RegexNodeKind::Empty:
    case RegexNodeKind::LookAround:
    case RegexNodeKind::Keep:
    case RegexNodeKind::Continue:
    case RegexNodeKind::EndTextOrBreak:
    case RegexNodeKind::WordBoundary:
        // These conditions are dropped, not translated: an empty group holds everywhere, so the
        // result can only accept more lines.
        out += "(?:)";
        return true;
    case RegexNodeKind::StartText:
        out += "(?:^)";
        return true;
    case RegexNodeKind::EndText:
        out += "(?:$)";
        return true;
    case RegexNodeKind::StartLine:
        out += "(?m:^)";
        return true;
    case RegexNodeKind::EndLine:
        out += "(?m:$)";
        return true;
    case RegexNodeKind::Piece:
        out += piece_with_flags(node.text, node.flags);
        return true;
    case RegexNodeKind::Concat: {
        out += "(?:";
        for (size_t i = 0; i < node.children.size();) {
            const RegexNode& child = node.children[i];
            if (is_plain_text(child)) {
                // Runs of literal text with the same flags go in one group.
                const size_t end = plain_run_end(node.children, i);
                out += piece_with_flags(plain_run(node.children, i, end), child.flags);
                i = end;
                continue;
            }
            if (!derive(child, out)) return false;
            ++i;
        }
        out += ")";
        return true;
    }
    case RegexNodeKind::Alternation:
        out += "(?:";
        for (size_t i = 0; i < node.children.size(); ++i) {
            if (i > 0) out += "|";
            if (!derive(node.children[i], out)) return false;
        }
        out += ")";
        return true;
    case RegexNodeKind::Group:
        // The capture itself is not kept, as the prefilter only answers whether a line can match.
        return derive(node.children.at(0), out);
    case RegexNodeKind::Repeat:
        // The extra group makes the count apply to the whole child: "ab" repeated two to five
        // times gives "(?:(?-is:ab)){2,5}", and without an upper limit the count is "{2,}".
        out += "(?:";
        if (!derive(node.children.at(0), out)) return false;
        out += ")";
        if (node.max == platform::REGEX_UNBOUNDED)
            out += "{" + std::to_string(node.min) + ",}";
        else
            out += "{" + std::to_string(node.min) + "," + std::to_string(node.max) + "}";
        return true;
    case RegexNodeKind::Backref:
        // What the group captured is not known here, so any run within the line is accepted, the
        // empty one included.
        out += "(?:[^\\n]*)";
        return true;
    case RegexNodeKind::LineBreak:
    case RegexNodeKind::Conditional:
    case RegexNodeKind::Subroutine:
    case RegexNodeKind::Verb:
    case RegexNodeKind::Callout:
        // Nothing looser is offered for these, so one of them anywhere in the part being
        // translated makes the whole derivation fail.
        return false;
    }
    return false;
}

// A run of literal text that every match holds, and whether it is read
// without regard to case.
struct RequiredText {
    std::string text;
    bool caseless = false;
    bool operator==(const RequiredText&) const = default;
};

// The literal runs every match of `node` holds, as far as its tree shows
// them: all of a sequence's, those common to every alternative, none of an
// optional part or of anything looked around.
std::vector<RequiredText> required_texts(const RegexNode& node) {
    switch (node.kind) {
    case RegexNodeKind::Piece:
        if (is_plain_text(node)) return {{node.text, node.flags.caseless}};
        return {};
    case RegexNodeKind::Group:
        return node.children.empty() ? std::vector<RequiredText>{} : required_texts(node.children[0]);
    case RegexNodeKind::Repeat:
        // A part that may occur zero times guarantees nothing. Otherwise the child's texts are
        // required once: "ab" repeated three times yields "ab", not "ababab".
        if (node.min == 0 || node.children.empty()) return {};
        return required_texts(node.children[0]);
    case RegexNodeKind::Concat: {
        std::vector<RequiredText> out;
        for (size_t i = 0; i < node.children.size();) {
            const RegexNode& child = node.children[i];
            if (is_plain_text(child)) {
                const size_t end = plain_run_end(node.children, i);
                // Joining neighbours gives a longer and so more selective literal than the single
                // pieces would.
                out.push_back({plain_run(node.children, i, end), child.flags.caseless});
                i = end;
                continue;
            }
            for (RequiredText& text : required_texts(child))
                out.push_back(std::move(text));
            ++i;
        }
        return out;
    }
    case RegexNodeKind::Alternation: {
        if (node.children.empty()) return {};
        // Runs are compared whole, with their case flag. For "(foo|foobar)baz" the alternatives
        // share no equal run, although both contain "foo", so only "baz" is required.
        std::vector<RequiredText> common = required_texts(node.children[0]);
        for (size_t i = 1; i < node.children.size() && !common.empty(); ++i) {
            const std::vector<RequiredText> theirs = required_texts(node.children[i]);
            std::erase_if(
                common, [&](const RequiredText& t) { return std::ranges::find(theirs, t) == theirs.end(); });
        }
        return common;
    }
    // Giving no text for the other kinds is harmless: it only makes the filter weaker.
    default:
        return {};
    }
}

// The longest literal every match holds, as a prefilter: searching for it
// costs far less than the pattern, whose alternatives a line must then pass.
// None when the pattern shows no literal of at least two bytes.
std::optional<Regex> required_text_prefilter(const RegexNode& root, bool case_sensitive) {
    const std::vector<RequiredText> texts = required_texts(root);
    const RequiredText* longest = nullptr;
    for (const RequiredText& t : texts)
        if (!longest || t.text.size() > longest->text.size()) longest = &t;
    if (!longest || longest->text.size() < 2) return std::nullopt;
    platform::RegexFlags flags;
    flags.caseless = longest->caseless;
    // The literal carries its own case flag, so a part the pattern itself marks as caseless stays
    // so in a case-sensitive query.
    return compile_prefilter(piece_with_flags(longest->text, flags), case_sensitive);
}

} // namespace

std::optional<std::string> line_prefilter_pattern(const RegexNode& node) {
    std::string out;
    if (!derive(node, out)) return std::nullopt;
    return out;
}

// Returns the matcher, or an error with a message from one of the regex engines when neither
// accepts the pattern.
ErrorOr<SearchMatcher> build_search_regex(const FindQuery& query) {
    const bool multi_line = query_is_multi_line(query);
    // A literal that contains a line break does not take this path; it is escaped and compiled
    // below, so that the matcher carries the multi_line flag.
    if (query.case_sensitive && !query.regex && !multi_line)
        return SearchMatcher::substring(query.text, query.whole_word);

    const std::string pattern = query.regex ? query.text : platform::regex_escape(query.text);
    RegexSyntax syntax = RegexSyntax::Utf;
    if (!query.case_sensitive) syntax = syntax | RegexSyntax::Caseless;
    if (multi_line) syntax = syntax | RegexSyntax::Multiline;

    // A failure here is not final, since the pattern may only need features of the backtracking
    // engine. The error is kept for the message below.
    ErrorOr<Regex> plain = platform::compile_regex_role(pattern, RegexRole::Plain, syntax);
    if (plain) {
        SearchMatcher m = SearchMatcher::regular(std::move(*plain), MatcherEngine::Plain, query.whole_word,
                                                 query.regex, multi_line);
        // With \A or \z the pattern is tied to the haystack's ends, which a
        // line of a whole file is not.
        if (!multi_line && pattern.find("\\A") == std::string::npos &&
            pattern.find("\\z") == std::string::npos) {
            std::optional<Regex> prefilter;
            if (auto parsed = platform::parse_regex(pattern, {.caseless = !query.case_sensitive}))
                prefilter = required_text_prefilter(parsed->root, query.case_sensitive);
            // Without a usable literal the pattern serves as its own prefilter, compiled with the
            // prefilter's syntax options.
            m.set_line_prefilter(prefilter ? std::move(prefilter)
                                           : compile_prefilter(pattern, query.case_sensitive));
        }
        return m;
    }
    ErrorOr<Regex> backtracking = platform::compile_regex_role(pattern, RegexRole::Backtracking, syntax);
    if (!backtracking) {
        // When the plain engine merely lacks a feature, its message would not tell the user what
        // is wrong, so the backtracking engine's message is given. Otherwise the plain engine's
        // own message is used.
        const std::string& plain_message = plain.error().message();
        if (plain_message.find("not supported") != std::string::npos)
            return std::unexpected(Error::from_string(backtracking.error().message()));
        return std::unexpected(Error::from_string(plain_message));
    }
    SearchMatcher m = SearchMatcher::regular(std::move(*backtracking), MatcherEngine::Backtracking,
                                             query.whole_word, query.regex, multi_line);
    // line_may_match is given one line at a time, which could wrongly rule out a match that spans
    // several.
    if (!multi_line) {
        auto parsed = platform::parse_regex(pattern, {.caseless = !query.case_sensitive});
        if (parsed) {
            // The required literal is tried first; the derived pattern, which follows the whole
            // tree, is built only when there is no such literal.
            if (std::optional<Regex> literal = required_text_prefilter(parsed->root, query.case_sensitive))
                m.set_line_prefilter(std::move(literal));
            else if (auto derived = line_prefilter_pattern(parsed->root))
                m.set_line_prefilter(compile_prefilter(*derived, query.case_sensitive));
        }
    }
    return m;
}

// An edge fails only when word chars stand on both sides of it. "cat" in "cats" fails at its end,
// between "t" and "s", while "(" in "a(b" passes, since "(" is no word char. An empty match
// between two letters fails as well. A missing or malformed neighbour counts as no word char.
bool is_whole_word_match(std::string_view haystack, size_t start, size_t end) {
    auto char_at = [&](size_t at) -> std::optional<char32_t> {
        if (at >= haystack.size()) return std::nullopt;
        platform::Utf8Step step = platform::utf8_decode(haystack, at);
        if (!step.valid) return std::nullopt;
        return step.cp;
    };
    auto char_before = [&](size_t at) -> std::optional<char32_t> {
        if (at == 0 || at > haystack.size()) return std::nullopt;
        size_t len = platform::utf8_prev_len(haystack, at);
        if (len == 0 || len > at) return std::nullopt;
        platform::Utf8Step step = platform::utf8_decode(haystack, at - len);
        // The char decoded from there must end exactly at `at`; otherwise it is not the one just
        // before it.
        if (!step.valid || step.len != len) return std::nullopt;
        return step.cp;
    };
    auto word = [](std::optional<char32_t> c) { return c && is_word_char(*c); };
    if (word(char_before(start)) && word(char_at(start))) return false;
    if (word(char_at(end)) && word(char_before(end))) return false;
    return true;
}

// The bytes to move on by to reach the next char: 2 at "é", and never 0, so a search loop that
// steps by it can't stand still, even at the end of the text.
size_t find_step_len(std::string_view haystack, size_t at) {
    if (at >= haystack.size()) return 1;
    platform::Utf8Step step = platform::utf8_decode(haystack, at);
    return step.len == 0 ? 1 : step.len;
}

// Needs matches whose starts and ends both ascend, as both cuts are binary searches. With matches
// 0-2, 5-8 and 10-12, the range 2 to 10 gives only 5-8: a match that merely touches either end is
// left out, and so is an empty match at `from`.
std::span<const FindMatch> matches_in_range(std::span<const FindMatch> matches, uint64_t from, uint64_t to) {
    auto first = std::partition_point(matches.begin(), matches.end(),
                                      [&](const FindMatch& m) { return m.end <= from; });
    auto last = std::partition_point(first, matches.end(), [&](const FindMatch& m) { return m.start < to; });
    return {first, last};
}

} // namespace zand::editor
