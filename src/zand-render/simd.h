#pragma once
// SSE2 helpers of the span kernels (every x86-64 processor has SSE2; other
// processors take the per-pixel loops). Pixels go four at a time in 16-bit
// lanes, two pixels of four channels per register; every intermediate stays
// below 65,536, so the lanes never carry.

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstdint>

namespace zand::render::simd {

inline __m128i load4(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store4(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Spreads four weight bytes w0..w3 to each channel of their pixel: `lo` holds
// pixels 0 and 1, `hi` pixels 2 and 3.
inline void spread_weights(uint32_t w4, __m128i& lo, __m128i& hi) {
    const __m128i zero = _mm_setzero_si128();
    __m128i w = _mm_cvtsi32_si128(int(w4));
    w = _mm_unpacklo_epi8(w, w);
    w = _mm_unpacklo_epi16(w, w);
    lo = _mm_unpacklo_epi8(w, zero);
    hi = _mm_unpackhi_epi8(w, zero);
}

// Spreads four 16-bit weights (lanes 0 to 3 of `w`) the same way.
inline void spread_weight_lanes(__m128i w, __m128i& lo, __m128i& hi) {
    __m128i pairs = _mm_unpacklo_epi16(w, w);
    lo = _mm_unpacklo_epi32(pairs, pairs);
    hi = _mm_unpackhi_epi32(pairs, pairs);
}

// round(x / 255) per 16-bit lane, x <= 65,025: with y = x + 128,
// (y + (y >> 8)) >> 8 equals (y · 257) >> 16 for every y below 65,536.
inline __m128i div255_lanes(__m128i x) {
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Each channel of four pixels: round((S·w + D·(255 − w)) / 255), all four
// channels including alpha (callers set the alpha byte afterwards).
inline __m128i mix4(__m128i dst, __m128i src, __m128i w_lo, __m128i w_hi) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i c255 = _mm_set1_epi16(255);
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(src, zero), w_lo),
                               _mm_mullo_epi16(_mm_unpacklo_epi8(dst, zero), _mm_sub_epi16(c255, w_lo)));
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(src, zero), w_hi),
                               _mm_mullo_epi16(_mm_unpackhi_epi8(dst, zero), _mm_sub_epi16(c255, w_hi)));
    return _mm_packus_epi16(div255_lanes(lo), div255_lanes(hi));
}

// Each channel of four pixels: (S·(256 − w) + C·w) >> 8 with one weight.
inline __m128i mix256_4(__m128i src, __m128i color_w, __m128i inv) {
    const __m128i zero = _mm_setzero_si128();
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(src, zero), inv), color_w);
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(src, zero), inv), color_w);
    return _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
}

} // namespace zand::render::simd
#endif
