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

} // namespace
#endif

size_t count_byte(std::string_view s, char c) {
#if defined(__x86_64__)
    if (have_avx2())
        return count_byte_avx2(reinterpret_cast<const unsigned char*>(s.data()), s.size(),
                               static_cast<unsigned char>(c));
#endif
    return count_byte_words(s, c);
}

} // namespace zand::platform
