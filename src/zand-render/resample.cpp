#include "zand-render/resample.h"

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

// The sum s = a·(256 − w) + b·w needs 24 bits. With a = 256·ah + al and b
// likewise, s = 256·H + L where H and L (sums of the high and low bytes) fit
// in 16 bits, and s >> 16 = (H + (L >> 8)) >> 8 exactly.
void resample_across(const uint16_t* sums, const SampleTap* taps, size_t n, uint32_t* out) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i c256 = _mm_set1_epi16(256), low_byte = _mm_set1_epi16(0xFF);
    auto two = [&](const SampleTap& p, const SampleTap& q) {
        auto column = [&](uint64_t index) {
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(sums + 4 * index));
        };
        __m128i a = _mm_unpacklo_epi64(column(p.i0), column(q.i0));
        __m128i b = _mm_unpacklo_epi64(column(p.i1), column(q.i1));
        short wp = short(p.w), wq = short(q.w);
        __m128i w = _mm_set_epi16(wq, wq, wq, wq, wp, wp, wp, wp);
        __m128i iw = _mm_sub_epi16(c256, w);
        __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(a, 8), iw), _mm_mullo_epi16(_mm_srli_epi16(b, 8), w));
        __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(a, low_byte), iw),
                                    _mm_mullo_epi16(_mm_and_si128(b, low_byte), w));
        return _mm_srli_epi16(_mm_add_epi16(high, _mm_srli_epi16(low, 8)), 8);
    };
    for (; i + 4 <= n; i += 4)
        simd::store4(out + i, _mm_packus_epi16(two(taps[i], taps[i + 1]), two(taps[i + 2], taps[i + 3])));
#endif
    for (; i < n; ++i) {
        const SampleTap& t = taps[i];
        uint32_t pixel = 0;
        for (int c = 0; c < 4; ++c) {
            uint32_t s = uint32_t(sums[4 * t.i0 + c]) * (256 - t.w) + uint32_t(sums[4 * t.i1 + c]) * t.w;
            pixel |= (s >> 16) << (8 * c);
        }
        out[i] = pixel;
    }
}

} // namespace zand::render
