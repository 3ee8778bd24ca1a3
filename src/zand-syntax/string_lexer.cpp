// Strings, comments and the constructs that may stay open at the end of a
// line: block comments, long brackets, percent literals, raw strings,
// interpolation and heredocs.

#include "zand-platform/hash.h"
#include "zand-platform/utf8.h"
#include "zand-syntax/lex_rules.h"

#include <algorithm>

namespace zand::syntax::detail {

namespace {

struct StringSpec {
    std::string_view close;
    size_t close_len = 0; // in chars
    std::string_view interpolation_open;
    char32_t interpolation_close = 0;
    bool escapes = false;
    bool highlight_escapes = false;
    bool doubled_close = false;
    bool variables = false;
    LexState state = 0;
    TokenKind kind = TokenKind::String;

    void set_close(std::string_view text) {
        close = text;
        close_len = text_chars(text);
    }
    void set_language_interpolation(const Language& L) {
        interpolation_open = L.interpolation_open;
        interpolation_close = L.interpolation_close;
    }
};

struct Scan {
    size_t pos;
    bool closed;
};

bool word_or_dollar(char32_t c) {
    return is_word(c) || c == '$';
}

char32_t first_char(std::string_view text) {
    if (text.empty()) return 0;
    return platform::utf8_decode(text, 0).cp;
}

Scan lex_string(LexContext& ctx, const StringSpec& sp, size_t a, size_t b);

// Work allowed inside interpolations per line: well above what closing
// interpolations need (each char is scanned once per nesting level).
size_t interpolation_budget(size_t line_len) {
    return 16 * line_len + 4096;
}

// Embedded code of an interpolation from b up to the closer char k; the
// position after the closer, or NO_MATCH when it does not close on this line.
size_t lex_interpolation(LexContext& ctx, size_t b, char32_t k) {
    Chars s = ctx.chars;
    size_t n = s.size();
    ++ctx.interpolation_depth;
    bool saved_replay = ctx.interpolation_replay;
    if (ctx.tokens) ctx.interpolation_replay = true;
    char32_t nest = k == ')' ? '(' : '{';
    size_t count = 0;
    size_t result = NO_MATCH;
    size_t j = b;
    while (j < n) {
        ++ctx.interpolation_steps;
        char32_t c = s[j];
        if (c == k) {
            if (count == 0) {
                result = j + 1;
                break;
            }
            --count;
            ++j;
            continue;
        }
        if (c == nest) {
            ++count;
            ++j;
            continue;
        }
        LexState open = 0;
        bool closed = true;
        size_t r = string_open_at(ctx, j, open, closed);
        if (r != NO_MATCH) {
            if (!closed) break;
            j = r;
            continue;
        }
        j = lex_token_at(ctx, j);
    }
    ctx.interpolation_replay = saved_replay;
    --ctx.interpolation_depth;
    return result;
}

size_t escape_len(const LexContext& ctx, size_t i) {
    Chars s = ctx.chars;
    size_t n = s.size();
    if (i + 1 >= n) return 2;
    char32_t c = s[i + 1];
    auto hex_run = [&](size_t from, size_t max) {
        size_t e = from;
        while (e < n && e - from < max && is_hex(s[e]))
            ++e;
        return e - i;
    };
    if (c == 'U') return std::max<size_t>(hex_run(i + 2, 8), 2);
    if (c == 'u' && i + 2 < n && s[i + 2] == '{') {
        // Many unclosed "\u{" on a line must not each read the rest of it.
        size_t e = find_ahead(ctx, i + 3, '}');
        return e != NO_MATCH ? e + 1 - i : 2;
    }
    if (c == 'u') return std::max<size_t>(hex_run(i + 2, 4), 2);
    if (c == 'x') return std::max<size_t>(hex_run(i + 2, 2), 2);
    if (c >= '0' && c <= '7') {
        size_t e = i + 2;
        while (e < n && e - (i + 2) < 2 && s[e] >= '0' && s[e] <= '7')
            ++e;
        return e - i;
    }
    return 2;
}

// The string body from b; the token segment starts at a.
Scan lex_string(LexContext& ctx, const StringSpec& sp, size_t a, size_t b) {
    Chars s = ctx.chars;
    size_t n = s.size();
    const char32_t esc = ctx.language->escape_char;
    const char32_t close0 = first_char(sp.close);
    const bool interp = !sp.interpolation_open.empty();
    const char32_t interp0 = first_char(sp.interpolation_open);
    const size_t interp_len = interp ? text_chars(sp.interpolation_open) : 0;
    size_t i = b;
    const size_t start = i;
    while (i < n) {
        char32_t c = s[i];
        if (interp && c == interp0 && match_at(s, i, sp.interpolation_open)) {
            if (sp.interpolation_open == "{" && i + 1 < n && s[i + 1] == '{') {
                i += 2; // {{ is a literal brace
                continue;
            }
            if (ctx.interpolation_depth > 7 || ctx.interpolation_steps > interpolation_budget(n)) {
                i += interp_len;
                continue;
            }
            size_t mark = ctx.tokens ? ctx.tokens->size() : 0;
            push_token(ctx, a, i + interp_len, sp.kind);
            size_t q = lex_interpolation(ctx, i + interp_len, sp.interpolation_close);
            if (q != NO_MATCH) {
                a = q - 1; // the closer is coloured as string
                i = q;
                continue;
            }
            // Not closed on this line: the opener is text, and nothing of the
            // attempt stays.
            if (ctx.tokens) ctx.tokens->resize(mark);
            i += interp_len;
            continue;
        }
        if (sp.escapes && c == esc) {
            size_t m = escape_len(ctx, i);
            if (sp.highlight_escapes) {
                push_token(ctx, a, i, sp.kind);
                push_token(ctx, i, std::min(i + m, n), TokenKind::Escape);
                a = i + m;
            }
            i += m;
            continue;
        }
        if (sp.variables && (c == '!' || c == '$' || c == '%')) {
            if (auto v = variable_at(ctx, i, true)) {
                push_token(ctx, a, i, sp.kind);
                push_token(ctx, i, v->end, v->kind);
                a = i = v->end;
                continue;
            }
        }
        if (c == close0 && match_at(s, i, sp.close)) {
            if (sp.doubled_close && match_at(s, i + sp.close_len, sp.close)) {
                i += 2 * sp.close_len;
                continue;
            }
            push_token(ctx, a, i + sp.close_len, sp.kind);
            if (ctx.interpolation_depth > 0) ctx.interpolation_steps += i - start;
            return {i + sp.close_len, true};
        }
        ++i;
    }
    push_token(ctx, std::min(a, n), n, sp.kind);
    if (ctx.interpolation_depth > 0) ctx.interpolation_steps += n - start;
    return {n, false};
}

struct Prefix {
    bool raw;
    bool interpolate;
    size_t start; // where a listed prefix starts; the string token starts there
};

Prefix prefix_check(const LexContext& ctx, size_t p) {
    const Language& L = *ctx.language;
    Chars s = ctx.chars;
    size_t a = p;
    while (a > 0 && (word_or_dollar(s[a - 1]) || s[a - 1] == '@'))
        --a;
    bool has = L.has_interpolation();
    if (a == p) return {false, has && L.interpolation_prefixes.empty(), p};
    bool raw = prefix_in_list(s, a, p, L.raw_string_prefixes);
    bool listed = prefix_in_list(s, a, p, L.interpolation_prefixes);
    bool interp = has && ((L.interpolation_prefixes.empty() && !raw) || listed);
    return {raw, interp, (raw || listed) ? a : p};
}

// A quote after a plain word is prose (JSX text), not a string.
bool is_prose(const LexContext& ctx, size_t p) {
    static constexpr std::string_view NOT_PROSE[] = {
        "return", "from", "import",     "export", "module", "default", "as",   "assert",
        "with",   "case", "throw",      "yield",  "await",  "typeof",  "void", "delete",
        "in",     "of",   "instanceof", "new",    "else",   "do",
    };
    Chars s = ctx.chars;
    size_t q = p;
    while (q > 0 && is_blank(s[q - 1]))
        --q;
    if (q == 0 || !word_or_dollar(s[q - 1])) return false;
    size_t a = q;
    while (a > 0 && word_or_dollar(s[a - 1]))
        --a;
    return !prefix_in_list(s, a, q, NOT_PROSE);
}

bool variables_for(const Language& L, bool interpolating, bool raw, bool double_quote) {
    switch (L.variable_style) {
    case VARIABLES_NONE:
    case VARIABLES_RUBY:
        return false;
    case VARIABLES_IN_STRING:
        return interpolating;
    default:
        return double_quote && !raw;
    }
}

void backtick_spec(const Language& L, StringSpec& sp) {
    sp.set_close("`");
    if (L.sql_quoted_identifiers) {
        sp.kind = TokenKind::Key;
        return;
    }
    sp.escapes = sp.highlight_escapes = L.backtick_escapes;
    if (L.backtick_interpolation) {
        sp.interpolation_open = "${";
        sp.interpolation_close = '}';
    }
    sp.variables = L.variable_style != VARIABLES_NONE && L.variable_style != VARIABLES_IN_STRING &&
                   L.variable_style != VARIABLES_RUBY;
    sp.state = uint32_t(LexStateKind::Backtick);
}

constexpr std::string_view RAW_CLOSERS[3] = {"\"", "\"#", "\"##"};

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

size_t scan_percent(LexContext& ctx, size_t a, size_t i, char32_t delim, uint32_t depth, LexState& open) {
    Chars s = ctx.chars;
    size_t n = s.size();
    char32_t closer = percent_closer(delim);
    while (i < n) {
        char32_t c = s[i];
        if (c == '\\') {
            i += 2;
            continue;
        }
        if (c == closer) {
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
    open = uint32_t(LexStateKind::PercentLiteral) | ((delim & 0xFF) << 8) | (depth << 16);
    return n;
}

size_t scan_block_comment(LexContext& ctx, size_t idx, size_t a, size_t i, uint32_t depth, LexState& open) {
    Chars s = ctx.chars;
    size_t n = s.size();
    const BlockComment& bc = ctx.language->block_comments[idx];
    const bool nested = ctx.language->nested_block_comments;
    const size_t olen = text_chars(bc.open), clen = text_chars(bc.close);
    const char32_t open0 = first_char(bc.open), close0 = first_char(bc.close);
    while (i < n) {
        const char32_t c = s[i];
        if (c != open0 && c != close0) {
            ++i;
        } else if (nested && c == open0 && match_at(s, i, bc.open)) {
            depth = std::min<uint32_t>(depth + 1, 255);
            i += olen;
        } else if (c == close0 && match_at(s, i, bc.close)) {
            i += clen;
            if (depth <= 1) {
                push_token(ctx, a, i, TokenKind::Comment);
                return i;
            }
            --depth;
        } else {
            ++i;
        }
    }
    push_token(ctx, a, n, TokenKind::Comment);
    open = uint32_t(LexStateKind::BlockComment) | (uint32_t(idx) << 8) | (depth << 16);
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
        if (j - (i + 1) == level && j < n && s[j] == ']') return j + 1;
    }
    return NO_MATCH;
}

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
            break;
        }
    }
    push_token(ctx, a, n, TokenKind::String);
    open = uint32_t(LexStateKind::CppRawString) | (h << 16);
    return n;
}

} // namespace

uint32_t chars_hash(Chars s, size_t a, size_t b) {
    uint32_t h = platform::FNV32_OFFSET;
    for (size_t i = a; i < b; ++i)
        h = platform::fnv1a32_char(s[i], h);
    return h;
}

size_t block_comment_at(LexContext& ctx, size_t p, LexState& open) {
    const Language& L = *ctx.language;
    Chars s = ctx.chars;
    if (L.block_comments_at_line_start && p != 0) return NO_MATCH;
    size_t count = std::min<size_t>(L.block_comments.size(), 256);
    for (size_t idx = 0; idx < count; ++idx) {
        const BlockComment& bc = L.block_comments[idx];
        if (!match_at(s, p, bc.open)) continue;
        if (L.block_comments_at_line_start) {
            push_token(ctx, p, s.size(), TokenKind::Comment);
            open = uint32_t(LexStateKind::BlockComment) | (uint32_t(idx) << 8) | (1u << 16);
            return s.size();
        }
        return scan_block_comment(ctx, idx, p, p + text_chars(bc.open), 1, open);
    }
    return NO_MATCH;
}

Resume resume_block_comment(LexContext& ctx, LexState prev) {
    const Language& L = *ctx.language;
    size_t idx = state_param(prev);
    if (idx >= L.block_comments.size()) return {false, 0, 0};
    Chars s = ctx.chars;
    if (L.block_comments_at_line_start) {
        push_token(ctx, 0, s.size(), TokenKind::Comment);
        if (match_at(s, 0, L.block_comments[idx].close)) return {true, 0, 0};
        return {true, prev, 0};
    }
    uint32_t depth = std::max<uint32_t>((prev >> 16) & 0xFF, 1);
    LexState open = 0;
    size_t r = scan_block_comment(ctx, idx, 0, 0, depth, open);
    if (open) return {true, open, 0};
    return {false, 0, r};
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
    return {true, prev & 0xFFFF, 0};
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
    uint32_t depth = std::max<uint32_t>((prev >> 16) & 0xFF, 1);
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
        if (e - d >= 16 || is_blank(c) || c == '"' || c == ')' || c == '\\') return NO_MATCH;
        ++e;
    }
    if (e >= n) return NO_MATCH;
    return scan_cpp_raw(ctx, p, e + 1, hash16(chars_hash(s, d, e)), open);
}

Resume resume_cpp_raw_string(LexContext& ctx, LexState prev) {
    LexState open = 0;
    size_t r = scan_cpp_raw(ctx, 0, 0, prev >> 16, open);
    if (open) return {true, open, 0};
    return {false, 0, r};
}

size_t string_open_at(LexContext& ctx, size_t p, LexState& open, bool& closed) {
    const Language& L = *ctx.language;
    Chars s = ctx.chars;
    size_t n = s.size();
    char32_t c = s[p];
    StringSpec sp;
    size_t body = NO_MATCH;
    size_t start = p;

    size_t dcount = std::min<size_t>(L.delimited_strings.size(), 256);
    for (size_t idx = 0; idx < dcount; ++idx) {
        const DelimitedString& d = L.delimited_strings[idx];
        if (!match_at(s, p, d.open)) continue;
        sp.set_close(d.close);
        sp.doubled_close = L.doubled_quote_escape;
        if (d.interpolates && L.has_interpolation()) {
            sp.set_language_interpolation(L);
            sp.variables = L.variable_style != VARIABLES_NONE;
        }
        sp.state = make_state(LexStateKind::Delimited, uint32_t(idx));
        body = p + text_chars(d.open);
        break;
    }
    if (body == NO_MATCH && L.triple_quote_strings && (c == '"' || c == '\'') && p + 2 < n && s[p + 1] == c &&
        s[p + 2] == c) {
        bool dq = c == '"';
        Prefix pre = prefix_check(ctx, p);
        bool interp = pre.interpolate && (dq || L.single_quote_interpolation);
        if (interp) sp.set_language_interpolation(L);
        sp.escapes = dq || L.single_quote_escapes;
        sp.highlight_escapes = sp.escapes && !pre.raw;
        sp.doubled_close = L.doubled_quote_escape;
        sp.variables = variables_for(L, interp, pre.raw, dq);
        sp.state = uint32_t(dq ? LexStateKind::TripleDouble : LexStateKind::TripleSingle);
        sp.set_close(dq ? "\"\"\"" : "'''");
        body = p + 3;
        start = pre.start;
    }
    if (body == NO_MATCH &&
        (L.raw_string_style == RAW_STRING_RUST || L.raw_string_style == RAW_STRING_SWIFT) &&
        !(p > 0 && word_or_dollar(s[p - 1]))) {
        size_t i = p;
        bool ok = true;
        if (L.raw_string_style == RAW_STRING_RUST) {
            if (i < n && s[i] == 'b') ++i;
            ok = i < n && s[i] == 'r';
            ++i;
        }
        size_t hashes = 0;
        while (ok && i < n && s[i] == '#')
            ++i, ++hashes;
        if (L.raw_string_style == RAW_STRING_SWIFT && hashes == 0) ok = false;
        if (ok && hashes <= 2 && i < n && s[i] == '"') {
            sp.set_close(RAW_CLOSERS[hashes]);
            sp.state = uint32_t(LexStateKind::RawString0) + uint32_t(hashes);
            body = i + 1;
        }
    }
    if (body == NO_MATCH && c == '"') {
        if (L.sql_quoted_identifiers) {
            sp.set_close("\"");
            sp.doubled_close = true;
            sp.kind = TokenKind::Key;
            body = p + 1;
        } else if (L.double_quote_strings && !(L.prose_quote_check && is_prose(ctx, p))) {
            Prefix pre = prefix_check(ctx, p);
            if (pre.interpolate) sp.set_language_interpolation(L);
            sp.escapes = true;
            sp.highlight_escapes = !pre.raw;
            sp.doubled_close = L.doubled_quote_escape;
            sp.variables = variables_for(L, pre.interpolate, pre.raw, true);
            sp.state = L.multiline_strings ? uint32_t(LexStateKind::DoubleQuoted) : 0;
            sp.set_close("\"");
            body = p + 1;
            start = pre.start;
        }
    }
    if (body == NO_MATCH && c == '\'' && L.single_quote_strings &&
        !(L.prose_quote_check && is_prose(ctx, p)) &&
        !(L.quote_after_word_is_text && p > 0 && is_word(s[p - 1]))) {
        Prefix pre = prefix_check(ctx, p);
        bool interp = pre.interpolate && L.single_quote_interpolation;
        if (interp) sp.set_language_interpolation(L);
        sp.escapes = L.single_quote_escapes;
        sp.highlight_escapes = sp.escapes && !pre.raw;
        sp.variables = L.variable_style == VARIABLES_IN_STRING && interp;
        sp.state = L.multiline_strings ? uint32_t(LexStateKind::SingleQuoted) : 0;
        sp.set_close("'");
        body = p + 1;
        start = pre.start;
    }
    if (body == NO_MATCH && c == '`' && L.backtick_strings) {
        backtick_spec(L, sp);
        body = p + 1;
    }
    if (body == NO_MATCH) return NO_MATCH;

    // A listed prefix (f, r, $ ...) is coloured with its string; the word
    // rule that passed over it may have coloured it already. A token that
    // took the prefix with more before it (an annotation such as @a.rb)
    // keeps it: tokens never overlap.
    if (start < p && ctx.tokens && !ctx.tokens->empty()) {
        const Token& last = ctx.tokens->back();
        if (last.start == ctx.base + start && last.end == ctx.base + p)
            ctx.tokens->pop_back();
        else if (last.end > ctx.base + start)
            start = std::min<size_t>(size_t(last.end - ctx.base), p);
    }
    size_t mark = ctx.tokens ? ctx.tokens->size() : 0;
    Scan r = lex_string(ctx, sp, start, body);
    closed = r.closed;
    if (!r.closed) {
        open = sp.state;
        return r.pos;
    }
    if (L.json_keys && c == '"' && ctx.tokens) {
        size_t q = skip_blanks(s, r.pos);
        if (q < n && s[q] == ':')
            for (size_t t = mark; t < ctx.tokens->size(); ++t)
                (*ctx.tokens)[t].kind = TokenKind::Key;
    }
    return r.pos;
}

Resume resume_string(LexContext& ctx, LexState prev) {
    const Language& L = *ctx.language;
    StringSpec sp;
    bool has = L.has_interpolation() && L.interpolation_prefixes.empty();
    switch (state_kind(prev)) {
    case LexStateKind::TripleDouble:
    case LexStateKind::DoubleQuoted: {
        bool triple = state_kind(prev) == LexStateKind::TripleDouble;
        sp.set_close(triple ? "\"\"\"" : "\"");
        sp.escapes = sp.highlight_escapes = true;
        sp.doubled_close = L.doubled_quote_escape;
        if (has) sp.set_language_interpolation(L);
        sp.variables = variables_for(L, has, false, true);
        break;
    }
    case LexStateKind::TripleSingle:
    case LexStateKind::SingleQuoted: {
        bool triple = state_kind(prev) == LexStateKind::TripleSingle;
        sp.set_close(triple ? "'''" : "'");
        sp.escapes = sp.highlight_escapes = L.single_quote_escapes;
        bool interp = has && L.single_quote_interpolation;
        if (interp) sp.set_language_interpolation(L);
        sp.variables = L.variable_style == VARIABLES_IN_STRING && interp;
        break;
    }
    case LexStateKind::Backtick:
        backtick_spec(L, sp);
        break;
    case LexStateKind::RawString0:
    case LexStateKind::RawString1:
    case LexStateKind::RawString2:
        sp.set_close(RAW_CLOSERS[state_kind_byte(prev) - 7]);
        break;
    case LexStateKind::Delimited: {
        size_t idx = state_param(prev);
        if (idx >= L.delimited_strings.size()) return {false, 0, 0};
        const DelimitedString& d = L.delimited_strings[idx];
        sp.set_close(d.close);
        sp.doubled_close = L.doubled_quote_escape;
        if (d.interpolates && L.has_interpolation()) {
            sp.set_language_interpolation(L);
            sp.variables = L.variable_style != VARIABLES_NONE;
        }
        break;
    }
    default:
        return {false, 0, 0};
    }
    if (state_kind(prev) == LexStateKind::Delimited)
        sp.state = prev & 0xFFFF;
    else if (state_kind(prev) != LexStateKind::Backtick)
        sp.state = prev & 0xFF;
    Scan r = lex_string(ctx, sp, 0, 0);
    if (r.closed) return {false, 0, r.pos};
    if (sp.state != 0) return {true, sp.state, 0};
    return {true, end_state(ctx, 0), 0};
}

size_t cdata_scan(LexContext& ctx, size_t index, size_t s, size_t b, LexState& open) {
    StringSpec sp;
    sp.set_close(ctx.language->delimited_strings[index].close);
    sp.state = make_state(LexStateKind::Delimited, uint32_t(index));
    Scan r = lex_string(ctx, sp, s, b);
    if (!r.closed) open = sp.state;
    return r.pos;
}

namespace {

// Inside $(( )) "<<" is a shift: more "((" than "))" start before p. Tried
// only once a delimiter follows, since it reads the line from its start; when
// the look-ahead allowance is spent, no more heredocs open on the line.
bool inside_arithmetic(const LexContext& ctx, size_t p) {
    if (!lookahead_allowed(ctx)) return true;
    ctx.lookahead_steps += p;
    Chars s = ctx.chars;
    size_t opens = 0, closes = 0;
    for (size_t j = 0; j + 1 < p; ++j) {
        if (s[j] == '(' && s[j + 1] == '(') ++opens;
        if (s[j] == ')' && s[j + 1] == ')') ++closes;
    }
    return opens > closes;
}

} // namespace

size_t heredoc_opener_at(LexContext& ctx, size_t p) {
    const Language& L = *ctx.language;
    Chars s = ctx.chars;
    size_t n = s.size();
    const uint8_t mode = L.heredoc_mode;
    std::string_view opener = mode == HEREDOC_TRIPLE ? "<<<" : "<<";
    if (!match_at(s, p, opener)) return NO_MATCH;
    size_t i = p + opener.size();
    if (i < n && s[i] == '<') return NO_MATCH;
    if (p > 0 && s[p - 1] == '<') return NO_MATCH;
    bool indented = false;
    if (mode == HEREDOC_SHELL) {
        if (i < n && s[i] == '-') {
            indented = true;
            ++i;
        }
    } else if (mode == HEREDOC_SQUIGGLY) {
        if (i < n && (s[i] == '~' || s[i] == '-')) {
            indented = true;
            ++i;
        }
    }
    if (mode == HEREDOC_SHELL || mode == HEREDOC_TRIPLE) {
        while (i < n && is_space_or_tab(s[i]))
            ++i;
    }
    if (i >= n) return NO_MATCH;
    size_t da, db, end;
    bool plain;
    char32_t c = s[i];
    if (c == '\'' || c == '"') {
        size_t j = find_ahead(ctx, i + 1, c);
        if (j == NO_MATCH || j == i + 1) return NO_MATCH;
        da = i + 1;
        db = j;
        end = j + 1;
        plain = !(mode == HEREDOC_TRIPLE && c == '"');
    } else if (mode == HEREDOC_SHELL && c == '\\') {
        size_t j = i + 1;
        while (j < n && is_word(s[j]))
            ++j;
        if (j == i + 1) return NO_MATCH;
        da = i + 1;
        db = end = j;
        plain = true;
    } else if (is_name_start(c)) {
        size_t j = i + 1;
        if (mode == HEREDOC_SHELL) {
            static constexpr std::u32string_view STOP = U"\"&'();<>|";
            while (j < n && !is_blank(s[j]) && STOP.find(s[j]) == std::u32string_view::npos)
                ++j;
        } else {
            while (j < n && is_word(s[j]))
                ++j;
        }
        da = i;
        db = end = j;
        plain = false;
    } else {
        return NO_MATCH;
    }
    if (mode == HEREDOC_SHELL && inside_arithmetic(ctx, p)) return NO_MATCH;
    push_token(ctx, p, end, TokenKind::Keyword);
    if ((ctx.pending_state & 0xFF) == 255) {
        ctx.pending_state = uint32_t(LexStateKind::Heredoc) | (hash14(chars_hash(s, da, db)) << 16) |
                            (plain ? 1u << 30 : 0) | (indented ? 1u << 31 : 0);
    }
    return end;
}

Resume resume_heredoc(LexContext& ctx, LexState prev) {
    const Language& L = *ctx.language;
    Chars s = ctx.chars;
    size_t n = s.size();
    const uint8_t mode = L.heredoc_mode;
    size_t a = 0;
    if (prev & (1u << 31)) {
        if (mode == HEREDOC_SHELL) {
            while (a < n && s[a] == '\t')
                ++a;
        } else {
            a = skip_blanks(s, 0);
        }
    }
    size_t b;
    if (mode == HEREDOC_SQUIGGLY) {
        b = n;
        while (b > a && is_blank(s[b - 1]))
            --b;
    } else if (mode == HEREDOC_TRIPLE) {
        b = a;
        while (b < n && is_word(s[b]))
            ++b;
    } else {
        b = n;
    }
    if (b > a && hash14(chars_hash(s, a, b)) == ((prev >> 16) & 0x3FFF)) {
        push_token(ctx, a, b, TokenKind::Keyword);
        return {true, 0, 0};
    }
    if ((prev & (1u << 30)) || L.variable_style == VARIABLES_NONE) {
        push_token(ctx, 0, n, TokenKind::String);
        return {true, prev, 0};
    }
    size_t seg = 0;
    size_t i = 0;
    while (i < n) {
        char32_t c = s[i];
        if (c == L.escape_char) {
            i += 2;
            continue;
        }
        if (c == '!' || c == '$' || c == '%') {
            if (auto v = variable_at(ctx, i, true)) {
                push_token(ctx, seg, i, TokenKind::String);
                push_token(ctx, i, v->end, v->kind);
                seg = i = v->end;
                continue;
            }
        }
        ++i;
    }
    push_token(ctx, std::min(seg, n), n, TokenKind::String);
    return {true, prev, 0};
}

} // namespace zand::syntax::detail
