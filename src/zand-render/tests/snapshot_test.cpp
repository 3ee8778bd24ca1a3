/*
 * Checks the canvas calls that put stored pixels on a frame: raw images, captured rectangles drawn
 * back one to one, and captured rectangles scaled and blended inside a rounded outline. The
 * snapshot tests scramble a small frame, capture a rectangle into a PixelSnapshot, overwrite the
 * frame, draw the snapshot and compare pixels. Without the overwrite the captured pixels would
 * still be there, and a draw that did nothing could pass. Scaling is tested in layers: the table
 * of sample positions, the pass that blends columns, and the whole draw against a plain per-pixel
 * computation.
 */
#include "reference.h"
#include "test_frame.h"
#include "zand-render/canvas.h"
#include "zand-render/resample.h"
#include "zand-render/rounded_distance.h"
#include "zand-render/snapshot.h"
#include "zand-render/theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace zand::render;
using namespace zand::render::test;

namespace {
// A theme whose ring and shadow are transparent: only the snapshot draws.
Theme invisible_frame_theme() { return Theme{}; }

Theme night_theme() {
    Theme theme;
    theme.colors[THEME_BACKGROUND] = rgba8(0x15171cff);
    theme.colors[THEME_BOX_RING] = rgba8(0xffffff17);
    theme.colors[THEME_BOX_SHADOW] = rgba8(0x00000080);
    theme.dark = 1;
    return theme;
}

// The ring is black here and white in the night theme, so the pair covers a ring that darkens and
// one that lightens.
Theme day_theme() {
    Theme theme;
    theme.colors[THEME_BACKGROUND] = rgba8(0xe9ebefff);
    theme.colors[THEME_BOX_RING] = rgba8(0x00000014);
    theme.colors[THEME_BOX_SHADOW] = rgba8(0x00000024);
    return theme;
}

// Keeps the rectangle that capture_pixels returns, not the one asked for, because clamping can
// make it smaller and the pixel count must match it. The scale is stored because draw_snapshot
// ignores a snapshot taken at another scale.
PixelSnapshot capture(const Canvas& canvas, const DeviceRect& rect) {
    PixelSnapshot snapshot;
    snapshot.rect = canvas.capture_pixels(rect, snapshot.pixels);
    snapshot.scale = canvas.scale;
    return snapshot;
}
} // namespace

TEST(Image, OpacityBytePositionAndShortBuffers) {
    std::vector<uint8_t> white(4 * 3 * 2, 255);
    struct Case {
        // An opacity of 0.001 is about a quarter of a byte step and rounds to 0, while 0.002 is
        // just over half a step and rounds to 1. A position of 10.5 lands on column 11. At x = -2
        // the three columns are -2, -1 and 0, and only the last is on the frame.
        float opacity;
        float x;
        size_t length;
        std::vector<int32_t> columns; // changed columns of row 0
        uint32_t pixel;               // the value at the first changed column
    } cases[] = {
        {0.001f, 10, white.size(), {}, 0},                     // O = 0
        {0.002f, 10, white.size(), {10, 11, 12}, rgb(1, 1, 1)}, // O = 1: weight 1
        {1, 10.5f, white.size(), {11, 12, 13}, rgb(255, 255, 255)},
        {1, 10, white.size() - 1, {}, 0},                      // one byte short
        {1, -2, white.size(), {0}, rgb(255, 255, 255)},        // clipped at the frame's edge
    };
    for (const Case& c : cases) {
        TestFrame frame(20, 4);
        frame.fill(0xFF000000u);
        Canvas canvas = frame.canvas();
        canvas.opacity = c.opacity;
        // The short case passes 23 bytes where 3 × 2 pixels of four bytes need 24, and nothing at
        // all may be drawn, not even the complete pixels.
        canvas.draw_image(3, 2, std::span(white).first(c.length), canvas.bounds, c.x, 1);
        std::vector<int32_t> columns;
        for (int32_t x = 0; x < 20; ++x)
            if (frame.at(x, 1) != 0xFF000000u) columns.push_back(x);
        EXPECT_EQ(columns, c.columns) << c.opacity << " " << c.x << " " << c.length;
        if (!columns.empty()) {
            EXPECT_EQ(frame.at(columns[0], 1), c.pixel);
            EXPECT_EQ(frame.at(columns[0], 2), c.pixel);
            EXPECT_EQ(frame.at(columns[0], 0), 0xFF000000u);
        }
    }
}

TEST(Snapshot, CaptureClampsToTheFrame) {
    TestFrame frame(20, 15);
    frame.scramble(1);
    Canvas canvas = frame.canvas();
    // Old contents show that a capture replaces the vector instead of appending to it.
    std::vector<uint32_t> pixels{1, 2, 3};
    EXPECT_EQ(canvas.capture_pixels({-5, -5, 10, 10}, pixels), (DeviceRect{0, 0, 10, 10}));
    ASSERT_EQ(pixels.size(), 100u);
    EXPECT_EQ(pixels[0], frame.at(0, 0));
    EXPECT_EQ(pixels[99], frame.at(9, 9));
    // Rows are packed at the width of the clamped rectangle, not of the frame: index 12 is 1 × 10
    // + 2, the pixel at (2, 1).
    EXPECT_EQ(pixels[12], frame.at(2, 1));
    DeviceRect outside = canvas.capture_pixels({30, 2, 40, 8}, pixels);
    EXPECT_TRUE(outside.empty());
    EXPECT_TRUE(pixels.empty());
}

TEST(Snapshot, DrawBackUnchangedTintedOrNotAtAll) {
    TestFrame frame(20, 15);
    frame.scramble(2);
    Canvas canvas = frame.canvas();
    PixelSnapshot snapshot = capture(canvas, {2, 3, 12, 10});
    std::vector<uint32_t> original = frame.pixels;

    // A transparent tint puts back exactly what was captured.
    frame.fill(0);
    canvas.draw_snapshot(snapshot, {1, 1, 1, 0});
    for (int32_t y = 3; y < 10; ++y)
        for (int32_t x = 2; x < 12; ++x)
            ASSERT_EQ(frame.at(x, y), original[size_t(y) * 20 + size_t(x)]);
    EXPECT_EQ(frame.at(1, 3), 0u);

    // Black at alpha 0.5: weight 128, every channel halved (rounded down).
    frame.fill(0);
    canvas.draw_snapshot(snapshot, {0, 0, 0, 0.5f});
    for (int32_t y = 3; y < 10; ++y) {
        for (int32_t x = 2; x < 12; ++x) {
            uint32_t s = original[size_t(y) * 20 + size_t(x)];
            // Division binds tighter than the shift, so each channel is halved in its own low bits
            // and none spill into the channel below; 255 becomes 127.
            uint32_t half = 0xFF000000u | ((s >> 16) & 0xFF) / 2 << 16 | ((s >> 8) & 0xFF) / 2 << 8 | (s & 0xFF) / 2;
            ASSERT_EQ(frame.at(x, y), half) << x << "," << y;
        }
    }

    // An opaque tint is the tint.
    canvas.draw_snapshot(snapshot, {1, 0, 0, 1});
    EXPECT_EQ(frame.at(5, 5), rgb(255, 0, 0));

    // At another scale the snapshot is stale and draws nothing.
    frame.fill(0);
    canvas.scale = 2;
    canvas.draw_snapshot(snapshot, {1, 1, 1, 0});
    EXPECT_EQ(frame.count_changed(std::vector<uint32_t>(300, 0)), 0u);

    // So does one whose pixels do not fill its rectangle.
    canvas.scale = 1;
    // One pixel short: 69 for a 10 × 7 rectangle. The scale must be back at 1 by now, or the draw
    // would be skipped for that reason and the length would go untested.
    snapshot.pixels.pop_back();
    canvas.draw_snapshot(snapshot, {1, 1, 1, 0});
    EXPECT_EQ(frame.count_changed(std::vector<uint32_t>(300, 0)), 0u);
}

TEST(Snapshot, ScaleSampleTable) {
    std::vector<SampleTap> taps;
    // Output i samples at 50 + (i + 0.5 - 50) / 0.98 - 0.5. For i = 50 that is about 50.0102,
    // whose fraction times 256 is 2.6, cut to a weight of 2. For i = 0 it is about -1.01, held at
    // sample 0.
    scale_sample_table(100, 50, 0.98f, 0, 100, taps);
    ASSERT_EQ(taps.size(), 100u);
    EXPECT_EQ(taps[0], (SampleTap{0, 1, 0}));
    EXPECT_EQ(taps[50], (SampleTap{50, 51, 2}));
    EXPECT_EQ(taps[99], (SampleTap{99, 99, 0})); // clamped to the last sample
    scale_sample_table(100, 50, 1, 10, 13, taps);
    EXPECT_EQ(taps, (std::vector<SampleTap>{{10, 11, 0}, {11, 12, 0}, {12, 13, 0}}));
    // With no samples there is still one tap per output, and its indices stay at 0 instead of
    // going negative.
    scale_sample_table(0, 0, 1, 0, 2, taps);
    EXPECT_EQ(taps, (std::vector<SampleTap>{{0, 0, 0}, {0, 0, 0}}));
}

TEST(Snapshot, ScaledAtOneCopiesTheInsideOfTheOutlineExactly) {
    for (const Theme& theme : {night_theme(), day_theme()}) {
        TestFrame frame(80, 60);
        frame.scramble(4);
        Canvas canvas = frame.canvas();
        PixelSnapshot snapshot = capture(canvas, {10, 10, 60, 50});
        frame.fill(pack_color(theme.colors[THEME_BACKGROUND]));
        // The box is given as position and size, while the capture above was given by its edges;
        // both cover the same area. The last three arguments are radius, opacity and scale.
        canvas.draw_snapshot_scaled(theme, {10, 10, 50, 40}, snapshot, 8, 1, 1);
        EXPECT_EQ(canvas.opacity, 1.0f);
        // Away from the rounded corners every pixel is the snapshot's.
        for (int32_t y = 10; y < 50; ++y) {
            for (int32_t x = 10; x < 60; ++x) {
                bool corner = (x < 18 || x >= 52) && (y < 18 || y >= 42);
                if (corner) continue;
                ASSERT_EQ(frame.at(x, y), snapshot.pixels[size_t(y - 10) * 50 + size_t(x - 10)] | 0xFF000000u)
                    << x << "," << y;
            }
        }
        // The shadow and the ring were drawn around it, darker than the background.
        uint32_t background = pack_color(theme.colors[THEME_BACKGROUND]);
        // The box ends at row 49, so row 52 shows the shadow alone. Column 9 touches the left edge
        // and is only checked for a change, as the ring may lighten or darken it.
        EXPECT_LT(frame.at(30, 52) & 0xFF, background & 0xFF);
        EXPECT_NE(frame.at(9, 30), background);
    }
}

TEST(Snapshot, ScaledResamplesBilinearlyInsideTheAntiAliasedOutline) {
    std::mt19937 rng(9);
    for (int round = 0; round < 12; ++round) {
        TestFrame frame(70, 50);
        frame.scramble(uint32_t(round));
        Canvas canvas = frame.canvas();
        // The right and bottom edges stay inside the 70 × 50 frame, so the capture is never
        // clamped, and widths from 51 to 55 put the centre both on and between pixels.
        const DeviceRect rect{5 + int32_t(rng() % 5), 4 + int32_t(rng() % 5), 60, 45};
        PixelSnapshot snapshot = capture(canvas, rect);
        // Another seed makes the backdrop differ from the captured pixels, so a wrong mix of the
        // two shows.
        frame.scramble(uint32_t(round) + 100);
        std::vector<uint32_t> before = frame.pixels;
        float k = std::array{0.98f, 0.9f, 1.03f, 0.5f, 1.0f}[rng() % 5];
        float o = std::array{1.0f, 0.6f, 0.2f}[rng() % 3];
        float radius = float(rng() % 10);
        Rect logical{float(rect.x0), float(rect.y0), float(rect.x1 - rect.x0), float(rect.y1 - rect.y0)};
        canvas.draw_snapshot_scaled(invisible_frame_theme(), logical, snapshot, radius, o, k);

        // Step by step from the definition, channel by channel.
        const uint32_t W = uint32_t(rect.x1 - rect.x0), H = uint32_t(rect.y1 - rect.y0);
        std::vector<SampleTap> cols, rows;
        scale_sample_table(W, float(W) * 0.5f, k, 0, W, cols);
        scale_sample_table(H, float(H) * 0.5f, k, 0, H, rows);
        // A weight out of 256: opacity 1 gives 256, 0.6 gives 154 and 0.2 gives 51.
        const uint32_t e_full = uint32_t(std::round(256 * o));
        const float hw = k * float(W) / 2, hh = k * float(H) / 2, r = radius * k;
        for (uint32_t j = 0; j < H; ++j) {
            for (uint32_t i = 0; i < W; ++i) {
                size_t at = size_t(rect.y0 + int32_t(j)) * 70 + size_t(rect.x0 + int32_t(i));
                uint32_t want = before[at];
                float dx = std::fabs(float(i) + 0.5f - float(W) / 2), dy = std::fabs(float(j) + 0.5f - float(H) / 2);
                // More than one pixel outside the scaled outline the coverage is 0, so the
                // backdrop is expected unchanged, alpha included.
                if (dy <= hh + 1 && dx <= hw + 1) {
                    uint32_t e = e_full;
                    if (!(dy < hh - 1 && dx < hw - 1 && (dx < hw - r - 1 || dy < hh - r - 1))) {
                        // Here d is measured from the outline shrunk by r, so r - d is positive
                        // inside. With W = 55 and k = 0.9, hw is 24.75: on a straight side dx = 25
                        // gives r - d = -0.25, a coverage of 0.25 and, at full opacity, e = 64.
                        // One pixel further in, the coverage clamps to 1.
                        float qx = dx + (r - hw), qy = dy + (r - hh);
                        float d = std::min(std::max(qx, qy), 0.0f) + std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
                        e = uint32_t(std::round(clamp_unit(r - d + 0.5f) * o * 256));
                    }
                    if (e > 0) {
                        const uint32_t* p = snapshot.pixels.data();
                        uint32_t p00 = p[rows[j].i0 * W + cols[i].i0], p01 = p[rows[j].i0 * W + cols[i].i1];
                        uint32_t p10 = p[rows[j].i1 * W + cols[i].i0], p11 = p[rows[j].i1 * W + cols[i].i1];
                        uint32_t wx = cols[i].w, wy = rows[j].w;
                        want = 0xFF000000u;
                        for (int shift : {0, 8, 16}) {
                            auto ch = [&](uint32_t v) { return uint64_t((v >> shift) & 0xFF); };
                            // The four weights add up to 256 × 256, so the shift by 16 returns to
                            // channel range and four equal pixels come out unchanged. The fraction
                            // is dropped once, after both directions; rounding in between could
                            // change the result.
                            uint64_t s = ((ch(p00) * (256 - wx) + ch(p01) * wx) * (256 - wy) +
                                          (ch(p10) * (256 - wx) + ch(p11) * wx) * wy) >>
                                         16;
                            want |= uint32_t((ch(before[at]) * (256 - e) + s * e) >> 8) << shift;
                        }
                    }
                }
                ASSERT_EQ(frame.at(rect.x0 + int32_t(i), rect.y0 + int32_t(j)), want)
                    << i << "," << j << " k " << k << " o " << o << " round " << round;
            }
        }
    }
}

// The across pass four pixels at a time, with neighbouring or clamped
// columns, and mixed straight into a row, against the per-channel rule.
TEST(Snapshot, ResampleAcrossEqualsTheRuleWithAndWithoutTheMix) {
    std::mt19937 rng(31);
    for (int round = 0; round < 500; ++round) {
        // Lengths from 0 to 41 include an empty row, rows shorter than four pixels and every
        // remainder after groups of four.
        const size_t columns = 1 + rng() % 24, n = rng() % 42;
        // Four sums per column, one for each channel. A sum is a channel already weighted by up to
        // 256, so 255 × 256 = 65280 is the largest.
        std::vector<uint16_t> sums(4 * columns);
        for (uint16_t& v : sums)
            v = uint16_t(std::array{0u, 65280u, uint32_t(rng() % 65281)}[rng() % 3]);
        std::vector<SampleTap> taps(n);
        for (SampleTap& t : taps) {
            t.i0 = rng() % columns;
            // Neighbours in every other round, as a scale near 1 gives;
            // else mostly neighbours, sometimes the clamped last column or
            // any other.
            uint32_t pick = round % 2 ? 0 : rng() % 4;
            t.i1 = pick < 2 ? std::min<uint64_t>(t.i0 + 1, columns - 1) : pick == 2 ? t.i0 : rng() % columns;
            t.w = std::array{0u, 255u, uint32_t(rng() % 256)}[rng() % 3];
        }
        std::vector<uint32_t> want(n), row(n), mixed(n);
        const uint32_t weight = std::array{0u, 256u, uint32_t(rng() % 257)}[rng() % 3];
        for (size_t i = 0; i < n; ++i) {
            row[i] = uint32_t(rng());
            for (int c = 0; c < 4; ++c) {
                // At most 65280 × 256, which fits 32 bits. Sums of 65280 and 0 with weight 64 give
                // 65280 × 192 >> 16 = 191.
                uint32_t s = uint32_t(sums[4 * taps[i].i0 + c]) * (256 - taps[i].w) +
                             uint32_t(sums[4 * taps[i].i1 + c]) * taps[i].w;
                want[i] |= (s >> 16) << (8 * c);
            }
            // Worked out now because resample_across_mix256 overwrites the row in place.
            mixed[i] = ref_mix256(row[i], want[i], weight);
        }
        std::vector<uint32_t> got(n);
        resample_across(sums.data(), taps.data(), n, got.data());
        ASSERT_EQ(got, want) << "round " << round;
        resample_across_mix256(sums.data(), taps.data(), n, row.data(), weight);
        ASSERT_EQ(row, mixed) << "round " << round << " weight " << weight;
    }
}

TEST(Snapshot, ScaledClampsTheFactorAndDrawsOnlyTheFrameForABadSnapshot) {
    // Each call starts from the same refilled frame, so two results can differ only through the
    // arguments.
    auto draw = [](float k, bool break_snapshot, const Theme& theme, float radius = 4) {
        TestFrame frame(60, 50);
        frame.scramble(5);
        Canvas canvas = frame.canvas();
        PixelSnapshot snapshot = capture(canvas, {10, 10, 50, 40});
        if (break_snapshot) snapshot.pixels.pop_back();
        frame.fill(0xFF202020u);
        canvas.draw_snapshot_scaled(theme, {10, 10, 40, 30}, snapshot, radius, 1, k);
        return frame.pixels;
    };
    Theme invisible = invisible_frame_theme(), night = night_theme();
    // Below 0.01 the content is scaled by 0.01.
    EXPECT_EQ(draw(0.005f, false, invisible), draw(0.01f, false, invisible));
    // The results differ here, so the equality above does not come from both factors drawing
    // nothing.
    EXPECT_NE(draw(0.01f, false, invisible), draw(0.05f, false, invisible));
    // A snapshot that does not fill its rectangle: shadow and ring only.
    std::vector<uint32_t> frame_only = draw(0.98f, true, night);
    TestFrame expected(60, 50);
    expected.fill(0xFF202020u);
    Canvas canvas = expected.canvas();
    canvas.draw_snapshot_scaled(night, {10, 10, 40, 30}, PixelSnapshot{}, 4, 1, 0.98f);
    EXPECT_EQ(frame_only, expected.pixels);
    // These two rule out a hollow match: a whole snapshot adds content, and the shadow and ring
    // alone do change the fill.
    EXPECT_NE(frame_only, draw(0.98f, false, night));
    EXPECT_NE(frame_only, std::vector<uint32_t>(3000, 0xFF202020u));
    // A negative radius counts as 0, for the outline as for the frame.
    EXPECT_EQ(draw(0.9f, false, night, -4), draw(0.9f, false, night, 0));
    EXPECT_NE(draw(0.9f, false, night, 4), draw(0.9f, false, night, 0));
}
