#include "zand-render/resample.h"

#include "zand-render/blend.h"
#include "zand-render/simd.h"

namespace zand::render {

void resample_down(const uint32_t* top, const uint32_t* bottom, size_t n, uint32_t wy, uint16_t* out) {
    size_t i = 0;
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

void resample_across_mix256(const uint16_t* sums, const SampleTap* taps, size_t n, uint32_t* row, uint32_t weight) {
    if (weight == 0) return;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_set1_epi16(short(weight)), inv = _mm_set1_epi16(short(256 - weight));
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    for (; i + 4 <= n; i += 4) {
        __m128i lo, hi;
        across_four(sums, taps + i, lo, hi);
        __m128i dst = simd::load4(row + i);
        lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dst, zero), inv), _mm_mullo_epi16(lo, w));
        hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dst, zero), inv), _mm_mullo_epi16(hi, w));
        simd::store4(row + i, _mm_or_si128(_mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8)), opaque));
    }
#endif
    for (; i < n; ++i)
        row[i] = mix256_pixel(row[i], across_pixel(sums, taps[i]), weight);
}

} // namespace zand::render
