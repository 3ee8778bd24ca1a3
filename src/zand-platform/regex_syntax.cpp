/*
 * Reads a regular expression by recursive descent into a tree of nodes and, in the same pass,
 * writes the pattern text that the library should compile. Alternation calls concat, concat calls
 * atom and then quantifier, and an opening parenthesis leads back to alternation through group and
 * body. They share one read position and one output string; text is copied to the output as it is
 * consumed, and only class subtraction comes out changed. The first failure is kept and moves the
 * position to the end, which stops the loops. A separate walk over the finished tree names a
 * construct that the plain role refuses.
 */
#include "zand-platform/regex_syntax.h"

#include "zand-platform/utf8.h"

#include <cctype>
#include <optional>

namespace zand::platform {
namespace {

// Deep nesting is refused rather than recursed into without end.
constexpr int MAX_DEPTH = 250;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_name_char(char c) {
    return is_alpha(c) || is_digit(c) || c == '_';
}
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

struct ParseFailure {
    std::string what;
};

// Good for one pattern: the position, the output and the failure are not reset. The pattern is
// held as a view, so its text must outlive the parser.
class Parser {
  public:
    explicit Parser(std::string_view pattern) : m_src(pattern) {}

    // To be checked before the tree or the rewritten text is used, since a failed parse leaves
    // both incomplete.
    std::optional<ParseFailure> failure;

    RegexNode parse_all(RegexFlags flags) {
        RegexNode root = alternation(flags, 0);
        // The top level stops at a ")" that no group has claimed, so text left over here means one
        // parenthesis too many, as in "a)b".
        if (!failure && m_pos < m_src.size()) fail("unmatched closing parenthesis");
        return root;
    }
    std::string rewritten;

  private:
    std::string_view m_src;
    size_t m_pos = 0;

    // Keeps the first message, because the jump to the end makes expect_close() fail again for
    // each group still open. After the jump peek() gives a zero byte and take() copies nothing, so
    // most callers can carry on without a check of their own.
    void fail(std::string what) {
        if (!failure) failure = ParseFailure{std::move(what)};
        m_pos = m_src.size();
    }
    bool at_end() const { return m_pos >= m_src.size(); }
    // The zero byte beyond the end looks the same as a real zero byte in the pattern; code that
    // must tell them apart asks at_end() too.
    char peek(size_t ahead = 0) const { return m_pos + ahead < m_src.size() ? m_src[m_pos + ahead] : '\0'; }
    bool looking_at(std::string_view s) const { return m_src.substr(m_pos, s.size()) == s; }
    // Moves past n bytes, copying them to the rewritten pattern.
    std::string_view take(size_t n) {
        // substr cuts n down to what is left, so the position cannot pass the end here. It must
        // not, because substr throws when its start lies beyond the size.
        std::string_view part = m_src.substr(m_pos, n);
        rewritten.append(part);
        m_pos += part.size();
        return part;
    }
    // Falls back to one byte where the decoder reports no length, so that the parser still moves
    // forward.
    size_t char_len() const {
        Utf8Step step = utf8_decode(m_src, m_pos);
        return step.len == 0 ? 1 : step.len;
    }

    static RegexNode leaf(RegexNodeKind kind) {
        RegexNode n;
        n.kind = kind;
        return n;
    }
    static RegexNode piece(std::string text, RegexFlags flags) {
        RegexNode n;
        n.kind = RegexNodeKind::Piece;
        n.text = std::move(text);
        n.flags = flags;
        return n;
    }

    // One set of flags runs by reference through the branches of a group, so an option set in one
    // branch holds in those after it: in "a(?i)b|c" the c is caseless too. A single branch is
    // returned as itself, without an Alternation node around it.
    RegexNode alternation(RegexFlags& flags, int depth) {
        // Plain groups add one level each, so 250 of them inside one another pass and the next one
        // fails.
        if (depth > MAX_DEPTH) {
            fail("nested too deeply");
            return {};
        }
        std::vector<RegexNode> branches;
        branches.push_back(concat(flags, depth));
        while (!failure && peek() == '|' && !at_end()) {
            take(1);
            branches.push_back(concat(flags, depth));
        }
        if (branches.size() == 1) return std::move(branches.front());
        RegexNode n = leaf(RegexNodeKind::Alternation);
        n.children = std::move(branches);
        return n;
    }

    // Stops in front of a "|" or ")" and leaves it there: alternation() takes the first,
    // expect_close() the second.
    RegexNode concat(RegexFlags& flags, int depth) {
        std::vector<RegexNode> items;
        while (!failure && !at_end() && peek() != '|' && peek() != ')') {
            // Goes back to the loop's test because the filler may have run up to the end, a "|" or
            // a ")".
            if (flags.extended && skip_extended_filler()) continue;
            std::optional<RegexNode> atom_node = atom(flags, depth);
            if (failure) break;
            if (!atom_node) continue; // an option setting or a comment
            RegexNode node = std::move(*atom_node);
            // Each quantifier wraps the node built so far, so "a{2}{3}" becomes a Repeat of 3
            // around a Repeat of 2. In extended mode filler may stand between an item and its
            // quantifier: "a +" repeats the a.
            while (!failure) {
                if (flags.extended) skip_extended_filler();
                if (!quantifier(node)) break;
            }
            items.push_back(std::move(node));
        }
        // An empty branch still gets a node, so "a|" is an Alternation with two children.
        if (items.empty()) return leaf(RegexNodeKind::Empty);
        if (items.size() == 1) return std::move(items.front());
        RegexNode n = leaf(RegexNodeKind::Concat);
        n.children = std::move(items);
        return n;
    }

    // Whitespace and comments of extended mode; true when something went.
    bool skip_extended_filler() {
        bool any = false;
        while (!at_end()) {
            if (is_space(peek())) {
                take(1);
                any = true;
            } else if (peek() == '#') {
                size_t nl = m_src.find('\n', m_pos);
                // The line break goes with the comment; without one the comment reaches to the end
                // of the pattern.
                take(nl == std::string_view::npos ? m_src.size() - m_pos : nl + 1 - m_pos);
                any = true;
            } else {
                break;
            }
        }
        return any;
    }

    // A counted quantifier at the current position: "{n}", "{n,}", "{n,m}".
    bool counted(uint32_t& lo, uint32_t& hi, size_t& len) const {
        // Reads ahead with a position of its own and moves nothing, so a brace that forms no
        // count, as in "a{x}", can still be read as literal text by atom().
        size_t p = m_pos + 1;
        auto number = [&](uint32_t& out) {
            size_t start = p;
            uint64_t v = 0;
            while (p < m_src.size() && is_digit(m_src[p])) {
                v = v * 10 + uint64_t(m_src[p] - '0');
                // Tested for each digit, which also keeps v from overflowing on a long run of
                // them.
                if (v > 65535) return false;
                ++p;
            }
            out = uint32_t(v);
            return p > start;
        };
        if (!number(lo)) return false;
        if (p < m_src.size() && m_src[p] == '}') {
            hi = lo;
        } else if (p < m_src.size() && m_src[p] == ',') {
            ++p;
            if (p < m_src.size() && m_src[p] == '}') {
                hi = REGEX_UNBOUNDED;
            } else {
                if (!number(hi) || p >= m_src.size() || m_src[p] != '}') return false;
            }
        } else {
            return false;
        }
        if (p >= m_src.size() || m_src[p] != '}') return false;
        // Counts both braces: for "{2,5}" p stands 4 bytes past the opening one, so len is 5.
        len = p + 1 - m_pos;
        return true;
    }

    // Replaces the node with a Repeat that holds it. False means that no quantifier starts here or
    // that reading it failed; the caller's loop ends either way.
    bool quantifier(RegexNode& node) {
        uint32_t lo = 0, hi = 0;
        size_t len = 1;
        switch (peek()) {
        case '*':
            lo = 0, hi = REGEX_UNBOUNDED;
            break;
        case '+':
            lo = 1, hi = REGEX_UNBOUNDED;
            break;
        case '?':
            lo = 0, hi = 1;
            break;
        case '{':
            if (!counted(lo, hi, len)) return false;
            if (hi != REGEX_UNBOUNDED && hi < lo) {
                fail("numbers out of order in quantifier");
                return false;
            }
            break;
        default:
            return false;
        }
        if (at_end()) return false;
        take(len);
        RegexNode rep = leaf(RegexNodeKind::Repeat);
        rep.min = lo;
        rep.max = hi;
        // The suffix has to be taken before the test for a second quantifier below: in "a*+" the
        // plus makes the star possessive, while in "a*++" the last plus is an error.
        if (peek() == '?') {
            take(1);
            rep.mode = RegexRepeatMode::Lazy;
        } else if (peek() == '+') {
            take(1);
            rep.mode = RegexRepeatMode::Possessive;
        }
        rep.children.push_back(std::move(node));
        node = std::move(rep);
        // A second quantifier right after is an error of the library's.
        if (peek() == '*' || peek() == '+' || peek() == '?')
            fail("quantifier does not follow a repeatable item");
        return true;
    }

    // Returns none without a failure for text that adds no node, such as "(?i)", "(?#...)" or
    // "\E", so the caller must look at failure to tell the two cases apart. A "{" that reaches
    // this point is an ordinary char.
    std::optional<RegexNode> atom(RegexFlags& flags, int depth) {
        char c = peek();
        switch (c) {
        case '(':
            return group(flags, depth);
        case '[': {
            // The node keeps the class as written, so a pattern derived from
            // the tree is read (and rewritten) again like the original.
            const size_t start = m_pos;
            // The returned text is not needed here: char_class() has already put it in the output.
            char_class();
            return piece(std::string(m_src.substr(start, m_pos - start)), flags);
        }
        case '.':
            take(1);
            return piece(".", flags);
        case '^':
            take(1);
            // The multiline option is settled now, through the node kind, because it can change
            // further on in the pattern and this leaf records no flags.
            return leaf(flags.multiline ? RegexNodeKind::StartLine : RegexNodeKind::StartText);
        case '$':
            take(1);
            return leaf(flags.multiline ? RegexNodeKind::EndLine : RegexNodeKind::EndText);
        case '\\':
            return escape(flags);
        case '*':
        case '+':
        case '?':
            fail("quantifier does not follow a repeatable item");
            return std::nullopt;
        default: {
            // Takes a whole char rather than a byte, so that a quantifier after it repeats all the
            // bytes of that char.
            std::string_view ch = take(char_len());
            return piece(std::string(ch), flags);
        }
        }
    }

    // A "\x{...}"-style brace argument after the current position + skip.
    bool braced(size_t skip) {
        // True means that a brace was found, even when its end is missing and the parse has
        // failed, so callers do not go on to try the form without braces.
        if (peek(skip) != '{') return false;
        size_t close = m_src.find('}', m_pos + skip);
        if (close == std::string_view::npos) {
            fail("missing closing brace");
            return true;
        }
        take(close + 1 - m_pos);
        return true;
    }

    std::optional<RegexNode> escape(RegexFlags& flags) {
        const size_t start = m_pos;
        char e = peek(1);
        if (m_pos + 1 >= m_src.size()) {
            fail("\\ at end of pattern");
            return std::nullopt;
        }
        // Gives the escape as written, from its backslash to the current position, so it is called
        // only once all its parts are taken.
        auto whole = [&] { return std::string(m_src.substr(start, m_pos - start)); };
        switch (e) {
        case 'A':
            take(2);
            return leaf(RegexNodeKind::StartText);
        case 'z':
            take(2);
            return leaf(RegexNodeKind::EndText);
        case 'Z':
            take(2);
            return leaf(RegexNodeKind::EndTextOrBreak);
        case 'b':
        case 'B': {
            take(2);
            RegexNode n = leaf(RegexNodeKind::WordBoundary);
            n.negative = e == 'B';
            return n;
        }
        case 'G':
            take(2);
            return leaf(RegexNodeKind::Continue);
        case 'K':
            take(2);
            return leaf(RegexNodeKind::Keep);
        case 'R':
            take(2);
            return leaf(RegexNodeKind::LineBreak);
        // A "\E" met here closes no quote, since the case below takes the one that ends its own;
        // it adds no node.
        case 'E':
            take(2);
            return std::nullopt;
        case 'Q': {
            // Quoted text is taken in one step, so its signs are not parsed. In "\Qa.b\Ec" the
            // body is "a.b" and the position ends at the c; without a "\E" the quote runs to the
            // end of the pattern.
            size_t end = m_src.find("\\E", m_pos + 2);
            size_t stop = end == std::string_view::npos ? m_src.size() : end + 2;
            take(stop - m_pos);
            std::string_view body =
                m_src.substr(start + 2, (end == std::string_view::npos ? m_src.size() : end) - (start + 2));
            if (body.empty()) return std::nullopt;
            // Closed explicitly, so a piece stays literal wherever it is copied.
            return piece("\\Q" + std::string(body) + "\\E", flags);
        }
        case 'd':
        case 'D':
        case 'w':
        case 'W':
        case 's':
        case 'S':
        case 'h':
        case 'H':
        case 'v':
        case 'V':
        case 'X':
        case 'C':
        case 'n':
        case 'r':
        case 't':
        case 'f':
        case 'e':
        case 'a':
            take(2);
            return piece(whole(), flags);
        case 'N':
            take(2);
            braced(0);
            return piece(whole(), flags);
        case 'p':
        case 'P':
            take(2);
            // The name is either in braces or a single char: "\p{Lu}" or "\pL".
            if (!braced(0)) {
                if (at_end())
                    fail("malformed \\p sequence");
                else
                    take(char_len());
            }
            return piece(whole(), flags);
        case 'x':
            take(2);
            if (!braced(0)) {
                // Takes two digits at most, so in "\x414" the last 4 is an item of its own.
                for (int i = 0; i < 2 && std::isxdigit(static_cast<unsigned char>(peek())); ++i)
                    take(1);
            }
            return piece(whole(), flags);
        case 'o':
            take(2);
            if (!braced(0)) fail("missing opening brace after \\o");
            return piece(whole(), flags);
        case 'c':
            take(2);
            if (at_end())
                fail("\\c at end of pattern");
            else
                take(1);
            return piece(whole(), flags);
        case '0':
            take(2);
            for (int i = 0; i < 2 && peek() >= '0' && peek() <= '7'; ++i)
                take(1);
            return piece(whole(), flags);
        case 'g': {
            take(2);
            char d = peek();
            // The delimiter decides the meaning: "\g<n>" and "\g'n'" call a group as a subroutine,
            // while "\g{n}", "\g1" and "\g-1" refer back to what it matched.
            if (d == '<' || d == '\'') {
                char close = d == '<' ? '>' : '\'';
                size_t end = m_src.find(close, m_pos + 1);
                if (end == std::string_view::npos)
                    fail("missing terminator in \\g");
                else
                    take(end + 1 - m_pos);
                return leaf(RegexNodeKind::Subroutine);
            }
            if (!braced(0)) {
                if (peek() == '-' || peek() == '+') take(1);
                if (!is_digit(peek())) fail("malformed \\g");
                while (is_digit(peek()))
                    take(1);
            }
            return leaf(RegexNodeKind::Backref);
        }
        case 'k': {
            take(2);
            char d = peek();
            // A zero byte marks that none of the three delimiters follows; the search is then
            // skipped and the escape fails.
            char close = d == '<' ? '>' : d == '\'' ? '\'' : d == '{' ? '}' : '\0';
            size_t end = close ? m_src.find(close, m_pos + 1) : std::string_view::npos;
            if (end == std::string_view::npos)
                fail("malformed \\k");
            else
                take(end + 1 - m_pos);
            return leaf(RegexNodeKind::Backref);
        }
        default:
            break;
        }
        if (e >= '1' && e <= '9') {
            take(2);
            while (is_digit(peek()))
                take(1);
            return leaf(RegexNodeKind::Backref);
        }
        if (is_name_char(e)) {
            // Unknown letter escapes are errors of the library (\i, \L, \u...).
            fail("unrecognized escape");
            return std::nullopt;
        }
        // Steps over the backslash by hand so that char_len() measures the char after it, which
        // may be several bytes long. As take() is bypassed, the backslash has to be added to the
        // output separately.
        m_pos += 1;
        rewritten.push_back('\\');
        take(char_len());
        return piece(whole(), flags);
    }

    // An option letter run "(?imsx-imsx" up to ":" or ")".
    bool option_letters(RegexFlags& flags) {
        // Stops at the ":" or ")" without taking it, because group() reads that char to tell a
        // setting from a group. A "-" turns off the letters after it: "(?i-s)" sets caseless and
        // clears dot_all.
        bool on = true;
        if (peek() == '^') {
            take(1);
            // Starts again from default flags, so earlier options do not carry over into "(?^i)".
            flags = RegexFlags{};
        }
        while (!at_end()) {
            char c = peek();
            if (c == '-') {
                on = false;
            } else if (c == 'i') {
                flags.caseless = on;
            } else if (c == 's') {
                flags.dot_all = on;
            } else if (c == 'm') {
                flags.multiline = on;
            } else if (c == 'x') {
                flags.extended = on;
                // Takes the first x of "xx"; the take at the end of the loop gets the second.
                if (peek(1) == 'x') take(1);
            } else if (c == 'n') {
                flags.no_auto_capture = on;
            } else if (c == 'J' || c == 'U') {
                // Duplicate names and swapped greediness change nothing here.
            } else {
                return c == ':' || c == ')';
            }
            take(1);
        }
        return false;
    }

    // Skips to the ")" that ends an item without a body, such as a verb.
    void skip_to_close() {
        size_t end = m_src.find(')', m_pos);
        if (end == std::string_view::npos)
            fail("missing closing parenthesis");
        else
            take(end + 1 - m_pos);
    }

    void expect_close() {
        if (peek() != ')' || at_end()) {
            fail("missing closing parenthesis");
            return;
        }
        take(1);
    }

    RegexNode wrap(RegexNodeKind kind, RegexNode body) {
        RegexNode n = leaf(kind);
        n.children.push_back(std::move(body));
        return n;
    }

    // The body of a group up to its ")", with the flags scoped to it.
    RegexNode body(RegexFlags flags, int depth) {
        // The flags are this method's own copy, so an option set inside ends with the group: in
        // "((?i)a)b" the b keeps the outer setting.
        RegexNode inner = alternation(flags, depth + 1);
        expect_close();
        return inner;
    }

    std::optional<RegexNode> group(RegexFlags& flags, int depth) {
        // "(*" items: verbs and settings, or the alphabetic assertion names.
        if (peek(1) == '*') {
            struct Alpha {
                std::string_view name;
                bool behind, negative;
            };
            static constexpr Alpha alphas[] = {
                {"pla:", false, false},   {"positive_lookahead:", false, false},
                {"nla:", false, true},    {"negative_lookahead:", false, true},
                {"plb:", true, false},    {"positive_lookbehind:", true, false},
                {"nlb:", true, true},     {"negative_lookbehind:", true, true},
                {"napla:", false, false}, {"non_atomic_positive_lookahead:", false, false},
                {"naplb:", true, false},  {"non_atomic_positive_lookbehind:", true, false},
            };
            for (const Alpha& a : alphas) {
                // The names include their colon, so a short one cannot match the beginning of a
                // longer name.
                if (m_src.substr(m_pos + 2, a.name.size()) == a.name) {
                    take(2 + a.name.size());
                    RegexNode n = wrap(RegexNodeKind::LookAround, body(flags, depth));
                    n.behind = a.behind;
                    n.negative = a.negative;
                    return n;
                }
            }
            if (m_src.substr(m_pos + 2, 7) == "atomic:") {
                take(9);
                RegexNode n = wrap(RegexNodeKind::Group, body(flags, depth));
                n.group = RegexGroupKind::Atomic;
                return n;
            }
            // The names in the table are lower case and verbs such as (*FAIL) upper case. An
            // unlisted lower-case name fails here; skipped like a verb, it would end at the first
            // ")", which may lie inside its body.
            if (std::islower(static_cast<unsigned char>(peek(2)))) {
                fail("unknown alphabetic assertion");
                return std::nullopt;
            }
            skip_to_close();
            return leaf(RegexNodeKind::Verb);
        }
        if (peek(1) != '?') {
            take(1);
            RegexNode n = wrap(RegexNodeKind::Group, body(flags, depth));
            // Under the n option bare parentheses only group, while named groups capture
            // regardless. The outer flags are read here, so a "(?n)" inside the body does not
            // affect the group around it.
            n.group = flags.no_auto_capture ? RegexGroupKind::NonCapture : RegexGroupKind::Capture;
            return n;
        }
        char k = peek(2);
        // The length is that of the opening alone, 3 for "(?=" and 4 for "(?<=", so that the body
        // starts right after it.
        auto look = [&](size_t len, bool behind, bool negative) {
            take(len);
            RegexNode n = wrap(RegexNodeKind::LookAround, body(flags, depth));
            n.behind = behind;
            n.negative = negative;
            return n;
        };
        auto grouped = [&](size_t len, RegexGroupKind kind) {
            take(len);
            RegexNode n = wrap(RegexNodeKind::Group, body(flags, depth));
            n.group = kind;
            return n;
        };
        auto named = [&](size_t len, char close) -> std::optional<RegexNode> {
            size_t end = m_src.find(close, m_pos + len);
            // The second test refuses an empty name, as in "(?<>a)".
            if (end == std::string_view::npos || end == m_pos + len) {
                fail("syntax error in subpattern name");
                return std::nullopt;
            }
            take(end + 1 - m_pos);
            RegexNode n = wrap(RegexNodeKind::Group, body(flags, depth));
            n.group = RegexGroupKind::Capture;
            return n;
        };
        switch (k) {
        case '#': {
            // Comments do not nest: the first ")" ends one, whatever stands before it.
            size_t end = m_src.find(')', m_pos);
            if (end == std::string_view::npos)
                fail("missing ) after (?# comment");
            else
                take(end + 1 - m_pos);
            return std::nullopt;
        }
        case ':':
            return grouped(3, RegexGroupKind::NonCapture);
        case '|':
            return grouped(3, RegexGroupKind::BranchReset);
        case '>':
            return grouped(3, RegexGroupKind::Atomic);
        case '=':
            return look(3, false, false);
        case '!':
            return look(3, false, true);
        case '*':
            return look(3, false, false);
        case '<':
            // The look-behind forms have to be ruled out before "<" is taken as the start of a
            // group name.
            if (peek(3) == '=') return look(4, true, false);
            if (peek(3) == '!') return look(4, true, true);
            if (peek(3) == '*') return look(4, true, false);
            return named(3, '>');
        case '\'':
            return named(3, '\'');
        case 'P':
            if (peek(3) == '<') return named(4, '>');
            if (peek(3) == '=') {
                skip_to_close();
                return leaf(RegexNodeKind::Backref);
            }
            if (peek(3) == '>') {
                skip_to_close();
                return leaf(RegexNodeKind::Subroutine);
            }
            fail("unrecognized character after (?P");
            return std::nullopt;
        case 'R':
        case '&':
        case '+':
            skip_to_close();
            return leaf(RegexNodeKind::Subroutine);
        case 'C':
            skip_callout();
            return leaf(RegexNodeKind::Callout);
        case '(':
            return conditional(flags, depth);
        default:
            break;
        }
        // A digit after the minus makes a relative call, as in "(?-1)"; without one the minus
        // begins options to turn off, as in "(?-i)".
        if (is_digit(k) || (k == '-' && is_digit(peek(3)))) {
            skip_to_close();
            return leaf(RegexNodeKind::Subroutine);
        }
        // Options: "(?i)" sets them for the rest of the enclosing group,
        // "(?i:...)" for its body only.
        take(2);
        // The letters are read into a copy because the char that follows them decides its use: ")"
        // writes it back to the caller's flags, ":" hands it to the new body and leaves the
        // caller's alone.
        RegexFlags changed = flags;
        if (!option_letters(changed)) {
            fail("unrecognized character after (? or (?-");
            return std::nullopt;
        }
        if (peek() == ')') {
            take(1);
            flags = changed;
            return std::nullopt;
        }
        take(1); // ':'
        RegexNode n = wrap(RegexNodeKind::Group, body(changed, depth));
        n.group = RegexGroupKind::NonCapture;
        return n;
    }

    void skip_callout() {
        take(3); // "(?C"
        char d = peek();
        static constexpr std::string_view delimiters = "`'\"^%#${";
        // A text argument may hold a ")" of its own, so it is passed over before the closing one
        // is looked for: in "(?C'a)b')" the first ")" belongs to the text. A number, as in
        // "(?C1)", has no delimiter and goes straight to skip_to_close().
        if (!at_end() && delimiters.find(d) != std::string_view::npos) {
            char close = d == '{' ? '}' : d;
            size_t end = m_src.find(close, m_pos + 1);
            if (end == std::string_view::npos) {
                fail("missing terminating delimiter for callout");
                return;
            }
            take(end + 1 - m_pos);
        }
        skip_to_close();
    }

    // An assertion used as the condition becomes the first child, so a walk over the tree reaches
    // it too; other conditions, such as a group number, leave no node. The body follows as one
    // child, which is an Alternation for "(?(1)a|b)".
    std::optional<RegexNode> conditional(RegexFlags& flags, int depth) {
        // Leaves the position on the condition's own "(", which is where group() expects to start
        // and what peek(1) below counts from.
        take(2); // "(?"
        RegexNode n = leaf(RegexNodeKind::Conditional);
        if (peek(1) == '?' || peek(1) == '*') {
            // An assertion as the condition.
            std::optional<RegexNode> cond = group(flags, depth + 1);
            if (cond) n.children.push_back(std::move(*cond));
        } else {
            skip_to_close();
        }
        if (failure) return std::nullopt;
        n.children.push_back(body(flags, depth));
        return n;
    }

    // One item of a class at the current position, taken; false at its end.
    bool class_item(bool first) {
        if (at_end()) {
            fail("missing terminating ] for character class");
            return false;
        }
        char c = peek();
        // A "]" in first place, after "[" or "[^", is an ordinary member: "[]a]" holds "]" and
        // "a".
        if (c == ']' && !first) return false;
        if (c == '[' && (peek(1) == ':' || peek(1) == '.' || peek(1) == '=')) {
            char kind = peek(1);
            size_t end = m_src.find(std::string{kind, ']'}, m_pos + 2);
            // Without its closing pair "[:" is no named class, and the "[" is read below as a
            // single char.
            if (end != std::string_view::npos) {
                take(end + 2 - m_pos);
                return true;
            }
        }
        if (c == '\\') {
            char e = peek(1);
            // A quoted run is one item, so a "]" inside it does not end the class.
            if (e == 'Q') {
                size_t end = m_src.find("\\E", m_pos + 2);
                take((end == std::string_view::npos ? m_src.size() : end + 2) - m_pos);
                return true;
            }
            if (e == 'x' || e == 'o' || e == 'p' || e == 'P' || e == 'N') {
                take(2);
                if (!braced(0) && (e == 'p' || e == 'P'))
                    take(char_len());
                else if (e == 'x' && peek(0) != '{')
                    for (int i = 0; i < 2 && std::isxdigit(static_cast<unsigned char>(peek())); ++i)
                        take(1);
                return true;
            }
            if (e == 'c') {
                take(3);
                return true;
            }
            if (m_pos + 1 >= m_src.size()) {
                fail("\\ at end of pattern");
                return false;
            }
            m_pos += 1;
            rewritten.push_back('\\');
            take(char_len());
            return true;
        }
        take(char_len());
        return true;
    }

    // A class from "[" to "]", as the library should read it.
    std::string char_class() {
        // The class is copied to the output while it is read, and that copy is replaced from
        // out_start on if a subtraction turns up. "[a-z--[aeiou]]" becomes "(?:(?![aeiou])[a-z])";
        // a class without subtraction stays as written.
        const size_t out_start = rewritten.size();
        const size_t start = m_pos;
        take(1);
        bool negated = false;
        if (peek() == '^') {
            take(1);
            negated = true;
        }
        // Items of the left part, and the subtracted classes after each "--".
        const size_t items_start = m_pos;
        std::string left;
        std::vector<std::string> minus;
        bool first = true;
        size_t item_count = 0;
        for (;;) {
            // Subtraction needs something on both sides: the dashes in "[--a]" and in "[a--]" stay
            // ordinary members.
            if (!first && item_count > 0 && looking_at("--") && peek(2) != ']') {
                // Fixed at the first "--"; a later one subtracts more from the same left part.
                if (minus.empty()) left = std::string(m_src.substr(items_start, m_pos - items_start));
                m_pos += 2;
                // A "[:" here starts a named class rather than a nested one, so it is left to
                // class_item() in the other branch.
                if (peek() == '[' && peek(1) != ':') {
                    // The nested call appends its own text to the output. That is cut off again,
                    // because the text reaches the final form through minus.
                    size_t save = rewritten.size();
                    minus.push_back(char_class());
                    rewritten.resize(save);
                } else {
                    // A right side without brackets runs up to the next "--" or "]" and gets
                    // brackets of its own: "[a-z--aeiou]" subtracts "[aeiou]".
                    size_t part_start = m_pos;
                    while (!failure && !at_end() && peek() != ']' && !looking_at("--"))
                        class_item(false);
                    minus.push_back("[" + std::string(m_src.substr(part_start, m_pos - part_start)) + "]");
                }
                continue;
            }
            if (!class_item(first)) break;
            first = false;
            ++item_count;
            if (failure) break;
        }
        if (failure) return {};
        take(1); // "]"
        if (minus.empty()) return std::string(m_src.substr(start, m_pos - start));
        // The enclosing group keeps the parts together, so a quantifier after the class repeats
        // the whole of it.
        std::string out = "(?:";
        // A char fails to be in X--Y when it is outside X or inside Y, so the negated form is an
        // alternation: "[^a-z--[aeiou]]" becomes "(?:[^a-z]|[aeiou])". The other form rules out
        // each subtracted class with a look-ahead, which consumes nothing, and then takes one char
        // of the left part.
        if (negated) {
            out += "[^" + left + "]";
            for (const std::string& m : minus)
                out += "|" + m;
        } else {
            for (const std::string& m : minus)
                out += "(?!" + m + ")";
            out += "[" + left + "]";
        }
        out += ")";
        rewritten.resize(out_start);
        rewritten += out;
        return out;
    }
};

} // namespace

// The flags are the options already on where the pattern starts. They shape the nodes but are not
// written into the rewritten text, so a caller that compiles that text has to give them to the
// library as well.
ErrorOr<RegexParse> parse_regex(std::string_view pattern, RegexFlags flags) {
    Parser parser(pattern);
    RegexNode root = parser.parse_all(flags);
    if (parser.failure) return std::unexpected(Error::from_string(parser.failure->what));
    return RegexParse{std::move(root), std::move(parser.rewritten)};
}

// Looks at a node before its children and at these in pattern order, and stops at the first hit:
// "(?=a\1)" is reported as a look-ahead, not as a backreference. An empty view means that nothing
// was found. The names are string literals, so they stay valid after the tree is gone.
std::string_view regex_unsupported_construct(const RegexNode& node) {
    switch (node.kind) {
    case RegexNodeKind::LookAround:
        return node.behind ? "look-behind" : "look-ahead";
    case RegexNodeKind::Backref:
        return "backreferences";
    case RegexNodeKind::Keep:
        return "\\K";
    case RegexNodeKind::Continue:
        return "\\G";
    case RegexNodeKind::Conditional:
        return "conditionals";
    case RegexNodeKind::Subroutine:
        return "subroutine calls and recursion";
    case RegexNodeKind::Verb:
        return "backtracking control verbs";
    case RegexNodeKind::Callout:
        return "callouts";
    case RegexNodeKind::Group:
        // Other kinds of group are accepted themselves, but leave the switch so that their
        // children are still searched.
        if (node.group == RegexGroupKind::Atomic) return "atomic groups";
        break;
    case RegexNodeKind::Repeat:
        if (node.mode == RegexRepeatMode::Possessive) return "possessive quantifiers";
        break;
    default:
        break;
    }
    for (const RegexNode& child : node.children) {
        std::string_view found = regex_unsupported_construct(child);
        if (!found.empty()) return found;
    }
    return {};
}

} // namespace zand::platform
