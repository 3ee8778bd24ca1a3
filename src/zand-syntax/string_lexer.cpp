// Quoted strings: their prefixes, escapes, interpolations and variables, and
// strings still open at the start of a line.

#include "zand-syntax/lex_rules.h"

#include <algorithm>

namespace zand::syntax::detail {

namespace {

// The rules of one string, filled in by string_open_at from its opener or by resume_string from
// the previous line's state, then read by lex_string. The views do not own their text. A state of
// 0 means that nothing is handed to the next line if the string stays open.
struct StringSpec {
    std::string_view close;
    size_t close_len = 0; // in chars
    std::string_view interpolation_open;
    char32_t interpolation_close = 0;
    bool escapes = false;
    // Matters only together with escapes. With escapes alone the pair is still skipped, so an
    // escaped quote does not end the string, but it gets no token of its own.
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

Scan lex_string(LexContext& ctx, const StringSpec& sp, size_t a, size_t b);

// Work allowed inside interpolations per line: well above what closing
// interpolations need (each char is scanned once per nesting level).
size_t interpolation_budget(size_t line_len) {
    // A line of 100 chars may spend 1600 + 4096 = 5696 steps. Once over that, lex_string treats
    // further interpolation openers as text.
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
    // Brackets of the closer's own kind are counted so that inner pairs do not end the code: with
    // "}" as k, "a{b}c}" has count 1 after "{", 0 after the first "}", and ends at the second. Any
    // k other than ")" is paired with "{".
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
        // Strings are tried before other tokens, so a closer char inside quotes is passed over
        // with its string. An inner string left open swallows the rest of the line, so the
        // interpolation cannot close either and the result stays NO_MATCH.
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

// Length of the escape at i, counting the escape char itself. It is at least 2, even when the
// escape char is the last one on the line, so i plus the result can be n + 1 and callers have to
// clamp it.
size_t escape_len(const LexContext& ctx, size_t i) {
    Chars s = ctx.chars;
    size_t n = s.size();
    if (i + 1 >= n) return 2;
    char32_t c = s[i + 1];
    // Measures from i, not from the first digit: for "\x41B" the run starts at i + 2, stops at its
    // limit of two digits and yields 4. With no digits it yields 2.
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
    // Up to three octal digits, the first being c: "\1017" has length 4 and leaves the 7 as text.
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
    // From here on, i is the scan position and the text from a to i is string not yet pushed. A
    // branch that pushes something other than string text first flushes that segment, then moves a
    // past what it pushed, which keeps the tokens in order and free of overlap.
    size_t i = b;
    const size_t start = i;
    while (i < n) {
        char32_t c = s[i];
        if (interp && c == interp0 && match_at(s, i, sp.interpolation_open)) {
            if (sp.interpolation_open == "{" && i + 1 < n && s[i + 1] == '{') {
                i += 2; // {{ is a literal brace
                continue;
            }
            // Both limits bound the work of nested or repeated attempts. Past them the opener is
            // plain text and scanning goes on behind it, so the string itself can still close
            // normally.
            if (ctx.interpolation_depth > 7 || ctx.interpolation_steps > interpolation_budget(n)) {
                i += interp_len;
                continue;
            }
            // The opener has to be pushed before the embedded tokens to keep them in order, though
            // it is not yet known whether the interpolation closes. The mark allows a rollback; a
            // has not moved by then, so the next segment covers the opener again.
            size_t mark = ctx.tokens ? ctx.tokens->size() : 0;
            push_token(ctx, a, i + interp_len, sp.kind);
            size_t q = lex_interpolation(ctx, i + interp_len, sp.interpolation_close);
            if (q != NO_MATCH) {
                // For "${x}y" in double quotes, the first token covers 0 to 3 and x stands at 3.
                // The closer at 4 gives q = 5 and a = 4, so the last token covers 4 to 7.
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
        // Has to come before the closer test below, or an escaped quote would end the string.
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
            // When no variable is found here, the char falls through to the closer test and then
            // counts as ordinary text.
            if (auto v = variable_at(ctx, i, true)) {
                push_token(ctx, a, i, sp.kind);
                push_token(ctx, i, v->end, v->kind);
                a = i = v->end;
                continue;
            }
        }
        if (c == close0 && match_at(s, i, sp.close)) {
            // In "a""b" the quotes at 2 and 3 are skipped as a pair and the one at 5 closes. The
            // skip is two whole closers, so six chars for a triple quote.
            if (sp.doubled_close && match_at(s, i + sp.close_len, sp.close)) {
                i += 2 * sp.close_len;
                continue;
            }
            push_token(ctx, a, i + sp.close_len, sp.kind);
            // Strings inside an interpolation are charged for the chars they scanned, on top of
            // the one step per loop turn in lex_interpolation. Strings at the top level are free,
            // being scanned once.
            if (ctx.interpolation_depth > 0) ctx.interpolation_steps += i - start;
            return {i + sp.close_len, true};
        }
        ++i;
    }
    // After an escape at the very end of the line a may be n + 1, hence the clamp.
    push_token(ctx, std::min(a, n), n, sp.kind);
    if (ctx.interpolation_depth > 0) ctx.interpolation_steps += n - start;
    return {n, false};
}

struct Prefix {
    bool raw;
    bool interpolate;
    size_t start; // where a listed prefix starts; the string token starts there
};

// Walks back from the quote at p over word chars, "$" and "@" to find a prefix. A word in neither
// list is not a prefix: start stays at p and the string token begins at the quote.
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
    // With an empty interpolation list strings interpolate by default and a raw prefix turns that
    // off. A prefix in the interpolation list turns it on, even if it is listed as raw too.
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

// InString languages expand variables wherever the string interpolates. The styles that reach the
// default do so just in double quotes without a raw prefix, whether or not the string
// interpolates.
bool variables_for(const Language& L, bool interpolating, bool raw, bool double_quote) {
    switch (L.variable_style) {
    case VariableStyle::None:
    case VariableStyle::Ruby:
        return false;
    case VariableStyle::InString:
        return interpolating;
    default:
        return double_quote && !raw;
    }
}

// Shared by string_open_at and resume_string so that the first and the later lines of a backtick
// string follow the same rules. SQL identifiers return early and keep state 0, so one left open
// does not run on into the next line.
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
    sp.variables = L.variable_style != VariableStyle::None && L.variable_style != VariableStyle::InString &&
                   L.variable_style != VariableStyle::Ruby;
    sp.state = make_state(LexStateKind::Backtick);
}

// By the number of `#` marks, 0 to 2.
constexpr std::string_view RAW_CLOSERS[3] = {"\"", "\"#", "\"##"};
// resume_string picks the closer by a kind's distance from RawString0, so the three enumerators
// must be consecutive and in the same order as RAW_CLOSERS.
constexpr LexStateKind RAW_STRING_KINDS[3] = {LexStateKind::RawString0, LexStateKind::RawString1,
                                              LexStateKind::RawString2};

} // namespace

// Tries the string forms in turn; a form is considered while body is still NO_MATCH, so the first
// match wins and the order is part of the rules. On NO_MATCH open and closed are left as they
// were. After a match closed is set, and open is written just for a string that did not end.
size_t string_open_at(LexContext& ctx, size_t p, LexState& open, bool& closed) {
    const Language& L = *ctx.language;
    Chars s = ctx.chars;
    size_t n = s.size();
    char32_t c = s[p];
    StringSpec sp;
    size_t body = NO_MATCH;
    size_t start = p;

    // The index of the entry is stored as the state parameter, which resume_string uses to find
    // the entry again. The first matching opener wins, so a longer opener has to be listed before
    // one that is its beginning.
    size_t dcount = std::min<size_t>(L.delimited_strings.size(), 256);
    for (size_t idx = 0; idx < dcount; ++idx) {
        const DelimitedString& d = L.delimited_strings[idx];
        if (!match_at(s, p, d.open)) continue;
        sp.set_close(d.close);
        sp.doubled_close = L.doubled_quote_escape;
        if (d.interpolates && L.has_interpolation()) {
            sp.set_language_interpolation(L);
            sp.variables = L.variable_style != VariableStyle::None;
        }
        sp.state = make_state(LexStateKind::Delimited, uint32_t(idx));
        body = p + text_chars(d.open);
        break;
    }
    // Has to precede the single-quote-char forms, which would take the first two quotes for an
    // empty string.
    if (body == NO_MATCH && L.triple_quote_strings && (c == '"' || c == '\'') && p + 2 < n && s[p + 1] == c &&
        s[p + 2] == c) {
        bool dq = c == '"';
        Prefix pre = prefix_check(ctx, p);
        bool interp = pre.interpolate && (dq || L.single_quote_interpolation);
        if (interp) sp.set_language_interpolation(L);
        sp.escapes = dq || L.single_quote_escapes;
        // A raw prefix removes the colouring of escapes but not the skipping, so a backslash still
        // shields a quote.
        sp.highlight_escapes = sp.escapes && !pre.raw;
        sp.doubled_close = L.doubled_quote_escape;
        sp.variables = variables_for(L, interp, pre.raw, dq);
        sp.state = uint32_t(dq ? LexStateKind::TripleDouble : LexStateKind::TripleSingle);
        sp.set_close(dq ? "\"\"\"" : "'''");
        body = p + 3;
        start = pre.start;
    }
    // For br#"x"# in Rust, i passes "b" and "r", counts one "#" and finds the quote at p + 3, so
    // body is p + 4 and the closer is a quote with one "#". Swift needs at least one "#"; without
    // it the plain quote is left to the branches below. The look-behind keeps the end of an
    // identifier from being read as a prefix.
    if (body == NO_MATCH &&
        (L.raw_string_style == RawStringStyle::Rust || L.raw_string_style == RawStringStyle::Swift) &&
        !(p > 0 && word_or_dollar(s[p - 1]))) {
        size_t i = p;
        bool ok = true;
        if (L.raw_string_style == RawStringStyle::Rust) {
            if (i < n && s[i] == 'b') ++i;
            ok = i < n && s[i] == 'r';
            ++i;
        }
        size_t hashes = 0;
        while (ok && i < n && s[i] == '#')
            ++i, ++hashes;
        if (L.raw_string_style == RawStringStyle::Swift && hashes == 0) ok = false;
        if (ok && hashes <= 2 && i < n && s[i] == '"') {
            sp.set_close(RAW_CLOSERS[hashes]);
            sp.state = make_state(RAW_STRING_KINDS[hashes]);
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
            // State 0 ends an unclosed string with its line, so a stray quote in a language
            // without multiline strings does not colour the lines below.
            sp.state = L.multiline_strings ? make_state(LexStateKind::DoubleQuoted) : 0;
            sp.set_close("\"");
            body = p + 1;
            start = pre.start;
        }
    }
    // quote_after_word_is_text covers apostrophes such as the one in don't, where the quote
    // directly follows a word char.
    if (body == NO_MATCH && c == '\'' && L.single_quote_strings &&
        !(L.prose_quote_check && is_prose(ctx, p)) &&
        !(L.quote_after_word_is_text && p > 0 && is_word(s[p - 1]))) {
        Prefix pre = prefix_check(ctx, p);
        bool interp = pre.interpolate && L.single_quote_interpolation;
        if (interp) sp.set_language_interpolation(L);
        sp.escapes = L.single_quote_escapes;
        sp.highlight_escapes = sp.escapes && !pre.raw;
        sp.variables = L.variable_style == VariableStyle::InString && interp;
        sp.state = L.multiline_strings ? make_state(LexStateKind::SingleQuoted) : 0;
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
        // Token positions include ctx.base, local ones do not. A last token that is exactly the
        // prefix is dropped and covered again by the string; one that began earlier stays, and
        // start moves up to its end.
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
    // Whether a string is a key shows only after it has closed, by the ":" behind it, so its
    // tokens from mark on are recoloured, escapes included.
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
    // The state does not record the opening prefix, so a continued string interpolates only in
    // languages that need no prefix for it.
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
        sp.variables = L.variable_style == VariableStyle::InString && interp;
        break;
    }
    case LexStateKind::Backtick:
        backtick_spec(L, sp);
        break;
    case LexStateKind::RawString0:
    case LexStateKind::RawString1:
    case LexStateKind::RawString2:
        sp.set_close(RAW_CLOSERS[size_t(state_kind(prev)) - size_t(LexStateKind::RawString0)]);
        break;
    case LexStateKind::Delimited: {
        size_t idx = state_param(prev);
        // An index without an entry in this language resumes nothing: the line is lexed as code
        // from position 0.
        if (idx >= L.delimited_strings.size()) return {false, 0, 0};
        const DelimitedString& d = L.delimited_strings[idx];
        sp.set_close(d.close);
        sp.doubled_close = L.doubled_quote_escape;
        if (d.interpolates && L.has_interpolation()) {
            sp.set_language_interpolation(L);
            sp.variables = L.variable_style != VariableStyle::None;
        }
        break;
    }
    default:
        return {false, 0, 0};
    }
    // A delimited string must keep its parameter, the list index, or the next line could not find
    // its closer. The other kinds are rebuilt from the kind alone, and backtick_spec has already
    // set its own state.
    if (state_kind(prev) == LexStateKind::Delimited)
        sp.state = state_without_flags(prev);
    else if (state_kind(prev) != LexStateKind::Backtick)
        sp.state = make_state(state_kind(prev));
    Scan r = lex_string(ctx, sp, 0, 0);
    if (r.closed) return {false, 0, r.pos};
    if (sp.state != 0) return {true, sp.state, 0};
    return {true, end_state(ctx, 0), 0};
}

// Lexes up to the closer of the given delimited entry with escapes, interpolation and variables
// off. The token starts at s and the search at b. index is not checked here and must be valid. An
// unclosed section leaves a Delimited state, which resume_string picks up on the next line.
size_t cdata_scan(LexContext& ctx, size_t index, size_t s, size_t b, LexState& open) {
    StringSpec sp;
    sp.set_close(ctx.language->delimited_strings[index].close);
    sp.state = make_state(LexStateKind::Delimited, uint32_t(index));
    Scan r = lex_string(ctx, sp, s, b);
    if (!r.closed) open = sp.state;
    return r.pos;
}

} // namespace zand::syntax::detail
