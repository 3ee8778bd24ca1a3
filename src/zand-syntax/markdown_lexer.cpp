// Markdown source: fenced code lexed in the fence's language, block starts at
// the beginning of a line, and inline rules inside the generic token loop.

#include "zand-platform/utf8.h"
#include "zand-syntax/lex_rules.h"

#include <string>

namespace zand::syntax::detail {

namespace {

// This value is stored in the Fence state, and markdown_fence takes any position from
// LANGUAGE_COUNT up as no language. The table must therefore hold at most 255 languages.
constexpr uint32_t NO_LANGUAGE = 255;

// The language an info string names, as its position in LANGUAGES.
uint32_t fence_language(Chars s, size_t from) {
    // Takes the first piece between blanks, commas and braces, without leading dots: "rust,ignore"
    // gives "rust" and "{.python}" gives "python".
    size_t n = s.size();
    auto splits = [](char32_t c) { return is_blank(c) || c == ',' || c == '{' || c == '}'; };
    size_t a = from;
    while (a < n && splits(s[a]))
        ++a;
    size_t b = a;
    while (b < n && !splits(s[b]))
        ++b;
    while (a < b && s[a] == '.')
        ++a;
    if (a == b) return NO_LANGUAGE;
    std::string piece;
    for (size_t i = a; i < b; ++i)
        platform::utf8_append(piece, s[i]);

    // Names are tried first, then the aliases, and last the piece as a file extension, so "py" can
    // be found through the file name "x.py".
    const Language* lang = Language::by_name(piece);
    if (!lang) {
        static constexpr std::pair<std::string_view, std::string_view> ALIASES[] = {
            {"make", "makefile"},   {"objc", "objective-c"}, {"golang", "go"},     {"docker", "dockerfile"},
            {"pwsh", "powershell"}, {"terraform", "hcl"},    {"console", "shell"},
        };
        for (auto [alias, id] : ALIASES) {
            if (platform::equals_ignoring_ascii_case(piece, alias)) {
                lang = Language::by_name(id);
                break;
            }
        }
    }
    if (!lang) lang = &language_for_file_name("x." + piece);
    if (lang == &PLAIN_TEXT) return NO_LANGUAGE;
    auto pos = language_position(*lang);
    return pos ? *pos : NO_LANGUAGE;
}

bool only_blanks_from(Chars s, size_t i) {
    return skip_blanks(s, i) == s.size();
}

} // namespace

// Gives the state after the line when the line opens, continues or closes a fenced block, and
// nothing otherwise. The Fence state holds the language position, the fence char and, in its
// second parameter, the embedded lexer's own state.
std::optional<LexState> markdown_fence(LexContext& ctx, LexState prev) {
    Chars s = ctx.chars;
    size_t n = s.size();
    size_t h = skip_blanks(s, 0);
    char32_t fc = h < n && (s[h] == '`' || s[h] == '~') ? s[h] : 0;
    size_t run = 0;
    if (fc) {
        while (h + run < n && s[h + run] == fc)
            ++run;
    }
    if (state_kind(prev) == LexStateKind::Fence) {
        char32_t want = (prev & FENCE_TILDE) ? '~' : '`';
        // A closing fence needs the opener's char, a run of at least 3 and only blanks after it. A
        // run of tildes inside a backtick fence is thus content.
        if (fc == want && run >= 3 && only_blanks_from(s, h + run)) {
            push_token(ctx, h, n, TokenKind::String);
            return LexState{0};
        }
        uint32_t pos = state_param(prev);
        if (pos >= LANGUAGE_COUNT) {
            push_token(ctx, 0, n, TokenKind::String);
            return prev;
        }
        // The inner context covers the same chars and shares the token list and base, so its
        // tokens need no shifting.
        LexContext inner(s, LANGUAGES[pos], ctx.tokens);
        inner.base = ctx.base;
        LexState end = lex_chars(inner, compact_state_decode(uint8_t(state_param2(prev))));
        // Only the second parameter changes, so the language and the fence char carry over while
        // the inner state, such as an open block comment, reaches the next line.
        return with_param2(prev, compact_state_encode(end));
    }
    if (state_kind(prev) != LexStateKind::Normal || run < 3) return std::nullopt;
    // A later backtick on the line means the run opens inline code, as in "```a``` b", and not a
    // block. Tilde fences have no such limit.
    if (fc == '`') {
        for (size_t i = h + run; i < n; ++i)
            if (s[i] == '`') return std::nullopt;
    }
    push_token(ctx, h, n, TokenKind::String);
    uint32_t pos = fence_language(s, h + run);
    return make_state(LexStateKind::Fence, pos) | (fc == '~' ? FENCE_TILDE : 0);
}

// Handles what can stand only at the start of a line and gives the position where inline lexing
// goes on. finished is set to true when the whole line is dealt with and is never set to false, so
// the caller must clear it first.
size_t markdown_block_start(LexContext& ctx, bool& finished) {
    Chars s = ctx.chars;
    size_t n = s.size();
    size_t d = skip_blanks(s, 0);
    while (d < n && s[d] == '>') {
        push_token(ctx, d, d + 1, TokenKind::Keyword);
        d = skip_blanks(s, d + 1);
    }
    // The tests below read s[d] without a check of their own, so an empty line, or one of quote
    // markers only, has to leave here.
    if (d >= n) {
        finished = true;
        return n;
    }
    // Headings.
    size_t hashes = 0;
    while (d + hashes < n && s[d + hashes] == '#')
        ++hashes;
    // One to six hashes need a blank or the line end after them, so "#tag" and a run of seven stay
    // text.
    if (hashes >= 1 && hashes <= 6 && (d + hashes == n || is_blank(s[d + hashes]))) {
        push_token(ctx, d, n, TokenKind::Heading);
        finished = true;
        return n;
    }
    size_t last = n;
    while (last > d && is_space_or_tab(s[last - 1]))
        --last;
    // Setext underline.
    if (s[d] == '=') {
        bool all = true;
        for (size_t i = d; i < last && all; ++i)
            all = s[i] == '=';
        if (all) {
            push_token(ctx, d, n, TokenKind::Heading);
            finished = true;
            return n;
        }
    }
    // Table delimiter row.
    {
        bool pipe = false, dash = false, only = true;
        for (size_t i = d; i < n && only; ++i) {
            char32_t c = s[i];
            pipe |= c == '|';
            dash |= c == '-';
            only = c == '|' || c == '-' || c == ':' || c == ' ' || c == '\t';
        }
        // A pipe is required because "---" alone is a rule, and a dash because "| |" is an
        // ordinary row. This comes before the list markers, since "- | -" also starts like a list
        // item.
        if (only && pipe && dash) {
            push_token(ctx, d, n, TokenKind::Keyword);
            finished = true;
            return n;
        }
    }
    char32_t c = s[d];
    // markdown_inline_at reads this flag to colour the later pipes, so only a line whose first
    // char after indentation and quote markers is a pipe counts as a row.
    ctx.table_row = c == '|';
    size_t marker_end = NO_MATCH; // exclusive end of a list marker candidate
    if (c == '*' || c == '-' || c == '_') {
        size_t count = 0;
        bool only = true;
        for (size_t i = d; i < n && only; ++i) {
            if (s[i] == c)
                ++count;
            else
                only = s[i] == ' ' || s[i] == '\t';
        }
        // Rules are tested before list markers, or "* * *" would become a list item. An underscore
        // can form a rule but not a list marker.
        if (only && count >= 3) {
            push_token(ctx, d, n, TokenKind::Keyword);
            finished = true;
            return n;
        }
        if (c != '_') marker_end = d + 1;
    } else if (c == '+') {
        marker_end = d + 1;
    } else if (is_digit(c)) {
        size_t e = d;
        while (e < n && is_digit(s[e]))
            ++e;
        // In "12. x" the digits end at 2 and marker_end is 3. A number of more than nine digits is
        // text.
        if (e - d <= 9 && e < n && (s[e] == '.' || s[e] == ')')) marker_end = e + 1;
    } else if (c == '[') {
        size_t close = d + 1;
        while (close < n && s[close] != ']')
            ++close;
        // In a link definition the label and its colon form one token and the destination another.
        // Lexing resumes after the destination, so a title still gets the inline rules.
        if (close + 1 < n && s[close + 1] == ':') {
            push_token(ctx, d, close + 1, TokenKind::Link);
            size_t a = skip_blanks(s, close + 2);
            size_t e = a;
            while (e < n && !is_blank(s[e]))
                ++e;
            push_token(ctx, a, e, TokenKind::String);
            return e;
        }
        return d;
    }
    // The blank after the marker keeps "-5" and "1.5" as text. The end test comes first so that
    // s[marker_end] is not read past the line.
    if (marker_end != NO_MATCH && (marker_end == n || is_blank(s[marker_end]))) {
        push_token(ctx, d, marker_end, TokenKind::Keyword);
        size_t t = skip_blanks(s, marker_end);
        // In "- [x] done" marker_end is 1 and t is 2, so the box takes 2 to 5 and lexing goes on
        // at 5.
        if (t > marker_end && t + 2 < n && s[t] == '[' && s[t + 2] == ']' &&
            (s[t + 1] == ' ' || s[t + 1] == 'x' || s[t + 1] == 'X')) {
            push_token(ctx, t, t + 3, TokenKind::Keyword);
            return t + 3;
        }
        return marker_end;
    }
    return d;
}

namespace {

// "[text](dest)" or "[text][ref]" from the "[" at b; the token starts at i.
size_t link_at(LexContext& ctx, size_t i, size_t b) {
    Chars s = ctx.chars;
    size_t n = s.size();
    // Both searches below may run to the line end, so their steps are charged to the shared budget
    // even when no link is found. Without that, a line of many open brackets would be read again
    // for each one.
    if (!lookahead_allowed(ctx)) return NO_MATCH;
    size_t depth = 0;
    // The scan starts on an opening bracket, so depth is at least 1 before a closing one lowers
    // it. Nested brackets such as "[a [b] c](d)" stay inside the text part.
    size_t t = b;
    for (; t < n; ++t) {
        if (s[t] == '[')
            ++depth;
        else if (s[t] == ']' && --depth == 0)
            break;
    }
    ctx.lookahead_steps += t - b;
    if (t >= n || t + 1 >= n || (s[t + 1] != '(' && s[t + 1] != '[')) return NO_MATCH;
    char32_t open = s[t + 1], close = open == '(' ? ')' : ']';
    depth = 0;
    size_t d = t + 1;
    for (; d < n; ++d) {
        if (s[d] == open)
            ++depth;
        else if (s[d] == close && --depth == 0)
            break;
    }
    ctx.lookahead_steps += d - t;
    if (d >= n) return NO_MATCH;
    // For "[ab](c)" t is 3 and d is 6: the link token is 0 to 4, the string 4 to 7. For an image i
    // is the "!" before b, which puts it in the link token.
    push_token(ctx, i, t + 1, TokenKind::Link);
    push_token(ctx, t + 1, d + 1, TokenKind::String);
    return d + 1;
}

size_t emphasis_at(LexContext& ctx, size_t i) {
    Chars s = ctx.chars;
    size_t n = s.size();
    char32_t c = s[i];
    size_t j = i;
    while (j < n && s[j] == c)
        ++j;
    size_t len = j - i;
    // A run that cannot open emphasis is passed over as a whole, so its chars are not tried again
    // one by one. The underscore test keeps names like snake_case plain.
    if (j == n || is_blank(s[j]) || (c == '_' && i > 0 && is_word(s[i - 1]))) return j;
    if (!lookahead_allowed(ctx)) return j;
    size_t q = j;
    while (q < n) {
        if (s[q] != c) {
            ++q;
            continue;
        }
        size_t r = q;
        while (r < n && s[r] == c)
            ++r;
        // The closing run must have exactly the opener's length. In "**a*b**" the single star at 3
        // is passed over and the pair at 5 closes, giving a token from 0 to 7. s[q - 1] is in
        // range because q lies past the opener.
        if (r - q == len && !is_blank(s[q - 1]) && !(c == '_' && r < n && is_word(s[r]))) {
            ctx.lookahead_steps += r - j;
            push_token(ctx, i, r, (len == 1 || c == '~') ? TokenKind::Emphasis : TokenKind::Strong);
            return r;
        }
        q = r;
    }
    ctx.lookahead_steps += n - j;
    return j;
}

size_t angle_at(LexContext& ctx, size_t i) {
    Chars s = ctx.chars;
    size_t n = s.size();
    // The first char is tested before the search for '>', which may read the
    // rest of the line.
    if (i + 1 >= n) return NO_MATCH;
    char32_t f = s[i + 1];
    if (!(is_letter(f) || f == '/' || f == '!')) return NO_MATCH;
    size_t close = find_ahead(ctx, i + 1, '>');
    if (close == NO_MATCH) return NO_MATCH;
    bool blank = false, link = false;
    for (size_t k = i + 1; k < close; ++k) {
        blank |= is_blank(s[k]);
        link |= s[k] == '@' || s[k] == ':';
    }
    // Contents with no blank and an "@" or ":" are taken as an autolink. Anything else is a tag,
    // even when an attribute value holds a colon.
    push_token(ctx, i, close + 1, (!blank && link) ? TokenKind::Link : TokenKind::Tag);
    return close + 1;
}

// A run of backticks opens a code span closed by the next run of exactly its
// length. An unclosed run leaves only its first backtick as text, so a
// shorter run inside it may still open a span: the span starts at the longest
// tail of the run that has a closing run, and ends at the first such run.
// One pass finds it, where trying each tail in turn would read the line again
// for every backtick of the run.
size_t code_span_at(LexContext& ctx, size_t i) {
    Chars s = ctx.chars;
    size_t n = s.size();
    size_t j = i;
    while (j < n && s[j] == '`')
        ++j;
    const size_t len = j - i;
    size_t best = 0, best_end = 0;
    size_t q = j;
    while (q < n && best < len) {
        if (s[q] != '`') {
            ++q;
            continue;
        }
        size_t r = q;
        while (r < n && s[r] == '`')
            ++r;
        // In "```a`b``" the run at 4 sets best to 1 and the run at 6 raises it to 2, so the span
        // is 1 to 8. The strict comparison keeps the earliest closing run of a length.
        if (r - q <= len && r - q > best) {
            best = r - q;
            best_end = r;
        }
        q = r;
    }
    if (best == 0) return j;
    push_token(ctx, j - best, best_end, TokenKind::String);
    return best_end;
}

size_t bare_url_at(LexContext& ctx, size_t i) {
    Chars s = ctx.chars;
    size_t n = s.size();
    if (i > 0 && is_word(s[i - 1])) return NO_MATCH;
    if (!match_at(s, i, "http://") && !match_at(s, i, "https://") && !match_at(s, i, "www.")) return NO_MATCH;
    size_t e = i;
    while (e < n && !is_blank(s[e]) && s[e] != '<')
        ++e;
    static constexpr std::u32string_view TRAILING = U"!)*,.:;?_";
    // Sentence punctuation after the link stays text, so a full stop or closing bracket behind it
    // is not coloured.
    while (e > i && TRAILING.find(s[e - 1]) != std::u32string_view::npos)
        --e;
    push_token(ctx, i, e, TokenKind::Link);
    return e;
}

} // namespace

// NO_MATCH says that nothing starts at i; otherwise the result is the position to go on from, with
// or without a token pushed.
size_t markdown_inline_at(LexContext& ctx, size_t i) {
    Chars s = ctx.chars;
    size_t n = s.size();
    char32_t c = s[i];
    switch (c) {
    case '!':
        if (i + 1 < n && s[i + 1] == '[') return link_at(ctx, i, i + 1);
        return NO_MATCH;
    case '[':
        return link_at(ctx, i, i);
    case '*':
    case '_':
    case '~':
        return emphasis_at(ctx, i);
    case '<':
        return angle_at(ctx, i);
    case '\\':
        // Steps over both chars, so an escaped star or bracket is never seen as an opener.
        if (i + 1 < n && is_punct(s[i + 1])) return i + 2;
        return NO_MATCH;
    case '`':
        return code_span_at(ctx, i);
    case 'h':
    case 'w':
        return bare_url_at(ctx, i);
    case '|':
        if (!ctx.table_row) return NO_MATCH;
        push_token(ctx, i, i + 1, TokenKind::Keyword);
        return i + 1;
    default:
        return NO_MATCH;
    }
}

} // namespace zand::syntax::detail
