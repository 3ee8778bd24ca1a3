#include "zand-render/resample.h"

#include "zand-render/blend.h"
#include "zand-render/simd.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#include <sys/platform/x86.h>
#endif

namespace zand::render {

#if defined(__x86_64__)
namespace {

// Read from what the C library's loader found at start, as the byte counts
// do: no constructor probes the processor.
bool have_avx2() { return CPU_FEATURE_ACTIVE(AVX2); }

// Four pixels a step, their channels widened to 16 bits in one register.
// Returns how many pixels it summed; the caller does the rest.
__attribute__((target("avx2"))) size_t resample_down_avx2(const uint32_t* top, const uint32_t* bottom, size_t n,
                                                          uint32_t wy, uint16_t* out) {
    const __m256i down = _mm256_set1_epi16(short(wy)), up = _mm256_set1_epi16(short(256 - wy));
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m256i t = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i)));
        __m256i b = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i),
                            _mm256_add_epi16(_mm256_mullo_epi16(t, up), _mm256_mullo_epi16(b, down)));
    }
    return i;
}

} // namespace
#endif

void resample_down(const uint32_t* top, const uint32_t* bottom, size_t n, uint32_t wy, uint16_t* out) {
    size_t i = 0;
#if defined(__x86_64__)
    if (have_avx2()) i = resample_down_avx2(top, bottom, n, wy, out);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i down = _mm_set1_epi16(short(wy)), up = _mm_set1_epi16(short(256 - wy));
    for (; i + 4 <= n; i += 4) {
        __m128i t = simd::load4(top + i), b = simd::load4(bottom + i);
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), up),
                                   _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), down));
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), up),
                                   _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), down));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i + 8), hi);
    }
#endif
    for (; i < n; ++i)
        for (int c = 0; c < 4; ++c)
            out[4 * i + c] =
                uint16_t(((top[i] >> (8 * c)) & 0xFF) * (256 - wy) + ((bottom[i] >> (8 * c)) & 0xFF) * wy);
}

namespace {

// One channel of one output pixel from its tap, without vectors.
inline uint32_t across_pixel(const uint16_t* sums, const SampleTap& t) {
    uint32_t pixel = 0;
    for (int c = 0; c < 4; ++c) {
        uint32_t s = uint32_t(sums[4 * t.i0 + c]) * (256 - t.w) + uint32_t(sums[4 * t.i1 + c]) * t.w;
        pixel |= (s >> 16) << (8 * c);
    }
    return pixel;
}

#if defined(__SSE2__)
// The sum s = a·(256 − w) + b·w needs 24 bits. With a = 256·ah + al and b
// likewise, s = 256·H + L where H and L (sums of the high and low bytes) fit
// in 16 bits, and s >> 16 = (H + (L >> 8)) >> 8 exactly. Two output pixels
// come back as 16-bit channels.
inline __m128i across_two(__m128i a, __m128i b, const SampleTap& p, const SampleTap& q) {
    const __m128i c256 = _mm_set1_epi16(256), low_byte = _mm_set1_epi16(0xFF);
    __m128i w = _mm_cvtsi32_si128(int(p.w | q.w << 16));
    w = _mm_unpacklo_epi16(w, w);
    w = _mm_unpacklo_epi32(w, w);
    __m128i iw = _mm_sub_epi16(c256, w);
    __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(a, 8), iw), _mm_mullo_epi16(_mm_srli_epi16(b, 8), w));
    __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(a, low_byte), iw),
                                _mm_mullo_epi16(_mm_and_si128(b, low_byte), w));
    return _mm_srli_epi16(_mm_add_epi16(high, _mm_srli_epi16(low, 8)), 8);
}

// Four output pixels as 16-bit channels: pixels 0 and 1 in `lo`, 2 and 3 in
// `hi`.
inline void across_four(const uint16_t* sums, const SampleTap* t, __m128i& lo, __m128i& hi) {
    auto neighbours = [](const SampleTap& tap) { return tap.i1 == tap.i0 + 1; };
    auto load = [&](uint64_t column) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(sums + 4 * column)); };
    if (neighbours(t[0]) && neighbours(t[1]) && neighbours(t[2]) && neighbours(t[3])) {
        // Away from the clamped last column a tap's two columns are
        // neighbours, so one load brings both.
        auto pair = [&](uint64_t column) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 4 * column)); };
        __m128i p0 = pair(t[0].i0), p1 = pair(t[1].i0), p2 = pair(t[2].i0), p3 = pair(t[3].i0);
        lo = across_two(_mm_unpacklo_epi64(p0, p1), _mm_unpackhi_epi64(p0, p1), t[0], t[1]);
        hi = across_two(_mm_unpacklo_epi64(p2, p3), _mm_unpackhi_epi64(p2, p3), t[2], t[3]);
        return;
    }
    lo = across_two(_mm_unpacklo_epi64(load(t[0].i0), load(t[1].i0)), _mm_unpacklo_epi64(load(t[0].i1), load(t[1].i1)),
                    t[0], t[1]);
    hi = across_two(_mm_unpacklo_epi64(load(t[2].i0), load(t[3].i0)), _mm_unpacklo_epi64(load(t[2].i1), load(t[3].i1)),
                    t[2], t[3]);
}
#endif

} // namespace

void resample_across(const uint16_t* sums, const SampleTap* taps, size_t n, uint32_t* out) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
        __m128i lo, hi;
        across_four(sums, taps + i, lo, hi);
        simd::store4(out + i, _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i)
        out[i] = across_pixel(sums, taps[i]);
}

namespace {

#if defined(__x86_64__)
// Four resampled pixels mixed with `dst`, as 16-bit channels, with the
// arithmetic of `across_two` in 256-bit registers: pixels 0 and 1 in the low
// lane, 2 and 3 in the high one. Every tap's columns are neighbours.
__attribute__((target("avx2"))) inline __m256i across_mix_four_avx2(const uint16_t* sums, const SampleTap* t,
                                                                    const uint32_t* dst, __m256i w, __m256i inv) {
    const __m256i c256 = _mm256_set1_epi16(256), low_byte = _mm256_set1_epi16(0xFF);
    // Spreads the four 16-bit tap weights of a 64-bit word over their
    // pixels' channels.
    const __m256i spread = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3, 4, 5, 4, 5, 4, 5, 4, 5, 6,
                                            7, 6, 7, 6, 7, 6, 7);
    __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 4 * t[0].i0));
    __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 4 * t[1].i0));
    __m128i p2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 4 * t[2].i0));
    __m128i p3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 4 * t[3].i0));
    __m256i q02 = _mm256_inserti128_si256(_mm256_castsi128_si256(p0), p2, 1);
    __m256i q13 = _mm256_inserti128_si256(_mm256_castsi128_si256(p1), p3, 1);
    __m256i a = _mm256_unpacklo_epi64(q02, q13), b = _mm256_unpackhi_epi64(q02, q13);
    uint64_t w4 = uint64_t(t[0].w) | uint64_t(t[1].w) << 16 | uint64_t(t[2].w) << 32 | uint64_t(t[3].w) << 48;
    __m256i wx = _mm256_shuffle_epi8(_mm256_set1_epi64x(int64_t(w4)), spread);
    __m256i iwx = _mm256_sub_epi16(c256, wx);
    __m256i high = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(a, 8), iwx),
                                    _mm256_mullo_epi16(_mm256_srli_epi16(b, 8), wx));
    __m256i low = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(a, low_byte), iwx),
                                   _mm256_mullo_epi16(_mm256_and_si256(b, low_byte), wx));
    __m256i px = _mm256_srli_epi16(_mm256_add_epi16(high, _mm256_srli_epi16(low, 8)), 8);
    __m256i d = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dst)));
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(d, inv), _mm256_mullo_epi16(px, w)), 8);
}

inline bool neighbours8(const SampleTap* t) {
    bool all = true;
    for (int k = 0; k < 8; ++k)
        all &= t[k].i1 == t[k].i0 + 1;
    return all;
}

// Eight pixels at a time while their taps are neighbours. Returns how many
// pixels it mixed; the caller does the rest.
__attribute__((target("avx2"))) size_t across_mix256_avx2(const uint16_t* sums, const SampleTap* taps, size_t n,
                                                          uint32_t* row, uint32_t weight) {
    const __m256i w = _mm256_set1_epi16(short(weight)), inv = _mm256_set1_epi16(short(256 - weight));
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    size_t i = 0;
    for (; i + 8 <= n && neighbours8(taps + i); i += 8) {
        __m256i packed = _mm256_packus_epi16(across_mix_four_avx2(sums, taps + i, row + i, w, inv),
                                             across_mix_four_avx2(sums, taps + i + 4, row + i + 4, w, inv));
        // packus interleaves the lanes: pixels 0 1 4 5 | 2 3 6 7.
        packed = _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), _mm256_or_si256(packed, opaque));
    }
    return i;
}
#endif

} // namespace

void resample_across_mix256(const uint16_t* sums, const SampleTap* taps, size_t n, uint32_t* row, uint32_t weight) {
    if (weight == 0) return;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_set1_epi16(short(weight)), inv = _mm_set1_epi16(short(256 - weight));
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    auto four = [&] {
        __m128i lo, hi;
        across_four(sums, taps + i, lo, hi);
        __m128i dst = simd::load4(row + i);
        lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dst, zero), inv), _mm_mullo_epi16(lo, w));
        hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dst, zero), inv), _mm_mullo_epi16(hi, w));
        simd::store4(row + i, _mm_or_si128(_mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8)), opaque));
    };
#if defined(__x86_64__)
    // The wide path stops at the first eight pixels whose taps are not all
    // neighbours; four-wide steps take those and it starts again after them.
    if (have_avx2()) {
        while (i + 8 <= n) {
            i += across_mix256_avx2(sums, taps + i, n - i, row + i, weight);
            for (size_t stop = std::min(n, i + 8); i + 4 <= stop; i += 4)
                four();
        }
    }
#endif
    for (; i + 4 <= n; i += 4)
        four();
#endif
    for (; i < n; ++i)
        row[i] = mix256_pixel(row[i], across_pixel(sums, taps[i]), weight);
}

} // namespace zand::render
