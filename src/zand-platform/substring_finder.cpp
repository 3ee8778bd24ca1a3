#include "zand-platform/substring_finder.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#include <sys/platform/x86.h>
#endif

namespace zand::platform {

namespace {

// How common a byte is in text and code, higher for more common: spaces and
// lowercase letters by their frequency in English, then digits, common
// punctuation, the bytes of other scripts' chars, uppercase letters, and the
// rest. Only the order matters.
constexpr std::array<uint8_t, 256> make_byte_rank() {
    std::array<uint8_t, 256> rank{};
    for (unsigned b = 0; b < 256; ++b)
        rank[b] = 10;
    for (unsigned b = 0x80; b < 0xC0; ++b)
        rank[b] = 150; // continuation bytes: every char of other scripts has some
    for (unsigned b = 0xC0; b < 0x100; ++b)
        rank[b] = 90;
    constexpr std::string_view lower = "etaoinsrhldcumfpgwybvkxjqz";
    for (size_t i = 0; i < lower.size(); ++i) {
        rank[uint8_t(lower[i])] = uint8_t(240 - 5 * i);
        rank[uint8_t(lower[i] - 'a' + 'A')] = uint8_t(100 - 3 * i);
    }
    for (unsigned b = '0'; b <= '9'; ++b)
        rank[b] = 120;
    rank[uint8_t(' ')] = 255;
    rank[uint8_t('\t')] = 200;
    for (char c : std::string_view("(),.;_=-*/\"'{}<>:&![]#+"))
        rank[uint8_t(c)] = 110;
    return rank;
}

constexpr std::array<uint8_t, 256> BYTE_RANK = make_byte_rank();

size_t memmem_find(std::string_view haystack, size_t from, std::string_view needle) {
    if (haystack.size() - from < needle.size()) return SubstringFinder::npos;
    const void* hit = memmem(haystack.data() + from, haystack.size() - from, needle.data(), needle.size());
    return hit ? size_t(static_cast<const char*>(hit) - haystack.data()) : SubstringFinder::npos;
}

#if defined(__x86_64__)
// Read from what the C library's loader found at start, as the other AVX2
// paths do.
bool have_avx2() {
    return CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(BMI1);
}

// Places p of [from, end) where needle bytes `a` at p + ia and `b` at p + ib
// both stand, 64 (then 32) at a time, each then compared whole; `end` is
// `from` and whole blocks of 32 places, and leaves every load and every
// comparison inside the haystack.
__attribute__((target("avx2,bmi"))) inline uint32_t pair_hits_avx2(const char* at, __m256i a, __m256i b,
                                                                   size_t ia, size_t ib) {
    __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + ia));
    __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + ib));
    return uint32_t(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(va, a), _mm256_cmpeq_epi8(vb, b))));
}

__attribute__((target("avx2,bmi"))) size_t find_avx2(const char* h, size_t from, size_t end,
                                                     std::string_view needle, size_t ia, size_t ib) {
    const __m256i a = _mm256_set1_epi8(needle[ia]);
    const __m256i b = _mm256_set1_epi8(needle[ib]);
    const size_t m = needle.size();
    auto verify = [&](size_t p, uint64_t hits) {
        while (hits != 0) {
            size_t at = p + size_t(__builtin_ctzll(hits));
            if (std::memcmp(h + at, needle.data(), m) == 0) return at;
            hits &= hits - 1;
        }
        return SubstringFinder::npos;
    };
    size_t p = from;
    for (; p + 64 <= end; p += 64) {
        uint64_t hits = uint64_t(pair_hits_avx2(h + p, a, b, ia, ib)) |
                        uint64_t(pair_hits_avx2(h + p + 32, a, b, ia, ib)) << 32;
        if (hits != 0) [[unlikely]] {
            size_t at = verify(p, hits);
            if (at != SubstringFinder::npos) return at;
        }
    }
    if (p < end) return verify(p, pair_hits_avx2(h + p, a, b, ia, ib));
    return SubstringFinder::npos;
}
#endif

} // namespace

SubstringFinder::SubstringFinder(std::string needle) : m_needle(std::move(needle)) {
    // The rarest byte first, then the rarest other byte value (another place
    // of the same byte when the needle has only one).
    const auto* n = reinterpret_cast<const unsigned char*>(m_needle.data());
    const size_t m = m_needle.size();
    size_t first = 0;
    for (size_t i = 1; i < m; ++i)
        if (BYTE_RANK[n[i]] < BYTE_RANK[n[first]]) first = i;
    size_t second = m > 1 ? (first == 0 ? 1 : 0) : 0;
    for (size_t i = 0; i < m; ++i) {
        if (i == first) continue;
        bool differs = n[i] != n[first], second_differs = n[second] != n[first];
        if ((differs && !second_differs) ||
            (differs == second_differs && BYTE_RANK[n[i]] < BYTE_RANK[n[second]]))
            second = i;
    }
    m_probe[0] = first;
    m_probe[1] = second;
}

size_t SubstringFinder::find(std::string_view haystack, size_t from) const {
    if (from > haystack.size()) return npos;
    const size_t m = m_needle.size();
    if (m == 0) return from;
    if (m == 1) {
        const void* hit = std::memchr(haystack.data() + from, m_needle[0], haystack.size() - from);
        return hit ? size_t(static_cast<const char*>(hit) - haystack.data()) : npos;
    }
#if defined(__x86_64__)
    // Whole blocks of 32 places whose loads and comparisons stay inside the
    // haystack; the few places after them go to memmem.
    if (have_avx2() && haystack.size() - from >= m + 31) {
        const size_t blocks_end = from + (haystack.size() - from - m + 1) / 32 * 32;
        size_t at = find_avx2(haystack.data(), from, blocks_end, m_needle, m_probe[0], m_probe[1]);
        if (at != npos) return at;
        return memmem_find(haystack, blocks_end, m_needle);
    }
#endif
    return memmem_find(haystack, from, m_needle);
}

} // namespace zand::platform
