#include "zand-platform/byte_count.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#include <sys/platform/x86.h>
#endif

namespace zand::platform {

#if defined(__x86_64__)
namespace {

// Read from what the C library's loader found at start: libgcc's own check
// (__builtin_cpu_supports) would add a constructor probing the processor at
// every start of the program, `zand --help` included.
bool have_avx2() { return CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(POPCNT); }

bool have_bmi() {
    static const bool bmi = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("bmi") != 0;
    }();
    return bmi;
}

// Matches are summed per byte lane (a compare gives -1, subtracted) and the
// lanes are widened every 255 blocks, before any of them can wrap.
__attribute__((target("avx2,popcnt"))) size_t count_byte_avx2(const unsigned char* p, size_t n,
                                                              unsigned char c) {
    const __m256i needle = _mm256_set1_epi8(char(c));
    size_t count = 0, i = 0;
    while (i + 32 <= n) {
        __m256i lanes = _mm256_setzero_si256();
        size_t blocks = std::min<size_t>((n - i) / 32, 255);
        for (size_t b = 0; b < blocks; ++b, i += 32) {
            __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
            lanes = _mm256_sub_epi8(lanes, _mm256_cmpeq_epi8(v, needle));
        }
        __m256i sums = _mm256_sad_epu8(lanes, _mm256_setzero_si256());
        count += size_t(_mm256_extract_epi64(sums, 0)) + size_t(_mm256_extract_epi64(sums, 1)) +
                 size_t(_mm256_extract_epi64(sums, 2)) + size_t(_mm256_extract_epi64(sums, 3));
    }
    for (; i < n; ++i)
        count += p[i] == c;
    return count;
}

// The bits of 64 bytes at a time become offsets: four are written whether
// there or not (the loop's length then hardly depends on the text, so its
// branches are foreseen) and the list grows by the true number.
__attribute__((target("avx2,popcnt,bmi"))) size_t byte_offsets_avx2(const unsigned char* p, size_t n,
                                                                    unsigned char c, uint32_t* out) {
    const __m256i needle = _mm256_set1_epi8(char(c));
    size_t count = 0, i = 0;
    auto put = [&](uint64_t w, uint32_t base) {
        auto found = size_t(__builtin_popcountll(w));
        uint32_t* o = out + count;
        for (int k = 0; k < 4; ++k) {
            o[k] = base + uint32_t(__builtin_ctzll(w | (1ull << 63)));
            w &= w - 1;
        }
        for (size_t k = 4; k < found; ++k) {
            o[k] = base + uint32_t(__builtin_ctzll(w));
            w &= w - 1;
        }
        count += found;
    };
    for (; i + 64 <= n; i += 64) {
        __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
        auto lo_bits = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, needle)));
        auto hi_bits = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, needle)));
        put(uint64_t(lo_bits) | uint64_t(hi_bits) << 32, uint32_t(i));
    }
    uint64_t rest = 0;
    for (size_t k = i; k < n; ++k)
        rest |= uint64_t(p[k] == c) << (k - i);
    put(rest, uint32_t(i));
    return count;
}

} // namespace
#endif

size_t byte_offsets(std::string_view s, char c, uint32_t* out) {
    auto* p = reinterpret_cast<const unsigned char*>(s.data());
    auto needle = static_cast<unsigned char>(c);
#if defined(__x86_64__)
    if (have_avx2() && have_bmi()) return byte_offsets_avx2(p, s.size(), needle, out);
#endif
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++i)
        if (p[i] == needle) out[count++] = uint32_t(i);
    return count;
}

size_t count_byte(std::string_view s, char c) {
#if defined(__x86_64__)
    if (have_avx2())
        return count_byte_avx2(reinterpret_cast<const unsigned char*>(s.data()), s.size(),
                               static_cast<unsigned char>(c));
#endif
    return count_byte_words(s, c);
}

} // namespace zand::platform
