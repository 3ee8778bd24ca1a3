// Heredocs: the opener with its terminator, and the body lines up to the
// terminator line.

#include "zand-syntax/lex_rules.h"

namespace zand::syntax::detail {

namespace {

// Inside $(( )) "<<" is a shift: more "((" than "))" start before p. Tried
// only once a delimiter follows, since it reads the line from its start; when
// the look-ahead allowance is spent, no more heredocs open on the line.
bool inside_arithmetic(const LexContext& ctx, size_t p) {
    if (!lookahead_allowed(ctx)) return true;
    // The scan reads up to p characters, so that cost is charged before it starts; repeated
    // openers on one long line draw on the same allowance.
    ctx.lookahead_steps += p;
    Chars s = ctx.chars;
    size_t opens = 0, closes = 0;
    // Both characters of a pair must lie before p, and pairs may overlap, so "(((" counts as two
    // opens. In "$((1 << n))" p is 5, opens is 1 and closes is 0, so "<<" is a shift.
    for (size_t j = 0; j + 1 < p; ++j) {
        if (s[j] == '(' && s[j + 1] == '(') ++opens;
        if (s[j] == ')' && s[j + 1] == ')') ++closes;
    }
    return opens > closes;
}

} // namespace

// Returns the index just past the delimiter, or NO_MATCH with no token pushed and no state set.
// For "<<-EOF" at p = 0 in Shell mode the delimiter is [3, 6), the result is 6, and the state
// carries HEREDOC_INDENTED with the hash of "EOF".
size_t heredoc_opener_at(LexContext& ctx, size_t p) {
    const Language& L = *ctx.language;
    Chars s = ctx.chars;
    size_t n = s.size();
    const HeredocMode mode = L.heredoc_mode;
    std::string_view opener = mode == HeredocMode::Triple ? "<<<" : "<<";
    if (!match_at(s, p, opener)) return NO_MATCH;
    size_t i = p + opener.size();
    // A longer run of '<' is refused from both ends: "<<<" in Shell mode fails here at its first
    // '<' and on the next test at its second.
    if (i < n && s[i] == '<') return NO_MATCH;
    if (p > 0 && s[p - 1] == '<') return NO_MATCH;
    bool indented = false;
    if (mode == HeredocMode::Shell) {
        if (i < n && s[i] == '-') {
            indented = true;
            ++i;
        }
    } else if (mode == HeredocMode::Squiggly) {
        if (i < n && (s[i] == '~' || s[i] == '-')) {
            indented = true;
            ++i;
        }
    }
    // Squiggly mode allows no gap, so "a << b" stays a shift there.
    if (mode == HeredocMode::Shell || mode == HeredocMode::Triple) {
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
        // Quoting the delimiter turns off variables in the body, except for double quotes in
        // Triple mode.
        plain = !(mode == HeredocMode::Triple && c == '"');
    } else if (mode == HeredocMode::Shell && c == '\\') {
        size_t j = i + 1;
        while (j < n && is_word(s[j]))
            ++j;
        if (j == i + 1) return NO_MATCH;
        da = i + 1;
        db = end = j;
        plain = true;
    } else if (is_name_start(c)) {
        size_t j = i + 1;
        if (mode == HeredocMode::Shell) {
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
    if (mode == HeredocMode::Shell && inside_arithmetic(ctx, p)) return NO_MATCH;
    push_token(ctx, p, end, TokenKind::Keyword);
    // With "<<A <<B" both openers are coloured, but the state already pending is kept, so the body
    // is read up to A.
    if (!ctx.has_pending_state()) {
        ctx.pending_state = make_hashed_state(LexStateKind::Heredoc, hash14(chars_hash(s, da, db))) |
                            (plain ? HEREDOC_PLAIN_BODY : 0) | (indented ? HEREDOC_INDENTED : 0);
    }
    return end;
}

// Handles one whole body line, handing back prev while the body goes on and 0 once the terminator
// is met.
Resume resume_heredoc(LexContext& ctx, LexState prev) {
    const Language& L = *ctx.language;
    Chars s = ctx.chars;
    size_t n = s.size();
    const HeredocMode mode = L.heredoc_mode;
    size_t a = 0;
    if (prev & HEREDOC_INDENTED) {
        if (mode == HeredocMode::Shell) {
            while (a < n && s[a] == '\t')
                ++a;
        } else {
            a = skip_blanks(s, 0);
        }
    }
    size_t b;
    // Where the terminator may end depends on the mode: Squiggly drops trailing blanks, Triple
    // stops after the word so that "EOT;" still matches, and otherwise the whole rest must match.
    if (mode == HeredocMode::Squiggly) {
        b = n;
        while (b > a && is_blank(s[b - 1]))
            --b;
    } else if (mode == HeredocMode::Triple) {
        b = a;
        while (b < n && is_word(s[b]))
            ++b;
    } else {
        b = n;
    }
    // The state has room for a 14-bit hash of the delimiter, not its text, so hashes are compared;
    // b > a keeps an empty line from counting.
    if (b > a && hash14(chars_hash(s, a, b)) == state_hash14(prev)) {
        push_token(ctx, a, b, TokenKind::Keyword);
        return {true, 0, 0};
    }
    if ((prev & HEREDOC_PLAIN_BODY) || L.variable_style == VariableStyle::None) {
        push_token(ctx, 0, n, TokenKind::String);
        return {true, prev, 0};
    }
    size_t seg = 0;
    size_t i = 0;
    while (i < n) {
        char32_t c = s[i];
        if (c == L.escape_char) {
            // Skipping the escaped character keeps an escaped '$' from starting a variable; i may
            // then pass n, which ends the loop.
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
