// Markup (HTML, XML, SVG, Vue, Svelte): tags, attributes, values, character
// references, declarations, comments and CDATA; in HTML-like languages the
// content of script and style elements is lexed as TypeScript and SCSS.

#include "zand-syntax/lex_rules.h"

namespace zand::syntax::detail {

namespace {

// The numbers are stored in the InTag state at the line end and cast back on the next line, so
// they must stay in step with the range check in lex_markup.
enum class Content : uint32_t { None = 0, Script = 1, Style = 2 };

// in_tag chooses between outside_at and inside_at for each step. pending is set when an opening
// tag's name is read and used up when that tag ends.
struct MarkupWalk {
    LexContext& ctx;
    Chars s;
    size_t n;
    const LexTables& tables; // looked up once per line, not per char
    bool in_tag = false;
    Content pending = Content::None;
};

// Lexes script or style content from a; gives the position of its closing
// tag, or the line length with `open` set to the state the line ends in.
size_t embedded_content(LexContext& ctx, size_t a, bool script, uint8_t compact, LexState& open) {
    Chars s = ctx.chars;
    size_t n = s.size();
    std::string_view closing = script ? "</script" : "</style";
    size_t e = a;
    // The closing tag is searched for before anything is lexed, so it ends the content even inside
    // a script string, as in HTML.
    while (e < n && !(s[e] == '<' && match_at_nocase(s, e, closing)))
        ++e;
    LexContext inner(s.subspan(a, e - a), script ? script_language() : style_language(), ctx.tokens);
    // The inner lexer counts from 0 within the slice, so the base is moved by a to place its
    // tokens on the line.
    inner.base = ctx.base + a;
    LexState end = lex_chars(inner, compact_state_decode(compact));
    // With the closing tag found, the inner end state is dropped and open stays untouched, so the
    // caller goes on with the tag itself.
    if (e < n) return e;
    open = make_state(LexStateKind::Embedded, compact_state_encode(end)) | (script ? EMBEDDED_SCRIPT : 0);
    return n;
}

bool name_char(char32_t c) {
    return is_word(c) || c == '-' || c == '.' || c == ':';
}

// Outside a tag at p; sets `open` when a construct runs past the line end.
size_t outside_at(MarkupWalk& w, size_t p, LexState& open) {
    LexContext& ctx = w.ctx;
    const Language& L = *ctx.language;
    Chars s = w.s;
    size_t n = w.n;
    char32_t c = s[p];
    const LexTables& T = w.tables;
    // The table lookup spares most chars the comment and delimiter searches.
    if (c < 128 ? T.rule[c] == CharRule::Construct : T.construct_nonascii) {
        size_t r = block_comment_at(ctx, p, open);
        if (r != NO_MATCH) return r;
        for (size_t idx = 0; idx < L.delimited_strings.size() && idx < 256; ++idx) {
            const DelimitedString& d = L.delimited_strings[idx];
            if (match_at(s, p, d.open)) return cdata_scan(ctx, idx, p, p + text_chars(d.open), open);
        }
    }
    if (c == '&') {
        size_t i = p + 1;
        if (i < n && s[i] == '#') ++i;
        size_t w0 = i;
        while (i < n && is_word(s[i]) && s[i] != '_')
            ++i;
        // A reference needs at least one char and a semicolon: "&amp;" is a token from 0 to 5,
        // while a bare "&" is passed over as text.
        if (i > w0 && i < n && s[i] == ';') {
            push_token(ctx, p, i + 1, TokenKind::Escape);
            return i + 1;
        }
        return p + 1;
    }
    if (c == '<' && p + 1 < n) {
        // name is where the tag name starts and tok where its colour starts. They differ only for
        // "<!" and "<?", where the mark is coloured too. The "<" itself gets no token.
        size_t name, tok;
        TokenKind kind = TokenKind::Tag;
        bool opening = false;
        if (s[p + 1] == '!' || s[p + 1] == '?') {
            kind = TokenKind::Annotation;
            tok = p + 1;
            name = p + 2;
        } else if (s[p + 1] == '/') {
            tok = name = p + 2;
        } else {
            tok = name = p + 1;
            opening = true;
        }
        // Without a letter here the "<" is plain text, as in "a < b".
        if (name >= n || !is_alpha(s[name])) return p + 1;
        size_t e = name + 1;
        while (e < n && name_char(s[e]))
            ++e;
        push_token(ctx, tok, e, kind);
        w.in_tag = true;
        w.pending = Content::None;
        // Only opening tags in HTML-like languages expect embedded content; a closing script tag
        // must not start it again. The length tests keep longer names such as "scripts" out.
        if (opening && L.markup_kind == MarkupKind::Html) {
            if (e - name == 6 && match_at_nocase(s, name, "script"))
                w.pending = Content::Script;
            else if (e - name == 5 && match_at_nocase(s, name, "style"))
                w.pending = Content::Style;
        }
        return e;
    }
    return p + 1;
}

size_t value_at(MarkupWalk& w, size_t a) {
    Chars s = w.s;
    size_t n = w.n;
    // An "=" may be the last char of the line, which leaves a at n.
    if (a >= n) return a;
    char32_t c = s[a];
    if (c == '"' || c == '\'') {
        size_t e = a + 1;
        while (e < n && s[e] != c)
            ++e;
        e = e < n ? e + 1 : n;
        push_token(w.ctx, a, e, TokenKind::String);
        return e;
    }
    if (c == '{') {
        // Braces are counted so that a nested pair does not end the expression early. It gets no
        // token, and an unclosed one takes the rest of the line.
        size_t depth = 0;
        for (size_t e = a; e < n; ++e) {
            if (s[e] == '{')
                ++depth;
            else if (s[e] == '}' && --depth == 0)
                return e + 1;
        }
        return n;
    }
    if (is_blank(c)) return a + 1;
    size_t e = a;
    while (e < n && !is_blank(s[e]) && s[e] != '>')
        ++e;
    push_token(w.ctx, a, e, TokenKind::String);
    return e;
}

// Inside a tag at p; a tag that ends with pending script or style content
// runs the embedded lexer and may set `open`.
size_t inside_at(MarkupWalk& w, size_t p, LexState& open) {
    Chars s = w.s;
    size_t n = w.n;
    char32_t c = s[p];
    if (is_blank(c)) return p + 1;
    size_t end = NO_MATCH;
    if ((c == '/' || c == '?') && p + 1 < n && s[p + 1] == '>')
        end = p + 2;
    else if (c == '/' || c == '?')
        return p + 1;
    else if (c == '>')
        end = p + 1;
    if (end != NO_MATCH) {
        // The walk leaves the tag before the embedded lexer runs, so the closing tag it stops at
        // is read by outside_at. The 0 starts the script or style from a fresh state.
        w.in_tag = false;
        Content pending = w.pending;
        w.pending = Content::None;
        if (pending == Content::None) return end;
        return embedded_content(w.ctx, end, pending == Content::Script, 0, open);
    }
    if (c == '=') return value_at(w, skip_blanks(s, p + 1));
    if (c == '"' || c == '\'' || c == '{') return value_at(w, p);
    size_t e = p;
    while (e < n && !is_blank(s[e]) && s[e] != '"' && s[e] != '\'' && s[e] != '/' && s[e] != '=' &&
           s[e] != '>')
        ++e;
    if (e == p) e = p + 1;
    push_token(w.ctx, p, e, TokenKind::Attribute);
    return e;
}

} // namespace

LexState lex_markup(LexContext& ctx, LexState prev) {
    MarkupWalk w{ctx, ctx.chars, ctx.chars.size(), lex_tables(*ctx.language)};
    size_t p = 0;
    LexState open = 0;
    switch (state_kind(prev)) {
    case LexStateKind::InTag:
        w.in_tag = true;
        // A stored value above 2 has no Content and is read as None.
        w.pending = Content(state_param(prev) <= 2 ? state_param(prev) : 0);
        break;
    case LexStateKind::Embedded:
        p = embedded_content(ctx, 0, prev & EMBEDDED_SCRIPT, uint8_t(state_param(prev)), open);
        // A non-zero open means the content runs past this line. With 0 the closing tag was found
        // at p and the walk goes on there, outside a tag.
        if (open) return open;
        break;
    default: {
        Resume r = resume_state(ctx, prev);
        if (r.done) return r.state;
        p = r.pos;
        break;
    }
    }
    while (p < w.n) {
        p = w.in_tag ? inside_at(w, p, open) : outside_at(w, p, open);
        if (open) return open;
    }
    // A tag may span lines, so the state keeps what its end will start: a script tag broken before
    // its ">" still leads to script content on a later line.
    if (w.in_tag) return make_state(LexStateKind::InTag, uint32_t(w.pending));
    return 0;
}

} // namespace zand::syntax::detail
