// The style-sheet mode of the generic lexer: whether a word is an element
// selector, a property name or a value word, and whether `#` starts an id
// selector or a hex colour.

#include "zand-syntax/lex_rules.h"

namespace zand::syntax::detail {

namespace {

// The hyphen belongs to the word, so font-family and -webkit-box-shadow are single tokens.
bool style_word_char(char32_t c) {
    return is_word(c) || c == '-';
}

size_t style_word_end(Chars s, size_t i) {
    while (i < s.size() && style_word_char(s[i]))
        ++i;
    return i;
}

} // namespace

// Sets the flags that stylesheet_token_at starts from, judging by the whole line before any of it
// is lexed. A value still open from the previous line takes precedence, so its words are not
// mistaken for property names. A blank line leaves the flags alone.
void stylesheet_line_start(LexContext& ctx, LexState prev) {
    if (state_kind(prev) == LexStateKind::StyleValue) {
        ctx.in_selector = ctx.in_declaration = false;
        ctx.value_pending = true;
        return;
    }
    Chars s = ctx.chars;
    size_t first = skip_blanks(s, 0);
    if (first == s.size()) return;
    size_t last = s.size();
    while (last > 0 && is_blank(s[last - 1]))
        --last;
    if (s[first] == '@' || s[first] == '}') {
        ctx.in_selector = ctx.in_declaration = false;
    } else if (find_ahead(ctx, first, '{') != NO_MATCH || s[last - 1] == ',') {
        ctx.in_selector = true;
        ctx.in_declaration = false;
    } else {
        ctx.in_selector = false;
        ctx.in_declaration = true;
    }
}

// Returns the position after what it consumed, or NO_MATCH to leave the char to the generic rules.
// The flags can change in both cases.
size_t stylesheet_token_at(LexContext& ctx, size_t p) {
    Chars s = ctx.chars;
    size_t n = s.size();
    char32_t c = s[p];
    switch (c) {
    case ';':
        ctx.in_declaration = !ctx.in_selector;
        ctx.value_pending = false;
        return p + 1;
    case '{':
        ctx.in_selector = false;
        ctx.in_declaration = true;
        ctx.value_pending = false;
        return p + 1;
    case '}':
        // After a block, another "{" on the line means a second rule follows, as in "a{b:c} p{".
        ctx.in_selector = find_ahead(ctx, p + 1, '{') != NO_MATCH;
        ctx.in_declaration = ctx.value_pending = false;
        return p + 1;
    default:
        break;
    }
    if (ctx.in_selector) {
        if ((c == '#' || c == '.') && p + 1 < n &&
            (is_alpha(s[p + 1]) || s[p + 1] == '-' || s[p + 1] == '_')) {
            size_t e = style_word_end(s, p + 1);
            push_token(ctx, p, e, TokenKind::Attribute);
            return e;
        }
        if (c == '&') {
            push_token(ctx, p, p + 1, TokenKind::Keyword);
            return p + 1;
        }
        if (c == ':') {
            // Takes all colons together, so "::before" is one token like ":hover".
            size_t e = p;
            while (e < n && s[e] == ':')
                ++e;
            e = style_word_end(s, e);
            push_token(ctx, p, e, TokenKind::Builtin);
            return e;
        }
        if (c == '[') {
            // An attribute selector is skipped whole and without a token. When it is not closed on
            // this line, just the "[" is passed.
            size_t close = find_ahead(ctx, p + 1, ']');
            return close == NO_MATCH ? p + 1 : close + 1;
        }
        if (is_alpha(c)) {
            size_t e = style_word_end(s, p);
            // The keyword lookup affects nothing but the colour, so it is skipped when no tokens
            // are collected.
            if (ctx.tokens) {
                bool keyword =
                    ctx.language->word_kind(std::u32string_view(s.data() + p, e - p)) == WordKind::Keyword;
                push_token(ctx, p, e, keyword ? TokenKind::Keyword : TokenKind::Tag);
            }
            return e;
        }
        return NO_MATCH;
    }
    if (c == '#') {
        size_t e = p + 1;
        while (e < n && is_hex(s[e]))
            ++e;
        size_t digits = e - (p + 1);
        // "#fff" counts, "#ffff8" has five digits and does not, and "#fade-x" fails because a
        // hyphen follows its four digits.
        bool colour =
            (digits == 3 || digits == 4 || digits == 6 || digits == 8) && (e == n || !style_word_char(s[e]));
        if (colour) {
            push_token(ctx, p, e, TokenKind::Number);
            return e;
        }
        return NO_MATCH;
    }
    if (is_alpha(c) || (c == '-' && p + 1 < n && is_alpha(s[p + 1]))) {
        if (!ctx.in_declaration) return NO_MATCH;
        // Cleared before looking for the ":", so just the first word of a declaration can be a
        // property name: in "margin: auto" the second word is left to the generic rules.
        ctx.in_declaration = false;
        size_t e = style_word_end(s, p);
        size_t q = e;
        while (q < n && is_space_or_tab(s[q]))
            ++q;
        if (q < n && s[q] == ':') {
            push_token(ctx, p, e, TokenKind::Key);
            ctx.value_pending = true;
            return e;
        }
        return NO_MATCH;
    }
    if (is_blank(c)) return NO_MATCH;
    // Any other visible char also uses up the chance of a property name; blanks do not, so
    // indented declarations work.
    ctx.in_declaration = false;
    return NO_MATCH;
}

} // namespace zand::syntax::detail
