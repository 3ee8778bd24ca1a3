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

// LF and continuation bytes of 64 bytes as bit masks.
struct LineMasks {
    uint64_t lf, cont;
};
__attribute__((target("avx2"))) inline LineMasks line_masks_avx2(const unsigned char* p) {
    const __m256i newline = _mm256_set1_epi8('\n');
    const __m256i lead = _mm256_set1_epi8(char(0xC0)); // as signed bytes, continuations lie below it
    __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    return {uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, newline)))) |
                uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, newline)))) << 32,
            uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpgt_epi8(lead, lo)))) |
                uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpgt_epi8(lead, hi)))) << 32};
}

// The sum of the 32 byte lanes.
__attribute__((target("avx2"))) inline uint64_t lane_sum(__m256i lanes) {
    __m256i sums = _mm256_sad_epu8(lanes, _mm256_setzero_si256());
    __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    return uint64_t(_mm_cvtsi128_si64(half)) + uint64_t(_mm_extract_epi64(half, 1));
}

// Whole groups of 256 bytes are counted in byte lanes (a compare gives -1,
// subtracted; a lane gains at most 8 a group) while their LFs leave the run
// short of `max_lines`; the group that holds the last LF wanted, and the
// bytes after the groups, are taken 64 at a time as bit masks.
__attribute__((target("avx2,popcnt,bmi"))) LeadingLines leading_lines_avx2(const unsigned char* p, size_t n,
                                                                           uint64_t max_lines) {
    const __m256i newline = _mm256_set1_epi8('\n');
    const __m256i lead = _mm256_set1_epi8(char(0xC0));
    LeadingLines out;
    uint64_t lines = 0;
    size_t continuations = 0, i = 0;
    // The last group with an LF, the lines through it and the continuation
    // bytes before it: where the run ends unless later bytes hold an LF.
    size_t last_group = n;
    uint64_t lines_through_group = 0;
    size_t continuations_before_group = 0;
    for (; i + 256 <= n; i += 256) {
        __m256i lf_lanes = _mm256_setzero_si256(), cont_lanes = _mm256_setzero_si256();
        for (size_t k = 0; k < 256; k += 32) {
            __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + k));
            lf_lanes = _mm256_sub_epi8(lf_lanes, _mm256_cmpeq_epi8(v, newline));
            cont_lanes = _mm256_sub_epi8(cont_lanes, _mm256_cmpgt_epi8(lead, v));
        }
        const uint64_t found = lane_sum(lf_lanes);
        if (lines + found >= max_lines) break; // resolved below, 64 bytes at a time
        if (found > 0) {
            last_group = i;
            lines_through_group = lines + found;
            continuations_before_group = continuations;
        }
        lines += found;
        continuations += size_t(lane_sum(cont_lanes));
    }
    if (last_group != n) {
        // The group's last LF, from the masks of its 64-byte blocks.
        LineMasks m[4];
        size_t block = 0;
        for (size_t b = 0; b < 4; ++b) {
            m[b] = line_masks_avx2(p + last_group + 64 * b);
            if (m[b].lf != 0) block = b;
        }
        size_t before = continuations_before_group;
        for (size_t b = 0; b < block; ++b)
            before += size_t(__builtin_popcountll(m[b].cont));
        const uint64_t last = uint64_t(1) << (63 - __builtin_clzll(m[block].lf));
        out = {last_group + 64 * block + size_t(__builtin_ctzll(last)) + 1, lines_through_group,
               before + size_t(__builtin_popcountll(m[block].cont & (last | (last - 1))))};
    }
    for (; i + 64 <= n; i += 64) {
        const LineMasks m = line_masks_avx2(p + i);
        if (m.lf == 0) {
            continuations += size_t(__builtin_popcountll(m.cont));
            continue;
        }
        auto found = uint64_t(__builtin_popcountll(m.lf));
        uint64_t last = m.lf;
        if (lines + found >= max_lines) {
            for (uint64_t k = max_lines - lines; k > 1; --k)
                last &= last - 1;
            found = max_lines - lines;
            last &= ~last + 1; // the wanted LF alone
        } else {
            last = uint64_t(1) << (63 - __builtin_clzll(m.lf));
        }
        const uint64_t through = last | (last - 1);
        lines += found;
        out = {i + size_t(__builtin_ctzll(last)) + 1, lines,
               continuations + size_t(__builtin_popcountll(m.cont & through))};
        if (lines == max_lines) return out;
        continuations += size_t(__builtin_popcountll(m.cont));
    }
    for (; i < n; ++i) {
        if (p[i] == '\n') {
            out = {i + 1, ++lines, continuations};
            if (lines == max_lines) return out;
        }
        continuations += (p[i] & 0xC0) == 0x80;
    }
    return out;
}

} // namespace
#endif

LeadingLines leading_lines_bytes(std::string_view s, uint64_t max_lines) {
    LeadingLines out;
    size_t continuations = 0;
    for (size_t i = 0; i < s.size() && out.lines < max_lines; ++i) {
        auto b = static_cast<unsigned char>(s[i]);
        if (b == '\n') out = {i + 1, out.lines + 1, continuations};
        continuations += (b & 0xC0) == 0x80;
    }
    return out;
}

LeadingLines leading_lines(std::string_view s, uint64_t max_lines) {
    if (max_lines == 0) return {};
#if defined(__x86_64__)
    if (have_avx2() && have_bmi())
        return leading_lines_avx2(reinterpret_cast<const unsigned char*>(s.data()), s.size(), max_lines);
#endif
    return leading_lines_bytes(s, max_lines);
}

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
