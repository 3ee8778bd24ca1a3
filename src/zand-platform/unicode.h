#pragma once
// Unicode properties the editor asks for on every frame: display width, white
// space and word classes come from tables built once (ASCII first); graphemes,
// case mappings and rarer properties come from ICU.
//
// Threads: every function may be called from any thread at any time; the
// tables are filled on first use, and threads that race to fill a block all
// read the same values.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zand::platform {

// Display width of one char on the cell grid: 0, 1 or 2.
//   0: non-spacing and enclosing marks (Mn, Me), default-ignorable chars and
//      Hangul medial vowels and final consonants (V and T jamo); this rule
//      comes first.
//   2: East Asian Wide and Fullwidth chars and chars with default emoji
//      presentation.
//   1: everything else, ambiguous-width chars included (spacing marks stay 1).
// Control chars are 1 here; callers that treat tabs and controls specially do
// so before asking.
int char_width(char32_t c);

// The White_Space property: U+0009–U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000–U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool is_white_space(char32_t c);
bool is_alphabetic(char32_t c);
// General category Nd, Nl or No.
bool is_numeric(char32_t c);
inline bool is_alphanumeric(char32_t c) {
    return is_alphabetic(c) || is_numeric(c);
}
bool is_uppercase(char32_t c);
bool is_lowercase(char32_t c);
// General categories Mn, Mc, Me.
bool is_mark(char32_t c);

// General categories Pc, Pd, Pe, Pf, Pi, Po, Ps (the Unicode punctuation of
// Markdown's emphasis flanking rules; ASCII symbols such as "$" are not in it).
bool is_punctuation(char32_t c);

// Full case mappings (one char may become several: "ß" → "SS"; final sigma is
// lowered to "ς" at the end of a word). Root locale.
std::string to_upper(std::string_view utf8);
std::string to_lower(std::string_view utf8);
// Full default case folding (Unicode CaseFolding.txt, C + F): "ẞ" and "ß"
// fold to "ss"; for matching names without regard to case.
std::string case_fold(std::string_view utf8);
// Simple one-to-one mappings.
char32_t simple_upper(char32_t c);
char32_t simple_lower(char32_t c);

// Extended grapheme clusters (UAX #29) over UTF-8 text. Offsets are bytes and
// must lie on char boundaries; invalid UTF-8 counts as U+FFFD chars.
// The boundary after `byte` (s.size() at the end).
size_t next_grapheme_boundary(std::string_view s, size_t byte);
// The boundary before `byte` (0 at the start).
size_t prev_grapheme_boundary(std::string_view s, size_t byte);
bool is_grapheme_boundary(std::string_view s, size_t byte);
// Every boundary from 0 to s.size(), both included.
std::vector<size_t> grapheme_boundaries(std::string_view s);

} // namespace zand::platform
