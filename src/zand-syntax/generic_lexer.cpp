// The generic lexer: the rules at the start of a line, the rule loop, and the
// token rules for words, numbers, variables, symbols, annotations, char
// literals and regular expressions.

#include "zand-syntax/lex_rules.h"

namespace zand::syntax::detail {

namespace {

// Lexes one line of a language described by flags and lists, from the state the line before left
// to the state for the next. lex_generic first finishes an open construct, then tries the rules
// for column 0, then runs token_loop, which tries comments and strings before single tokens. The
// rules share the context's chars, token output and lookahead counter. A rule that matches returns
// the position after what it took, and many return NO_MATCH to let the next one try, so the order
// of the tries decides which rule wins.
bool in_chars(std::u32string_view set, char32_t c) {
    return set.find(c) != std::u32string_view::npos;
}

// Diff lines are classified by their first chars alone.
LexState diff_line(LexContext& ctx) {
    Chars s = ctx.chars;
    size_t n = s.size();
    if (n == 0) return 0;
    // The `+++ ` and `--- ` headers go before the single signs, which would match them too. The
    // space is required so that an added line such as `+++i;` stays Added.
    if (n >= 4 &&
        ((s[0] == '+' && s[1] == '+' && s[2] == '+') || (s[0] == '-' && s[1] == '-' && s[2] == '-')) &&
        s[3] == ' ')
        push_token(ctx, 0, n, TokenKind::Keyword);
    else if (n >= 2 && s[0] == '@' && s[1] == '@')
        push_token(ctx, 0, n, TokenKind::Call);
    else if (s[0] == '+')
        push_token(ctx, 0, n, TokenKind::Added);
    else if (s[0] == '-')
        push_token(ctx, 0, n, TokenKind::Removed);
    else if (s[0] == '\\')
        push_token(ctx, 0, n, TokenKind::Comment);
    // A line that fits no branch, such as a context line, gets no token, and a diff carries no
    // state onward.
    return 0;
}

bool preprocessor_line(LexContext& ctx) {
    Chars s = ctx.chars;
    size_t d = skip_blanks(s, 0);
    if (d >= s.size() || s[d] != '#') return false;
    // `#"`, `##` and `#[` are not directives and are left to the rules that follow; a lone `#`
    // still counts as one.
    if (d + 1 < s.size() && (s[d + 1] == '"' || s[d + 1] == '#' || s[d + 1] == '[')) return false;
    push_token(ctx, d, s.size(), TokenKind::Annotation);
    return true;
}

// "[name]" or "[[name]]" alone on its line (or before a comment).
size_t section_header(LexContext& ctx) {
    Chars s = ctx.chars;
    size_t n = s.size();
    size_t d = skip_blanks(s, 0);
    // 0 means no header and is never a real end, since a header takes at least two chars.
    if (d >= n || s[d] != '[') return 0;
    size_t close = d + 1;
    while (close < n && s[close] != ']')
        ++close;
    if (close >= n) return 0;
    size_t end = close + 1;
    while (end < n && s[end] == ']')
        ++end;
    // One char outside this set rejects the line, so `[1, 2]` fails at its comma and is lexed as
    // code.
    for (size_t i = d; i < end; ++i) {
        char32_t c = s[i];
        if (is_word(c)) continue;
        switch (c) {
        case ' ':
        case '"':
        case '\'':
        case '-':
        case '.':
        case '/':
        case ':':
        case '[':
        case ']':
            continue;
        default:
            return 0;
        }
    }
    // Only blanks or a line comment may follow, so `[a] = 1` is no header.
    size_t rest = skip_blanks(s, end);
    if (rest < n && !line_comment_at(ctx, rest)) return 0;
    push_token(ctx, d, end, TokenKind::Heading);
    return end;
}

// These chars end an unquoted key. When the one found is not a separator, line_key fails, as
// `f(a): b` does at its `(`.
bool key_terminator(char32_t c) {
    switch (c) {
    case '"':
    case '#':
    case '\'':
    case '(':
    case ')':
    case ',':
    case ';':
    case '[':
    case ']':
    case '{':
    case '}':
        return true;
    default:
        return false;
    }
}

// A key before one of the language's separators at the start of a line.
size_t line_key(LexContext& ctx) {
    Chars s = ctx.chars;
    size_t n = s.size();
    std::u32string_view seps = ctx.language->key_separators;
    size_t k = skip_blanks(s, 0);
    if (k >= n) return 0;
    // List markers ("- ") before the key.
    while (k < n && s[k] == '-' && k + 1 < n && is_blank(s[k + 1]))
        k = skip_blanks(s, k + 1);
    if (k >= n) return 0;
    size_t e;
    bool quoted = false;
    if (s[k] == '"' || s[k] == '\'') {
        char32_t q = s[k];
        size_t i = k + 1;
        while (i < n && s[i] != q)
            i += (q == '"' && s[i] == '\\') ? 2 : 1;
        // The quote never closed, so there is no key. An escape as the last char can carry i past
        // n, hence `>=`.
        if (i >= n) return 0;
        e = i + 1;
        quoted = true;
    } else {
        char32_t c = s[k];
        if (!(is_word(c) || c == '$' || c == '%' || c == '-' || c == '.' || c == '/' || c == '@' || c == '_'))
            return 0;
        e = k;
        while (e < n && !is_blank(s[e]) && !in_chars(seps, s[e]) && !key_terminator(s[e]))
            ++e;
        // A first char that is itself a separator leaves the key empty.
        if (e == k) return 0;
    }
    size_t q = e;
    while (q < n && is_space_or_tab(s[q]))
        ++q;
    if (q >= n || !in_chars(seps, s[q])) return 0;
    if (!quoted && s[q] == ':' && q + 1 < n && !is_blank(s[q + 1])) return 0;
    push_token(ctx, k, e, TokenKind::Key);
    ctx.in_selector = false;
    ctx.value_pending = ctx.language->is_stylesheet;
    return e;
}

// Letters count as part of the number, so `0xFF` and `10px` are one token. A dot joins only before
// a digit: `1.5` is taken whole, but `1..5` stops after the `1`.
size_t number_at(LexContext& ctx, size_t p) {
    Chars s = ctx.chars;
    size_t n = s.size();
    auto part = [&](size_t i) {
        while (i < n && ascii_has(s[i], A_WORD))
            ++i;
        return i;
    };
    size_t e = part(p);
    // Digits right after `@` are stepped over without a token.
    bool token = !(p > 0 && s[p - 1] == '@');
    if (e + 1 < n && s[e] == '.' && is_digit(s[e + 1])) {
        e = part(e + 1);
        if (e + 1 < n && s[e] == '.' && is_digit(s[e + 1])) {
            // Versions and addresses (1.2.3) stay plain.
            token = false;
            while (e + 1 < n && s[e] == '.' && is_digit(s[e + 1]))
                e = part(e + 1);
        }
    }
    if (token) push_token(ctx, p, e, TokenKind::Number);
    return e;
}

// The 24 words after which `/` starts a regular expression.
bool regex_context_word(Chars s, size_t a, size_t b) {
    static constexpr std::string_view WORDS[] = {
        "return", "typeof", "instanceof", "in",   "of",    "new",   "delete", "void",
        "throw",  "case",   "do",         "else", "yield", "await", "if",     "unless",
        "while",  "until",  "when",       "and",  "or",    "not",   "split",  "grep",
    };
    return prefix_in_list(s, a, b, WORDS);
}

// The word that ends at e (exclusive): its start.
size_t word_start_before(Chars s, size_t e) {
    while (e > 0 && word_or_dollar(s[e - 1]))
        --e;
    return e;
}

// Tells a regular expression from a division by the last non-blank char before the slash: `a / b`
// divides, while `= /b/` and `return /b/` start a pattern.
bool regex_allowed(const LexContext& ctx, size_t p) {
    Chars s = ctx.chars;
    size_t q = p;
    while (q > 0 && is_blank(s[q - 1]))
        --q;
    // Only blanks stand before the slash. Earlier lines are not consulted, so it counts as a
    // pattern.
    if (q == 0) return true;
    char32_t c = s[q - 1];
    if (word_or_dollar(c)) return regex_context_word(s, word_start_before(s, q), q);
    switch (c) {
    case '"':
    case '\'':
    case '<':
    case ']':
    case '`':
    case '}':
        return false;
    case ')': {
        if (!lookahead_allowed(ctx)) return false;
        // The walk starts on the `)` itself, so depth is at least 1 before any `(` lowers it and
        // the unsigned count cannot wrap.
        size_t depth = 0;
        size_t i = q - 1;
        for (;;) {
            if (s[i] == ')')
                ++depth;
            else if (s[i] == '(' && --depth == 0)
                break;
            if (i == 0) {
                ctx.lookahead_steps += q;
                return false;
            }
            --i;
        }
        // The distance walked is added to a counter that the lookaheads on this context share, and
        // a failed walk is charged as well.
        ctx.lookahead_steps += q - i;
        size_t w = i;
        while (w > 0 && is_blank(s[w - 1]))
            --w;
        size_t ws = word_start_before(s, w);
        static constexpr std::string_view HEADS[] = {"if", "for", "while", "with"};
        // The word before the matching `(` decides: `if (x) /re/` starts a pattern, `f(x) / 2`
        // divides. With no word there, as in `(a) / b`, it is a division.
        return ws < w && prefix_in_list(s, ws, w, HEADS);
    }
    default:
        return true;
    }
}

size_t regex_at(LexContext& ctx, size_t p) {
    Chars s = ctx.chars;
    size_t n = s.size();
    if (p + 1 < n && (s[p + 1] == '*' || s[p + 1] == '/')) return NO_MATCH;
    if (!regex_allowed(ctx, p) || !lookahead_allowed(ctx)) return NO_MATCH;
    bool in_class = false;
    for (size_t i = p + 1; i < n; ++i) {
        char32_t c = s[i];
        // The escaped char is skipped, so `\/` does not close the pattern.
        if (c == '\\') {
            ++i;
        } else if (c == '[') {
            // A slash inside brackets is literal: `/[/]/` ends at its third slash, not its second.
            in_class = true;
        } else if (c == ']') {
            in_class = false;
        } else if (c == '/' && !in_class) {
            ctx.lookahead_steps += i - p;
            size_t e = i + 1;
            // Letters after the closing slash are flags, so `/a/gi` is one token.
            while (e < n && is_letter(s[e]))
                ++e;
            push_token(ctx, p, e, TokenKind::String);
            return e;
        }
    }
    // A pattern must close on its own line. Without a closer the slash is left to the other rules,
    // and the search is still charged.
    ctx.lookahead_steps += n - p;
    return NO_MATCH;
}

size_t char_literal_at(LexContext& ctx, size_t p) {
    Chars s = ctx.chars;
    size_t n = s.size();
    if (p + 1 < n && s[p + 1] == '\\') {
        // The escaped char itself may be a quote ('\''), so the search starts
        // after it; the literal is at most 11 chars past the opening quote.
        for (size_t i = p + 3; i < n && i <= p + 11; ++i) {
            if (s[i] == '\'') {
                push_token(ctx, p, i + 1, TokenKind::String);
                return i + 1;
            }
        }
        return p + 1;
    }
    // An unescaped literal holds exactly one char, so its closing quote can only be two places on.
    if (p + 2 < n && s[p + 2] == '\'') {
        push_token(ctx, p, p + 3, TokenKind::String);
        return p + 3;
    }
    // A quote that opens no literal, as in `<'a>`, is stepped over alone, so the name after it is
    // lexed as a word.
    return p + 1;
}

bool is_operator_char(char32_t c) {
    static constexpr std::u32string_view OPS = U"+-*/%<>=!~`[]^&|";
    return c < 128 && OPS.find(c) != std::u32string_view::npos;
}

size_t symbol_at(LexContext& ctx, size_t p) {
    Chars s = ctx.chars;
    size_t n = s.size();
    // A colon glued to a word or to another colon starts no symbol, which keeps `A::B` and `a:b`
    // out.
    if (p > 0 && (word_or_dollar(s[p - 1]) || s[p - 1] == ':')) return p + 1;
    size_t ops = p + 1;
    while (ops < n && is_operator_char(s[ops]))
        ++ops;
    // `:<=>` is taken whole as an operator. A run that starts with `=`, `>` or `[` goes to the
    // name test instead and fails it, so only the colon is passed.
    if (ops == p + 1 || s[p + 1] == '=' || s[p + 1] == '>' || s[p + 1] == '[') {
        if (p + 1 >= n || !is_name_start(s[p + 1])) return p + 1;
        size_t e = p + 2;
        while (e < n && (is_word(s[e]) || s[e] == '-'))
            ++e;
        // One closing `?` or `!` belongs to the name, as in `:empty?`.
        if (e < n && (s[e] == '?' || s[e] == '!')) ++e;
        push_token(ctx, p, e, TokenKind::Variable);
        return e;
    }
    push_token(ctx, p, ops, TokenKind::Variable);
    return ops;
}

// Dots are part of the name, so `@a.b.C` is one token. An `@` with no name after it is passed over
// without one.
size_t annotation_at(LexContext& ctx, size_t p) {
    Chars s = ctx.chars;
    size_t n = s.size();
    if (p + 1 >= n || !(is_name_start(s[p + 1]) || s[p + 1] == '$')) return p + 1;
    size_t e = p + 2;
    while (e < n && (word_or_dollar(s[e]) || s[e] == '.'))
        ++e;
    push_token(ctx, p, e, TokenKind::Annotation);
    return e;
}

// Only the head is coloured: `#[derive(Debug)]` gives the token `#[derive`, and the loop lexes the
// rest as ordinary code.
size_t attribute_at(LexContext& ctx, size_t p) {
    Chars s = ctx.chars;
    size_t n = s.size();
    size_t e;
    if (p + 1 < n && s[p + 1] == '[')
        e = p + 2;
    else if (p + 2 < n && s[p + 1] == '!' && s[p + 2] == '[')
        e = p + 3;
    else
        return NO_MATCH;
    while (e < n && (is_word(s[e]) || s[e] == ':' || s[e] == '\\'))
        ++e;
    push_token(ctx, p, e, TokenKind::Annotation);
    return e;
}

size_t tex_command_at(LexContext& ctx, size_t p) {
    Chars s = ctx.chars;
    size_t n = s.size();
    size_t e = p + 1;
    while (e < n && is_alpha(s[e]))
        ++e;
    // A backslash before a non-letter takes that char along without a token, so `\%` cannot start
    // a comment. The min keeps a backslash at the line's end in range.
    if (e == p + 1) return std::min(p + 2, n);
    push_token(ctx, p, e, TokenKind::Keyword);
    return e;
}

// ---- variables by style ----

size_t name_end(Chars s, size_t i) {
    while (i < s.size() && is_word(s[i]))
        ++i;
    return i;
}

// "{" at i up to its matching "}" with nesting, quotes and escapes skipped.
size_t brace_end(Chars s, size_t i) {
    size_t n = s.size();
    // i must be on a `{`, so that depth is at least 1 when the first `}` lowers it.
    size_t depth = 0;
    while (i < n) {
        char32_t c = s[i];
        if (c == '\\') {
            // This may step past n; the loop then ends and reports no match.
            i += 2;
            continue;
        }
        // Braces inside quotes do not count, so `{x:-"}"}` ends at its last brace. A quote left
        // open makes the whole match fail.
        if (c == '\'' || c == '"') {
            size_t j = i + 1;
            while (j < n && s[j] != c)
                j += (c == '"' && s[j] == '\\') ? 2 : 1;
            if (j >= n) return NO_MATCH;
            i = j + 1;
            continue;
        }
        if (c == '{')
            ++depth;
        else if (c == '}' && --depth == 0)
            return i + 1;
        ++i;
    }
    return NO_MATCH;
}

size_t shell_brace_end(const LexContext& ctx, size_t i) {
    if (!lookahead_allowed(ctx)) return NO_MATCH;
    size_t e = brace_end(ctx.chars, i);
    // A failed match is charged for the whole rest of the line.
    ctx.lookahead_steps += (e == NO_MATCH ? ctx.chars.size() : e) - i;
    return e;
}

std::optional<Variable> shell_variable(const LexContext& ctx, size_t p) {
    Chars s = ctx.chars;
    size_t n = s.size();
    if (s[p] != '$' || p + 1 >= n) return std::nullopt;
    char32_t c = s[p + 1];
    if (c == '{') {
        size_t e = shell_brace_end(ctx, p + 1);
        if (e == NO_MATCH) return std::nullopt;
        return Variable{e, TokenKind::Variable};
    }
    if (is_name_start(c)) return Variable{name_end(s, p + 2), TokenKind::Variable};
    // One char only, so `$10` gives the variable `$1` and the `0` stays outside it.
    if (is_digit(c) || c == '!' || c == '#' || c == '$' || c == '*' || c == '-' || c == '?' || c == '@')
        return Variable{p + 2, TokenKind::Variable};
    // `$(` is no variable, which leaves the command inside it to be lexed as code.
    return std::nullopt;
}

std::optional<Variable> make_variable(const LexContext& ctx, size_t p) {
    Chars s = ctx.chars;
    size_t n = s.size();
    if (s[p] != '$' || p + 1 >= n) return std::nullopt;
    char32_t c = s[p + 1];
    if (c == '$') {
        // A doubled dollar before a name is coloured whole, as in `$$HOME`; a bare `$$` is not a
        // variable.
        if (p + 2 < n && is_name_start(s[p + 2])) return Variable{name_end(s, p + 3), TokenKind::Variable};
        if (p + 2 < n && s[p + 2] == '{') {
            size_t e = find_ahead(ctx, p + 3, '}');
            if (e != NO_MATCH) return Variable{e + 1, TokenKind::Variable};
        }
        return std::nullopt;
    }
    if (c == '(' || c == '{') {
        char32_t closer = c == '(' ? ')' : '}';
        size_t a = p + 2;
        size_t e = a;
        while (e < n && !is_blank(s[e])) {
            char32_t d = s[e];
            if (d == '$' || d == '(' || d == ')' || d == ',' || d == ':' || d == '{' || d == '}') break;
            ++e;
        }
        // Fails on an empty name, as in `$()`, and on one that runs to the line's end. Past this
        // line s[e] is readable.
        if (e == a || e >= n) return std::nullopt;
        if (s[e] == closer) return Variable{e + 1, TokenKind::Variable};
        // In `$(wildcard *.c)` the token stops after `wildcard`, so variables among the arguments
        // are found by the loop later.
        if (is_blank(s[e])) return Variable{e, TokenKind::Call};
        // A substitution such as `$(SRC:.c=.o)` is taken up to the first closer after the colon.
        if (s[e] == ':') {
            size_t close = find_ahead(ctx, e + 1, closer);
            if (close != NO_MATCH) return Variable{close + 1, TokenKind::Variable};
        }
        return std::nullopt;
    }
    if (is_word(c) || c == '%' || c == '*' || c == '+' || c == '<' || c == '?' || c == '@' || c == '^' ||
        c == '|')
        return Variable{p + 2, TokenKind::Variable};
    return std::nullopt;
}

std::optional<Variable> dollar_variable(const LexContext& ctx, size_t p) {
    Chars s = ctx.chars;
    size_t n = s.size();
    if (s[p] != '$' || p + 1 >= n) return std::nullopt;
    if (s[p + 1] == '{') {
        // The first `}` ends it; unlike shell_brace_end, this does not follow nested braces.
        size_t e = find_ahead(ctx, p + 2, '}');
        if (e == NO_MATCH) return std::nullopt;
        return Variable{e + 1, TokenKind::Variable};
    }
    if (!is_name_start(s[p + 1])) return std::nullopt;
    size_t e = name_end(s, p + 2);
    if (e + 1 < n && s[e] == ':' && is_name_start(s[e + 1])) e = name_end(s, e + 2); // $env:PATH
    if (e < n && s[e] == '{') {                                                      // $ENV{HOME}
        size_t close = find_ahead(ctx, e + 1, '}');
        // Without a closing brace the name alone remains the variable.
        if (close != NO_MATCH) e = close + 1;
    }
    return Variable{e, TokenKind::Variable};
}

std::optional<Variable> ruby_variable(Chars s, size_t p) {
    size_t n = s.size();
    if (p + 1 >= n) return std::nullopt;
    char32_t c = s[p + 1];
    if (s[p] == '$') {
        if (is_name_start(c)) return Variable{name_end(s, p + 2), TokenKind::Variable};
        // Only one digit is taken, so `$12` ends after the `1`.
        if (is_digit(c)) return Variable{p + 2, TokenKind::Variable};
        static constexpr std::u32string_view SPECIAL = U"!\"$&'*+,./:;<>?@\\_`~";
        if (SPECIAL.find(c) != std::u32string_view::npos) return Variable{p + 2, TokenKind::Variable};
        return std::nullopt;
    }
    if (s[p] == '@') {
        size_t a = p + 1;
        // `@@name` starts its name one place later than `@name`.
        if (c == '@') a = p + 2;
        if (a < n && is_name_start(s[a])) return Variable{name_end(s, a + 1), TokenKind::Variable};
    }
    return std::nullopt;
}

std::optional<Variable> batch_variable(Chars s, size_t p) {
    size_t n = s.size();
    // A blank after the sign rules out a variable, so `5 % 2` is left alone.
    if (p + 1 >= n || is_blank(s[p + 1])) return std::nullopt;
    char32_t c = s[p + 1];
    if (s[p] == '%') {
        if (c == '%') {
            // A loop variable such as `%%i` has one letter and no closer.
            if (p + 2 < n && is_letter(s[p + 2])) return Variable{p + 3, TokenKind::Variable};
            return std::nullopt;
        }
        if (is_digit(c) || c == '*') return Variable{p + 2, TokenKind::Variable};
        if (c == '~') {
            // `%~dp0` is taken whole. With no name after the tilde, the search for a closing `%`
            // below still runs.
            size_t e = name_end(s, p + 2);
            if (e > p + 2) return Variable{e, TokenKind::Variable};
        }
    } else if (s[p] != '!' || c == '!') {
        return std::nullopt;
    }
    // %NAME% and !NAME!: the closer must come before any white space.
    for (size_t i = p + 1; i < n && !is_blank(s[i]); ++i)
        if (s[i] == s[p]) return Variable{i + 1, TokenKind::Variable};
    return std::nullopt;
}

} // namespace

std::optional<Variable> variable_at(const LexContext& ctx, size_t p, bool in_string) {
    Chars s = ctx.chars;
    switch (ctx.language->variable_style) {
    case VariableStyle::Shell:
        return shell_variable(ctx, p);
    case VariableStyle::Make:
        return make_variable(ctx, p);
    case VariableStyle::Dollar:
        return dollar_variable(ctx, p);
    case VariableStyle::InString:
        // In code this style finds nothing, so `$name` falls through to word_at there.
        if (in_string && s[p] == '$' && p + 1 < s.size() && is_name_start(s[p + 1]))
            return Variable{name_end(s, p + 2), TokenKind::Variable};
        return std::nullopt;
    case VariableStyle::Ruby:
        return ruby_variable(s, p);
    case VariableStyle::Batch:
        return batch_variable(s, p);
    default:
        return std::nullopt;
    }
}

bool line_comment_at(const LexContext& ctx, size_t p) {
    Chars s = ctx.chars;
    for (std::string_view c : ctx.language->line_comments) {
        if (!match_at(s, p, c)) continue;
        // The first prefix that matches decides and later ones are not tried. Where a space is
        // needed, `a#b` holds no comment, while a `#` at column 0 does.
        return !(ctx.language->comment_needs_space && p > 0 && !is_blank(s[p - 1]));
    }
    return false;
}

TokenKind classify_word(const LexContext& ctx, size_t s, size_t e) {
    const Language& L = *ctx.language;
    Chars c = ctx.chars;
    std::u32string_view word(c.data() + s, e - s);
    // The language's own words win over the shape tests below, so `if (` stays a keyword rather
    // than a call.
    switch (L.word_kind(word)) {
    case WordKind::Keyword:
        return TokenKind::Keyword;
    case WordKind::Builtin:
        return TokenKind::Builtin;
    case WordKind::None:
        break;
    }
    // A type needs a capital first and a lower-case letter after it: `Foo` is one, `FOO` and `T`
    // are not.
    if (L.capitalised_types) {
        char32_t f = c[s];
        bool upper = f < 128 ? (f >= 'A' && f <= 'Z') : platform::is_uppercase(f);
        if (upper) {
            for (size_t i = s + 1; i < e; ++i) {
                char32_t x = c[i];
                if (x < 128 ? (x >= 'a' && x <= 'z') : platform::is_lowercase(x)) return TokenKind::Type;
            }
        }
    }
    if (!L.numbers_and_calls) return TokenKind::Plain;
    // A lone `$` stays plain even before a parenthesis, as in `$(x)`.
    if (e - s == 1 && c[s] == '$') return TokenKind::Plain;
    size_t n = c.size();
    // The `!` must have an opening bracket right after it: `vec![` is a call, `a != b` is not. The
    // token covers the word without the `!`.
    if (L.bang_macros && e + 1 < n && c[e] == '!' && (c[e + 1] == '(' || c[e + 1] == '[' || c[e + 1] == '{'))
        return TokenKind::Call;
    // Spaces may stand before the parenthesis, so `f (x)` is still a call.
    size_t q = e;
    while (q < n && is_space_or_tab(c[q]))
        ++q;
    if (q < n && c[q] == '(') return TokenKind::Call;
    return TokenKind::Plain;
}

size_t word_at(LexContext& ctx, size_t p) {
    Chars s = ctx.chars;
    size_t n = s.size();
    size_t e = p + 1;
    while (e < n && word_or_dollar(s[e]))
        ++e;
    // Without token output the classification is skipped; the word's end does not depend on it, so
    // the lexing goes the same way.
    if (ctx.tokens) {
        TokenKind k = classify_word(ctx, p, e);
        if (k != TokenKind::Plain) push_token(ctx, p, e, k);
    }
    return e;
}

size_t lex_token_at(LexContext& ctx, size_t p) {
    const Language& L = *ctx.language;
    Chars s = ctx.chars;
    size_t n = s.size();
    if (L.is_markdown) {
        size_t r = markdown_inline_at(ctx, p);
        if (r != NO_MATCH) return r;
    }
    if (L.is_stylesheet) {
        size_t r = stylesheet_token_at(ctx, p);
        if (r != NO_MATCH) return r;
    }
    char32_t c = s[p];
    if (c == '\\' && L.tex_commands) return tex_command_at(ctx, p);
    // The escaped char is passed over with its escape, so it cannot begin a construct of its own.
    if (c == L.escape_char && L.escape_outside_strings) return std::min(p + 2, n);
    bool annotation = false;
    switch (c) {
    case '!':
    case '$':
    case '%':
    case '@':
        if (auto v = variable_at(ctx, p, false)) {
            push_token(ctx, p, v->end, v->kind);
            return v->end;
        }
        // Reached only when no variable matched, so in a language with both, a variable wins over
        // an annotation.
        annotation = c == '@';
        break;
    case '<':
        if (L.heredoc_mode != HeredocMode::None) {
            size_t r = heredoc_opener_at(ctx, p);
            if (r != NO_MATCH) return r;
        }
        break;
    case '\'':
        if (!L.single_quote_strings && L.numbers_and_calls) return char_literal_at(ctx, p);
        break;
    case '/':
        if (L.regex_literals) {
            size_t r = regex_at(ctx, p);
            if (r != NO_MATCH) return r;
        }
        break;
    case ':':
        if (L.symbols) return symbol_at(ctx, p);
        break;
    default:
        break;
    }
    if (annotation && L.annotations) return annotation_at(ctx, p);
    if (is_digit(c)) {
        // A digit glued to a word char starts no number: after the shell variable `$1` in `$10`,
        // the `0` is skipped without a token.
        if (L.numbers_and_calls && !(p > 0 && word_or_dollar(s[p - 1]))) return number_at(ctx, p);
        return p + 1;
    }
    if (is_name_start(c) || c == '$') return word_at(ctx, p);
    return p + 1;
}

LexState token_loop(LexContext& ctx, size_t p) {
    const Language& L = *ctx.language;
    const LexTables& T = lex_tables(L);
    Chars s = ctx.chars;
    size_t n = s.size();
    while (p < n) {
        char32_t c = s[p];
        // ASCII chars have a rule each in the table, and all other chars share one. Only Construct
        // goes through the tries below; the rest take a short path.
        CharRule rule = c < 128 ? T.rule[c] : T.construct_nonascii ? CharRule::Construct : CharRule::Token;
        if (rule == CharRule::Inert) {
            ++p;
            continue;
        }
        if (rule == CharRule::Word) {
            p = word_at(ctx, p);
            continue;
        }
        if (rule == CharRule::Token) {
            p = lex_token_at(ctx, p);
            continue;
        }
        LexState open = 0;
        size_t r;
        if (L.attributes && c == '#' && (r = attribute_at(ctx, p)) != NO_MATCH) {
            p = r;
            continue;
        }
        // Tried before line comments, whose shorter prefix can match as well: `--[[` would be
        // taken for a `--` comment.
        if (!L.long_bracket_comment_prefix.empty() && (r = long_bracket_at(ctx, p, open)) != NO_MATCH) {
            if (open) return open;
            p = r;
            continue;
        }
        if (!L.block_comments.empty() && (r = block_comment_at(ctx, p, open)) != NO_MATCH) {
            // A set `open` means the construct ran to the line's end, so nothing is left to lex.
            if (open) return open;
            p = r;
            continue;
        }
        if (L.percent_literals && c == '%' && (r = percent_literal_at(ctx, p, open)) != NO_MATCH) {
            if (open) return open;
            p = r;
            continue;
        }
        if (line_comment_at(ctx, p)) {
            push_token(ctx, p, n, TokenKind::Comment);
            return 0;
        }
        if (!L.line_string_prefix.empty() && match_at(s, p, L.line_string_prefix)) {
            push_token(ctx, p, n, TokenKind::String);
            return 0;
        }
        if (L.raw_string_style == RawStringStyle::Cpp && (r = cpp_raw_string_at(ctx, p, open)) != NO_MATCH) {
            if (open) return open;
            p = r;
            continue;
        }
        bool closed = true;
        if ((r = string_open_at(ctx, p, open, closed)) != NO_MATCH) {
            // The test is on `closed`, so an unclosed string ends the line whatever state `open`
            // holds.
            if (!closed) return open;
            p = r;
            continue;
        }
        // No construct began here. Every rule called from this loop must return a position past p,
        // or the loop would not end.
        p = lex_token_at(ctx, p);
    }
    return 0;
}

LexState lex_generic(LexContext& ctx, LexState prev) {
    const Language& L = *ctx.language;
    Resume r = resume_state(ctx, prev);
    // The whole line belonged to a construct that began earlier, and its state goes on to the next
    // line.
    if (r.done) return r.state;
    size_t p = r.pos;
    // When an open construct closed partway through the line, the rules for line starts no longer
    // apply.
    if (p == 0) {
        if (L.is_diff) return diff_line(ctx);
        if (L.preprocessor_lines && preprocessor_line(ctx)) return 0;
        if (L.is_markdown) {
            bool finished = false;
            p = markdown_block_start(ctx, finished);
            if (finished) return 0;
        }
        // This yields the header's end, or 0 when there is none, and 0 lets the key rule below
        // have its try.
        if (L.section_headers) p = section_header(ctx);
        if (L.is_stylesheet) stylesheet_line_start(ctx, prev);
        // A line that continues a style value is not searched for a key.
        if (!L.key_separators.empty() && p == 0 && state_kind(prev) != LexStateKind::StyleValue)
            p = line_key(ctx);
    }
    // Only lines that reach the loop pass through end_state; the returns above hand back their
    // state directly.
    return end_state(ctx, token_loop(ctx, p));
}

} // namespace zand::syntax::detail
