#pragma once
// Counting one byte value in a text, and the lines at a text's start: 32
// bytes at a time where the CPU has AVX2, eight or one at a time otherwise.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zand::platform {

// Bytes equal to `c` among the eight of a word: a byte of w ^ c is zero
// exactly where w holds c, and the high bit of each byte of the sum below
// is clear exactly there (no carry crosses bytes with the high bits masked).
inline size_t count_byte_in_word(uint64_t w, unsigned char c) {
    constexpr uint64_t LOW7 = 0x7F7F7F7F7F7F7F7Full;
    uint64_t v = w ^ (0x0101010101010101ull * c);
    uint64_t nonzero = ((v & LOW7) + LOW7) | v;
    uint64_t zero = ~nonzero & ~LOW7;
    return size_t(((zero >> 7) * 0x0101010101010101ull) >> 56);
}

// The portable count, also the model the vector one is tested against.
inline size_t count_byte_words(std::string_view s, char c) {
    const char* p = s.data();
    size_t n = s.size(), i = 0, count = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        count += count_byte_in_word(w, static_cast<unsigned char>(c));
    }
    for (; i < n; ++i)
        count += p[i] == c;
    return count;
}

size_t count_byte(std::string_view s, char c);

// Room byte_offsets needs for n bytes: it may write a few entries past the
// last offset it returns.
inline size_t byte_offset_room(size_t n) {
    return n + 8;
}

// Writes the offsets of the bytes of s equal to c to `out`, in order, and
// returns their number; `out` holds byte_offset_room(s.size()) entries and
// s is shorter than 4 GiB. A scan that stops at every match (a line feed in
// a text of short lines) walks this list instead of calling memchr once a
// match.
size_t byte_offsets(std::string_view s, char c, uint32_t* out);

// The first lines of a text that end in an LF inside it, at most
// `max_lines` of them: their bytes (LFs included), their number, and the
// UTF-8 continuation bytes (0x80 to 0xBF) among those bytes, so that as
// valid UTF-8 they hold `bytes - continuations` chars. A walk that passes
// over many short lines at once takes their counts from this.
struct LeadingLines {
    size_t bytes = 0;
    uint64_t lines = 0;
    size_t continuations = 0;
    bool operator==(const LeadingLines&) const = default;
};
LeadingLines leading_lines(std::string_view s, uint64_t max_lines);
// The byte-at-a-time model of leading_lines, which tests hold it to.
LeadingLines leading_lines_bytes(std::string_view s, uint64_t max_lines);

} // namespace zand::platform
