#pragma once
// UTF-8: validation and the one lossy decoder of the system.
//
// Invalid input decodes by "maximal subparts" (Unicode chapter 3, U+FFFD
// substitution of maximal subparts): each maximal prefix of a well-formed
// sequence that cannot be completed becomes one U+FFFD, and a byte that cannot
// start any sequence (80–BF alone, C0, C1, F5–FF) is one U+FFFD by itself.
// Every char count and walk in the system goes through utf8_decode so that
// offsets never drift between two rules.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zand::platform {

inline constexpr char32_t REPLACEMENT_CHAR = 0xFFFD;

struct Utf8Step {
    char32_t cp; // the scalar value, or U+FFFD when invalid
    uint8_t len; // bytes consumed, 1..4
    bool valid;
};

// Decodes the char at the start of [p, p + n); n must be at least 1.
inline Utf8Step utf8_decode(const unsigned char* p, size_t n);
inline Utf8Step utf8_decode(std::string_view s, size_t byte) {
    return utf8_decode(reinterpret_cast<const unsigned char*>(s.data()) + byte, s.size() - byte);
}

// Length in bytes of the char that ends at `end` (exclusive), walking back from
// a char boundary; agrees with forward decoding from any earlier boundary.
// `begin` bounds the look-back; end > begin.
size_t utf8_prev_len(const unsigned char* begin, const unsigned char* end);
inline size_t utf8_prev_len(std::string_view s, size_t end_byte) {
    auto* b = reinterpret_cast<const unsigned char*>(s.data());
    return utf8_prev_len(b, b + end_byte);
}

// Whether the whole text is valid UTF-8 (what utf8_decode accepts), at about
// a byte a cycle: AVX2 where the CPU has it, else an ASCII test and a DFA.
bool utf8_is_valid(std::string_view s);
// The portable form of the same check (for tests and machines without AVX2).
bool utf8_is_valid_scalar(std::string_view s);
// Byte length of the longest valid prefix.
size_t utf8_valid_up_to(std::string_view s);
// The chars of *valid* UTF-8: its bytes other than continuation bytes,
// counted eight at a time. Equals utf8_char_count only on valid text.
size_t utf8_count_char_starts(std::string_view valid_utf8);
// The chars of text that is valid UTF-8, counted in the pass that checks
// it; none when it is not valid.
std::optional<size_t> utf8_count_if_valid(std::string_view s);
// Byte offset of char k of *valid* UTF-8 (clamped to the end), found by
// counting char starts 32 bytes at a time.
size_t utf8_valid_char_to_byte(std::string_view valid_utf8, size_t k);

// Number of chars of the lossy decoding.
size_t utf8_char_count(std::string_view s);
// Byte offset of char `char_index` (clamped to the end).
size_t utf8_char_to_byte(std::string_view s, size_t char_index);
// Number of chars that start before `byte` (a byte inside a char counts that char).
size_t utf8_byte_to_char(std::string_view s, size_t byte);

// The lossy decoding as valid UTF-8 (a copy; returns s unchanged when valid).
std::string utf8_lossy(std::string_view s);
// Appends the lossy decoding of s.
void utf8_lossy_append(std::string& out, std::string_view s);

// The last char boundary at or before `byte` (clamped to the end).
size_t utf8_floor_char_boundary(std::string_view s, size_t byte);
// Length of the longest prefix of s that does not end inside a multi-byte
// sequence that more bytes could still complete (for reading in blocks).
size_t utf8_complete_len(std::string_view s);

// Appends the encoding of a scalar value (surrogates and values past U+10FFFF
// become U+FFFD).
void utf8_append(std::string& out, char32_t cp);
std::string utf8_encode(char32_t cp);
// Writes the encoding (as utf8_append) at `out`, which has room for 4 bytes;
// returns its length.
inline size_t utf8_write(char* out, char32_t cp);
// Encoded length of a scalar value.
inline constexpr size_t utf8_len(char32_t cp) {
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

inline bool utf8_is_continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}
inline bool utf8_is_continuation(char c) {
    return utf8_is_continuation(static_cast<unsigned char>(c));
}

// Continuation bytes (10xxxxxx) among the eight bytes of a word: bit 7 set
// and bit 6 clear gives a 1 in that byte, and the multiplication sums the
// eight bytes into the top one (no popcount instruction in the baseline ISA).
inline size_t utf8_continuation_bytes_in_word(uint64_t w) {
    uint64_t ones = (w & ~(w << 1) & 0x8080808080808080ull) >> 7;
    return size_t((ones * 0x0101010101010101ull) >> 56);
}

// Calls f(char32_t cp, size_t byte_offset, size_t len) for each char.
template <class F> void utf8_for_each(std::string_view s, F&& f) {
    auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size(), i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            f(char32_t(p[i]), i, size_t(1));
            ++i;
            continue;
        }
        Utf8Step st = utf8_decode(p + i, n - i);
        f(st.cp, i, size_t(st.len));
        i += st.len;
    }
}

// The number of "\n" bytes in s.
size_t count_line_feeds(std::string_view s);

// Decodes the whole string into scalar values (lossy).
std::u32string utf8_to_u32(std::string_view s);
std::string u32_to_utf8(std::u32string_view s);

// ---- implementation of the hot coders ----
inline size_t utf8_write(char* out, char32_t cp) {
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = REPLACEMENT_CHAR;
    if (cp < 0x80) {
        out[0] = char(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = char(0xC0 | (cp >> 6));
        out[1] = char(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = char(0xE0 | (cp >> 12));
        out[1] = char(0x80 | ((cp >> 6) & 0x3F));
        out[2] = char(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (cp >> 18));
    out[1] = char(0x80 | ((cp >> 12) & 0x3F));
    out[2] = char(0x80 | ((cp >> 6) & 0x3F));
    out[3] = char(0x80 | (cp & 0x3F));
    return 4;
}

inline Utf8Step utf8_decode(const unsigned char* p, size_t n) {
    unsigned b0 = p[0];
    if (b0 < 0x80) return {char32_t(b0), 1, true};
    constexpr Utf8Step bad1{REPLACEMENT_CHAR, 1, false};
    if (b0 < 0xC2 || b0 > 0xF4) return bad1;
    if (b0 < 0xE0) {
        if (n < 2 || !utf8_is_continuation(p[1])) return bad1;
        return {char32_t(((b0 & 0x1F) << 6) | (p[1] & 0x3F)), 2, true};
    }
    // Allowed range of the second byte excludes overlongs, surrogates and > U+10FFFF.
    unsigned lo = 0x80, hi = 0xBF;
    if (b0 == 0xE0)
        lo = 0xA0;
    else if (b0 == 0xED)
        hi = 0x9F;
    else if (b0 == 0xF0)
        lo = 0x90;
    else if (b0 == 0xF4)
        hi = 0x8F;
    if (n < 2 || p[1] < lo || p[1] > hi) return bad1;
    if (b0 < 0xF0) {
        if (n < 3 || !utf8_is_continuation(p[2])) return {REPLACEMENT_CHAR, 2, false};
        return {char32_t(((b0 & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F)), 3, true};
    }
    if (n < 3 || !utf8_is_continuation(p[2])) return {REPLACEMENT_CHAR, 2, false};
    if (n < 4 || !utf8_is_continuation(p[3])) return {REPLACEMENT_CHAR, 3, false};
    return {char32_t(((b0 & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F)), 4,
            true};
}

} // namespace zand::platform
