#include "zand-render/blend.h"

#include "zand-render/simd.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#include <sys/platform/x86.h>
#endif

namespace zand::render {

#if defined(__SSE2__)
using namespace simd;
#endif

namespace {

// Masks are drawn side by side along the frame's rows (the glyphs of a run of
// text, strokes), and the frame is far larger than the caches: while a row
// blends, the line this far past its end is asked for, so that the masks to
// its right find their pixels there. Asked for from inside the row loops, one
// a row, rather than all at once: a burst overflows what the processor keeps
// in flight. A prefetch never faults, so the address may lie past the frame.
constexpr uintptr_t PREFETCH_PAST_ROW_BYTES = 48 * 4;
inline void prefetch_past(const uint32_t* row_end) {
    __builtin_prefetch(reinterpret_cast<const void*>(uintptr_t(row_end) + PREFETCH_PAST_ROW_BYTES), 1);
}

// Blends four pixels whose weights and touched flags the caller computed:
// untouched pixels (weight 0) come back unchanged, touched ones get alpha 255.
inline void blend4_weights(uint32_t* row, uint32_t color_or_src[4], const uint32_t weights[4],
                           const bool touched[4]) {
#if defined(__SSE2__)
    __m128i w_lo, w_hi;
    spread_weights(weights[0] | weights[1] << 8 | weights[2] << 16 | weights[3] << 24, w_lo, w_hi);
    __m128i src = load4(color_or_src);
    __m128i mask = _mm_set_epi32(touched[3] ? int(PIXEL_OPAQUE) : 0, touched[2] ? int(PIXEL_OPAQUE) : 0,
                                 touched[1] ? int(PIXEL_OPAQUE) : 0, touched[0] ? int(PIXEL_OPAQUE) : 0);
    store4(row, _mm_or_si128(mix4(load4(row), src, w_lo, w_hi), mask));
#else
    for (int i = 0; i < 4; ++i)
        if (touched[i]) row[i] = mix_pixel(row[i], color_or_src[i], weights[i]);
#endif
}

} // namespace

void fill_span(uint32_t* row, size_t n, uint32_t color) {
    const uint32_t pixel = color | PIXEL_OPAQUE;
#if defined(__SSE2__)
    // A span as wide as a 4K frame is written past the caches: the frame is
    // larger than they are, and reading each line in only to overwrite it
    // costs as much again as the writes.
    if (n >= 2048 && (uintptr_t(row) & 3) == 0) {
        size_t head = ((16 - (uintptr_t(row) & 15)) & 15) / 4;
        std::fill_n(row, head, pixel);
        row += head;
        n -= head;
        const __m128i v = _mm_set1_epi32(int(pixel));
        size_t i = 0;
        for (; i + 16 <= n; i += 16) {
            auto* p = reinterpret_cast<__m128i*>(row + i);
            _mm_stream_si128(p, v);
            _mm_stream_si128(p + 1, v);
            _mm_stream_si128(p + 2, v);
            _mm_stream_si128(p + 3, v);
        }
        _mm_sfence();
        std::fill_n(row + i, n - i, pixel);
        return;
    }
#endif
    std::fill_n(row, n, pixel);
}

void blend_span_solid(uint32_t* row, size_t n, uint32_t color) {
    uint32_t alpha = color >> 24;
    if (alpha == 0) return;
    if (alpha == 255) return fill_span(row, n, color);
    // With coverage 255 the weight is the alpha itself.
    size_t i = 0;
#if defined(__SSE2__)
    __m128i w_lo, w_hi;
    spread_weights(alpha * 0x01010101u, w_lo, w_hi);
    __m128i src = _mm_set1_epi32(int(color));
    const __m128i opaque = _mm_set1_epi32(int(PIXEL_OPAQUE));
    for (; i + 8 <= n; i += 8) {
        store4(row + i, _mm_or_si128(mix4(load4(row + i), src, w_lo, w_hi), opaque));
        store4(row + i + 4, _mm_or_si128(mix4(load4(row + i + 4), src, w_lo, w_hi), opaque));
    }
    for (; i + 4 <= n; i += 4)
        store4(row + i, _mm_or_si128(mix4(load4(row + i), src, w_lo, w_hi), opaque));
#endif
    for (; i < n; ++i)
        row[i] = mix_pixel(row[i], color, alpha);
}

namespace {

#if defined(__SSE2__)
// The constants of one coverage blend, made once per span or mask.
struct CoverageBlend {
    explicit CoverageBlend(uint32_t color, const uint8_t* curve_)
        : curve(curve_), alpha(color >> 24), src(_mm_set1_epi32(int(color))),
          solid(_mm_set1_epi32(int(color | PIXEL_OPAQUE))), opaque(_mm_set1_epi32(int(PIXEL_OPAQUE))),
          alpha16(_mm_set1_epi16(short(color >> 24))),
          ends_fixed(!curve || (curve[0] == 0 && curve[255] == 255)) {}

    // Four pixels under four raw coverage bytes (before the curve).
    inline void blend4(uint32_t* px, uint32_t raw4) const {
        // Text curves keep 0 at 0 and 255 at 255, so empty and full groups
        // are known before the lookups.
        if (ends_fixed && raw4 == 0) return;
        uint32_t c4 = raw4;
        if (curve && !(ends_fixed && raw4 == 0xFFFFFFFFu))
            c4 = uint32_t(curve[raw4 & 0xFF]) | uint32_t(curve[(raw4 >> 8) & 0xFF]) << 8 |
                 uint32_t(curve[(raw4 >> 16) & 0xFF]) << 16 | uint32_t(curve[raw4 >> 24]) << 24;
        if (c4 == 0) return;
        if (c4 == 0xFFFFFFFFu && alpha == 255) {
            store4(px, solid);
            return;
        }
        const __m128i zero = _mm_setzero_si128(), c128 = _mm_set1_epi16(128);
        // The rule's weights in 16-bit lanes: t = c·A, (t + ((t + 128) >> 8) + 128) >> 8.
        __m128i c = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(c4)), zero);
        __m128i t = _mm_mullo_epi16(c, alpha16);
        __m128i w = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(_mm_add_epi16(t, c128), 8)), c128), 8);
        __m128i w_lo, w_hi;
        spread_weight_lanes(w, w_lo, w_hi);
        // Zero coverage leaves a pixel alone, alpha byte included.
        __m128i untouched = _mm_cmpeq_epi32(_mm_unpacklo_epi16(c, zero), zero);
        store4(px, _mm_or_si128(mix4(load4(px), src, w_lo, w_hi), _mm_andnot_si128(untouched, opaque)));
    }

    // A whole span; the last one to three pixels go through a small buffer
    // so that they take the same four-wide path.
    inline void span(uint32_t* row, const uint8_t* coverage, size_t n) const {
        size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            uint32_t raw4;
            std::memcpy(&raw4, coverage + i, 4);
            blend4(row + i, raw4);
        }
        if (i < n) {
            size_t rest = n - i;
            uint32_t raw4 = 0;
            for (size_t k = 0; k < rest; ++k)
                raw4 |= uint32_t(coverage[i + k]) << (8 * k);
            if (ends_fixed && raw4 == 0) return;
            uint32_t px[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < rest; ++k)
                px[k] = row[i + k];
            blend4(px, raw4);
            for (size_t k = 0; k < rest; ++k)
                row[i + k] = px[k];
        }
    }

    const uint8_t* curve;
    uint32_t alpha;
    __m128i src, solid, opaque, alpha16;
    bool ends_fixed;
};
#endif

} // namespace

void blend_span_coverage(uint32_t* row, const uint8_t* coverage, size_t n, uint32_t color,
                         const uint8_t* curve) {
    if ((color >> 24) == 0) return;
#if defined(__SSE2__)
    CoverageBlend(color, curve).span(row, coverage, n);
#else
    for (size_t i = 0; i < n; ++i)
        row[i] = blend_pixel(row[i], color, curve ? curve[coverage[i]] : coverage[i]);
#endif
}

namespace {

#if defined(__x86_64__)
// Read from what the C library's loader found at start (no constructor
// probing the processor at every start of the program).
bool have_avx2() {
    static const bool avx2 = CPU_FEATURE_ACTIVE(AVX2);
    return avx2;
}
bool g_avx2_allowed = true;

// 1 to 7 coverage bytes into the low bytes of a word, the rest zero, without
// reading past them.
inline uint64_t load_coverage_tail(const uint8_t* p, size_t n) {
    if (n >= 4) {
        // Two words that overlap where they hold the same bytes.
        uint32_t head, tail;
        std::memcpy(&head, p, 4);
        std::memcpy(&tail, p + n - 4, 4);
        return uint64_t(head) | uint64_t(tail) << (8 * (n - 4));
    }
    uint64_t v = p[0];
    if (n > 1) v |= uint64_t(p[1]) << 8;
    if (n > 2) v |= uint64_t(p[2]) << 16;
    return v;
}

// The coverage rule of `CoverageBlend` eight pixels at a time: the weights
// in 16-bit lanes, each spread to its pixel's four channels by one shuffle.
// Rows of glyph masks are narrow, so a row's last one to seven pixels take
// the same eight-wide step: where the frame goes on past them, the whole
// eight pixels are read and those beyond the row written back unchanged
// (their coverage is made 0 after the curve); at the frame's end, through
// masked loads and stores.
struct CoverageBlend8 {
    __attribute__((target("avx2"))) CoverageBlend8(uint32_t color, const uint8_t* curve_)
        : curve(curve_), alpha(color >> 24), ends_fixed(!curve || (curve[0] == 0 && curve[255] == 255)) {
        const __m256i zero = _mm256_setzero_si256();
        __m256i src = _mm256_set1_epi32(int(color));
        src_lo = _mm256_unpacklo_epi8(src, zero);
        src_hi = _mm256_unpackhi_epi8(src, zero);
        solid = _mm256_set1_epi32(int(color | PIXEL_OPAQUE));
        opaque = _mm256_set1_epi32(int(PIXEL_OPAQUE));
        alpha16 = _mm_set1_epi16(short(alpha));
        spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6,
                                  6, 7, 7, 7, 7);
    }

    // Eight pixels under eight raw coverage bytes, of which the bytes set in
    // `keep` belong to the row; MASKED reads and writes only the lanes of
    // `lanes`.
    template <bool MASKED>
    __attribute__((target("avx2"))) inline void blend8(uint32_t* px, uint64_t raw8, uint64_t keep,
                                                       __m256i lanes) const {
        if (ends_fixed && raw8 == 0) return;
        uint64_t c8 = raw8;
        if (curve && !(ends_fixed && raw8 == ~uint64_t(0))) {
            c8 = 0;
            for (int k = 0; k < 8; ++k)
                c8 |= uint64_t(curve[(raw8 >> (8 * k)) & 0xFF]) << (8 * k);
        }
        c8 &= keep;
        if (c8 == 0) return;
        auto* p = reinterpret_cast<__m256i*>(px);
        if (c8 == ~uint64_t(0) && alpha == 255) {
            _mm256_storeu_si256(p, solid);
            return;
        }
        const __m128i c128 = _mm_set1_epi16(128);
        __m128i c = _mm_cvtepu8_epi16(_mm_cvtsi64_si128(int64_t(c8)));
        __m128i t = _mm_mullo_epi16(c, alpha16);
        __m128i w = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(_mm_add_epi16(t, c128), 8)), c128), 8);
        __m256i w_bytes = _mm256_shuffle_epi8(_mm256_broadcastq_epi64(_mm_packus_epi16(w, w)), spread);
        const __m256i zero = _mm256_setzero_si256();
        const __m256i c255 = _mm256_set1_epi16(255);
        __m256i w_lo = _mm256_unpacklo_epi8(w_bytes, zero), w_hi = _mm256_unpackhi_epi8(w_bytes, zero);
        __m256i dst = MASKED ? _mm256_maskload_epi32(reinterpret_cast<const int*>(px), lanes) : _mm256_loadu_si256(p);
        __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(src_lo, w_lo),
                                      _mm256_mullo_epi16(_mm256_unpacklo_epi8(dst, zero), _mm256_sub_epi16(c255, w_lo)));
        __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(src_hi, w_hi),
                                      _mm256_mullo_epi16(_mm256_unpackhi_epi8(dst, zero), _mm256_sub_epi16(c255, w_hi)));
        // round(x / 255) as (x + 128) · 257 >> 16, as in div255_lanes.
        const __m256i r128 = _mm256_set1_epi16(128), r257 = _mm256_set1_epi16(257);
        lo = _mm256_mulhi_epu16(_mm256_add_epi16(lo, r128), r257);
        hi = _mm256_mulhi_epu16(_mm256_add_epi16(hi, r128), r257);
        __m256i mixed = _mm256_packus_epi16(lo, hi);
        // Zero coverage leaves a pixel alone, alpha byte included.
        __m256i untouched = _mm256_cvtepi16_epi32(_mm_cmpeq_epi16(c, _mm_setzero_si128()));
        __m256i out = _mm256_or_si256(mixed, _mm256_andnot_si256(untouched, opaque));
        if (MASKED)
            _mm256_maskstore_epi32(reinterpret_cast<int*>(px), lanes, out);
        else
            _mm256_storeu_si256(p, out);
    }

    __attribute__((target("avx2"))) inline void span(uint32_t* row, const uint8_t* coverage, size_t n,
                                                     const uint32_t* frame_end) const {
        prefetch_past(row + n);
        size_t i = 0;
        const __m256i none = _mm256_setzero_si256();
        for (; i + 8 <= n; i += 8) {
            uint64_t raw8;
            std::memcpy(&raw8, coverage + i, 8);
            blend8<false>(row + i, raw8, ~uint64_t(0), none);
        }
        if (i < n) {
            size_t rest = n - i;
            uint64_t raw8 = load_coverage_tail(coverage + i, rest);
            uint64_t keep = ~uint64_t(0) >> (8 * (8 - rest));
            if (frame_end && uintptr_t(frame_end) - uintptr_t(row + i) >= 8 * sizeof(uint32_t)) {
                blend8<false>(row + i, raw8, keep, none);
            } else {
                __m256i lanes =
                    _mm256_cmpgt_epi32(_mm256_set1_epi32(int(rest)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
                blend8<true>(row + i, raw8, keep, lanes);
            }
        }
    }

    const uint8_t* curve;
    uint32_t alpha;
    bool ends_fixed;
    __m256i src_lo, src_hi, solid, opaque, spread;
    __m128i alpha16;
};

__attribute__((target("avx2"))) void blend_rect_coverage_avx2(uint32_t* rows, size_t stride,
                                                              const uint8_t* coverage, size_t coverage_stride,
                                                              size_t width, size_t height, uint32_t color,
                                                              const uint8_t* curve, const uint32_t* frame_end) {
    CoverageBlend8 blend(color, curve);
    for (size_t y = 0; y < height; ++y)
        blend.span(rows + y * stride, coverage + y * coverage_stride, width, frame_end);
}
#endif

} // namespace

bool use_avx2_kernels(bool allowed) {
#if defined(__x86_64__)
    g_avx2_allowed = allowed;
    return allowed && have_avx2();
#else
    (void)allowed;
    return false;
#endif
}

void blend_rect_coverage(uint32_t* rows, size_t stride, const uint8_t* coverage, size_t coverage_stride,
                         size_t width, size_t height, uint32_t color, const uint8_t* curve,
                         const uint32_t* frame_end) {
    if ((color >> 24) == 0) return;
#if defined(__x86_64__)
    if (g_avx2_allowed && have_avx2())
        return blend_rect_coverage_avx2(rows, stride, coverage, coverage_stride, width, height, color, curve,
                                        frame_end);
#endif
    (void)frame_end;
#if defined(__SSE2__)
    CoverageBlend blend(color, curve);
    for (size_t y = 0; y < height; ++y) {
        prefetch_past(rows + y * stride + width);
        blend.span(rows + y * stride, coverage + y * coverage_stride, width);
    }
#else
    for (size_t y = 0; y < height; ++y)
        blend_span_coverage(rows + y * stride, coverage + y * coverage_stride, width, color, curve);
#endif
}

void mix_span_weights(uint32_t* row, const uint8_t* weights, size_t n, uint32_t color) {
    size_t i = 0;
#if defined(__SSE2__)
    __m128i src = _mm_set1_epi32(int(color));
    const __m128i opaque = _mm_set1_epi32(int(PIXEL_OPAQUE));
    for (; i + 4 <= n; i += 4) {
        uint32_t w4;
        std::memcpy(&w4, weights + i, 4);
        __m128i w_lo, w_hi;
        spread_weights(w4, w_lo, w_hi);
        store4(row + i, _mm_or_si128(mix4(load4(row + i), src, w_lo, w_hi), opaque));
    }
#endif
    for (; i < n; ++i)
        row[i] = mix_pixel(row[i], color, weights[i]);
}

namespace {
// RGBA bytes to a frame pixel (blue in the low byte).
inline uint32_t rgba_pixel(const uint8_t* p) {
    return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[2]);
}
inline uint32_t blend_rgba_pixel(uint32_t dst, const uint8_t* p, uint32_t opacity) {
    // The image's own alpha under the opacity byte: the blending rule with
    // the source alpha as the coverage.
    return blend_pixel(dst, (rgba_pixel(p) & 0x00FFFFFFu) | opacity << 24, p[3]);
}
} // namespace

void blend_span_rgba(uint32_t* row, const uint8_t* rgba, size_t n, uint32_t opacity) {
    if (opacity == 0) return;
    opacity = std::min(opacity, 255u);
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const uint8_t* p = rgba + 4 * i;
        uint32_t src[4], w[4];
        bool touched[4];
        bool any = false, all_opaque = true;
        for (int k = 0; k < 4; ++k) {
            src[k] = rgba_pixel(p + 4 * k);
            uint32_t a = src[k] >> 24;
            w[k] = blend_weight(a, opacity);
            touched[k] = a != 0;
            any = any || touched[k];
            all_opaque = all_opaque && w[k] == 255;
        }
        if (!any) continue;
        if (all_opaque) {
            for (int k = 0; k < 4; ++k)
                row[i + k] = src[k] | PIXEL_OPAQUE;
            continue;
        }
        blend4_weights(row + i, src, w, touched);
    }
    for (; i < n; ++i)
        row[i] = blend_rgba_pixel(row[i], rgba + 4 * i, opacity);
}

void tint_span(uint32_t* row, const uint32_t* src, size_t n, uint32_t color, uint32_t weight) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i inv = _mm_set1_epi16(short(256 - weight));
    __m128i color_w = _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_set1_epi32(int(color)), zero),
                                      _mm_set1_epi16(short(weight)));
    const __m128i opaque = _mm_set1_epi32(int(PIXEL_OPAQUE));
    for (; i + 4 <= n; i += 4)
        store4(row + i, _mm_or_si128(mix256_4(load4(src + i), color_w, inv), opaque));
#endif
    for (; i < n; ++i)
        row[i] = mix256_pixel(src[i], color, weight);
}

void mix256_span_weights(uint32_t* row, const uint32_t* src, const uint16_t* weights, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i c256 = _mm_set1_epi16(256);
    const __m128i opaque = _mm_set1_epi32(int(PIXEL_OPAQUE));
    for (; i + 4 <= n; i += 4) {
        __m128i w = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights + i));
        __m128i w_lo, w_hi;
        spread_weight_lanes(w, w_lo, w_hi);
        __m128i dst = load4(row + i), s = load4(src + i);
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dst, zero), _mm_sub_epi16(c256, w_lo)),
                                   _mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), w_lo));
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dst, zero), _mm_sub_epi16(c256, w_hi)),
                                   _mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), w_hi));
        __m128i mixed = _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
        // Weight 0 keeps the pixel, alpha byte included.
        __m128i untouched = _mm_cmpeq_epi32(_mm_unpacklo_epi16(w, zero), zero);
        store4(row + i, _mm_or_si128(mixed, _mm_andnot_si128(untouched, opaque)));
    }
#endif
    for (; i < n; ++i)
        if (weights[i] != 0) row[i] = mix256_pixel(row[i], src[i], weights[i]);
}

void mix256_span(uint32_t* row, const uint32_t* src, size_t n, uint32_t weight) {
    if (weight == 0) return;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_set1_epi16(short(weight)), inv = _mm_set1_epi16(short(256 - weight));
    const __m128i opaque = _mm_set1_epi32(int(PIXEL_OPAQUE));
    for (; i + 4 <= n; i += 4) {
        __m128i dst = load4(row + i), s = load4(src + i);
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dst, zero), inv),
                                   _mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), w));
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dst, zero), inv),
                                   _mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), w));
        store4(row + i, _mm_or_si128(_mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8)), opaque));
    }
#endif
    for (; i < n; ++i)
        row[i] = mix256_pixel(row[i], src[i], weight);
}

} // namespace zand::render
