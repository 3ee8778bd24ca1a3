/*
 * Checks that splitting painting into bands of rows, and holding fills back, leaves the resulting
 * pixels unchanged. One helper counts how often each row is handed out; another replays a seeded
 * list of random drawing calls on the canvas it is given. The comparison test runs that list on a
 * single-thread frame and again on frames with other settings, all starting from the same pixels,
 * and demands equal results. Held-back fills may land as late as the end of their canvas, so each
 * canvas there is scoped to end before its frame is compared. The last test holds cached glyph
 * drawing against a raw mask.
 */
#include "font_fixtures.h"
#include "test_frame.h"
#include "zand-render/canvas.h"
#include "zand-render/glyph_cache.h"
#include "zand-render/paint_bands.h"
#include "zand-render/snapshot.h"
#include "zand-render/theme.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace zand::render;
using namespace zand::render::test;

namespace {

// Every row of [y0, y1) painted once, each call on slots below the thread count.
void expect_rows_once(const PaintBands& bands, int32_t y0, int32_t y1, int64_t row_pixels) {
    // Counters are atomic because bands may run at the same time, and a row wrongly given to two
    // bands must show up as 2 rather than as a lost update. Rows are indexed from y0, which may be
    // negative: row -5 of -5..7 is entry 0.
    std::vector<std::atomic<int>> painted(size_t(y1 - y0));
    std::atomic<uint32_t> calls{0}, bad_slots{0};
    paint_row_bands(bands, y0, y1, row_pixels, [&](int32_t from, int32_t to, uint32_t slot) {
        ++calls;
        // A thread count of 0 still allows slot 0, the same as a count of 1.
        if (slot >= std::max(1u, bands.threads)) ++bad_slots;
        for (int32_t y = from; y < to; ++y)
            ++painted[size_t(y - y0)];
    });
    for (size_t i = 0; i < painted.size(); ++i)
        ASSERT_EQ(painted[i].load(), 1) << "row " << y0 + int32_t(i) << " of " << y0 << ".." << y1;
    EXPECT_EQ(bad_slots.load(), 0u);
    // One thread, or an area below the threshold, must give exactly one call covering the whole
    // range. Larger areas are not held to a number of calls, only to the row and slot rules above.
    if (bands.threads <= 1 || int64_t(y1 - y0) * row_pixels < bands.min_pixels) {
        EXPECT_EQ(calls.load(), 1u);
    }
}

// The channels are drawn inside braces, which C++ evaluates left to right, so a seed gives the
// same colour each time. An opaque colour takes three random numbers and a translucent one four.
Color random_color(std::mt19937& rng, bool opaque) {
    auto channel = [&] { return float(rng() % 256) / 255.0f; };
    return {channel(), channel(), channel(), opaque ? 1.0f : channel()};
}

// A random draw list over a `width` × `height` logical frame, the same for
// every canvas given the same seed: clears with and without holes, square
// and rounded fills (opaque and translucent, clipped), fills around holes,
// shadows, images, large coverage masks, text, and snapshots drawn back
// tinted and scaled.
void paint_random_frame(Canvas& canvas, uint32_t seed, float width, float height) {
    std::mt19937 rng(seed);
    // Gives multiples of 1/8 from -2.5 to limit + 2.375, so shapes can start off the frame on
    // either side and at fractional positions. For a limit of 317 the draw is 0..2575, which
    // becomes -2.5..319.375.
    auto coord = [&](float limit) { return float(int(rng() % uint32_t(limit * 8 + 40)) - 20) / 8.0f; };
    auto rect = [&] {
        float x = coord(width), y = coord(height);
        // The added half keeps both sides at 0.5 or more, so no rectangle is empty before scaling
        // and snapping.
        return Rect{x, y, float(rng() % uint32_t(width)) + 0.5f, float(rng() % uint32_t(height)) + 0.5f};
    };
    Theme theme;
    theme.colors[THEME_BOX_RING] = rgba8(0xffffff17);
    theme.colors[THEME_BOX_SHADOW] = rgba8(0x00000080);
    std::vector<uint8_t> image, mask;
    PixelSnapshot snapshot;
    // Image, mask and snapshot buffers live outside the loop and are resized or refilled by each
    // operation that uses them.
    for (int op = 0; op < 60; ++op) {
        switch (rng() % 10) {
        case 0: {
            std::optional<DeviceRoundedRect> hole;
            if (rng() % 2) hole = snap_rounded_rect(rect(), canvas.scale, float(rng() % 12));
            canvas.clear(pack_color(random_color(rng, true)), hole);
            break;
        }
        case 1:
        case 2: {
            // A third of these fills are square. The others get radii in quarter steps up to 9.75,
            // with unequal corners so that a mix-up between corners would show.
            float r = rng() % 3 == 0 ? 0 : float(rng() % 40) / 4;
            canvas.fill_rect_in_clip(rect(), random_color(rng, rng() % 2), {r, r * 0.5f, r, 0}, rect());
            break;
        }
        case 3: {
            Rect box = rect();
            DeviceRoundedRect hole = snap_rounded_rect(box, canvas.scale, 6);
            // Paints a ring: the box grown by one unit on each side, around a hole that is the
            // snapped box itself. The outer radius is 7 against 6 for the hole, following the same
            // growth.
            canvas.fill_rounded_rect({box.x - 1, box.y - 1, box.width + 2, box.height + 2},
                                     random_color(rng, false), hole, 7);
            break;
        }
        case 4: {
            Rect box = rect();
            canvas.draw_shadow(box, random_color(rng, false), snap_rounded_rect(box, canvas.scale, 8), 8,
                               float(rng() % 20 + 1), float(rng() % 6));
            break;
        }
        case 5: {
            uint32_t w = rng() % 300 + 1, h = rng() % 200 + 1;
            image.resize(size_t(w) * h * 4);
            for (uint8_t& b : image)
                b = uint8_t(rng());
            canvas.opacity = rng() % 2 ? 1.0f : 0.6f;
            canvas.draw_image(w, h, image, rect(), coord(width), coord(height));
            // Opacity is canvas state, so it is put back before the next operation draws.
            canvas.opacity = 1;
            break;
        }
        case 6: {
            // The mask may start up to 20 pixels outside the frame and be larger than it, which
            // makes clipping skip both leading and trailing mask bytes.
            DeviceRect r{int32_t(rng() % 300) - 20, int32_t(rng() % 200) - 20, 0, 0};
            r.x1 = r.x0 + int32_t(rng() % 400 + 1);
            r.y1 = r.y0 + int32_t(rng() % 300 + 1);
            mask.resize(size_t(r.width_dev()) * size_t(r.height_dev()));
            // About a third of the bytes are 0 and two ninths 255, so empty and full coverage,
            // where shortcuts are likely, turn up often among the partial values.
            for (uint8_t& b : mask)
                b = rng() % 3 == 0 ? 0 : rng() % 3 == 0 ? 255 : uint8_t(rng());
            canvas.fill_mask(r, mask, pack_color(random_color(rng, rng() % 2)), canvas.coverage_curve,
                             canvas.device_clip(rect()));
            break;
        }
        case 7: {
            std::string text;
            for (int i = 0; i < 40; ++i)
                text += char('!' + rng() % 90);
            canvas.draw_text(uint8_t(rng() % 2), rng() % 2, rng() % 2, text, float(rng() % 30 + 6),
                             coord(width), coord(height), random_color(rng, rng() % 2), rect());
            break;
        }
        case 8: {
            // Capturing reads pixels that earlier operations may still be holding back, so a
            // missing flush would put stale pixels in the snapshot and then draw them.
            snapshot.rect = canvas.capture_pixels(device_shape_rect(rect(), canvas.scale), snapshot.pixels);
            snapshot.scale = canvas.scale;
            canvas.draw_snapshot(snapshot, random_color(rng, false));
            break;
        }
        case 9: {
            Rect box = rect();
            snapshot.rect =
                canvas.capture_pixels(snap_rounded_rect(box, canvas.scale, 0).rect, snapshot.pixels);
            snapshot.scale = canvas.scale;
            // The progress-like argument runs over 0..1 with both ends possible, and the last one
            // over 0.9..1.0.
            canvas.draw_snapshot_scaled(theme, box, snapshot, 8, float(rng() % 100) / 99,
                                        0.9f + float(rng() % 11) / 100);
            break;
        }
        }
    }
}

} // namespace

TEST(PaintBandsThread, EveryRowOnceOnSlotsBelowTheThreadCount) {
    for (uint32_t threads : {1u, 2u, 3u, 8u, 50u})
        for (auto [y0, y1] : {std::pair{0, 1}, std::pair{0, 2}, std::pair{-5, 7}, std::pair{3, 1000}}) {
            // With a threshold of one pixel every non-empty range may be split, including ranges
            // with fewer rows than threads, such as 1 row for 50 threads.
            expect_rows_once({threads, 1}, y0, y1, 1);
            expect_rows_once({threads, PAINT_BANDS_MIN_PIXELS}, y0, y1, 10); // too small to split
        }
    int calls = 0;
    paint_row_bands({8, 1}, 5, 5, 100, [&](int32_t, int32_t, uint32_t) { ++calls; });
    EXPECT_EQ(calls, 0) << "no rows, no call";
}

TEST(PaintBandsThread, CallersOnSeveralThreadsTakeTurns) {
    std::vector<std::thread> callers;
    std::atomic<int> failures{0};
    // Four callers each ask for four threads at once, so the bands of one call must not get mixed
    // up with those of another.
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            for (int round = 0; round < 50; ++round) {
                std::vector<int> rows(300, 0); // written without atomics: bands never share a row
                paint_row_bands({4, 1}, 0, 300, 1, [&](int32_t from, int32_t to, uint32_t) {
                    for (int32_t y = from; y < to; ++y)
                        ++rows[size_t(y)];
                });
                // These plain reads rely on paint_row_bands returning only after its last band is
                // done.
                for (int v : rows)
                    if (v != 1) ++failures;
            }
        });
    for (std::thread& t : callers)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}

// The fast paths held to the slow one: random draw lists (fixed seeds)
// painted with the fills held back and painted band by band, on one thread
// or several, and each large operation split into bands on several threads,
// give pixel for pixel what painting every operation as it comes on the
// caller gives, at both scales and with padded rows.
TEST(PaintBandsThread, BandedPaintingMatchesOneBandOnRandomDrawLists) {
    FontSetRef fonts = dejavu_font_set();
    // The single-thread variant isolates holding fills back, the one with defer off isolates
    // splitting each operation, and the other two combine both.
    struct Variant {
        uint32_t threads;
        bool defer;
    } variants[] = {{1, true}, {2, true}, {3, false}, {8, true}};
    for (float scale : {1.0f, 2.0f})
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            const uint32_t w = 317, h = 203;
            const uint32_t wd = uint32_t(float(w) * scale), hd = uint32_t(float(h) * scale);
            // Five extra pixels per row make the stride differ from the width: 322 against 317 at
            // scale 1. Code that used the width to step between rows would drift.
            TestFrame one(wd, hd, scale, uint64_t(wd) + 5, fonts);
            one.renderer.paint_bands = {1, PAINT_BANDS_MIN_PIXELS};
            one.scramble(seed);
            // Saved so that every variant starts from the same background; translucent drawing
            // would differ otherwise.
            std::vector<uint32_t> start = one.pixels;
            {
                Canvas canvas = one.canvas();
                paint_random_frame(canvas, seed, float(w), float(h));
            }
            // A list that drew nothing would make all the comparisons below pass without testing
            // anything.
            ASSERT_GT(one.count_changed(start), 0u);
            for (const Variant& v : variants) {
                TestFrame banded(wd, hd, scale, uint64_t(wd) + 5, fonts);
                banded.renderer.paint_bands = {v.threads, 1};
                banded.pixels = start;
                {
                    Canvas canvas = banded.canvas();
                    canvas.defer_fills = v.defer;
                    paint_random_frame(canvas, seed, float(w), float(h));
                }
                ASSERT_EQ(banded.count_changed(one.pixels), 0u)
                    << "seed " << seed << ", scale " << scale << ", " << v.threads << " threads, "
                    << (v.defer ? "fills held back" : "fills as they come");
            }
        }
}

// Fills held back are painted before anything reads the frame or draws
// over it, and by the canvas's end; another canvas of the same renderer
// holds its own.
TEST(PaintBandsThread, HeldBackFillsArePaintedBeforeReadsAndAtTheEnd) {
    TestFrame frame(64, 32);
    frame.fill(rgb(0, 0, 0));
    std::vector<uint32_t> other_pixels(64 * 32, rgb(1, 2, 3));
    {
        Canvas canvas = frame.canvas();
        canvas.defer_fills = true;
        canvas.fill_rect_in_clip({0, 0, 10, 10}, Color{1, 0, 0, 1}, {}, canvas.bounds);
        // Reads the pixel memory directly, not through the canvas, so the look itself does not
        // trigger painting.
        EXPECT_EQ(frame.at(5, 5), rgb(0, 0, 0)) << "held back";
        Canvas other(other_pixels, 64, 32, 64, frame.renderer);
        other.defer_fills = true;
        other.clear(rgb(9, 9, 9), std::nullopt);
        other.flush();
        EXPECT_EQ(other_pixels[0], rgb(9, 9, 9));
        EXPECT_EQ(frame.at(5, 5), rgb(0, 0, 0)) << "the other canvas painted only its own";
        std::vector<uint32_t> captured;
        // The rectangle is given by its edges, so this reads 2 × 2 pixels inside the pending red
        // fill, and all four must already be red.
        canvas.capture_pixels({4, 4, 6, 6}, captured);
        EXPECT_EQ(captured, std::vector<uint32_t>(4, rgb(255, 0, 0)));
        // Nothing reads the frame after this fill, so only the end of the scope can paint it.
        canvas.fill_rect_in_clip({20, 0, 10, 10}, Color{0, 1, 0, 1}, {}, canvas.bounds);
    }
    EXPECT_EQ(frame.at(25, 5), rgb(0, 255, 0)) << "painted at the canvas's end";
}

// Text masks are cached with the window's coverage curve applied: the
// pixels are those of the raw mask blended through the curve.
TEST(CachedGlyphCurve, DrawsWhatTheRawMaskThroughTheCurveDraws) {
    FontSetRef fonts = dejavu_font_set();
    // A dark and a light background are tried because the curve is chosen from the background.
    for (Color background : {rgba8(0x15171cff), rgba8(0xe9ebefff)}) {
        TestFrame frame(60, 40, 2, 0, fonts);
        frame.renderer.coverage_curve = coverage_curve_for(background);
        frame.fill(pack_color(background));
        TestFrame reference(60, 40, 2, 0, fonts);
        reference.renderer.coverage_curve = frame.renderer.coverage_curve;
        reference.pixels = frame.pixels;
        const Color ink{0.8f, 0.85f, 0.9f, 0.9f};
        Canvas canvas = frame.canvas();
        canvas.draw_text(SLOT_MONOSPACE, false, false, "g", 13, 3.3f, 14, ink, canvas.bounds);
        EXPECT_NE(canvas.curve_tag, 0u);

        GlyphHandle g = fonts->glyph_advance(SLOT_MONOSPACE, false, 'g', 13);
        // The pen's 3.3 logical units are 6.6 device pixels at scale 2, which are split into a
        // whole column and a sub-pixel phase. The same split is needed here, or the reference
        // glyph would have a different shape or place.
        PenPosition pen = quantize_pen_x(3.3f, 2);
        GlyphKey raw_key{g.font, g.glyph, quarter_units(26), pen.phase, false, false};
        const GlyphImage* raw = rasterize_glyph(*fonts, raw_key, 26);
        ASSERT_NE(raw, nullptr);
        Canvas ref = reference.canvas();
        // The baseline is 14 · 2 = 28 device rows down, and the image's top is counted upwards
        // from it.
        DeviceRect r{pen.column + raw->left, 28 - raw->top, pen.column + raw->left + raw->width,
                     28 - raw->top + raw->height};
        // Here the curve is applied while blending the raw mask. Had the cached path applied it
        // twice, or not at all, partly covered pixels would differ.
        ref.fill_mask(r, raw->data, pack_color(ink), ref.coverage_curve, ref.frame_rect());
        EXPECT_EQ(frame.count_changed(reference.pixels), 0u);
    }
}
