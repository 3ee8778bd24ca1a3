#pragma once
// Internal to the line lexers: char classes, text matching and the rules the
// lexer files share. Not for callers outside the lexers.

#include "zand-platform/ascii.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"
#include "zand-syntax/language.h"
#include "zand-syntax/lexer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zand::syntax::detail {

inline constexpr size_t NO_MATCH = SIZE_MAX;

enum AsciiClass : uint8_t {
    A_BLANK = 1,      // Unicode White_Space within ASCII
    A_WORD = 2,       // letter, digit, _
    A_NAME_START = 4, // letter, _
    A_DIGIT = 8,
    A_HEX = 16,
    A_LETTER = 32,
    A_PUNCT = 64, // ASCII punctuation
    A_WORD_OR_DOLLAR = 128,
};

inline constexpr std::array<uint8_t, 128> make_ascii_classes() {
    std::array<uint8_t, 128> t{};
    for (int c = 9; c <= 13; ++c)
        t[c] |= A_BLANK;
    t[' '] |= A_BLANK;
    for (int c = '0'; c <= '9'; ++c)
        t[c] |= A_WORD | A_DIGIT | A_HEX;
    for (int c = 'a'; c <= 'z'; ++c)
        t[c] |= A_WORD | A_NAME_START | A_LETTER;
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] |= A_WORD | A_NAME_START | A_LETTER;
    for (int c = 'a'; c <= 'f'; ++c)
        t[c] |= A_HEX;
    for (int c = 'A'; c <= 'F'; ++c)
        t[c] |= A_HEX;
    t['_'] |= A_WORD | A_NAME_START;
    for (int c = 33; c < 127; ++c)
        if (!(t[c] & (A_WORD)) || c == '_') t[c] |= A_PUNCT;
    for (int c = 0; c < 128; ++c)
        if ((t[c] & A_WORD) || c == '$') t[c] |= A_WORD_OR_DOLLAR;
    return t;
}
inline constexpr std::array<uint8_t, 128> ASCII_CLASSES = make_ascii_classes();

inline bool ascii_has(char32_t c, uint8_t cls) {
    return c < 128 && (ASCII_CLASSES[c] & cls);
}
inline bool is_blank(char32_t c) {
    return c < 128 ? (ASCII_CLASSES[c] & A_BLANK) : platform::is_white_space(c);
}
inline bool is_space_or_tab(char32_t c) {
    return c == ' ' || c == '\t';
}
// Word char of the lexers: ASCII letter or digit, _, Unicode alphabetic or numeric.
inline bool is_word(char32_t c) {
    return c < 128 ? (ASCII_CLASSES[c] & A_WORD) : platform::is_alphanumeric(c);
}
// A word char or `$`: what identifiers, sigils and string prefixes are made of.
inline bool word_or_dollar(char32_t c) {
    return c < 128 ? (ASCII_CLASSES[c] & A_WORD_OR_DOLLAR) : platform::is_alphanumeric(c);
}
// ASCII letter, _ or Unicode alphabetic.
inline bool is_name_start(char32_t c) {
    return c < 128 ? (ASCII_CLASSES[c] & A_NAME_START) : platform::is_alphabetic(c);
}
// ASCII letter or Unicode alphabetic (no _).
inline bool is_alpha(char32_t c) {
    return c < 128 ? (ASCII_CLASSES[c] & A_LETTER) : platform::is_alphabetic(c);
}
inline bool is_digit(char32_t c) {
    return c >= '0' && c <= '9';
}
inline bool is_hex(char32_t c) {
    return ascii_has(c, A_HEX);
}
inline bool is_letter(char32_t c) {
    return ascii_has(c, A_LETTER);
}
inline bool is_punct(char32_t c) {
    return ascii_has(c, A_PUNCT);
}
using platform::ascii_lower;

using Chars = std::span<const char32_t>;

// Whether `text` (UTF-8) equals the chars at p.
bool match_at(Chars s, size_t p, std::string_view text);
// Same, ignoring ASCII case (text is ASCII).
bool match_at_nocase(Chars s, size_t p, std::string_view text);
// The first char of UTF-8 text; 0 for an empty text.
inline char32_t first_char(std::string_view text) {
    return text.empty() ? 0 : platform::utf8_decode(text, 0).cp;
}
// Number of chars in UTF-8 text.
size_t text_chars(std::string_view text);
// Whether the chars s[a, b) equal an entry of the list (entries are ASCII or
// UTF-8); texts over 24 chars or with non-ASCII chars match nothing.
bool prefix_in_list(Chars s, size_t a, size_t b, std::span<const std::string_view> list);

// Scans that may find no end on the line (Markdown links and emphasis, style
// selectors, heredoc delimiters, braced escapes) share a per-line allowance
// of a few passes over it, counted in LexContext::lookahead_steps: once it is
// spent they find nothing, so a line of unclosed openers cannot take
// quadratic time. Ordinary lines never come near it.
inline bool lookahead_allowed(const LexContext& ctx) {
    return ctx.lookahead_steps <= 16 * ctx.chars.size() + 4096;
}
// The first c at or after p, drawing on that allowance; NO_MATCH when there
// is none or the allowance is spent.
inline size_t find_ahead(const LexContext& ctx, size_t p, char32_t c) {
    if (!lookahead_allowed(ctx)) return NO_MATCH;
    std::span<const char32_t> s = ctx.chars;
    size_t i = p;
    while (i < s.size() && s[i] != c)
        ++i;
    ctx.lookahead_steps += i - p;
    return i < s.size() ? i : NO_MATCH;
}

// What the token loop does at an ASCII char, by language.
enum class CharRule : uint8_t {
    Token,     // the token rules (lex_token_at)
    Inert,     // no rule takes it: step over it without trying anything
    Word,      // only the word rule takes it: scan the word at once
    Construct, // one of the construct rules (attributes, long brackets,
               // comments, percent literals, line strings, raw strings,
               // strings) may open here, else the token rules
};

// Per-language facts precomputed once, for the fast paths of the token loop.
struct LexTables {
    std::array<CharRule, 128> rule{};
    // Some opener starts with a non-ASCII char.
    bool construct_nonascii = false;
};
const LexTables& lex_tables(const Language& lang);

// Languages the markup lexer embeds.
const Language& script_language();
const Language& style_language();

// ---- lexer.cpp ----
struct Resume {
    bool done;      // the whole line was consumed
    LexState state; // its end state when done
    size_t pos;     // otherwise where normal lexing goes on
};
Resume resume_state(LexContext& ctx, LexState prev);
LexState end_state(const LexContext& ctx, LexState s);

// ---- generic_lexer.cpp ----
LexState lex_generic(LexContext& ctx, LexState prev);
// Runs the rule loop from p to the end of the line; returns the state left by
// a construct still open at the end (0 if none).
LexState token_loop(LexContext& ctx, size_t p);
// The token rules at p; always moves by at least one char.
size_t lex_token_at(LexContext& ctx, size_t p);
// The word rule at p (a name start or `$`): the position after the word.
size_t word_at(LexContext& ctx, size_t p);
// Word kinds; TokenKind::Plain for none.
TokenKind classify_word(const LexContext& ctx, size_t s, size_t e);
struct Variable {
    size_t end;
    TokenKind kind;
};
std::optional<Variable> variable_at(const LexContext& ctx, size_t p, bool in_string);
// Whether a line comment opens at p.
bool line_comment_at(const LexContext& ctx, size_t p);
inline size_t skip_blanks(Chars s, size_t p) {
    while (p < s.size() && is_blank(s[p]))
        ++p;
    return p;
}

// The constructs that may stay open at the end of a line. Each `..._at`
// returns NO_MATCH when nothing opens at p, else the position after the
// construct; a construct still open at the line end returns the line length
// and stores its state in `open`. Each `resume_...` goes on with one from the
// state the line starts in.

// ---- comment_lexer.cpp ----
size_t block_comment_at(LexContext& ctx, size_t p, LexState& open);
Resume resume_block_comment(LexContext& ctx, LexState prev);

// ---- raw_literal_lexer.cpp ----
size_t long_bracket_at(LexContext& ctx, size_t p, LexState& open);
size_t percent_literal_at(LexContext& ctx, size_t p, LexState& open);
size_t cpp_raw_string_at(LexContext& ctx, size_t p, LexState& open);
Resume resume_long_bracket(LexContext& ctx, LexState prev);
Resume resume_percent_literal(LexContext& ctx, LexState prev);
Resume resume_cpp_raw_string(LexContext& ctx, LexState prev);
// The raw-string and heredoc hash over chars.
uint32_t chars_hash(Chars s, size_t a, size_t b);

// ---- string_lexer.cpp ----
// `closed` tells whether the string ended on this line.
size_t string_open_at(LexContext& ctx, size_t p, LexState& open, bool& closed);
// Scans a delimited string (entry `index`) whose body starts at b, for the
// markup lexer's CDATA sections (no escapes, interpolation or variables).
size_t cdata_scan(LexContext& ctx, size_t index, size_t s, size_t b, LexState& open);
Resume resume_string(LexContext& ctx, LexState prev);

// ---- heredoc_lexer.cpp ----
size_t heredoc_opener_at(LexContext& ctx, size_t p);
Resume resume_heredoc(LexContext& ctx, LexState prev);
inline uint32_t hash16(uint32_t h) {
    return (h & 0xFFFF) ^ (h >> 16);
}
inline uint32_t hash14(uint32_t h) {
    return hash16(h) & 0x3FFF;
}

// ---- markdown_lexer.cpp ----
// The fence rules; none when the line goes on with the generic flow.
std::optional<LexState> markdown_fence(LexContext& ctx, LexState prev);
// Block starts at the start of a line: sets `finished` (the line ends in 0)
// or gives the position where inline lexing goes on.
size_t markdown_block_start(LexContext& ctx, bool& finished);
size_t markdown_inline_at(LexContext& ctx, size_t p);

// ---- markup_lexer.cpp ----
LexState lex_markup(LexContext& ctx, LexState prev);

// ---- style_lexer.cpp ----
void stylesheet_line_start(LexContext& ctx, LexState prev);
size_t stylesheet_token_at(LexContext& ctx, size_t p);

} // namespace zand::syntax::detail
