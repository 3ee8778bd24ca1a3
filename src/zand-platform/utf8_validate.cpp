// Fast UTF-8 validation: the check every block read from a file and every
// text entering a rope goes through. It accepts exactly what utf8_decode
// decodes as valid (tests compare the two).
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#include <sys/platform/x86.h>
#endif

namespace zand::platform {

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

bool utf8_is_valid_scalar(std::string_view bytes) {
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
        while (b < limit && utf8_is_continuation(p[b]))
            ++b;
        if (b < n && utf8_is_continuation(p[b])) return false; // four continuation bytes in a row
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

// With COUNT, also counts the continuation bytes it checks, so that valid
// text is counted in the same pass.
template <bool COUNT> struct Avx2Checker {
    __m256i error;
    __m256i prev_input;
    __m256i prev_incomplete;
    size_t continuation;

    __attribute__((target("avx2,popcnt"))) inline void step(__m256i input) {
        error = _mm256_or_si256(error, block_errors(input, prev_input));
        prev_incomplete = block_incomplete(input);
        prev_input = input;
        if constexpr (COUNT)
            continuation += size_t(__builtin_popcount(
                uint32_t(_mm256_movemask_epi8(_mm256_cmpgt_epi8(_mm256_set1_epi8(-64), input)))));
    }
    // Two blocks: skipped when both are ASCII, where only a sequence left
    // open before them is wrong. Deciding per 64 bytes keeps the branch
    // predictable in text that mixes ASCII and other chars on every line.
    __attribute__((target("avx2,popcnt"))) inline void step2(const unsigned char* p) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        if (_mm256_movemask_epi8(_mm256_or_si256(a, b)) == 0) {
            error = _mm256_or_si256(error, prev_incomplete);
            prev_incomplete = _mm256_setzero_si256();
            prev_input = b;
        } else {
            step(a);
            step(b);
        }
    }
};

// Whether the text is valid; with COUNT, its continuation bytes added to
// `continuation`.
template <bool COUNT>
__attribute__((target("avx2,popcnt"))) bool utf8_check_avx2(const unsigned char* p, size_t n,
                                                            size_t& continuation) {
    Avx2Checker<COUNT> c{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(), 0};
    size_t i = 0;
    for (; i + 64 <= n; i += 64)
        c.step2(p + i);
    if (i < n) {
        // The rest padded with NULs, which are ASCII.
        unsigned char last[64] = {};
        std::memcpy(last, p + i, n - i);
        c.step2(last);
    }
    __m256i error = _mm256_or_si256(c.error, c.prev_incomplete);
    continuation += c.continuation;
    return _mm256_testz_si256(error, error) != 0;
}

__attribute__((target("avx2,popcnt"))) bool utf8_is_valid_avx2(const unsigned char* p, size_t n) {
    size_t unused = 0;
    return utf8_check_avx2<false>(p, n, unused);
}

#undef ZAND_TABLE16

// Read from what the C library's loader found at start: libgcc's own check
// (__builtin_cpu_supports) would add a constructor probing the processor at
// every start of the program, `zand --help` included.
bool have_avx2() {
    return CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(POPCNT);
}

// Continuation bytes (0x80–0xBF, below -64 as signed bytes) among 32.
__attribute__((target("avx2,popcnt"))) inline size_t continuation_bytes_avx2(const unsigned char* p) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    auto mask = uint32_t(_mm256_movemask_epi8(_mm256_cmpgt_epi8(_mm256_set1_epi8(-64), v)));
    return size_t(__builtin_popcount(mask));
}

// Whole 32-byte blocks from the start whose char starts number at most k:
// the bytes they take, and k less their starts.
__attribute__((target("avx2,popcnt"))) size_t skip_blocks_avx2(const unsigned char* p, size_t n, size_t& k) {
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        size_t starts = 32 - continuation_bytes_avx2(p + i);
        if (starts > k) break;
        k -= starts;
    }
    return i;
}

__attribute__((target("avx2,popcnt"))) size_t continuation_bytes_in_blocks_avx2(const unsigned char* p,
                                                                                size_t n) {
    size_t count = 0;
    for (size_t i = 0; i + 32 <= n; i += 32)
        count += continuation_bytes_avx2(p + i);
    return count;
}

} // namespace
#endif

bool utf8_is_valid(std::string_view bytes) {
#if defined(__x86_64__)
    if (have_avx2())
        return utf8_is_valid_avx2(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
#endif
    return utf8_is_valid_scalar(bytes);
}

std::optional<size_t> utf8_count_if_valid(std::string_view bytes) {
#if defined(__x86_64__)
    if (have_avx2()) {
        size_t continuation = 0;
        if (!utf8_check_avx2<true>(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                   continuation))
            return std::nullopt;
        return bytes.size() - continuation;
    }
#endif
    if (!utf8_is_valid_scalar(bytes)) return std::nullopt;
    return utf8_count_char_starts(bytes);
}

size_t utf8_count_char_starts(std::string_view bytes) {
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size(), i = 0;
    size_t continuation = 0;
#if defined(__x86_64__)
    if (have_avx2()) {
        continuation = continuation_bytes_in_blocks_avx2(p, n);
        i = n / 32 * 32;
    }
#endif
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        continuation += utf8_continuation_bytes_in_word(w);
    }
    for (; i < n; ++i)
        continuation += utf8_is_continuation(p[i]);
    return n - continuation;
}

size_t utf8_valid_char_to_byte(std::string_view valid_utf8, size_t k) {
    auto* p = reinterpret_cast<const unsigned char*>(valid_utf8.data());
    size_t n = valid_utf8.size(), i = 0;
#if defined(__x86_64__)
    if (have_avx2()) i = skip_blocks_avx2(p, n, k);
#endif
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        size_t starts = 8 - utf8_continuation_bytes_in_word(w);
        if (starts > k) break;
        k -= starts;
    }
    // Finish a char begun before this point, then step over k more.
    while (i < n && utf8_is_continuation(p[i]))
        ++i;
    for (; k > 0 && i < n; --k) {
        ++i;
        while (i < n && utf8_is_continuation(p[i]))
            ++i;
    }
    return i;
}

} // namespace zand::platform
