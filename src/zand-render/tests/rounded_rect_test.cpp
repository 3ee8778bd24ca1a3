/*
 * Holds rounded fills, border rings, painted corners and box shadows against per-pixel
 * calculations, hand-worked pixels and symmetry. The simpler tests draw white on a black frame, so
 * one colour channel reads directly as coverage. The randomized ones copy the scrambled pixels
 * before drawing, work out every expected pixel from that copy with the reference blend and hole
 * rule, and compare the whole frame, so a stray write outside the shape fails as well. Those
 * comparisons are exact, which makes the float arithmetic and the truncation to integers part of
 * what is tested.
 */
#include "reference.h"
#include "test_frame.h"
#include "zand-render/canvas.h"
#include "zand-render/rounded_distance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace zand::render;
using namespace zand::render::test;

namespace {
constexpr Color WHITE{1, 1, 1, 1};

// With opaque white over black, a pixel's blue channel is its coverage.
uint32_t coverage_at(const TestFrame& frame, int32_t x, int32_t y) { return frame.at(x, y) & 0xFF; }

// Draws straight in device pixels, with the whole frame as clip and no hole, and returns a copy of
// the pixels. Two results can be compared only if they were drawn at the same frame size, hence
// the explicit 30 × 20 in some calls.
std::vector<uint32_t> draw_rounded(const DeviceRect& rect, const DeviceCornerRadii& radii, uint32_t w = 40,
                                   uint32_t h = 30) {
    TestFrame frame(w, h);
    Canvas canvas = frame.canvas();
    canvas.fill_device_rounded_rect(rect, radii, 0xFFFFFFFFu, canvas.frame_rect(), std::nullopt);
    return frame.pixels;
}
} // namespace

TEST(RoundedRect, RadiiUpToHalfAPixelFillSquare) {
    // The logical box 3.4, 2, 20 × 11.6 has edges 3.4, 2, 23.4 and 13.6, which snap to 3, 2, 23
    // and 14. That is the device box the direct calls below use.
    TestFrame rounded(30, 20), square(30, 20);
    Canvas a = rounded.canvas(), b = square.canvas();
    a.fill_rect_in_clip({3.4f, 2, 20, 11.6f}, WHITE, {0.3f, 0.3f, 0.3f, 0.3f}, a.bounds);
    b.fill_rect_in_clip({3.4f, 2, 20, 11.6f}, WHITE, {}, b.bounds);
    EXPECT_EQ(rounded.pixels, square.pixels);
    EXPECT_EQ(rounded.pixels, draw_rounded({3, 2, 23, 14}, {0.5f, 0.5f, 0.5f, 0.5f}, 30, 20));
    // One corner just above half a pixel is enough to leave the square path, which pins the limit
    // from the other side.
    EXPECT_NE(rounded.pixels, draw_rounded({3, 2, 23, 14}, {0.6f, 0, 0, 0}, 30, 20));
}

TEST(RoundedRect, RadiiClampToHalfTheShorterSide) {
    // 20 × 10: a radius of 100 is 5, so the short sides are half circles.
    std::vector<uint32_t> clamped = draw_rounded({10, 10, 30, 20}, {100, 100, 100, 100});
    EXPECT_EQ(clamped, draw_rounded({10, 10, 30, 20}, {5, 5, 5, 5}));
    TestFrame frame(40, 30);
    frame.pixels = clamped;
    for (int32_t y = 10; y < 20; ++y) {
        for (int32_t x = 10; x < 30; ++x) {
            // The box spans columns 10..29 and rows 10..19, so column x mirrors to 39 - x and row
            // y to 29 - y.
            EXPECT_EQ(frame.at(x, y), frame.at(39 - x, y)) << x << "," << y;
            EXPECT_EQ(frame.at(x, y), frame.at(x, 29 - y)) << x << "," << y;
        }
    }
    // The middle columns are covered from top to bottom; the ends are round.
    EXPECT_EQ(coverage_at(frame, 20, 10), 255u);
    // The pixel centre lies 4.5 from the arc centre in both directions, a distance of 6.36 against
    // a radius of 5, so it is more than half a pixel outside and gets nothing.
    EXPECT_EQ(coverage_at(frame, 10, 10), 0u);
    EXPECT_EQ(coverage_at(frame, 11, 15), 255u);
    // The pixel centre (10.5, 15.5) is 4.5 and 0.5 away from the arc centre (15, 15), a distance
    // of 4.528. That is 0.472 inside the radius of 5, so coverage is 0.972 · 255 = 247.9, cut down
    // to 247.
    EXPECT_EQ(coverage_at(frame, 10, 15), 247u); // the end of the half circle
}

TEST(RoundedRect, OnlyTheCornersWithARadiusAreAntiAliased) {
    TestFrame frame(40, 40);
    frame.pixels = draw_rounded({5, 5, 35, 35}, {8, 0, 0, 0}, 40, 40);
    for (int32_t y = 5; y < 35; ++y) {
        for (int32_t x = 5; x < 35; ++x) {
            // The radius of 8 from the corner at 5 ends at 13, so the arc can only touch pixels
            // 5..12 in each direction.
            bool top_left = x < 13 && y < 13;
            if (!top_left) {
                ASSERT_EQ(coverage_at(frame, x, y), 255u) << x << "," << y;
            }
        }
    }
    // The top-left corner has partial and empty pixels along its arc.
    EXPECT_EQ(coverage_at(frame, 5, 5), 0u);
    // This centre is about 0.71 from the arc centre at (13, 13), far inside the radius of 8.
    EXPECT_EQ(coverage_at(frame, 12, 12), 255u);
    int partial = 0;
    for (int32_t y = 5; y < 13; ++y)
        for (int32_t x = 5; x < 13; ++x)
            partial += coverage_at(frame, x, y) > 0 && coverage_at(frame, x, y) < 255;
    EXPECT_GT(partial, 4);
    // Outside the rectangle nothing changed.
    EXPECT_EQ(frame.at(4, 20), 0u);
    EXPECT_EQ(frame.at(35, 20), 0u);
}

TEST(RoundedRect, EachCornerTakesItsOwnRadius) {
    // Radii in the order top-left, top-right, bottom-right, bottom-left: each
    // quadrant matches the same quadrant of a box rounded by that radius alone.
    const DeviceRect box{4, 3, 36, 27};
    // The largest radius, 11, stays below half the box height of 24, so no radius is clamped and
    // no arc crosses into another quadrant.
    const float radii[4] = {2, 5, 8, 11};
    TestFrame mixed(40, 30);
    mixed.pixels = draw_rounded(box, {radii[0], radii[1], radii[2], radii[3]});
    const int32_t cx = 20, cy = 15;
    for (int corner = 0; corner < 4; ++corner) {
        float r = radii[corner];
        TestFrame uniform(40, 30);
        uniform.pixels = draw_rounded(box, {r, r, r, r});
        // The corners run clockwise from the top left, so 1 and 2 are on the right and 2 and 3 at
        // the bottom.
        bool right = corner == 1 || corner == 2, bottom = corner >= 2;
        // Each quadrant runs out to the frame's edge, so pixels outside the box are compared too.
        for (int32_t y = bottom ? cy : 0; y < (bottom ? 30 : cy); ++y)
            for (int32_t x = right ? cx : 0; x < (right ? 40 : cx); ++x)
                ASSERT_EQ(mixed.at(x, y), uniform.at(x, y)) << "corner " << corner << " at " << x << "," << y;
    }
}

TEST(RoundedRect, EqualsTheCornerDistanceRuleOnRandomBoxes) {
    std::mt19937 rng(61);
    for (uint32_t round = 0; round < 150; ++round) {
        TestFrame frame(64, 48);
        frame.scramble(round);
        std::vector<uint32_t> before = frame.pixels;
        Canvas canvas = frame.canvas();
        // Boxes are 1..50 by 1..40 pixels and may start 5 pixels before the frame or run past its
        // end.
        int32_t x0 = int32_t(rng() % 50) - 5, y0 = int32_t(rng() % 40) - 5;
        DeviceRect rect{x0, y0, x0 + 1 + int32_t(rng() % 50), y0 + 1 + int32_t(rng() % 40)};
        // Radii run from -2.0 to 27.9, covering negative values and ones too large for the box.
        auto radius = [&] { return float(int(rng() % 300) - 20) / 10.0f; };
        float radii[4] = {radius(), radius(), radius(), radius()};
        DeviceRect clip{int32_t(rng() % 20), int32_t(rng() % 20), 30 + int32_t(rng() % 40), 20 + int32_t(rng() % 30)};
        std::optional<DeviceRoundedRect> hole;
        // In a box 6 pixels or less across, the hole's edges meet or cross. The predicate then
        // matches no pixel, so such a hole must spare nothing.
        if (rng() % 2) hole = DeviceRoundedRect{{x0 + 3, y0 + 3, rect.x1 - 3, rect.y1 - 3}, int32_t(rng() % 6)};
        // Half the colours are fully opaque, and the others take any alpha, 0 included, where the
        // frame must stay as it was.
        uint32_t color = uint32_t(rng() % 2 ? 255 : rng() % 256) << 24 | (uint32_t(rng()) & 0xFFFFFFu);
        canvas.fill_device_rounded_rect(rect, {radii[0], radii[1], radii[2], radii[3]}, color, clip, hole);

        float w = float(rect.x1 - rect.x0), h = float(rect.y1 - rect.y0);
        float r[4];
        // Each radius is clamped on its own to 0..half the shorter side. In a 30 × 12 box, 27.9
        // becomes 6 and -2 becomes 0.
        for (int i = 0; i < 4; ++i)
            r[i] = std::fmin(std::fmax(0.0f, std::fmin(w, h) * 0.5f), std::fmax(0.0f, radii[i]));
        bool square = std::max({r[0], r[1], r[2], r[3]}) <= 0.5f;
        // The largest radius, rounded up, sets one band for all four corners: 2.3 gives 3 rows and
        // 3 columns. A pixel needs to be in both a band row and a band column to be anti-aliased;
        // elsewhere coverage is 255.
        int32_t band = int32_t(std::ceil(std::max({r[0], r[1], r[2], r[3]})));
        float cx = float(rect.x0 + rect.x1) / 2, cy = float(rect.y0 + rect.y1) / 2;
        // Clip and frame are applied to the painted area only. The distance below still uses the
        // full rectangle, so clipping a shape must not move its arcs.
        DeviceRect area = rect.intersect(clip).intersect({0, 0, 64, 48});
        for (int32_t y = 0; y < 48; ++y) {
            for (int32_t x = 0; x < 64; ++x) {
                uint32_t want = before[size_t(y) * 64 + size_t(x)];
                bool drawn = x >= area.x0 && x < area.x1 && y >= area.y0 && y < area.y1 && !ref_in_hole(hole, x, y);
                if (drawn) {
                    uint32_t coverage = 255;
                    bool band_row = y < rect.y0 + band || y >= rect.y1 - band;
                    bool band_column = x < rect.x0 + band || x >= rect.x1 - band;
                    if (!square && band_row && band_column) {
                        float px = float(x) + 0.5f, py = float(y) + 0.5f;
                        // Picks the radius by quadrant, with centres exactly on a middle line
                        // counted as right or bottom. The array is clockwise, so bottom left is
                        // r[3] and bottom right r[2].
                        float q = py < cy ? (px < cx ? r[0] : r[1]) : (px < cx ? r[3] : r[2]);
                        // Measures from the corner's arc centre: qx and qy are positive only
                        // beyond it, and d is the signed distance to the outline, negative inside.
                        float qx = std::fabs(px - cx) - (w / 2 - q), qy = std::fabs(py - cy) - (h / 2 - q);
                        float d = std::min(std::max(qx, qy), 0.0f) +
                                  std::sqrt(std::max(qx, 0.0f) * std::max(qx, 0.0f) + std::max(qy, 0.0f) * std::max(qy, 0.0f)) -
                                  q;
                        // Coverage falls from full at half a pixel inside to none at half a pixel
                        // outside, and is truncated. In a 20 × 20 box at 0, 0 with radius 5, pixel
                        // (1, 1) has qx = qy = 3.5, so d = 4.950 - 5 = -0.050 and coverage is
                        // 0.550 · 255, giving 140.
                        coverage = uint32_t(clamp_unit(0.5f - d) * 255);
                    }
                    want = ref_blend(want, color, coverage);
                }
                ASSERT_EQ(frame.at(x, y), want) << x << "," << y << " round " << round;
            }
        }
    }
}

TEST(RoundedRect, BorderRingLiesBetweenTheGrownBoxAndTheHole) {
    // The ring is the box grown by one logical unit: one device pixel at
    // scale 1, more at larger scales.
    for (float scale : {1.0f, 1.5f, 2.0f}) {
        TestFrame frame(80, 60, scale);
        Canvas canvas = frame.canvas();
        const Rect box{6.2f, 5.7f, 30, 20};
        const Rect grown{box.x - 1, box.y - 1, box.width + 2, box.height + 2};
        const float radius = 6;
        DeviceRoundedRect hole = snap_rounded_rect(box, scale, radius);
        // The outer radius grows by the same unit as the box, which keeps the inner and outer arcs
        // on a common centre before snapping.
        canvas.fill_rounded_rect(grown, WHITE, hole, radius + 1);
        const DeviceRect& h = hole.rect;
        const DeviceRect g = device_shape_rect(grown, scale);
        // At scale 1 both boxes round alike: the left edges 6.2 and 5.2 become 6 and 5, the right
        // edges 36.2 and 37.2 become 36 and 37. At 1.5 one unit is a pixel and a half, which can
        // round either way on each side, so the exact box is not checked there.
        if (scale == 1.0f) {
            EXPECT_EQ(g, (DeviceRect{h.x0 - 1, h.y0 - 1, h.x1 + 1, h.y1 + 1}));
        }
        // The hole itself is untouched (its stepped corners included).
        for (int32_t y = h.y0; y < h.y1; ++y)
            for (int32_t x = h.x0; x < h.x1; ++x)
                if (ref_in_hole(hole, x, y)) {
                    ASSERT_EQ(frame.at(x, y), 0u) << x << "," << y << " @" << scale;
                }
        // Along the straight edges the ring is fully covered and nothing else changed.
        int32_t margin = hole.r + 3;
        // The margin keeps the checked rows clear of the arcs. At scale 1 the hole covers rows
        // 6..25 and its radius is 6, so a margin of 9 leaves rows 15 and 16.
        for (int32_t y = h.y0 + margin; y < h.y1 - margin; ++y) {
            for (int32_t x = 0; x < 80; ++x) {
                bool ring = (x >= g.x0 && x < h.x0) || (x >= h.x1 && x < g.x1);
                EXPECT_EQ(frame.at(x, y), ring ? 0xFFFFFFFFu : 0u) << x << "," << y << " @" << scale;
            }
        }
        for (int32_t x = h.x0 + margin; x < h.x1 - margin; ++x) {
            for (int32_t y = 0; y < 60; ++y) {
                bool ring = (y >= g.y0 && y < h.y0) || (y >= h.y1 && y < g.y1);
                EXPECT_EQ(frame.at(x, y), ring ? 0xFFFFFFFFu : 0u) << x << "," << y << " @" << scale;
            }
        }
    }
}

// Edges go to the nearest pixel, while the radius is scaled, rounded up and limited to 0..half the
// shorter side. A radius of 30 in a 20-pixel box gives 10, 3.2 at scale 2 is 6.4 and gives 7, and
// -4 gives 0.
TEST(RoundedRect, SnapRoundedRect) {
    EXPECT_EQ(snap_rounded_rect({10.2f, 10.2f, 20, 20}, 1, 30), (DeviceRoundedRect{{10, 10, 30, 30}, 10}));
    EXPECT_EQ(snap_rounded_rect({10, 10, 20, 8}, 2, 3.2f), (DeviceRoundedRect{{20, 20, 60, 36}, 7}));
    EXPECT_EQ(snap_rounded_rect({10, 10, 20, 8}, 1, -4), (DeviceRoundedRect{{10, 10, 30, 18}, 0}));
}

TEST(RoundCorners, PaintsOutsideTheOutlineOnly) {
    TestFrame frame(60, 60);
    Canvas canvas = frame.canvas();
    canvas.round_corners({10, 10, 40, 30}, WHITE);
    // Corner pixels take the colour; the inside and the straight edges stay.
    EXPECT_EQ(coverage_at(frame, 10, 10), 255u);
    EXPECT_EQ(coverage_at(frame, 49, 39), 255u);
    EXPECT_EQ(coverage_at(frame, 15, 15), 0u);
    EXPECT_EQ(coverage_at(frame, 30, 10), 0u);
    EXPECT_EQ(coverage_at(frame, 10, 25), 0u);
    for (int32_t y = 10; y < 40; ++y)
        for (int32_t x = 10; x < 50; ++x)
            ASSERT_EQ(frame.at(x, y), frame.at(59 - x, y)) << x << "," << y;
    // Fill plus corners in the background make a rounded box: each pixel is
    // covered by one or the other, up to rounding of the coverage.
    TestFrame fill(60, 60);
    Canvas fill_canvas = fill.canvas();
    // The radius of 10 is the one that makes this fill the complement of the corners drawn above.
    fill_canvas.fill_rect_in_clip({10, 10, 40, 30}, WHITE, {10, 10, 10, 10}, fill_canvas.bounds);
    // The tolerance of 1 allows both parts to be cut down: shares of 140.3 and 114.7 would become
    // 140 and 114, which add up to 254.
    for (int32_t y = 10; y < 40; ++y)
        for (int32_t x = 10; x < 50; ++x)
            EXPECT_NEAR(int(coverage_at(frame, x, y) + coverage_at(fill, x, y)), 255, 1) << x << "," << y;
}

TEST(RoundCorners, TinyRectanglesDrawNothing) {
    // Covers a box too narrow, one too low and one below a pixel both ways.
    for (Rect r : {Rect{5, 5, 1, 20}, Rect{5, 5, 20, 1}, Rect{5, 5, 0.6f, 0.6f}}) {
        TestFrame frame(30, 30);
        Canvas canvas = frame.canvas();
        canvas.round_corners(r, WHITE);
        EXPECT_EQ(frame.count_changed(std::vector<uint32_t>(900, 0)), 0u) << r.width << "x" << r.height;
    }
}

TEST(Shadow, ReachesBlurBeyondTheBoxMovedDown) {
    TestFrame frame(260, 260, 2);
    frame.fill(0xFFFFFFFFu);
    Canvas canvas = frame.canvas();
    const Rect box{30, 30, 60, 50};
    canvas.draw_shadow(box, {0, 0, 0, 1}, std::nullopt, 6, 16, 4);
    // The box moved down by 4 logical (8 device) pixels: 60..180 × 68..168.
    const DeviceRect moved{60, 68, 180, 168};
    // The bounds start inverted so the first changed pixel sets all four. The upper ones are kept
    // one past the last pixel, to match the half-open box.
    int32_t reach_x0 = 260, reach_y0 = 260, reach_x1 = 0, reach_y1 = 0;
    for (int32_t y = 0; y < 260; ++y) {
        for (int32_t x = 0; x < 260; ++x) {
            if (frame.at(x, y) == 0xFFFFFFFFu) continue;
            reach_x0 = std::min(reach_x0, x);
            reach_y0 = std::min(reach_y0, y);
            reach_x1 = std::max(reach_x1, x + 1);
            reach_y1 = std::max(reach_y1, y + 1);
        }
    }
    // A blur of 16 logical units is 32 device pixels at scale 2, the furthest the shadow may reach
    // on any side.
    EXPECT_GE(reach_x0, moved.x0 - 32);
    EXPECT_GE(reach_y0, moved.y0 - 32);
    EXPECT_LE(reach_x1, moved.x1 + 32);
    EXPECT_LE(reach_y1, moved.y1 + 32);
    // It does reach well out, and is full strength deep inside.
    EXPECT_LT(reach_x0, moved.x0 - 16);
    // This is the centre of the moved box, 50 pixels from its nearest edge and so beyond the
    // 32-pixel falloff.
    EXPECT_EQ(frame.at(120, 118), 0xFF000000u);
}

TEST(Shadow, StrongestAlphaIsColourAlphaTimesOpacity) {
    TestFrame frame(100, 100);
    frame.fill(0xFFFFFFFFu);
    Canvas canvas = frame.canvas();
    // The colour's 0.2 times 0.5 is 0.1, or 25.5 of 255, which packs to 26. The middle of the box
    // is 30 pixels from its edges, well past the blur of 8, so it takes that full weight.
    canvas.opacity = 0.5f;
    canvas.draw_shadow({20, 20, 60, 60}, {0, 0, 0, 0.2f}, std::nullopt, 4, 8, 0);
    uint32_t darkest = 255;
    for (uint32_t p : frame.pixels)
        darkest = std::min(darkest, p & 0xFF);
    // Black at weight 26 over white: round(255 · 229 / 255).
    EXPECT_EQ(darkest, 229u);
}

namespace {
// Draws a shadow and holds every pixel against the falloff evaluated on its own.
void expect_shadow_matches_falloff(uint32_t width, uint32_t height, float scale, const Rect& box, float radius,
                                   float blur, float y_offset, bool with_hole, const Color& color, uint32_t seed) {
    TestFrame frame(width, height, scale);
    frame.scramble(seed);
    std::vector<uint32_t> before = frame.pixels;
    Canvas canvas = frame.canvas();
    std::optional<DeviceRoundedRect> hole;
    // The hole follows the box where it stands, while the shadow is moved by y_offset, so the two
    // are generally not aligned.
    if (with_hole) hole = snap_rounded_rect(box, scale, radius);
    canvas.draw_shadow(box, color, hole, radius, blur, y_offset);

    uint32_t packed = *pack_shape_color(color, 1);
    // The offset is added before snapping. Snapping first and moving afterwards could round to a
    // different row at fractional scales.
    DeviceRect d = device_shape_rect({box.x, box.y + y_offset, box.width, box.height}, scale);
    float w = float(d.x1 - d.x0), h = float(d.y1 - d.y0);
    float cx = float(d.x0) + w * 0.5f, cy = float(d.y0) + h * 0.5f;
    // The radius is scaled to device pixels before being limited to half the shorter side of the
    // snapped shadow box.
    float b = blur * scale, r = std::fmax(0.0f, std::fmin(radius * scale, std::fmin(w, h) * 0.5f));
    int32_t spread = int32_t(std::ceil(b));
    for (int32_t y = 0; y < int32_t(height); ++y) {
        for (int32_t x = 0; x < int32_t(width); ++x) {
            uint32_t want = before[size_t(y) * width + size_t(x)];
            // The painted area is the shadow box widened by the blur, rounded up, on each side. It
            // is a plain rectangle, so its corners belong to it even where the weight is 0.
            bool inside = x >= d.x0 - spread && x < d.x1 + spread && y >= d.y0 - spread && y < d.y1 + spread;
            if (inside && !ref_in_hole(hole, x, y)) {
                float qx = std::fabs(float(x) + 0.5f - cx) - (w * 0.5f - r);
                float qy = std::fabs(float(y) + 0.5f - cy) - (h * 0.5f - r);
                float dist = std::min(std::max(qx, qy), 0.0f) +
                             std::sqrt(std::max(qx, 0.0f) * std::max(qx, 0.0f) +
                                       std::max(qy, 0.0f) * std::max(qy, 0.0f)) -
                             r;
                // Maps the distance to 0..1: 0 at a full blur inside the outline, 0.5 on it and 1
                // at a full blur outside.
                float t = clamp_unit((dist / b + 1) * 0.5f);
                // A smooth step turned upside down: t = 0.25 gives 1 - 2.5 · 0.0625 = 0.844 and t
                // = 0.5 gives 0.5, so alpha 128 is 64 on the outline. This weight already holds
                // the colour's alpha, which is why the blend below takes the colour as opaque.
                uint32_t a = uint32_t((1 - (3 - 2 * t) * t * t) * float(packed >> 24));
                // Every pixel of the area is written, weight 0 included.
                want = a == 0 ? want | 0xFF000000u : ref_blend(want, 0xFF000000u | packed, a);
            }
            ASSERT_EQ(frame.at(x, y), want) << x << "," << y << " seed " << seed;
        }
    }
}
} // namespace

TEST(Shadow, EqualsThePerPixelFalloffWithAndWithoutHoles) {
    std::mt19937 rng(5);
    for (uint32_t round = 0; round < 60; ++round) {
        float scale = std::array{1.0f, 1.5f, 2.0f}[rng() % 3];
        // The 0.3 makes the left edge fall between pixels at every scale tried, so snapping takes
        // part. At the larger scales boxes can also run past the 90 × 70 frame.
        Rect box{float(rng() % 40) - 5 + 0.3f, float(rng() % 30) - 5, float(rng() % 40) + 1, float(rng() % 30) + 1};
        float radius = float(rng() % 13), blur = std::array{6.0f, 8.0f, 12.0f, 16.0f}[rng() % 4];
        float y_offset = std::array{0.0f, 2.0f, 4.0f}[rng() % 3];
        bool with_hole = rng() % 2;
        Color color{float(rng() % 256) / 255, 0.1f, 0.7f, float(rng() % 256) / 255};
        // The round number doubles as the scramble seed, so the seed in a failure message tells
        // which round it was.
        expect_shadow_matches_falloff(90, 70, scale, box, radius, blur, y_offset, with_hole, color, round);
    }
    // Wider than one strip of remembered columns.
    expect_shadow_matches_falloff(2200, 40, 1, {30, 10, 2140, 12}, 6, 8, 2, true, {0, 0, 0, 0.5f}, 99);
}
