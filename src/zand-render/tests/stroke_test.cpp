/*
 * Checks stroked lines, circles and arcs, from the distance function up to finished pixels, and
 * the mask cache behind small strokes. A stroke whose bounds cover at most MASK_CACHE_MAX_AREA
 * pixels is rasterised into a mask, stored under a key relative to those bounds and reused; a
 * larger one is drawn directly and leaves the cache alone. The tests read the cache's counters and
 * its two generations through the frame's renderer, so the order of strokes within a test decides
 * what is expected. Both paths must give the same pixels.
 */
#include "test_frame.h"
#include "zand-render/canvas.h"
#include "zand-render/mask_cache.h"
#include "zand-render/shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace zand::render;
using namespace zand::render::test;

namespace {
constexpr Color WHITE{1, 1, 1, 1};
constexpr float PI = std::numbers::pi_v<float>;

// With opaque white over black, a pixel's blue channel is its coverage.
uint32_t coverage_at(const TestFrame& frame, int32_t x, int32_t y) { return frame.at(x, y) & 0xFF; }

// Width and scale are both 1, so the prepared coordinates equal the ones given. The result of
// prepare_shapes can be read unchecked because the list is not empty.
PreparedShape prepared(const Shape& shape) {
    Shape list[] = {shape};
    return prepare_shapes(list, 1, 1)->shapes[0];
}
} // namespace

TEST(Stroke, EmptyListsAndTransparentColoursDrawNothingAndLeaveTheCache) {
    TestFrame frame(30, 30);
    Canvas canvas = frame.canvas();
    Shape line[] = {line_shape(2, 2, 20, 20)};
    // An empty list and a colour with alpha 0 both return before the cache is reached, so neither
    // leaves an entry or a charge behind.
    canvas.stroke_shapes({}, WHITE, canvas.bounds, 2);
    canvas.stroke_shapes(line, {1, 1, 1, 0}, canvas.bounds, 2);
    EXPECT_EQ(frame.count_changed(std::vector<uint32_t>(900, 0)), 0u);
    EXPECT_TRUE(frame.renderer.mask_cache.current.empty());
    EXPECT_EQ(frame.renderer.mask_cache.bytes, 0u);
    EXPECT_EQ(shape_bounds({}, 2, 1), std::nullopt);
    EXPECT_EQ(prepare_shapes({}, 2, 1).has_value(), false);
}

// Bounds as wide as the device range in both directions: their area does
// not fit 64 bits, and such a stroke is never taken for a small cached one.
TEST(Stroke, HugeShapesTakeTheDirectPath) {
    TestFrame frame(30, 30);
    Canvas canvas = frame.canvas();
    // If the area wrapped around to a small number, this list would pass the size test and a mask
    // would be stored for it.
    Shape huge[] = {circle_shape(15, 15, 1e30f), line_shape(-1e30f, -1e30f, 1e30f, 1e30f)};
    canvas.stroke_shapes(huge, WHITE, canvas.bounds, 1.25f);
    EXPECT_TRUE(frame.renderer.mask_cache.current.empty());
}

TEST(Stroke, HorizontalLineCoverage) {
    Shape line[] = {line_shape(10, 10, 20, 10)};
    // Each side grows by half the width plus one pixel for the soft edge, here 1 + 1, so x runs
    // from 10 - 2 to 20 + 2.
    EXPECT_EQ(shape_bounds(line, 2, 1), (DeviceRect{8, 8, 22, 12}));
    TestFrame frame(30, 20);
    Canvas canvas = frame.canvas();
    canvas.stroke_shapes(line, WHITE, canvas.bounds, 2);
    // Coverage is half the width minus the distance plus 0.5, clamped to 0 and 1. The centres of
    // rows 9 and 10 are 0.5 from the line, which gives 1; those of rows 8 and 11 are 1.5 away,
    // which gives 0. At the cap, 1 - 0.707 + 0.5 = 0.793, or 202 of 255.
    for (int32_t x = 10; x < 20; ++x) {
        EXPECT_EQ(coverage_at(frame, x, 9), 255u) << x;
        EXPECT_EQ(coverage_at(frame, x, 10), 255u) << x;
        EXPECT_EQ(coverage_at(frame, x, 8), 0u) << x;
        EXPECT_EQ(coverage_at(frame, x, 11), 0u) << x;
    }
    // The round cap: (9.5, 9.5) is 0.707 from the end point.
    EXPECT_EQ(coverage_at(frame, 9, 9), 202u);
    EXPECT_EQ(coverage_at(frame, 20, 10), 202u);
    // Outside the bounds nothing changed.
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 30; ++x)
            if (x < 8 || x >= 22 || y < 8 || y >= 12) {
                ASSERT_EQ(frame.at(x, y), 0u) << x << "," << y;
            }
}

TEST(Stroke, MasksAreReusedForWholePixelMoves) {
    TestFrame frame(40, 20);
    Canvas canvas = frame.canvas();
    MaskCache& cache = frame.renderer.mask_cache;
    Shape first[] = {line_shape(10, 10, 20, 10)};
    canvas.stroke_shapes(first, WHITE, canvas.bounds, 2);
    ASSERT_EQ(cache.current.size(), 1u);
    ASSERT_EQ(cache.rasterized, 1u);
    uint64_t bytes = cache.bytes;
    // 4 × 6 key words + 14 × 4 mask bytes + 48.
    EXPECT_EQ(bytes, 4u * 6 + 14 * 4 + 48);

    Shape moved[] = {line_shape(11, 10, 21, 10)};
    // The bounds move along with the line, so the positions inside them and therefore the key stay
    // the same, and the stored mask is drawn one pixel further right.
    canvas.stroke_shapes(moved, WHITE, canvas.bounds, 2);
    EXPECT_EQ(cache.current.size(), 1u);
    EXPECT_EQ(cache.rasterized, 1u);
    EXPECT_EQ(cache.bytes, bytes);
    EXPECT_EQ(coverage_at(frame, 21, 10), 202u); // drawn at its new place

    // Bounds lie on whole pixels and cannot follow half a pixel, so the line sits differently
    // inside them and needs a mask of its own.
    Shape half[] = {line_shape(10.5f, 10, 20.5f, 10)};
    canvas.stroke_shapes(half, WHITE, canvas.bounds, 2);
    EXPECT_EQ(cache.current.size(), 2u);
    EXPECT_EQ(cache.rasterized, 2u);
}

TEST(Stroke, ZeroSizedShapesAreDotsAndDiscs) {
    TestFrame frame(40, 40);
    Canvas canvas = frame.canvas();
    Shape disc[] = {circle_shape(20, 20, 0)};
    canvas.stroke_shapes(disc, WHITE, canvas.bounds, 6);
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            // Measured from the pixel's centre. Width 6 makes a disc of radius 3, whose soft edge
            // runs from 2.5 to 3.5; pixels in between are left unchecked.
            float d = std::hypot(float(x) + 0.5f - 20, float(y) + 0.5f - 20);
            if (d <= 2.5f) {
                EXPECT_EQ(coverage_at(frame, x, y), 255u) << x << "," << y;
            }
            if (d >= 3.5f) {
                EXPECT_EQ(coverage_at(frame, x, y), 0u) << x << "," << y;
            }
        }
    }
    // A zero-length line is the same disc.
    TestFrame dot(40, 40);
    Canvas dot_canvas = dot.canvas();
    Shape line[] = {line_shape(20, 20, 20, 20)};
    dot_canvas.stroke_shapes(line, WHITE, dot_canvas.bounds, 6);
    EXPECT_EQ(dot.pixels, frame.pixels);
}

TEST(Stroke, ShapeDistance) {
    // Distances go to the centre line and take no account of the stroke width. The quarter arc
    // ends at (10, 0) and (0, 10), so (-10, 0) is 20 from one end and √200 from the other, and the
    // smaller counts. In the last two cases the point's angle is -3 or 3, which fits the arc only
    // after a full turn is added or taken away: -3 + 2π is about 3.28, between 3 and 3.5.
    struct Case {
        Shape shape;
        float px, py, distance;
    } cases[] = {
        {line_shape(0, 0, 10, 0), 5, 3, 3},
        {line_shape(0, 0, 10, 0), -3, -4, 5},      // beyond the start: to the end point
        {line_shape(2, 2, 2, 2), 5, 6, 5},         // a dot
        {circle_shape(0, 0, 10), 0, 4, 6},         // inside the circle
        {circle_shape(0, 0, 10), 13, 0, 3},
        {arc_shape(0, 0, 10, 0, PI / 2), 10, 0, 0}, // on the arc
        {arc_shape(0, 0, 10, 0, PI / 2), 0, 12, 2},
        // Outside the arc's angles: the nearer end point.
        {arc_shape(0, 0, 10, 0, PI / 2), -10, 0, std::sqrt(200.0f)},
        {arc_shape(0, 0, 10, 0, PI / 2), 0, -10, std::sqrt(200.0f)},
        // Angles beyond ±π are found through θ ± 2π.
        {arc_shape(0, 0, 10, 3, 3.5f), 10 * std::cos(-3.0f), 10 * std::sin(-3.0f), 0},
        {arc_shape(0, 0, 10, -3.5f, -3), 10 * std::cos(3.0f), 10 * std::sin(3.0f), 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(shape_distance(prepared(c.shape), c.px, c.py), c.distance, 1e-4f)
            << int(c.shape.kind) << " at " << c.px << "," << c.py;
    // Arc bounds cover the whole circle.
    Shape arc[] = {arc_shape(0, 0, 10, 0, PI / 2)};
    EXPECT_EQ(shape_bounds(arc, 2, 1), (DeviceRect{-12, -12, 12, 12}));
}

TEST(Stroke, BoundsUpTo4096PixelsTakeTheCachedPath) {
    struct Case {
        float right;
        int64_t width;
        bool cached;
    } cases[] = {{70, 64, true}, {71, 65, false}};
    for (const Case& c : cases) {
        TestFrame frame(100, 100);
        Canvas canvas = frame.canvas();
        // The vertical arm fixes the height at 72 - 8 = 64. Ending the other arm at 70 gives 64 ×
        // 64 = 4096, the largest cached area, and 71 gives 65 × 64 = 4160, which is drawn
        // directly.
        Shape corner[] = {line_shape(10, 10, c.right, 10), line_shape(10, 10, 10, 70)};
        auto bounds = shape_bounds(corner, 2, 1);
        ASSERT_EQ(bounds->width_dev(), c.width);
        ASSERT_EQ(bounds->height_dev(), 64);
        canvas.stroke_shapes(corner, WHITE, canvas.bounds, 2);
        EXPECT_EQ(frame.renderer.mask_cache.current.size(), c.cached ? 1u : 0u) << c.right;
        EXPECT_EQ(coverage_at(frame, 30, 10), 255u);
        EXPECT_EQ(coverage_at(frame, 10, 50), 255u);
    }
}

TEST(Stroke, CachedAndDirectPathsGiveTheSamePixels) {
    std::mt19937 rng(103);
    for (int round = 0; round < 120; ++round) {
        float scale = std::array{1.0f, 1.25f, 2.0f}[rng() % 3];
        float width = 0.5f + float(rng() % 40) / 10.0f;
        auto coord = [&] { return 6.0f + float(rng() % 1600) / 100.0f; };
        std::vector<Shape> shapes;
        for (uint32_t n = 1 + rng() % 5; n > 0; --n) {
            switch (rng() % 3) {
            case 0: shapes.push_back(line_shape(coord(), coord(), coord(), coord())); break;
            case 1: shapes.push_back(circle_shape(coord(), coord(), float(rng() % 500) / 100.0f)); break;
            default: {
                // Starts reach past ±π and sweeps go up to 6.99, more than a full turn, so the
                // wrapped angles are compared on both paths too.
                float start = float(int(rng() % 1000) - 500) / 100.0f;
                shapes.push_back(arc_shape(coord(), coord(), float(rng() % 500) / 100.0f, start,
                                           start + float(rng() % 700) / 100.0f));
            }
            }
        }
        auto bounds = shape_bounds(shapes, width, scale);
        if (bounds->width_dev() * bounds->height_dev() > MASK_CACHE_MAX_AREA) continue;
        // The alpha is at least 1/255, because a transparent colour would return early and leave
        // no mask for the size check below.
        Color color{float(rng() % 256) / 255, 0.5f, 0.25f, float(1 + rng() % 255) / 255};
        Rect clip = rng() % 2 ? Rect{0, 0, 1000, 1000} : Rect{coord(), coord(), 8, 8};

        TestFrame cached(120, 120, scale), direct(120, 120, scale);
        cached.scramble(uint32_t(round));
        direct.scramble(uint32_t(round));
        Canvas a = cached.canvas(), b = direct.canvas();
        a.stroke_shapes(shapes, color, clip, width);
        ASSERT_EQ(cached.renderer.mask_cache.current.size(), 1u);
        // A far dot makes the list too large to cache without touching the
        // pixels near the others.
        shapes.push_back(circle_shape(100, 100, 0));
        b.stroke_shapes(shapes, color, clip, width);
        ASSERT_TRUE(direct.renderer.mask_cache.current.empty());
        // The comparison stops at the bounds taken before the far dot was added, so the dot itself
        // is left out.
        for (int32_t y = 0; y < bounds->y1; ++y)
            for (int32_t x = 0; x < bounds->x1; ++x)
                ASSERT_EQ(cached.at(x, y), direct.at(x, y)) << x << "," << y << " round " << round;
    }
}

TEST(MaskCache, RotatesPastItsLimitAndMovesReusedMasksForward) {
    TestFrame frame(200, 200);
    Canvas canvas = frame.canvas();
    MaskCache& cache = frame.renderer.mask_cache;
    Shape icon[] = {circle_shape(20, 20, 10)};
    canvas.stroke_shapes(icon, WHITE, canvas.bounds, 1.5f);
    // Distinct icons (other radii, another width) until the limit is passed.
    int other = 0;
    // Keys count in 1/64 pixel, so each step of the radius gives a new key and a new mask. The
    // loop ends only because every filler is small enough to be cached and adds to the byte count.
    while (cache.bytes <= cache.limit) {
        Shape filler[] = {circle_shape(100, 100, 5.0f + float(++other) / 64.0f)};
        canvas.stroke_shapes(filler, WHITE, canvas.bounds, 1.25f);
    }
    size_t filled = cache.current.size();
    // Going past the limit does not rotate by itself: all masks are still in current and previous
    // is empty until the next cached stroke.
    EXPECT_EQ(filled, size_t(other) + 1);
    EXPECT_TRUE(cache.previous.empty());
    uint64_t rasterized = cache.rasterized;

    // The next cached call rotates, then finds the icon in the old generation.
    canvas.stroke_shapes(icon, WHITE, canvas.bounds, 1.5f);
    EXPECT_EQ(cache.rasterized, rasterized);
    EXPECT_EQ(cache.current.size(), 1u);
    // The icon was moved out of the old generation, not copied, and the byte count starts again
    // with the icon alone.
    EXPECT_EQ(cache.previous.size(), filled - 1);
    EXPECT_EQ(cache.bytes, 4u * cache.key.size() + cache.current.begin()->second.mask.size() + 48);
    // Found in current from now on: nothing more is charged.
    uint64_t bytes = cache.bytes;
    canvas.stroke_shapes(icon, WHITE, canvas.bounds, 1.5f);
    EXPECT_EQ(cache.bytes, bytes);
    EXPECT_EQ(cache.rasterized, rasterized);
}

TEST(MaskCache, KeysThatShareAHashAreRasterisedAgain) {
    TestFrame frame(60, 60), plain(60, 60);
    Canvas canvas = frame.canvas(), plain_canvas = plain.canvas();
    MaskCache& cache = frame.renderer.mask_cache;
    // Every key now lands in the same slot, so only the comparison with the key stored in the
    // entry can tell two masks apart.
    cache.hash = [](std::span<const int32_t>) -> uint64_t { return 42; };
    Shape first[] = {line_shape(5, 5, 20, 5)};
    Shape second[] = {circle_shape(30, 30, 6)};
    canvas.stroke_shapes(first, WHITE, canvas.bounds, 2);
    uint64_t bytes = cache.bytes;
    canvas.stroke_shapes(second, WHITE, canvas.bounds, 2);
    EXPECT_EQ(cache.rasterized, 2u);
    // The second mask replaces the first in its slot, and a replacement adds nothing to the byte
    // count.
    EXPECT_EQ(cache.bytes, bytes);
    ASSERT_EQ(cache.current.size(), 1u);
    EXPECT_EQ(cache.current.at(42).key, cache.key);
    // Each was drawn with its own mask.
    plain_canvas.stroke_shapes(first, WHITE, plain_canvas.bounds, 2);
    plain_canvas.stroke_shapes(second, WHITE, plain_canvas.bounds, 2);
    EXPECT_EQ(frame.pixels, plain.pixels);
}

TEST(MaskCache, KeyHoldsPositionsRelativeToTheBounds) {
    Shape shapes[] = {line_shape(10, 10, 20, 10), arc_shape(15, 12, 3, -1.5f, 0.25f)};
    std::vector<int32_t> key;
    // Lengths are in 1/64 pixel and angles in 1/4096 radian. The key opens with the width, 2 × 64
    // = 128, then gives each shape's kind and values: the line starts at (10 - 8) × 64 = 128 and
    // (10 - 7) × 64 = 192, and the arc's radius is 3 × 64 = 192 and its start -1.5 × 4096 = -6144.
    build_mask_key(shapes, 2, 1, *shape_bounds(shapes, 2, 1), key);
    // Bounds start at (8, 7): the arc's circle reaches y = 9 − 1 − 1.
    EXPECT_EQ(key, (std::vector<int32_t>{128, 0, 128, 192, 768, 192, 2, 448, 320, 192, -6144, 1024}));
}
