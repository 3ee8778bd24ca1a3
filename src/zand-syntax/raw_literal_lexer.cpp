// Literals without escapes or interpolation whose end is a delimiter chosen by
// their opener: long brackets (Lua strings and comments), percent literals
// (Ruby) and C++ raw strings, open or closed on the line.

#include "zand-platform/hash.h"
#include "zand-syntax/lex_rules.h"

#include <algorithm>

namespace zand::syntax::detail {

namespace {

// A delimiter that is not an opening bracket closes itself. scan_percent tests the closer before
// the opener, so such a literal cannot nest: in %q!a! the second "!" ends it.
char32_t percent_closer(char32_t d) {
    switch (d) {
    case '(':
        return ')';
    case '[':
        return ']';
    case '{':
        return '}';
    case '<':
        return '>';
    default:
        return d;
    }
}

// The token starts at a while scanning starts at i, which lets an opener on this line and a line
// resumed at 0 share the loop. Without a closer the token runs to n and open is set; on a close
// open stays untouched, which resume_percent_literal relies on.
size_t scan_percent(LexContext& ctx, size_t a, size_t i, char32_t delim, uint32_t depth, LexState& open) {
    Chars s = ctx.chars;
    size_t n = s.size();
    char32_t closer = percent_closer(delim);
    while (i < n) {
        char32_t c = s[i];
        if (c == '\\') {
            // A backslash hides the next char, delimiter or not. As the last char of the line it
            // moves i to n + 1, so the code after the loop uses n, not i.
            i += 2;
            continue;
        }
        if (c == closer) {
            // Depth 1 is the outermost bracket. In %(a(b)c) the inner "(" raises depth to 2, the
            // first ")" lowers it to 1 and the second one closes.
            if (depth <= 1) {
                push_token(ctx, a, i + 1, TokenKind::String);
                return i + 1;
            }
            --depth;
        } else if (c == delim) {
            depth = std::min<uint32_t>(depth + 1, 255);
        }
        ++i;
    }
    push_token(ctx, a, n, TokenKind::String);
    // The opener is stored, not the closer, because the next line passes it back in as delim and
    // derives the closer again.
    open = make_state(LexStateKind::PercentLiteral, delim, depth);
    return n;
}

// After the opening "[" "="* "[": the position after the closing bracket of
// the same level, or NO_MATCH.
size_t long_close(Chars s, size_t i, size_t level) {
    size_t n = s.size();
    for (; i < n; ++i) {
        if (s[i] != ']') continue;
        size_t j = i + 1;
        while (j < n && s[j] == '=')
            ++j;
        // On a level mismatch the search restarts one char on, since the "]" that ended this
        // attempt may begin the real closer: at level 2, "]=]==]" fails at 0 and matches at 2,
        // returning 6.
        if (j - (i + 1) == level && j < n && s[j] == ']') return j + 1;
    }
    return NO_MATCH;
}

// The state carried between lines has room for a 16-bit hash h instead of the delimiter text, so a
// closer is recognised by hashing what stands between ")" and the quote.
size_t scan_cpp_raw(LexContext& ctx, size_t a, size_t i, uint32_t h, LexState& open) {
    Chars s = ctx.chars;
    size_t n = s.size();
    for (; i < n; ++i) {
        if (s[i] != ')') continue;
        for (size_t j = i + 1; j < n && j - (i + 1) <= 16; ++j) {
            if (s[j] != '"') continue;
            if (hash16(chars_hash(s, i + 1, j)) == h) {
                push_token(ctx, a, j + 1, TokenKind::String);
                return j + 1;
            }
            // The first quote after a ")" settles that candidate; the search goes on from the next
            // ")".
            break;
        }
    }
    push_token(ctx, a, n, TokenKind::String);
    open = make_hashed_state(LexStateKind::CppRawString, h);
    return n;
}

} // namespace

// Hashes the half-open range from a to b. Opener and closer must both go through here, or a raw
// string would not find its end.
uint32_t chars_hash(Chars s, size_t a, size_t b) {
    uint32_t h = platform::FNV32_OFFSET;
    for (size_t i = a; i < b; ++i)
        h = platform::fnv1a32_char(s[i], h);
    return h;
}

size_t long_bracket_at(LexContext& ctx, size_t p, LexState& open) {
    Chars s = ctx.chars;
    size_t n = s.size();
    std::string_view prefix = ctx.language->long_bracket_comment_prefix;
    bool comment;
    size_t b;
    if (match_at(s, p, prefix) && p + text_chars(prefix) < n && s[p + text_chars(prefix)] == '[') {
        comment = true;
        b = p + text_chars(prefix);
    } else if (s[p] == '[') {
        comment = false;
        b = p;
    } else {
        return NO_MATCH;
    }
    size_t e = b + 1;
    // With "--" as the prefix, "--[==[" gives b = p + 2, e = p + 5 and level 2. The level is what
    // the closer must repeat, and it travels in the state when the line ends first.
    while (e < n && s[e] == '=')
        ++e;
    size_t level = e - (b + 1);
    if (e >= n || s[e] != '[' || level >= 256) return NO_MATCH;
    TokenKind kind = comment ? TokenKind::Comment : TokenKind::String;
    size_t r = long_close(s, e + 1, level);
    if (r != NO_MATCH) {
        push_token(ctx, p, r, kind);
        return r;
    }
    push_token(ctx, p, n, kind);
    open = make_state(comment ? LexStateKind::LongComment : LexStateKind::LongString, uint32_t(level));
    return n;
}

Resume resume_long_bracket(LexContext& ctx, LexState prev) {
    Chars s = ctx.chars;
    TokenKind kind = state_kind(prev) == LexStateKind::LongComment ? TokenKind::Comment : TokenKind::String;
    size_t r = long_close(s, 0, state_param(prev));
    if (r != NO_MATCH) {
        push_token(ctx, 0, r, kind);
        return {false, 0, r};
    }
    push_token(ctx, 0, s.size(), kind);
    return {true, state_without_flags(prev), 0};
}

size_t percent_literal_at(LexContext& ctx, size_t p, LexState& open) {
    Chars s = ctx.chars;
    size_t n = s.size();
    if (p + 1 >= n) return NO_MATCH;
    char32_t c = s[p + 1];
    static constexpr std::u32string_view LETTERS = U"qQwWiIrsx";
    if (LETTERS.find(c) != std::u32string_view::npos) {
        if (p + 2 < n && is_punct(s[p + 2]) && s[p + 2] != '=')
            return scan_percent(ctx, p, p + 3, s[p + 2], 1, open);
        return NO_MATCH;
    }
    if (c != '(' && c != '[' && c != '{' && c != '<') return NO_MATCH;
    // After a value "%(" is an operator, so the last non-blank char decides: "a %(b)" is no
    // literal, "x = %(b)" is. The letter forms above skip this test.
    size_t q = p;
    while (q > 0 && is_blank(s[q - 1]))
        --q;
    if (q > 0) {
        char32_t b = s[q - 1];
        if (word_or_dollar(b) || b == ')' || b == ']' || b == '}') return NO_MATCH; // the modulo operator
    }
    return scan_percent(ctx, p, p + 2, c, 1, open);
}

Resume resume_percent_literal(LexContext& ctx, LexState prev) {
    LexState open = 0;
    // A stored depth of 0 is read as 1, the literal's own bracket.
    uint32_t depth = std::max<uint32_t>(state_param2(prev), 1);
    size_t r = scan_percent(ctx, 0, 0, state_param(prev), depth, open);
    if (open) return {true, open, 0};
    return {false, 0, r};
}

size_t cpp_raw_string_at(LexContext& ctx, size_t p, LexState& open) {
    Chars s = ctx.chars;
    size_t n = s.size();
    if (p > 0 && word_or_dollar(s[p - 1])) return NO_MATCH;
    static constexpr std::string_view PREFIXES[] = {"R", "LR", "uR", "UR", "u8R"};
    size_t q = NO_MATCH;
    for (std::string_view pre : PREFIXES) {
        if (match_at(s, p, pre) && p + pre.size() < n && s[p + pre.size()] == '"') {
            q = p + pre.size();
            break;
        }
    }
    if (q == NO_MATCH) return NO_MATCH;
    size_t d = q + 1;
    size_t e = d;
    while (e < n && s[e] != '(') {
        char32_t c = s[e];
        // Tested before each further char, so a delimiter of 16 chars passes when "(" follows and
        // a 17th char rejects it.
        if (e - d >= 16 || is_blank(c) || c == '"' || c == ')' || c == '\\') return NO_MATCH;
        ++e;
    }
    if (e >= n) return NO_MATCH;
    return scan_cpp_raw(ctx, p, e + 1, hash16(chars_hash(s, d, e)), open);
}

Resume resume_cpp_raw_string(LexContext& ctx, LexState prev) {
    LexState open = 0;
    size_t r = scan_cpp_raw(ctx, 0, 0, state_hash16(prev), open);
    if (open) return {true, open, 0};
    return {false, 0, r};
}

} // namespace zand::syntax::detail
