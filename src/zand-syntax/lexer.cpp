/*
 * A line of UTF-8 and the state left by the line before go in, and coloured tokens and the state
 * for the next line come out. lex_line decodes into a reused buffer, wraps it in a LexContext
 * without a token list and hands it to lex_chars, which picks the markup, Markdown fence or
 * generic lexer. resume_state dispatches to the rule that continues a construct left open, and
 * end_state settles what the following line is told. The per-language tables from lex_tables let a
 * lexer rule out most chars by one lookup before it tries the costlier matches.
 */
#include "zand-syntax/lexer.h"

#include "zand-platform/invariant.h"
#include "zand-platform/utf8.h"
#include "zand-syntax/language.h"
#include "zand-syntax/lex_rules.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zand::syntax {

using namespace detail;

// NAMES is indexed by the enum's value, so its entries must keep the enum's order. A missing entry
// would still compile and leave a null pointer at the end.
const char* token_kind_name(TokenKind kind) {
    static constexpr const char* NAMES[TOKEN_KIND_COUNT] = {
        "Plain",   "Keyword",  "Builtin",    "Type", "String",   "Escape",  "Number",
        "Comment", "Call",     "Annotation", "Key",  "Variable", "Tag",     "Attribute",
        "Heading", "Emphasis", "Strong",     "Link", "Added",    "Removed",
    };
    auto k = size_t(kind);
    return k < TOKEN_KIND_COUNT ? NAMES[k] : "?";
}

void decode_line(std::string_view text, std::vector<char32_t>& out) {
    // A line never has more chars than bytes: size the list once and write
    // through a pointer, widening runs of ASCII bytes a block at a time.
    auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    // The buffer only grows here, so a reused one keeps its old content until it is overwritten.
    // Each step writes no more chars than it reads bytes, so k never passes i and a block write
    // that ends by i + 16 <= n also fits in the buffer.
    if (out.size() < n) out.resize(n);
    char32_t* o = out.data();
    size_t i = 0, k = 0;
    while (i < n) {
#if defined(__SSE2__)
        if (i + 16 <= n) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            // The mask collects the top bit of each of the 16 bytes, so zero means pure ASCII. One
            // non-ASCII byte sends the whole block on to the narrower steps below.
            if (_mm_movemask_epi8(v) == 0) {
                const __m128i zero = _mm_setzero_si128();
                // Interleaving with zero bytes widens 8 bits to 16, and the second round widens 16
                // to 32. The four stores keep the source order: bytes 0-3, 4-7, 8-11, 12-15.
                __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
                auto* d = reinterpret_cast<__m128i*>(o + k);
                _mm_storeu_si128(d, _mm_unpacklo_epi16(lo, zero));
                _mm_storeu_si128(d + 1, _mm_unpackhi_epi16(lo, zero));
                _mm_storeu_si128(d + 2, _mm_unpacklo_epi16(hi, zero));
                _mm_storeu_si128(d + 3, _mm_unpackhi_epi16(hi, zero));
                i += 16;
                k += 16;
                continue;
            }
        }
#endif
        if (i + 8 <= n) {
            uint64_t w;
            // memcpy reads eight bytes at any alignment. The test on the top bits gives the same
            // answer in either byte order.
            std::memcpy(&w, p + i, 8);
            if ((w & 0x8080808080808080ull) == 0) {
                for (size_t j = 0; j < 8; ++j)
                    o[k + j] = p[i + j];
                i += 8;
                k += 8;
                continue;
            }
        }
        if (p[i] < 0x80) {
            o[k++] = p[i++];
            continue;
        }
        // The decoder is told how many bytes are left, so a sequence cut off by the end of the
        // text is not read past it. The loop relies on len being at least 1.
        platform::Utf8Step st = platform::utf8_decode(p + i, n - i);
        o[k++] = st.cp;
        i += st.len;
    }
    // Cuts off the unused tail: three bytes holding one two-byte char and one ASCII char leave k =
    // 2. The capacity stays for the next call.
    out.resize(k);
}

LexState lex_line(const Language& lang, std::vector<char32_t>& scratch, std::string_view text,
                  LexState prev) {
    scratch.clear();
    auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        // The test runs before each char is added, so a line of exactly 10,000 chars is lexed and
        // one of 10,001 gives back prev. The rest of a huge line is never decoded.
        if (scratch.size() == LEX_LINE_CHAR_LIMIT) return prev; // text remains past the limit
        if (p[i] < 0x80) {
            scratch.push_back(p[i++]);
            continue;
        }
        platform::Utf8Step st = platform::utf8_decode(p + i, n - i);
        scratch.push_back(st.cp);
        i += st.len;
    }
    // The context only borrows scratch, which must not change until lex_chars returns. With no
    // token list, the run yields just the end state.
    LexContext ctx(scratch, lang);
    return lex_chars(ctx, prev);
}

// An empty result from markdown_fence means the line belongs to no fenced block, and the Markdown
// line then takes the generic path like other languages. The fence test has to come first, or
// fenced code would be read as Markdown.
LexState lex_chars(LexContext& ctx, LexState prev) {
    const Language& lang = *ctx.language;
    if (lang.markup_kind != MarkupKind::None) return lex_markup(ctx, prev);
    if (lang.is_markdown) {
        if (auto s = markdown_fence(ctx, prev)) return *s;
    }
    return lex_generic(ctx, prev);
}

namespace detail {

// Compares decoded chars, so text may hold non-ASCII. Running out of line before text ends is a
// mismatch, while an empty text matches at any p.
bool match_at(Chars s, size_t p, std::string_view text) {
    size_t n = s.size();
    auto* t = reinterpret_cast<const unsigned char*>(text.data());
    size_t m = text.size();
    size_t i = 0;
    while (i < m) {
        if (p >= n) return false;
        char32_t c;
        if (t[i] < 0x80) {
            c = t[i++];
        } else {
            platform::Utf8Step st = platform::utf8_decode(t + i, m - i);
            c = st.cp;
            i += st.len;
        }
        if (s[p++] != c) return false;
    }
    return true;
}

bool match_at_nocase(Chars s, size_t p, std::string_view text) {
    // The size test comes first because the subtraction is unsigned: with 5 chars and a text of 8
    // it would wrap to a huge number and let the loop read past the end.
    if (text.size() > s.size() || p > s.size() - text.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (ascii_lower(s[p + i]) != ascii_lower(char32_t(static_cast<unsigned char>(text[i])))) return false;
    return true;
}

// Gives the distance to move after match_at succeeds. A position counts chars, so text.size(),
// which counts bytes, would overshoot on a non-ASCII opener.
size_t text_chars(std::string_view text) {
    return platform::utf8_char_count(text);
}

bool prefix_in_list(Chars s, size_t a, size_t b, std::span<const std::string_view> list) {
    // Refuses long words before the fixed buffer is filled. A list entry longer than
    // MAX_KEYWORD_LEN can therefore never match. The comparison is case-sensitive.
    if (b - a > MAX_KEYWORD_LEN) return false;
    char buf[MAX_KEYWORD_LEN];
    for (size_t i = a; i < b; ++i) {
        if (s[i] >= 0x80) return false;
        buf[i - a] = char(s[i]);
    }
    std::string_view w(buf, b - a);
    for (std::string_view e : list)
        if (e == w) return true;
    return false;
}

namespace {

// Records that a construct may start with this char. Openers that start with a non-ASCII byte
// share one flag, since the table is indexed by ASCII value. An empty text, such as a prefix the
// language does not set, marks nothing.
void mark_first(LexTables& t, std::string_view text) {
    if (text.empty()) return;
    auto b = static_cast<unsigned char>(text[0]);
    if (b < 0x80)
        t.rule[b] = CharRule::Construct;
    else
        t.construct_nonascii = true;
}

// Construct marks are set first and the later pass leaves them alone, so a letter that can open a
// string stays Construct and does not become Word. A new opener must be marked here as well, or a
// lexer that consults the table before trying it will pass over it.
LexTables build_tables(const Language& L) {
    LexTables t;
    auto construct = [&t](char c) { t.rule[size_t(c)] = CharRule::Construct; };
    if (L.attributes) construct('#');
    if (!L.long_bracket_comment_prefix.empty()) {
        mark_first(t, L.long_bracket_comment_prefix);
        construct('[');
    }
    for (const BlockComment& b : L.block_comments)
        mark_first(t, b.open);
    if (L.percent_literals) construct('%');
    for (std::string_view c : L.line_comments)
        mark_first(t, c);
    mark_first(t, L.line_string_prefix);
    // A C++ raw string may carry an encoding prefix before the R, as in LR or u8R, so each
    // possible first letter is marked.
    if (L.raw_string_style == RawStringStyle::Cpp)
        for (char c : {'R', 'L', 'u', 'U'})
            construct(c);
    for (const DelimitedString& d : L.delimited_strings)
        mark_first(t, d.open);
    if (L.triple_quote_strings) construct('"'), construct('\'');
    if (L.raw_string_style == RawStringStyle::Rust) construct('b'), construct('r');
    if (L.raw_string_style == RawStringStyle::Swift) construct('#');
    if (L.double_quote_strings || L.sql_quoted_identifiers) construct('"');
    if (L.single_quote_strings) construct('\'');
    if (L.backtick_strings) construct('`');

    // Chars the token rules may take: the lexers with prefix rules of their
    // own (Markdown, style sheets) see every char.
    if (!L.is_markdown && !L.is_stylesheet) {
        for (size_t c = 0; c < 128; ++c) {
            // Chars skipped by this and the following tests keep the table's default rule; only
            // the ones that reach the end of the loop body become Inert.
            if (t.rule[c] == CharRule::Construct) continue;
            if (c == L.escape_char) continue;
            if (ASCII_CLASSES[c] & A_NAME_START) {
                t.rule[c] = CharRule::Word;
                continue;
            }
            if (ASCII_CLASSES[c] & A_WORD) continue;
            if (c == '$' || c == '\\' || c == '!' || c == '%' || c == '@' || c == '<' || c == '\'' ||
                c == '/' || c == ':')
                continue;
            t.rule[c] = CharRule::Inert;
        }
    }
    return t;
}

} // namespace

// The tables for the known languages are built once, on first use, and C++ makes that
// initialisation thread-safe. The extra last slot belongs to PLAIN_TEXT.
const LexTables& lex_tables(const Language& lang) {
    static const std::array<LexTables, LANGUAGE_COUNT + 1> TABLES = [] {
        std::array<LexTables, LANGUAGE_COUNT + 1> all;
        for (size_t i = 0; i < LANGUAGE_COUNT; ++i)
            all[i] = build_tables(LANGUAGES[i]);
        all[LANGUAGE_COUNT] = build_tables(PLAIN_TEXT);
        return all;
    }();
    if (auto position = language_position(lang)) return TABLES[*position];
    if (&lang == &PLAIN_TEXT) return TABLES[LANGUAGE_COUNT];
    // A record outside the table (tests may build one): built afresh, since
    // another record may later live at the same address.
    thread_local LexTables other;
    // The reference returned here is good only until this thread asks for another record outside
    // the table, which overwrites it.
    other = build_tables(lang);
    return other;
}

const Language& script_language() {
    static const Language* lang = Language::by_name("typescript");
    ZAND_INVARIANT(lang != nullptr, "typescript is in the language table");
    return *lang;
}

const Language& style_language() {
    static const Language* lang = Language::by_name("scss");
    ZAND_INVARIANT(lang != nullptr, "scss is in the language table");
    return *lang;
}

namespace {

// A line in a YAML block scalar of indentation w goes on with the scalar
// while it is blank or more indented.
Resume resume_block_scalar(LexContext& ctx, LexState prev) {
    Chars s = ctx.chars;
    size_t w = state_param(prev);
    // The scan starts at 0, so d is both the first non-blank position and the indentation.
    size_t d = skip_blanks(s, 0);
    if (d == s.size()) return {true, prev, 0};
    // The indentation must be strictly greater: with w = 2, a line indented by 3 is scalar text,
    // and one indented by 2 ends the scalar and is lexed from position 0.
    if (d > w) {
        push_token(ctx, d, s.size(), TokenKind::String);
        return {true, prev, 0};
    }
    return {false, 0, 0};
}

// Whether the line opens a YAML block scalar (ends in `|` or `>`), and the
// indentation the scalar's lines must exceed.
LexState block_scalar_test(Chars s) {
    // Works backwards from the line end. In "key: |2- # note" it drops the comment, the blank,
    // then "-" and "2", finds "|", and sees ":" before it, which gives indentation 0.
    size_t n = s.size();
    size_t end = n;
    for (size_t i = 1; i < n; ++i) {
        if (s[i] == '#' && is_blank(s[i - 1])) {
            end = i;
            break;
        }
    }
    while (end > 0 && is_blank(s[end - 1]))
        --end;
    while (end > 0 && (s[end - 1] == '+' || s[end - 1] == '-' || is_digit(s[end - 1])))
        --end;
    if (end == 0) return 0;
    if (s[end - 1] != '|' && s[end - 1] != '>') return 0;
    size_t ind = end - 1;
    size_t q = ind;
    while (q > 0 && is_blank(s[q - 1]))
        --q;
    size_t h = 0;
    if (q > 0) {
        char32_t before = s[q - 1];
        // List markers at the start of the line: "- " any number of times.
        size_t lead = 0;
        while (lead < n && s[lead] == ' ')
            ++lead;
        size_t after_markers = lead;
        size_t last_marker = SIZE_MAX;
        // In "  - - key: >" the markers sit at 2 and 4 and after_markers ends at 6, so the
        // scalar's lines must be indented by more than 6, the column of the key.
        while (after_markers < n && s[after_markers] == '-' && after_markers + 1 < n &&
               is_blank(s[after_markers + 1])) {
            last_marker = after_markers;
            after_markers = skip_blanks(s, after_markers + 1);
        }
        if (before == ':') {
            h = after_markers;
            if (q - 1 < h) return 0;
        } else if (before == '-') {
            // A dash counts only as a list marker. In "  - |" it gives h = 2, its own column,
            // while in "a- |" there is no marker and no scalar opens.
            if (last_marker == SIZE_MAX) return 0;
            h = last_marker;
        } else {
            return 0;
        }
    }
    if (h >= 256) return 0;
    return make_state(LexStateKind::BlockScalar, uint32_t(h));
}

} // namespace

// With done set, the state is the line's end state and lexing stops; otherwise the caller goes on
// from pos. A new LexStateKind that spans lines needs a case here, or the next line starts afresh
// at position 0.
Resume resume_state(LexContext& ctx, LexState prev) {
    switch (state_kind(prev)) {
    case LexStateKind::BlockComment:
        return resume_block_comment(ctx, prev);
    case LexStateKind::TripleDouble:
    case LexStateKind::TripleSingle:
    case LexStateKind::Backtick:
    case LexStateKind::DoubleQuoted:
    case LexStateKind::SingleQuoted:
    case LexStateKind::RawString0:
    case LexStateKind::RawString1:
    case LexStateKind::RawString2:
    case LexStateKind::Delimited:
        return resume_string(ctx, prev);
    case LexStateKind::CppRawString:
        return resume_cpp_raw_string(ctx, prev);
    case LexStateKind::Heredoc:
        return resume_heredoc(ctx, prev);
    case LexStateKind::LongString:
    case LexStateKind::LongComment:
        return resume_long_bracket(ctx, prev);
    case LexStateKind::PercentLiteral:
        return resume_percent_literal(ctx, prev);
    case LexStateKind::BlockScalar:
        return resume_block_scalar(ctx, prev);
    default: // Normal, and the kinds of the Markdown and markup lexers
        return {false, 0, 0};
    }
}

// The first source that holds wins: a construct still open at the line end, then a heredoc
// announced on the line, then an unfinished style value, then a YAML block scalar.
LexState end_state(const LexContext& ctx, LexState s) {
    if (state_kind(s) != LexStateKind::Normal) return s;
    if (ctx.has_pending_state()) return ctx.pending_state;
    if (ctx.value_pending) return make_state(LexStateKind::StyleValue);
    if (ctx.language->yaml_block_scalars) return block_scalar_test(ctx.chars);
    return 0;
}

} // namespace detail
} // namespace zand::syntax
