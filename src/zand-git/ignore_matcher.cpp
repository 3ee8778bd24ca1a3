#include "zand-git/ignore_matcher.h"

#include "zand-git/files.h"

#include <array>
#include <bit>
#include <optional>

namespace zand::git {

namespace {

using ByteSet = std::array<uint64_t, 4>;

void set_bit(ByteSet& set, unsigned char b) {
    set[b >> 6] |= uint64_t(1) << (b & 63);
}
bool has_bit(const ByteSet& set, unsigned char b) {
    return (set[b >> 6] >> (b & 63)) & 1;
}

// The characters git's glob treats specially; a pattern up to the first of
// them is compared as plain bytes.
bool is_glob_special(char c) {
    return c == '*' || c == '?' || c == '[' || c == '\\';
}
size_t simple_length(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && !is_glob_special(s[i]))
        ++i;
    return i;
}

// The named sets of "[:name:]", ASCII only as git defines them.
bool in_named_class(std::string_view name, unsigned char c, bool& known) {
    known = true;
    bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z', digit = c >= '0' && c <= '9';
    bool print = c >= 0x20 && c <= 0x7e;
    if (name == "alnum") return upper || lower || digit;
    if (name == "alpha") return upper || lower;
    if (name == "blank") return c == ' ' || c == '\t';
    if (name == "cntrl") return c < 0x20 || c == 0x7f;
    if (name == "digit") return digit;
    if (name == "graph") return print && c != ' ';
    if (name == "lower") return lower;
    if (name == "print") return print;
    if (name == "punct") return print && c != ' ' && !upper && !lower && !digit;
    if (name == "space") return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    if (name == "upper") return upper;
    if (name == "xdigit") return digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    known = false;
    return false;
}

constexpr std::string_view UNCLOSED_CLASS = "unclosed character class";
constexpr std::string_view LONE_BACKSLASH = "ends with a lone backslash";

} // namespace

struct IgnoreMatcher::Token {
    enum class Kind : uint8_t {
        Byte,
        // "?": one byte other than "/".
        AnyButSlash,
        // A class: one byte of the set ("/" never in it).
        Set,
        // "*": any bytes other than "/".
        Star,
        // "**" between slashes: any bytes; before a "/" it may also skip
        // that "/" (zero folders).
        StarAll,
    };
    Kind kind = Kind::Byte;
    unsigned char byte = 0;
    bool skip_slash = false;
    uint32_t set = 0;
};

struct IgnoreMatcher::Pattern {
    enum class Form : uint8_t {
        // The name (or the path) equals `literal`.
        Literal,
        // The name ends with `literal` ("*.o").
        EndsWith,
        // Starts with `literal`, the rest matched by the tokens.
        Glob,
    };
    Form form = Form::Literal;
    bool negative = false;
    bool must_be_dir = false;
    // No "/" in the pattern: it is matched against the last component.
    bool basename_only = false;
    std::string literal;
    // Glob: the bytes the tokens end with, checked before the tokens run.
    std::string suffix;
    std::vector<Token> tokens;
    std::vector<ByteSet> sets;
    // Per state, the states reachable without reading a byte on entering it
    // (patterns of at most 63 tokens; longer ones compute them as they go),
    // and on staying in it after a star read a byte: "**/" matches nothing
    // only as a whole, so the slash may be skipped on entry alone.
    std::vector<uint64_t> closures;
    std::vector<uint64_t> loop_closures;
};

namespace {

using Token = IgnoreMatcher::Token;
using Pattern = IgnoreMatcher::Pattern;

// A class starting at g[at] == '['. On success `at` is left on its "]".
std::optional<std::string> compile_class(std::string_view g, size_t& at, ByteSet& out) {
    size_t n = g.size();
    size_t i = at + 1;
    if (i >= n) return std::string(UNCLOSED_CLASS);
    bool negated = g[i] == '!' || g[i] == '^';
    if (negated) ++i;
    ByteSet set{};
    int prev = 0; // 0: no single member just before (ranges need one)
    for (;;) {
        if (i >= n) return std::string(UNCLOSED_CLASS);
        unsigned char c = static_cast<unsigned char>(g[i]);
        if (c == '\\') {
            if (++i >= n) return std::string(UNCLOSED_CLASS);
            c = static_cast<unsigned char>(g[i]);
            set_bit(set, c);
        } else if (c == '-' && prev != 0 && i + 1 < n && g[i + 1] != ']') {
            c = static_cast<unsigned char>(g[++i]);
            if (c == '\\') {
                if (++i >= n) return std::string(UNCLOSED_CLASS);
                c = static_cast<unsigned char>(g[i]);
            }
            for (int b = prev; b <= c; ++b)
                set_bit(set, static_cast<unsigned char>(b));
            c = 0;
        } else if (c == '[' && i + 1 < n && g[i + 1] == ':') {
            size_t s = i + 2, p = s;
            while (p < n && g[p] != ']')
                ++p;
            if (p >= n) return std::string(UNCLOSED_CLASS);
            if (p == s || g[p - 1] != ':') {
                // No ":]": the "[" is an ordinary member.
                set_bit(set, '[');
            } else {
                std::string_view name = g.substr(s, p - s - 1);
                bool known = true;
                for (int b = 0; b < 256; ++b)
                    if (in_named_class(name, static_cast<unsigned char>(b), known))
                        set_bit(set, static_cast<unsigned char>(b));
                if (!known) return "unknown character class “[:" + std::string(name) + ":]”";
                i = p;
                c = 0;
            }
        } else {
            set_bit(set, c);
        }
        prev = c;
        ++i;
        if (i < n && g[i] == ']') break;
    }
    if (negated)
        for (uint64_t& w : set)
            w = ~w;
    set['/' >> 6] &= ~(uint64_t(1) << ('/' & 63));
    out = set;
    at = i;
    return std::nullopt;
}

// The glob `g` as tokens; "**" counts as a run between slashes when it
// starts `g` or follows a "/" in it. An error says why git could never
// match it.
std::optional<std::string> compile_glob(std::string_view g, Pattern& pattern) {
    size_t n = g.size();
    for (size_t i = 0; i < n; ++i) {
        char c = g[i];
        Token token;
        if (c == '\\') {
            if (++i >= n) return std::string(LONE_BACKSLASH);
            token.byte = static_cast<unsigned char>(g[i]);
        } else if (c == '?') {
            token.kind = Token::Kind::AnyButSlash;
        } else if (c == '[') {
            ByteSet set;
            if (auto error = compile_class(g, i, set)) return error;
            token.kind = Token::Kind::Set;
            token.set = static_cast<uint32_t>(pattern.sets.size());
            pattern.sets.push_back(set);
        } else if (c == '*') {
            size_t j = i;
            while (j < n && g[j] == '*')
                ++j;
            bool run = j - i >= 2;
            bool after_slash = i == 0 || g[i - 1] == '/';
            bool before_slash = j == n || g[j] == '/' || (g[j] == '\\' && j + 1 < n && g[j + 1] == '/');
            token.kind = run && after_slash && before_slash ? Token::Kind::StarAll : Token::Kind::Star;
            token.skip_slash = token.kind == Token::Kind::StarAll && j < n && g[j] == '/';
            i = j - 1;
        } else {
            token.byte = static_cast<unsigned char>(c);
        }
        pattern.tokens.push_back(token);
    }
    return std::nullopt;
}

bool is_star(const Token& t) {
    return t.kind == Token::Kind::Star || t.kind == Token::Kind::StarAll;
}

void precompute_closures(Pattern& pattern) {
    size_t m = pattern.tokens.size();
    if (m + 1 > 64) return;
    pattern.closures.assign(m + 1, 0);
    pattern.loop_closures.assign(m + 1, 0);
    for (size_t s = m + 1; s-- > 0;) {
        uint64_t c = uint64_t(1) << s;
        if (s < m && is_star(pattern.tokens[s])) {
            c |= pattern.closures[s + 1];
            pattern.loop_closures[s] = c;
            if (pattern.tokens[s].skip_slash) c |= pattern.closures[s + 2];
        }
        pattern.closures[s] = c;
    }
}

// Git's rule for trailing blanks: spaces at the end go unless the first of
// them is escaped; a line ending in a lone backslash is left as it is.
std::string_view trim_trailing_spaces(std::string_view line) {
    size_t last_space = std::string_view::npos;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == ' ') {
            if (last_space == std::string_view::npos) last_space = i;
        } else if (line[i] == '\\') {
            if (++i >= line.size()) return line;
            last_space = std::string_view::npos;
        } else {
            last_space = std::string_view::npos;
        }
    }
    return last_space == std::string_view::npos ? line : line.substr(0, last_space);
}

// One line of an ignore file: nothing for a blank line or a comment, else
// the pattern or why git could never match it.
std::optional<std::expected<Pattern, std::string>> compile_line(std::string_view line) {
    if (line.empty() || line.front() == '#') return std::nullopt;
    if (line.back() == '\r') line.remove_suffix(1);
    // Git reads each line as a C string.
    line = line.substr(0, line.find('\0'));
    line = trim_trailing_spaces(line);
    Pattern pattern;
    if (!line.empty() && line.front() == '!') {
        pattern.negative = true;
        line.remove_prefix(1);
    }
    if (!line.empty() && line.back() == '/') {
        pattern.must_be_dir = true;
        line.remove_suffix(1);
    }
    // An empty pattern matches no name.
    if (line.empty()) return std::nullopt;
    pattern.basename_only = line.find('/') == std::string_view::npos;
    std::string_view glob;
    if (pattern.basename_only) {
        size_t simple = simple_length(line);
        if (simple == line.size()) {
            pattern.literal = std::string(line);
            return pattern;
        }
        if (line.front() == '*' && simple_length(line.substr(1)) == line.size() - 1) {
            pattern.form = Pattern::Form::EndsWith;
            pattern.literal = std::string(line.substr(1));
            return pattern;
        }
        glob = line;
    } else {
        // Anchored: the pattern is matched from the folder of its file.
        if (line.front() == '/') line.remove_prefix(1);
        size_t simple = simple_length(line);
        pattern.literal = std::string(line.substr(0, simple));
        if (simple == line.size()) return pattern;
        // The glob starts after the plain prefix, as git hands it on: a "**"
        // right there counts as standing at the start.
        glob = line.substr(simple);
    }
    pattern.form = Pattern::Form::Glob;
    if (auto error = compile_glob(glob, pattern)) return std::unexpected(std::move(*error));
    size_t run = pattern.tokens.size();
    while (run > 0 && pattern.tokens[run - 1].kind == Token::Kind::Byte)
        --run;
    // The "/" after a "**" may be skipped, so it is not a sure suffix.
    if (run > 0 && run < pattern.tokens.size() && pattern.tokens[run - 1].skip_slash) ++run;
    for (size_t i = run; i < pattern.tokens.size(); ++i)
        pattern.suffix += char(pattern.tokens[i].byte);
    precompute_closures(pattern);
    return pattern;
}

// Whether the tokens match all of `text`: a set of states, one per token
// position, advanced byte by byte.
bool match_tokens(const Pattern& pattern, std::string_view text, uint64_t& steps) {
    const std::vector<Token>& tokens = pattern.tokens;
    size_t m = tokens.size();
    auto advance = [&](const Token& t, unsigned char c) {
        switch (t.kind) {
        case Token::Kind::Byte:
            return c == t.byte;
        case Token::Kind::AnyButSlash:
            return c != '/';
        case Token::Kind::Set:
            return has_bit(pattern.sets[t.set], c);
        case Token::Kind::Star:
        case Token::Kind::StarAll:
            return false;
        }
        return false;
    };
    if (!pattern.closures.empty()) {
        uint64_t states = pattern.closures[0];
        for (unsigned char c : text) {
            uint64_t next = 0;
            for (uint64_t rest = states; rest != 0; rest &= rest - 1) {
                unsigned s = static_cast<unsigned>(std::countr_zero(rest));
                ++steps;
                if (s == m) continue;
                const Token& t = tokens[s];
                if (t.kind == Token::Kind::StarAll || (t.kind == Token::Kind::Star && c != '/'))
                    next |= pattern.loop_closures[s];
                else if (advance(t, c))
                    next |= pattern.closures[s + 1];
            }
            states = next;
            if (states == 0) return false;
        }
        return (states >> m) & 1;
    }
    // Long patterns: the same with marks per state.
    std::vector<uint32_t> current, following;
    std::vector<size_t> mark(m + 1, SIZE_MAX);
    size_t round = 0;
    // Adds a state and what it reaches without a byte; `entering` allows
    // the skip of a "**/" slash.
    auto add = [&](std::vector<uint32_t>& list, size_t s, bool entering, auto& self) -> void {
        if (mark[s] == round) {
            // Reached once by staying, now by entering: only the skip is new.
            if (entering && s < m && tokens[s].skip_slash) self(list, s + 2, true, self);
            return;
        }
        mark[s] = round;
        list.push_back(static_cast<uint32_t>(s));
        if (s < m && is_star(tokens[s])) {
            self(list, s + 1, true, self);
            if (entering && tokens[s].skip_slash) self(list, s + 2, true, self);
        }
    };
    add(current, 0, true, add);
    for (unsigned char c : text) {
        ++round;
        following.clear();
        for (uint32_t s : current) {
            ++steps;
            if (s == m) continue;
            const Token& t = tokens[s];
            if (t.kind == Token::Kind::StarAll || (t.kind == Token::Kind::Star && c != '/'))
                add(following, s, false, add);
            else if (advance(t, c))
                add(following, s + 1, true, add);
        }
        current.swap(following);
        if (current.empty()) return false;
    }
    for (uint32_t s : current)
        if (s == m) return true;
    return false;
}

bool pattern_matches(const Pattern& pattern, std::string_view path, std::string_view name, uint64_t& steps) {
    std::string_view text = pattern.basename_only ? name : path;
    steps += 1;
    switch (pattern.form) {
    case Pattern::Form::Literal:
        steps += pattern.literal.size();
        return text == pattern.literal;
    case Pattern::Form::EndsWith:
        steps += pattern.literal.size();
        return text.ends_with(pattern.literal);
    case Pattern::Form::Glob:
        steps += pattern.literal.size() + pattern.suffix.size();
        if (!text.starts_with(pattern.literal)) return false;
        if (text.size() < pattern.literal.size() + pattern.suffix.size() || !text.ends_with(pattern.suffix))
            return false;
        return match_tokens(pattern, text.substr(pattern.literal.size()), steps);
    }
    return false;
}

void add_file_lines(std::string_view text, std::vector<Pattern>& patterns) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (auto compiled = compile_line(line); compiled && *compiled) patterns.push_back(std::move(**compiled));
    }
}

} // namespace

IgnoreMatcher::IgnoreMatcher() = default;
IgnoreMatcher::~IgnoreMatcher() = default;
IgnoreMatcher::IgnoreMatcher(IgnoreMatcher&&) noexcept = default;
IgnoreMatcher& IgnoreMatcher::operator=(IgnoreMatcher&&) noexcept = default;
IgnoreMatcher::IgnoreMatcher(const IgnoreMatcher&) = default;
IgnoreMatcher& IgnoreMatcher::operator=(const IgnoreMatcher&) = default;

IgnoreMatcher IgnoreMatcher::parse(std::string_view file_text) {
    IgnoreMatcher matcher;
    add_file_lines(file_text, matcher.m_patterns);
    return matcher;
}

IgnoreMatcher IgnoreMatcher::read_file(const std::string& path) {
    auto text = read_git_file(path, GIT_IGNORE_FILE_LIMIT);
    return text ? parse(*text) : IgnoreMatcher();
}

std::expected<IgnoreMatcher, IgnorePatternError>
IgnoreMatcher::from_patterns(std::span<const std::string> patterns) {
    IgnoreMatcher matcher;
    for (const std::string& text : patterns) {
        auto compiled = compile_line(text);
        if (!compiled) continue;
        if (!*compiled) return std::unexpected(IgnorePatternError{text, std::move(compiled->error())});
        matcher.m_patterns.push_back(std::move(**compiled));
    }
    return matcher;
}

bool IgnoreMatcher::empty() const {
    return m_patterns.empty();
}

size_t IgnoreMatcher::size() const {
    return m_patterns.size();
}

IgnoreVerdict IgnoreMatcher::verdict(std::string_view relative_path, bool is_folder) const {
    uint64_t steps = 0;
    return verdict(relative_path, is_folder, steps);
}

IgnoreVerdict IgnoreMatcher::verdict(std::string_view relative_path, bool is_folder, uint64_t& steps) const {
    size_t slash = relative_path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? relative_path : relative_path.substr(slash + 1);
    for (size_t i = m_patterns.size(); i-- > 0;) {
        const Pattern& pattern = m_patterns[i];
        if (pattern.must_be_dir && !is_folder) continue;
        if (pattern_matches(pattern, relative_path, name, steps))
            return pattern.negative ? IgnoreVerdict::Keep : IgnoreVerdict::Ignore;
    }
    return IgnoreVerdict::NoOpinion;
}

} // namespace zand::git
