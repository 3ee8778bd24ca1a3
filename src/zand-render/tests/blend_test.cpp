/*
 * Compares the blending kernels and the canvas calls built on them with a simple per-pixel model.
 * The single-pixel rule is checked for every pair of alpha and coverage, the span and rectangle
 * kernels on random rows, and canvas fills, masks and images under random clipping. Random input
 * comes from fixed seeds, so a failing round repeats. Buffers are compared whole, including pixels
 * outside the drawn part, so a stray write fails a test just as a wrong colour does.
 */
#include "reference.h"
#include "test_frame.h"
#include "zand-render/blend.h"
#include "zand-render/canvas.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

using namespace zand::render;
using namespace zand::render::test;

// Walks all 65536 pairs of alpha and coverage, each with one random colour and one random
// destination.
TEST(BlendRule, IntegerShortcutsEqualExactRoundedDivisions) {
    std::mt19937 rng(20);
    for (uint32_t alpha = 0; alpha < 256; ++alpha) {
        for (uint32_t coverage = 0; coverage < 256; ++coverage) {
            uint32_t color = alpha << 24 | (uint32_t(rng()) & 0xFFFFFFu);
            uint32_t dst = uint32_t(rng());
            // The weight alone is compared only where both factors are nonzero; the whole-pixel
            // check below covers the zeros too.
            if (alpha != 0 && coverage != 0) {
                ASSERT_EQ(blend_weight(coverage, alpha), round_div(coverage * alpha, 255)) << coverage << " " << alpha;
            }
            ASSERT_EQ(blend_pixel(dst, color, coverage), ref_blend(dst, color, coverage))
                << "coverage " << coverage << " alpha " << alpha << std::hex << " color " << color << " dst " << dst;
        }
    }
}

// The expected values are written out by hand, so a mistake shared by the kernel and the reference
// model would still show. In the first case red is 255 · 128 / 255 = 128 and blue keeps 255 · 127
// / 255 = 127.
TEST(BlendRule, Examples) {
    struct Case {
        uint32_t dst, color, coverage, expected;
    } cases[] = {
        // Half-transparent red over blue.
        {rgb(0, 0, 255), 128u << 24 | 0xFF0000u, 255, rgb(128, 0, 127)},
        // Opaque colour: exactly the colour, whatever was there (alpha byte 0 too).
        {0x00123456u, 0xFF00FF00u, 255, 0xFF00FF00u},
        {0xFFFFFFFFu, 0xFFABCDEFu, 255, 0xFFABCDEFu},
        // Coverage 1 under alpha 255 is weight 1: round((255·1 + 0·254) / 255) = 1.
        {rgb(0, 0, 0), 0xFFFFFFFFu, 1, rgb(1, 1, 1)},
        // Zero alpha or zero coverage leave the pixel alone, alpha byte included.
        {0x00123456u, 0x00FFFFFFu, 255, 0x00123456u},
        {0x00123456u, 0xFFFFFFFFu, 0, 0x00123456u},
        // A weight that rounds to 0 still writes the alpha byte.
        {0x00123456u, 0x01FFFFFFu, 1, 0xFF123456u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blend_pixel(c.dst, c.color, c.coverage), c.expected) << std::hex << c.dst << " " << c.color;
    // The weight is coverage · alpha / 255, rounded: 1 · 255 / 255 = 1 and 255 · 128 / 255 = 128.
    EXPECT_EQ(blend_weight(1, 255), 1u);
    EXPECT_EQ(blend_weight(255, 128), 128u);
}

// Each round draws one set of inputs and runs every span kernel on its own fresh copy of the same
// row, so no kernel sees another's output.
TEST(BlendSpans, EqualThePerPixelRuleOnRandomRows) {
    std::mt19937 rng(7);
    uint8_t curve[256];
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 0 to 40, so empty spans and short leftovers after a vector loop both
        // occur.
        size_t n = rng() % 41;
        std::vector<uint32_t> row(n + 8), expected;
        for (uint32_t& p : row)
            p = uint32_t(rng());
        // The start moves by 0 to 3 pixels, which varies the alignment. Of the 8 extra pixels at
        // least 5 remain behind the span to catch writes past its end.
        size_t offset = rng() % 4;
        // Colours that hit the shortcuts: alpha 0, 255 and in between.
        uint32_t alpha = std::array{0u, 1u, 128u, 254u, 255u, uint32_t(rng() % 256)}[rng() % 6];
        uint32_t color = alpha << 24 | (uint32_t(rng()) & 0xFFFFFFu);
        // Coverage runs of zeros and full coverage beside random values.
        std::vector<uint8_t> coverage(n);
        for (uint8_t& c : coverage) {
            uint32_t pick = rng() % 4;
            c = pick == 0 ? 0 : pick == 1 ? 255 : uint8_t(rng());
        }
        // Odd rounds use the identity curve, even ones a random table. There coverage 0 may map to
        // a nonzero value, so a kernel must not skip zeros before the lookup.
        for (int i = 0; i < 256; ++i)
            curve[i] = round % 2 ? uint8_t(i) : uint8_t(rng());
        // The alpha bytes reuse the coverage values, so images meet the same frequent 0 and 255.
        std::vector<uint8_t> rgba(4 * n);
        for (size_t i = 0; i < n; ++i) {
            for (int k = 0; k < 3; ++k)
                rgba[4 * i + k] = uint8_t(rng());
            rgba[4 * i + 3] = coverage[i];
        }
        uint32_t opacity = std::array{1u, 255u, uint32_t(rng() % 256)}[rng() % 3];

        // The model reads the untouched row, while the kernel works on a copy. A failed ASSERT
        // leaves only this lambda, so the remaining kernels and rounds still run and report.
        auto check = [&](const char* what, auto&& run, auto&& model) {
            std::vector<uint32_t> got = row;
            expected = row;
            run(got.data() + offset);
            for (size_t i = 0; i < n; ++i)
                expected[offset + i] = model(row[offset + i], i);
            ASSERT_EQ(got, expected) << what << " n=" << n << " offset=" << offset << " round=" << round;
        };
        check("solid", [&](uint32_t* p) { blend_span_solid(p, n, color); },
              [&](uint32_t d, size_t) { return ref_blend(d, color, 255); });
        check("coverage", [&](uint32_t* p) { blend_span_coverage(p, coverage.data(), n, color, curve); },
              [&](uint32_t d, size_t i) { return ref_blend(d, color, curve[coverage[i]]); });
        check("coverage, identity", [&](uint32_t* p) { blend_span_coverage(p, coverage.data(), n, color, nullptr); },
              [&](uint32_t d, size_t i) { return ref_blend(d, color, coverage[i]); });
        check("rgba", [&](uint32_t* p) { blend_span_rgba(p, rgba.data(), n, opacity); },
              [&](uint32_t d, size_t i) {
                  // The opacity takes the place of the colour's alpha, and the pixel's own alpha
                  // that of the coverage.
                  uint32_t src = opacity << 24 | uint32_t(rgba[4 * i]) << 16 | uint32_t(rgba[4 * i + 1]) << 8 |
                                 rgba[4 * i + 2];
                  return ref_blend(d, src, rgba[4 * i + 3]);
              });
        check("weights", [&](uint32_t* p) { mix_span_weights(p, coverage.data(), n, color); },
              [&](uint32_t d, size_t i) {
                  // Every pixel is written, weight 0 included.
                  return ref_blend(d, 255u << 24 | color, coverage[i]) | 0xFF000000u;
              });
        // Weights are in 256ths, so 256 is a valid value and means the full share.
        uint32_t weight = rng() % 257;
        std::vector<uint32_t> src(n);
        for (uint32_t& s : src)
            s = uint32_t(rng());
        check("tint", [&](uint32_t* p) { tint_span(p, src.data(), n, color, weight); },
              [&](uint32_t, size_t i) {
                  // The destination plays no part here: the result mixes source and colour, is
                  // opaque, and is cut off rather than rounded. Source 255, colour 0 and weight 1
                  // give (255 · 255 + 0 · 1) >> 8 = 254.
                  uint32_t out = 0xFF000000u;
                  for (int shift : {0, 8, 16})
                      out |= ((((src[i] >> shift) & 0xFF) * (256 - weight) + ((color >> shift) & 0xFF) * weight) >> 8)
                             << shift;
                  return out;
              });
        std::vector<uint16_t> weights256(n);
        // About a third each are 0 and 256, the two ends. 256 does not fit a byte, hence the
        // 16-bit elements.
        for (uint16_t& w : weights256)
            w = uint16_t(std::array{0u, 256u, uint32_t(rng() % 257)}[rng() % 3]);
        check("mix256, one weight", [&](uint32_t* p) { mix256_span(p, src.data(), n, weight); },
              [&](uint32_t d, size_t i) { return ref_mix256(d, src[i], weight); });
        check("mix256", [&](uint32_t* p) { mix256_span_weights(p, src.data(), weights256.data(), n); },
              [&](uint32_t d, size_t i) {
                  // Weight 0 keeps the pixel with its alpha byte, whereas any other weight makes
                  // it opaque.
                  if (weights256[i] == 0) return d;
                  uint32_t out = 0xFF000000u;
                  for (int shift : {0, 8, 16})
                      out |= ((((d >> shift) & 0xFF) * (256u - weights256[i]) + ((src[i] >> shift) & 0xFF) * weights256[i]) >>
                              8)
                             << shift;
                  return out;
              });
    }
}

namespace {
// The corner lies in lo .. hi − 1, so hi must be greater than lo. Sides are 0 to 29 long, which
// includes empty rectangles.
DeviceRect random_rect(std::mt19937& rng, int32_t lo, int32_t hi) {
    auto pick = [&] { return lo + int32_t(rng() % uint32_t(hi - lo)); };
    int32_t x0 = pick(), y0 = pick();
    return {x0, y0, x0 + int32_t(rng() % 30), y0 + int32_t(rng() % 30)};
}
} // namespace

// Wide spans take the path that writes past the caches: every length and
// start around its threshold and its 16-byte steps writes exactly the span.
TEST(BlendSpans, WideFillsWriteExactlyTheirSpan) {
    std::mt19937 rng(11);
    for (size_t n : {size_t(2047), size_t(2048), size_t(2049), size_t(2063), size_t(3840), size_t(7681)})
        for (size_t offset = 0; offset < 4; ++offset) {
            std::vector<uint32_t> row(n + 16);
            for (uint32_t& p : row)
                p = uint32_t(rng());
            std::vector<uint32_t> expected = row;
            const uint32_t color = uint32_t(rng()) & 0xFFFFFFu;
            // The colour is drawn without an alpha byte, yet each pixel written must come out
            // opaque.
            std::fill_n(expected.begin() + offset, n, color | PIXEL_OPAQUE);
            fill_span(row.data() + offset, n, color);
            EXPECT_EQ(row, expected) << n << " pixels from " << offset;
            // An opaque blend is the same fill.
            std::fill_n(expected.begin() + offset, n, 0xFF123456u);
            blend_span_solid(row.data() + offset, n, 0xFF123456u);
            EXPECT_EQ(row, expected) << n << " pixels from " << offset;
        }
}

TEST(BlendSpans, CanvasFillsMasksImagesAndHolesEqualThePerPixelRule) {
    std::mt19937 rng(11);
    TestFrame frame(37, 29);
    for (int round = 0; round < 300; ++round) {
        frame.scramble(uint32_t(round));
        // Drawing changes the frame in place, so the expected pixels are worked out from this
        // copy.
        std::vector<uint32_t> before = frame.pixels;
        Canvas canvas = frame.canvas();
        DeviceRect rect = random_rect(rng, -10, 40), clip = random_rect(rng, -10, 40);
        std::optional<DeviceRoundedRect> hole;
        // About two rounds in three have a hole, but only the rectangle fill is given it.
        if (rng() % 3) hole = DeviceRoundedRect{random_rect(rng, -5, 35), int32_t(rng() % 8) - 1};
        uint32_t alpha = std::array{0u, 255u, uint32_t(rng() % 256)}[rng() % 3];
        uint32_t color = alpha << 24 | (uint32_t(rng()) & 0xFFFFFFu);
        size_t w = size_t(std::max<int64_t>(0, rect.width_dev())), h = size_t(std::max<int64_t>(0, rect.height_dev()));
        std::vector<uint8_t> mask(w * h), image(4 * w * h);
        for (uint8_t& m : mask)
            m = rng() % 3 ? uint8_t(rng()) : 255;
        for (uint8_t& b : image)
            b = uint8_t(rng());
        uint32_t opacity = rng() % 256;
        int kind = round % 3;
        if (kind == 0) canvas.fill_device_rect(rect, color, clip, hole);
        if (kind == 1) canvas.fill_mask(rect, mask, color, frame.renderer.coverage_curve, clip);
        if (kind == 2) canvas.blit_rgba(rect, image, opacity, clip);

        // Outside this area, and inside the hole of a fill, the pixel must keep its old value.
        DeviceRect area = rect.intersect(clip).intersect({0, 0, 37, 29});
        for (int32_t y = 0; y < 29; ++y) {
            for (int32_t x = 0; x < 37; ++x) {
                uint32_t d = before[size_t(y) * 37 + size_t(x)];
                uint32_t want = d;
                bool inside = x >= area.x0 && x < area.x1 && y >= area.y0 && y < area.y1;
                if (inside) {
                    // Masks and images are indexed from the unclipped rectangle: with rect.x0 =
                    // -4, frame column 0 shows source column 4. Clipping must skip source pixels,
                    // not shift them.
                    size_t i = size_t(y - rect.y0) * w + size_t(x - rect.x0);
                    if (kind == 0 && !ref_in_hole(hole, x, y)) want = ref_blend(d, color, 255);
                    if (kind == 1) want = ref_blend(d, color, frame.renderer.coverage_curve[mask[i]]);
                    if (kind == 2) {
                        uint32_t src = opacity << 24 | uint32_t(image[4 * i]) << 16 |
                                       uint32_t(image[4 * i + 1]) << 8 | image[4 * i + 2];
                        want = ref_blend(d, src, image[4 * i + 3]);
                    }
                }
                ASSERT_EQ(frame.at(x, y), want) << "kind " << kind << " at " << x << "," << y << " round " << round;
            }
        }
    }
}

// Glyph masks go through the rectangle form: every width around its eight-
// and four-pixel groups, clipped strides on both sides, in each kernel the
// processor has, over coverage exactly as long as its rows and frames that
// end at the last row or a few pixels after it (so that a read or write past
// what the kernel may touch shows, and pixels it may touch but must not
// change are compared).
TEST(BlendSpans, RectCoverageEqualsThePerPixelRuleInEveryKernel) {
    for (bool avx2 : {true, false}) {
        // If the switch reports false, the AVX2 pass is skipped and only the other kernels are
        // tested.
        if (avx2 && !use_avx2_kernels(true)) continue;
        use_avx2_kernels(avx2);
        // Seeded again for each pass, so both sets of kernels get identical cases.
        std::mt19937 rng(29);
        for (int round = 0; round < 3000; ++round) {
            // The height is at least 1, because height - 1 below is unsigned and would wrap round
            // at 0.
            size_t width = rng() % 42, height = 1 + rng() % 5;
            size_t stride = width + rng() % 5, coverage_stride = width + rng() % 3;
            std::vector<uint32_t> frame((height - 1) * stride + width + rng() % 10);
            for (uint32_t& p : frame)
                p = uint32_t(rng());
            // The last row has no padding: width 10, stride 12 and height 3 give 2 · 12 + 10 = 34
            // bytes.
            std::vector<uint8_t> coverage((height - 1) * coverage_stride + width);
            for (uint8_t& c : coverage) {
                uint32_t pick = rng() % 4;
                c = pick == 0 ? 0 : pick == 1 ? 255 : uint8_t(rng());
            }
            uint32_t alpha = std::array{0u, 1u, 128u, 255u, uint32_t(rng() % 256)}[rng() % 5];
            uint32_t color = alpha << 24 | (uint32_t(rng()) & 0xFFFFFFu);
            std::array<uint8_t, 256> curve;
            // The rounds take turns between the identity, a random table and a square curve, where
            // 128 becomes 128 · 128 / 255 = 64.
            for (int i = 0; i < 256; ++i)
                curve[i] = round % 3 == 0 ? uint8_t(i) : round % 3 == 1 ? uint8_t(rng()) : uint8_t(i * i / 255);
            const uint8_t* table = round % 5 == 0 ? nullptr : curve.data();

            // Updating in place works because the stride is never less than the width, so no pixel
            // is visited twice.
            std::vector<uint32_t> expected = frame;
            for (size_t y = 0; y < height; ++y)
                for (size_t x = 0; x < width; ++x) {
                    uint8_t c = coverage[y * coverage_stride + x];
                    expected[y * stride + x] = ref_blend(expected[y * stride + x], color, table ? table[c] : c);
                }
            // One round in four passes no end; the others pass one past the last pixel of the
            // buffer, spare pixels included. The result must be the same either way.
            const uint32_t* frame_end = round % 4 == 0 ? nullptr : frame.data() + frame.size();
            blend_rect_coverage(frame.data(), stride, coverage.data(), coverage_stride, width, height, color,
                                table, frame_end);
            ASSERT_EQ(frame, expected) << "avx2 " << avx2 << " width " << width << " height " << height
                                       << " round " << round;
        }
    }
    // The switch outlives this test, so it is turned on again for the tests that run afterwards.
    use_avx2_kernels(true);
}
