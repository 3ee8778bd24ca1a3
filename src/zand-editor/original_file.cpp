#include "zand-editor/original_file.h"

#include "zand-platform/invariant.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <immintrin.h>
#include <unistd.h>

namespace zand::editor {

using namespace zand::platform;

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
}

ErrorOr<FileDescriptor> FileDescriptor::duplicate() const {
    int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) return std::unexpected(Error::from_last_errno());
    return FileDescriptor(fd);
}

ErrorOr<size_t> pread_full(int fd, uint64_t offset, char* buf, size_t n) {
    size_t done = 0;
    while (done < n) {
        ssize_t got = ::pread(fd, buf + done, n - done, off_t(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(Error::from_last_errno());
        }
        if (got == 0) break;
        done += size_t(got);
    }
    return done;
}

namespace {

// A shift-based DFA: each state is a shift amount, and table[byte] holds the
// next state of every state in 6-bit fields, so a step is one load and one
// shift. ERROR sits at shift 0 and maps to itself.
enum Utf8State : uint64_t {
    ERROR = 0,
    ACCEPT = 6,
    CONT1 = 12, // one continuation byte to come
    CONT2 = 18,
    CONT3 = 24,
    AFTER_E0 = 30, // A0-BF next (no overlongs)
    AFTER_ED = 36, // 80-9F next (no surrogates)
    AFTER_F0 = 42, // 90-BF next (no overlongs)
    AFTER_F4 = 48, // 80-8F next (nothing past U+10FFFF)
};

struct Utf8Table {
    uint64_t next[256] = {};
    constexpr void set(unsigned lo, unsigned hi, Utf8State from, Utf8State to) {
        for (unsigned b = lo; b <= hi; ++b)
            next[b] |= uint64_t(to) << from;
    }
};

constexpr Utf8Table make_utf8_table() {
    Utf8Table t;
    t.set(0x00, 0x7F, ACCEPT, ACCEPT);
    t.set(0xC2, 0xDF, ACCEPT, CONT1);
    t.set(0xE0, 0xE0, ACCEPT, AFTER_E0);
    t.set(0xE1, 0xEC, ACCEPT, CONT2);
    t.set(0xED, 0xED, ACCEPT, AFTER_ED);
    t.set(0xEE, 0xEF, ACCEPT, CONT2);
    t.set(0xF0, 0xF0, ACCEPT, AFTER_F0);
    t.set(0xF1, 0xF3, ACCEPT, CONT3);
    t.set(0xF4, 0xF4, ACCEPT, AFTER_F4);
    t.set(0x80, 0xBF, CONT1, ACCEPT);
    t.set(0x80, 0xBF, CONT2, CONT1);
    t.set(0x80, 0xBF, CONT3, CONT2);
    t.set(0xA0, 0xBF, AFTER_E0, CONT1);
    t.set(0x80, 0x9F, AFTER_ED, CONT1);
    t.set(0x90, 0xBF, AFTER_F0, CONT2);
    t.set(0x80, 0x8F, AFTER_F4, CONT2);
    return t;
}

constexpr Utf8Table UTF8_TABLE = make_utf8_table();

constexpr uint64_t HIGH_BITS = 0x8080808080808080ull;

} // namespace

bool utf8_block_valid_scalar(std::string_view bytes) {
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    // All ASCII: one OR over the words decides.
    uint64_t any_high = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        any_high |= w;
    }
    for (; i < n; ++i)
        any_high |= p[i];
    if ((any_high & HIGH_BITS) == 0) return true;

    // Otherwise four DFAs run side by side over four quarters, each starting
    // at a char start, so the steps of one do not wait for another.
    constexpr size_t K = 4;
    size_t bounds[K + 1];
    bounds[0] = 0;
    bounds[K] = n;
    for (size_t k = 1; k < K; ++k) {
        size_t b = std::max(k * n / K, bounds[k - 1]);
        size_t limit = std::min(n, b + 4);
        while (b < limit && (p[b] & 0xC0) == 0x80)
            ++b;
        if (b < n && (p[b] & 0xC0) == 0x80) return false; // four continuation bytes in a row
        bounds[k] = b;
    }
    uint64_t state[K];
    size_t shortest = n;
    for (size_t k = 0; k < K; ++k) {
        state[k] = ACCEPT;
        shortest = std::min(shortest, bounds[k + 1] - bounds[k]);
    }
    for (size_t j = 0; j < shortest; ++j)
        for (size_t k = 0; k < K; ++k)
            state[k] = UTF8_TABLE.next[p[bounds[k] + j]] >> (state[k] & 63);
    for (size_t k = 0; k < K; ++k) {
        for (size_t j = bounds[k] + shortest; j < bounds[k + 1]; ++j)
            state[k] = UTF8_TABLE.next[p[j]] >> (state[k] & 63);
        if ((state[k] & 63) != ACCEPT) return false;
    }
    return true;
}

#if defined(__x86_64__)
// Validation by nibble lookups (Keiser and Lemire, "Validating UTF-8 in less
// than one instruction per byte", 2021): each byte pair is classified by three
// 16-entry tables whose AND is the set of errors the pair shows; the expected
// third and fourth bytes of long sequences cancel the two-continuations flag.
namespace {

constexpr uint8_t TOO_SHORT = 1 << 0;  // 11______ then 0_______ or 11______
constexpr uint8_t TOO_LONG = 1 << 1;   // 0_______ 10______
constexpr uint8_t OVERLONG_3 = 1 << 2; // 11100000 100_____
constexpr uint8_t TOO_LARGE = 1 << 3;  // 11110100 1001____ and above
constexpr uint8_t SURROGATE = 1 << 4;  // 11101101 101_____
constexpr uint8_t OVERLONG_2 = 1 << 5; // 1100000_ 10______
constexpr uint8_t TOO_LARGE_1000 = 1 << 6;
constexpr uint8_t OVERLONG_4 = 1 << 6; // 11110000 1000____
constexpr uint8_t TWO_CONTS = 1 << 7;  // 10______ 10______
constexpr uint8_t CARRY = TOO_SHORT | TOO_LONG | TWO_CONTS;

#define ZAND_TABLE16(...) _mm256_setr_epi8(__VA_ARGS__, __VA_ARGS__)

__attribute__((target("avx2"))) inline __m256i high_nibbles(__m256i v) {
    return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
}

// The input shifted by n bytes, the bytes before it taken from prev.
template <int N> __attribute__((target("avx2"))) inline __m256i shifted(__m256i input, __m256i prev) {
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(prev, input, 0x21), 16 - N);
}

__attribute__((target("avx2"))) inline __m256i block_errors(__m256i input, __m256i prev_input) {
    const __m256i byte_1_high_table =
        ZAND_TABLE16(TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG,
                     TWO_CONTS, TWO_CONTS, TWO_CONTS, TWO_CONTS, TOO_SHORT | OVERLONG_2, TOO_SHORT,
                     TOO_SHORT | OVERLONG_3 | SURROGATE, TOO_SHORT | TOO_LARGE | TOO_LARGE_1000 | OVERLONG_4);
    const __m256i byte_1_low_table =
        ZAND_TABLE16(CARRY | OVERLONG_3 | OVERLONG_2 | OVERLONG_4, CARRY | OVERLONG_2, CARRY, CARRY,
                     CARRY | TOO_LARGE, CARRY | TOO_LARGE | TOO_LARGE_1000,
                     CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000,
                     CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000,
                     CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000,
                     CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000 | SURROGATE,
                     CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000);
    const __m256i byte_2_high_table =
        ZAND_TABLE16(TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT,
                     TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE_1000 | OVERLONG_4,
                     TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE,
                     TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE,
                     TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE, TOO_SHORT, TOO_SHORT,
                     TOO_SHORT, TOO_SHORT);
    __m256i prev1 = shifted<1>(input, prev_input);
    __m256i special = _mm256_and_si256(
        _mm256_and_si256(
            _mm256_shuffle_epi8(byte_1_high_table, high_nibbles(prev1)),
            _mm256_shuffle_epi8(byte_1_low_table, _mm256_and_si256(prev1, _mm256_set1_epi8(0x0F)))),
        _mm256_shuffle_epi8(byte_2_high_table, high_nibbles(input)));
    // Bytes two after a 3- or 4-byte lead, or three after a 4-byte lead,
    // must be continuations.
    __m256i third = _mm256_subs_epu8(shifted<2>(input, prev_input), _mm256_set1_epi8(char(0xE0 - 0x80)));
    __m256i fourth = _mm256_subs_epu8(shifted<3>(input, prev_input), _mm256_set1_epi8(char(0xF0 - 0x80)));
    __m256i must_continue = _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(char(0x80)));
    return _mm256_xor_si256(must_continue, special);
}

// Non-zero when the block ends inside a sequence.
__attribute__((target("avx2"))) inline __m256i block_incomplete(__m256i input) {
    const __m256i max_value =
        _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                         -1, -1, -1, -1, -1, -1, -1, -1, char(0xF0 - 1), char(0xE0 - 1), char(0xC0 - 1));
    return _mm256_subs_epu8(input, max_value);
}

struct Avx2Checker {
    __m256i error;
    __m256i prev_input;
    __m256i prev_incomplete;

    __attribute__((target("avx2"))) inline void step(const unsigned char* p) {
        __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        if (_mm256_movemask_epi8(input) == 0) {
            // ASCII: only a sequence left open by the block before is wrong.
            error = _mm256_or_si256(error, prev_incomplete);
        } else {
            error = _mm256_or_si256(error, block_errors(input, prev_input));
            prev_incomplete = block_incomplete(input);
        }
        prev_input = input;
    }
};

__attribute__((target("avx2"))) bool utf8_block_valid_avx2(const unsigned char* p, size_t n) {
    Avx2Checker c{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
    size_t i = 0;
    for (; i + 32 <= n; i += 32)
        c.step(p + i);
    if (i < n) {
        // The rest padded with NULs, which are ASCII.
        unsigned char last[32] = {};
        std::memcpy(last, p + i, n - i);
        c.step(last);
    }
    __m256i error = _mm256_or_si256(c.error, c.prev_incomplete);
    return _mm256_testz_si256(error, error) != 0;
}

#undef ZAND_TABLE16

bool have_avx2() {
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
}

} // namespace
#endif

bool utf8_block_valid(std::string_view bytes) {
#if defined(__x86_64__)
    if (have_avx2())
        return utf8_block_valid_avx2(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
#endif
    return utf8_block_valid_scalar(bytes);
}

uint64_t count_char_starts(std::string_view bytes) {
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size(), i = 0;
    uint64_t continuation = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        // Bit 7 set and bit 6 clear (10xxxxxx) gives a 1 in that byte; the
        // multiplication sums the eight bytes into the top one.
        uint64_t ones = (w & ~(w << 1) & HIGH_BITS) >> 7;
        continuation += (ones * 0x0101010101010101ull) >> 56;
    }
    for (; i < n; ++i)
        continuation += (p[i] & 0xC0) == 0x80;
    return n - continuation;
}

uint64_t count_chars_lossy(std::string_view bytes) {
    // Valid text: every byte but a continuation byte starts a char; the
    // decoder only runs for text that is not valid.
    if (utf8_block_valid(bytes)) return count_char_starts(bytes);
    return utf8_char_count(bytes);
}

uint64_t count_line_feeds(std::string_view bytes) {
    uint64_t count = 0;
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while ((p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))) != nullptr) {
        ++count;
        ++p;
    }
    return count;
}

bool looks_binary(std::string_view first_bytes) {
    if (first_bytes.size() >= 2) {
        auto b0 = static_cast<unsigned char>(first_bytes[0]);
        auto b1 = static_cast<unsigned char>(first_bytes[1]);
        if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) return false;
    }
    return first_bytes.substr(0, 8192).find('\0') != std::string_view::npos;
}

std::string_view OriginalFile::read_at(uint64_t offset, char* buf, size_t n) const {
    ZAND_INVARIANT(n > 0, "read_at with no room");
    uint64_t remaining = offset < len ? len - offset : 0;
    size_t want = size_t(std::min<uint64_t>(n, remaining));
    size_t got = 0;
    if (want > 0) {
        auto read = pread_full(fd.get(), text_start + offset, buf, want);
        got = read ? *read : 0;
    }
    if (got < n) return {buf, got};
    // A full block: more may follow, so hold back a char that the next bytes
    // could complete (the same cut as every block reader, so char counts of
    // consecutive blocks add up to the count of the whole text).
    size_t keep = utf8_complete_len({buf, n});
    return {buf, keep == 0 ? 1 : keep};
}

namespace {

// The last checkpoint whose field is at most the key; the first, (0, 0, 0),
// always qualifies.
template <uint64_t LineCheckpoint::*Field>
const LineCheckpoint& last_checkpoint_at(const std::vector<LineCheckpoint>& checkpoints, uint64_t key) {
    auto it = std::upper_bound(checkpoints.begin(), checkpoints.end(), key,
                               [](uint64_t k, const LineCheckpoint& c) { return k < c.*Field; });
    ZAND_INVARIANT(it != checkpoints.begin(), "line index without its first checkpoint");
    return *(it - 1);
}

} // namespace

const LineCheckpoint& OriginalFile::checkpoint_by_char(uint64_t char_offset) const {
    return last_checkpoint_at<&LineCheckpoint::char_offset>(checkpoints, char_offset);
}

const LineCheckpoint& OriginalFile::checkpoint_by_line(uint64_t lines) const {
    return last_checkpoint_at<&LineCheckpoint::lines_before>(checkpoints, lines);
}

std::pair<uint64_t, uint64_t> OriginalFile::walk_to_char(uint64_t t) const {
    const LineCheckpoint& from = checkpoint_by_char(t);
    uint64_t lines = from.lines_before, b = from.byte_offset, c = from.char_offset;
    char buf[WALK_BLOCK];
    while (c < t) {
        std::string_view block = read_at(b, buf, sizeof buf);
        if (block.empty()) break;
        uint64_t g = count_chars_lossy(block);
        if (g <= t - c) {
            lines += count_line_feeds(block);
            c += g;
            b += block.size();
            continue;
        }
        size_t prefix = utf8_char_to_byte(block, size_t(t - c));
        lines += count_line_feeds(block.substr(0, prefix));
        b += prefix;
        c = t;
    }
    return {b, lines};
}

std::pair<uint64_t, uint64_t> OriginalFile::line_start(uint64_t target) const {
    target = std::min(target, line_breaks);
    const LineCheckpoint& from = checkpoint_by_line(target);
    uint64_t f = from.lines_before, b = from.byte_offset, c = from.char_offset;
    char buf[WALK_BLOCK];
    while (f < target) {
        std::string_view block = read_at(b, buf, sizeof buf);
        if (block.empty()) break;
        const char* p = block.data();
        const char* end = p + block.size();
        while (f < target &&
               (p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))) != nullptr) {
            ++f;
            ++p;
        }
        if (f == target) {
            size_t q = size_t(p - block.data());
            return {b + q, c + count_chars_lossy(block.substr(0, q))};
        }
        c += count_chars_lossy(block);
        b += block.size();
    }
    return {b, c};
}

} // namespace zand::editor
