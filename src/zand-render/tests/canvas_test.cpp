/*
 * Draws into in-memory frames and compares the pixels with what the conversions, clips, colours
 * and caches should give. Several tests share one path: build a TestFrame, copy its pixels, take a
 * Canvas from it, draw, then count the pixels that differ from the copy. The table from
 * every_operation feeds three tests, so an operation added there is also tried with a transparent
 * colour, with zero opacity and on a canvas of no size. The WindowRenderer tests use a memory
 * window to check creation, reference counts and resizing. The static_asserts at the end keep
 * logical and device rectangles apart at compile time.
 */
#include "test_frame.h"
#include "zand-render/canvas.h"
#include "zand-render/theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <type_traits>

using namespace zand::render;
using namespace zand::render::test;

namespace {
// Fed in as coordinates, sizes and colour channels to pin down what the conversions make of values
// that have no integer counterpart.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// Which device columns of row `y` differ from `background`.
std::vector<int32_t> changed_columns(const TestFrame& frame, int32_t y, uint32_t background) {
    // Columns come out in ascending order, so a test can compare the result with a literal list; a
    // shape covering device columns 1 and 2 gives {1, 2}.
    std::vector<int32_t> columns;
    for (int32_t x = 0; x < int32_t(frame.width); ++x)
        if (frame.at(x, y) != background) columns.push_back(x);
    return columns;
}

// Every shape operation of the canvas, drawing `color` somewhere in a 40 × 30
// frame with the given clip.
using Draw = std::function<void(Canvas&, const Color&, const Rect& clip)>;
// The theme is static so that the last lambda can use it without a capture and it outlives the
// returned table. That lambda writes to it on each call, so its colours carry over from one call
// to the next.
std::vector<std::pair<const char*, Draw>> every_operation() {
    static Theme theme;
    return {
        {"fill_rect_in_clip", [](Canvas& c, const Color& k, const Rect& clip) {
             c.fill_rect_in_clip({2, 2, 20, 10}, k, {3, 0, 3, 0}, clip);
         }},
        {"fill_rounded_rect", [](Canvas& c, const Color& k, const Rect&) {
             c.fill_rounded_rect({2, 2, 20, 10}, k, {{5, 5, 15, 8}, 1}, 4);
         }},
        {"round_corners", [](Canvas& c, const Color& k, const Rect&) { c.round_corners({1, 1, 30, 25}, k); }},
        {"draw_shadow", [](Canvas& c, const Color& k, const Rect&) {
             c.draw_shadow({8, 8, 20, 10}, k, std::nullopt, 4, 6, 2);
         }},
        {"stroke_shapes", [](Canvas& c, const Color& k, const Rect& clip) {
             // One line and one circle go in together, so a single call covers both kinds of
             // shape. Both lie inside the 40 × 30 frame.
             Shape shapes[] = {line_shape(3, 3, 20, 12), circle_shape(30, 20, 4)};
             c.stroke_shapes(shapes, k, clip, 1.5f);
         }},
        {"draw_image", [](Canvas& c, const Color& k, const Rect& clip) {
             // The colour's alpha stands for the canvas opacity here.
             float saved = c.opacity;
             // draw_image takes no colour, so a transparent colour is turned into zero opacity.
             // The old value is put back below because one canvas may run through the whole table,
             // as it does in BadInputDrawsNothingAndNeverAborts.
             c.opacity *= k.a;
             // Four bytes for each of the 10 × 5 pixels, which is the length that blit_rgba
             // insists on for such an image.
             std::vector<uint8_t> image(4 * 10 * 5, 200);
             c.draw_image(10, 5, image, clip, 3, 4);
             c.opacity = saved;
         }},
        {"draw_snapshot_scaled ring and shadow", [](Canvas& c, const Color& k, const Rect&) {
             // Ring and shadow get the same colour because a visible one of the two would change
             // the frame and defeat the transparent variant.
             theme.colors[THEME_BOX_RING] = k;
             theme.colors[THEME_BOX_SHADOW] = k;
             c.draw_snapshot_scaled(theme, {5, 5, 20, 12}, {}, 3, 1, 0.98f);
         }},
    };
}
} // namespace

TEST(Canvas, TransparentColourOrZeroOpacityLeavesTheFrameUnchanged) {
    // Variant 0 has a colour with alpha 0 on an opaque canvas, variant 1 an opaque colour on a
    // canvas with opacity 0. Either has to be enough on its own to stop the drawing.
    for (auto& [name, draw] : every_operation()) {
        for (int variant = 0; variant < 2; ++variant) {
            TestFrame frame(40, 30);
            // Scrambled pixels reveal a write that a uniform ground could hide, such as one that
            // stores the value already there.
            frame.scramble(3);
            std::vector<uint32_t> before = frame.pixels;
            Canvas canvas = frame.canvas();
            Color color{1, 0.5f, 0.2f, variant == 0 ? 0.0f : 1.0f};
            if (variant == 1) canvas.opacity = 0;
            draw(canvas, color, canvas.bounds);
            EXPECT_EQ(frame.count_changed(before), 0u) << name << " variant " << variant;
            // Nothing may be rasterized for an invisible shape either: an entry here would mean
            // that the check for transparency comes after the mask work.
            EXPECT_TRUE(frame.renderer.mask_cache.current.empty()) << name;
        }
        // The same operation with a visible colour does draw: the table is live.
        TestFrame frame(40, 30);
        std::vector<uint32_t> before = frame.pixels;
        Canvas canvas = frame.canvas();
        draw(canvas, {1, 1, 1, 1}, canvas.bounds);
        EXPECT_GT(frame.count_changed(before), 0u) << name;
    }
}

TEST(Canvas, AClipThatMissesTheCanvasClipDrawsNothing) {
    for (auto& [name, draw] : every_operation()) {
        // Only these three lambdas use the clip they are given; the others ignore it and would
        // draw. The names are const char*, so they go through string_view to compare the text and
        // not the pointers.
        if (std::string_view(name) != "fill_rect_in_clip" && std::string_view(name) != "stroke_shapes" &&
            std::string_view(name) != "draw_image")
            continue;
        TestFrame frame(40, 30);
        std::vector<uint32_t> before = frame.pixels;
        Canvas canvas = frame.canvas();
        // The canvas clip ends at x = 20 and the given one starts at 25. Each covers part of the
        // frame, so an operation that honours just one of them would still draw.
        canvas.clip = {0, 0, 20, 30};
        draw(canvas, {1, 1, 1, 1}, {25, 0, 10, 30});
        EXPECT_EQ(frame.count_changed(before), 0u) << name;
    }
}

TEST(Canvas, ShapesRoundTheirEdgesAndClipsWiden) {
    // At scale 1.5, x = 1 and width 1 is 1.5 to 3.0 in device pixels.
    TestFrame frame(8, 2, 1.5f);
    Canvas canvas = frame.canvas();
    // Shape edges round to the nearest pixel: 1.5 becomes 2 and 3.0 stays 3, which leaves column 2
    // alone.
    canvas.fill_rect_in_clip({1, 0, 1, 1}, {1, 1, 1, 1}, {}, canvas.bounds);
    EXPECT_EQ(changed_columns(frame, 0, 0), (std::vector<int32_t>{2}));
    // As a clip the same rectangle covers columns 1 and 2.
    frame.fill(0);
    // The rectangle is 0 to 7.5 in device pixels and rounds to all 8 columns, so the clip alone
    // decides the result. Clip edges round outwards: 1.5 goes down to 1 and 3.0 stays 3.
    canvas.fill_rect_in_clip({0, 0, 5, 1}, {1, 1, 1, 1}, {}, {1, 0, 1, 1});
    EXPECT_EQ(changed_columns(frame, 0, 0), (std::vector<int32_t>{1, 2}));
    // A DeviceRect holds left, top, right and bottom, not a size. The bottom is 1 × 1.5 = 1.5,
    // rounded up to 2.
    EXPECT_EQ(canvas.device_clip({1, 0, 1, 1}), (DeviceRect{1, 0, 3, 2}));
}

TEST(Canvas, Conversions) {
    // `shape` is the result of rounding each edge to the nearest pixel, `clip` that of rounding
    // left and top down and right and bottom up. In the third case both logical edges are −2.5:
    // the shape is empty at −3, but the clip runs from −3 to −2 and still covers a column. In the
    // fifth case −INF + INF is NaN, so the right edge becomes 0 and not INT32_MAX.
    struct Case {
        Rect rect;
        float scale;
        DeviceRect shape, clip;
    } cases[] = {
        {{1, 1, 1, 1}, 1.5f, {2, 2, 3, 3}, {1, 1, 3, 3}},
        // Halves away from zero, also below zero.
        {{-0.5f, 0.5f, 2, 2}, 1, {-1, 1, 2, 3}, {-1, 0, 2, 3}},
        {{-2.5f, 0, 0, 0}, 1, {-3, 0, -3, 0}, {-3, 0, -2, 0}},
        // NaN gives 0; infinities and huge values saturate.
        {{NaN, 0, 10, NaN}, 1, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {{-INF, 0, INF, 1e20f}, 1, {INT32_MIN, 0, 0, INT32_MAX}, {INT32_MIN, 0, 0, INT32_MAX}},
        {{1e10f, -1e10f, 1, 1}, 2, {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(device_shape_rect(c.rect, c.scale), c.shape) << c.rect.x << " " << c.rect.width;
        EXPECT_EQ(device_clip_rect(c.rect, c.scale), c.clip) << c.rect.x << " " << c.rect.width;
    }
    // A canvas clip with a NaN edge yields the given edge; sizes are at least 0.
    EXPECT_EQ(intersect_clip({NaN, 0, 10, 10}, {2, 3, 4, 5}), (Rect{2, 3, 4, 5}));
    // The left edge is max(0, 20) = 20 and the right edge min(10, 24) = 10. The difference of −10
    // becomes a width of 0, while the height stays 8 − 3 = 5.
    EXPECT_EQ(intersect_clip({0, 0, 10, 10}, {20, 3, 4, 5}), (Rect{20, 3, 0, 5}));
}

TEST(Canvas, PackColor) {
    // Channels are clamped to 0 to 1 and packed as alpha, red, green, blue from the top byte down.
    // 0.5 × 255 = 127.5 rounds to 0x80.
    EXPECT_EQ(pack_color({1.2f, -0.1f, 0.5f, 1}), 0xFFFF0080u);
    EXPECT_EQ(pack_color({NaN, 1, NaN, NaN}), 0x0000FF00u);
    // rgba8 reads its alpha from the lowest byte, whereas the packed pixel has it in the highest,
    // so FF moves from the end to the front.
    EXPECT_EQ(pack_color(rgba8(0x15171cff)), 0xFF15171Cu);
    // Shape colours take the opacity into their alpha; nothing when it is not above 0.
    EXPECT_EQ(pack_shape_color({0, 0, 0, 0.2f}, 0.5f), 26u << 24);
    // Alpha 2 is clamped to 1. In the line above, 0.2 × 0.5 × 255 = 25.5 rounds to 26.
    EXPECT_EQ(pack_shape_color({1, 1, 1, 2}, 1), 0xFFFFFFFFu);
    EXPECT_EQ(pack_shape_color({1, 1, 1, 0.5f}, 0), std::nullopt);
    // A NaN alpha has to count as not above 0. A test written as `alpha <= 0` would be false for
    // NaN and let it through.
    EXPECT_EQ(pack_shape_color({1, 1, 1, NaN}, 1), std::nullopt);
}

TEST(Canvas, ClearWithoutHoleCoversTheRowPadding) {
    // Rows are 8 pixels apart though only 5 are visible, so the loop below also visits the three
    // padding pixels of each row. The expected value shows that clear sets the alpha to FF
    // whatever the colour holds.
    TestFrame frame(5, 3, 1, 8);
    frame.fill(0x12345678u);
    Canvas canvas = frame.canvas();
    canvas.clear(0x00ABCDEFu, std::nullopt);
    for (uint32_t p : frame.pixels)
        ASSERT_EQ(p, 0xFFABCDEFu);
}

TEST(Canvas, ClearWithAHoleSteppedAtItsCorners) {
    TestFrame frame(12, 10);
    Canvas canvas = frame.canvas();
    // The hole spans columns 2 to 9 and rows 2 to 8, as its right and bottom edges are exclusive.
    // Clear leaves the pixels in the hole as they were, here 0.
    canvas.clear(0x000000FFu, DeviceRoundedRect{{2, 2, 10, 9}, 2});
    const char* expected[] = {
        "############", //
        "############", //
        "####....####", // the top two rows keep two more pixels on each side
        "####....####", //
        "##........##", //
        "##........##", //
        "##........##", //
        "####....####", // and so do the bottom two
        "####....####", //
        "############", //
    };
    for (int32_t y = 0; y < 10; ++y) {
        std::string got;
        for (int32_t x = 0; x < 12; ++x)
            got += frame.at(x, y) == 0xFF0000FFu ? '#' : frame.at(x, y) == 0 ? '.' : '?';
        // A dot is an untouched pixel and a hash a cleared one. A question mark stands for any
        // other value, so a blended corner would show up in the message.
        EXPECT_EQ(got, expected[y]) << "row " << y;
    }
}

TEST(Canvas, CoverageCurve) {
    struct Case {
        Color background;
        uint8_t at64, at128;
    } cases[] = {
        {{1, 1, 1, 1}, 69, 137},                     // light: γ 1.1
        {{0.5f, 0.5f, 0.5f, 1}, 69, 137},            // L = 0.5 counts as light
        {{0, 0, 0, 1}, 77, 148},                     // dark: γ 1.25
        {rgba8(0x15171cff), 77, 148},                // zand-night
        {rgba8(0xe9ebefff), 69, 137},                // zand-day
    };
    for (const Case& c : cases) {
        CoverageCurve curve = coverage_curve_for(c.background);
        // The ends stay fixed: no coverage leaves a pixel alone and full coverage gives the full
        // colour. Between them the curve may not fall, or a pixel with more ink could come out
        // fainter than its neighbour.
        EXPECT_EQ(curve[0], 0);
        EXPECT_EQ(curve[255], 255);
        EXPECT_EQ(curve[64], c.at64) << c.background.r;
        EXPECT_EQ(curve[128], c.at128) << c.background.r;
        for (int i = 1; i < 256; ++i)
            EXPECT_GE(curve[i], curve[i - 1]);
    }
}

TEST(WindowRenderer, CreationFailureReturnsThePresentersErrorAndReleasesItsReferences) {
    auto window = std::make_shared<MemoryWindow>(10, 10, 2.0);
    // Makes the window fail when it is asked for a surface, so creation stops after the window and
    // the fonts have been passed in.
    window->surface_error = Error::from_string("no surface");
    FontSetRef fonts = FontSet::create();
    ASSERT_EQ(window.use_count(), 1);
    ASSERT_EQ(fonts->ref_count(), 1u);
    auto renderer = WindowRenderer::create(window, {0, 0, 0, 1}, fonts);
    ASSERT_FALSE(renderer.has_value());
    EXPECT_EQ(renderer.error().message(), "no surface");
    // `renderer` is still alive here, so these counts show that the failed result itself holds on
    // to neither object.
    EXPECT_EQ(window.use_count(), 1);
    EXPECT_EQ(fonts->ref_count(), 1u);
}

TEST(WindowRenderer, CreationSetsCurveBackgroundScaleAndCacheLimit) {
    auto window = std::make_shared<MemoryWindow>(10, 10, 1.25);
    FontSetRef fonts = FontSet::create();
    {
        // The inner block ends the renderer's life before the reference counts are checked again
        // below it.
        auto renderer = WindowRenderer::create(window, rgba8(0xe9ebefff), fonts);
        ASSERT_TRUE(renderer.has_value());
        EXPECT_EQ(renderer->coverage_curve, coverage_curve_for(rgba8(0xe9ebefff)));
        EXPECT_EQ(renderer->background, 0xFFE9EBEFu);
        EXPECT_EQ(renderer->scale, 1.25f);
        EXPECT_EQ(renderer->mask_cache.limit, 524'288u);
        EXPECT_EQ(renderer->mask_cache.bytes, 0u);
        EXPECT_FALSE(renderer->clear_hole.has_value());
        // One reference is the test's own. The renderer with all that it owns adds exactly one to
        // the window and one to the fonts.
        EXPECT_EQ(window.use_count(), 2);
        EXPECT_EQ(fonts->ref_count(), 2u);
        // A frame: the buffer of the window's size, cleared, presented.
        auto buffer = renderer->surface->buffer();
        ASSERT_TRUE(buffer.has_value());
        EXPECT_EQ(buffer->pixels.size(), 100u);
        Canvas canvas(buffer->pixels, buffer->width_dev, buffer->height_dev, buffer->width_dev, *renderer);
        // Bounds are logical: 10 device pixels at scale 1.25 make 10 / 1.25 = 8.
        EXPECT_EQ(canvas.bounds, (Rect{0, 0, 8, 8}));
        canvas.clear(renderer->background, std::nullopt);
        EXPECT_EQ(buffer->pixels[99], 0xFFE9EBEFu);
        EXPECT_TRUE(renderer->surface->present({}).has_value());
        // The mask cache outlives the frame: the next frame reuses the icon.
        Shape icon[] = {circle_shape(4, 4, 2)};
        canvas.stroke_shapes(icon, {1, 1, 1, 1}, canvas.bounds, 1);
        Canvas next(buffer->pixels, buffer->width_dev, buffer->height_dev, buffer->width_dev, *renderer);
        next.stroke_shapes(icon, {1, 1, 1, 1}, next.bounds, 1);
        // Two canvases stroked the same circle, but only the first had to rasterize it: the cache
        // belongs to the renderer and not to the canvas.
        EXPECT_EQ(renderer->mask_cache.rasterized, 1u);
        // A resize hands out the buffer of the new size; one the presenter
        // refuses is reported, not hidden.
        ASSERT_TRUE(renderer->surface->resize(20, 15).has_value());
        EXPECT_EQ(renderer->surface->buffer()->pixels.size(), 300u);
        // The downcast relies on MemoryWindow handing out a MemorySurface. With the error set, the
        // next resize has to pass it on.
        static_cast<MemorySurface&>(*renderer->surface).resize_error = Error::from_errno(ENOMEM, "resize");
        EXPECT_FALSE(renderer->surface->resize(20, 20).has_value());
    }
    // Dropping the renderer releases both references.
    EXPECT_EQ(window.use_count(), 1);
    EXPECT_EQ(fonts->ref_count(), 1u);
}

TEST(Canvas, BadInputDrawsNothingAndNeverAborts) {
    Shape nan_line[] = {line_shape(NaN, NaN, NaN, NaN)};
    Shape long_line[] = {line_shape(-1e6f, 5, 1e6f, 5)};
    Shape huge_line[] = {line_shape(-1e30f, 5, 1e30f, 5)};
    // The infinite rectangle draws nothing because its right edge, −INF + INF, is NaN and becomes
    // 0, so it ends where the frame begins. The rectangle from −1e20 with size 2e20 has its edges
    // saturated on both sides of the frame and therefore fills it.
    struct Case {
        const char* what;
        std::function<void(Canvas&)> draw;
        std::optional<bool> draws; // none: only that it returns
    } cases[] = {
        {"NaN rectangle", [](Canvas& c) { c.fill_rect_in_clip({NaN, 0, 10, 10}, {1, 1, 1, 1}, {}, c.bounds); }, false},
        {"NaN size", [](Canvas& c) { c.fill_rect_in_clip({0, 0, NaN, 10}, {1, 1, 1, 1}, {}, c.bounds); }, false},
        {"empty rectangle", [](Canvas& c) { c.fill_rect_in_clip({5, 5, 0, 10}, {1, 1, 1, 1}, {}, c.bounds); }, false},
        {"negative size", [](Canvas& c) { c.fill_rect_in_clip({5, 5, -3, 10}, {1, 1, 1, 1}, {}, c.bounds); }, false},
        {"empty shadow box", [](Canvas& c) { c.draw_shadow({5, 5, 0, 0}, {0, 0, 0, 1}, std::nullopt, 2, 4, 0); },
         false},
        {"clip outside the frame",
         [](Canvas& c) { c.fill_rect_in_clip({0, 0, 10, 10}, {1, 1, 1, 1}, {}, {100, 100, 5, 5}); }, false},
        {"NaN stroke", [&](Canvas& c) { c.stroke_shapes(nan_line, {1, 1, 1, 1}, c.bounds, 2); }, false},
        {"infinite rectangle saturates",
         [](Canvas& c) { c.fill_rect_in_clip({-INF, -INF, INF, INF}, {1, 1, 1, 1}, {}, c.bounds); }, false},
        {"huge rectangle saturates",
         [](Canvas& c) { c.fill_rect_in_clip({-1e20f, -1e20f, 2e20f, 2e20f}, {1, 1, 1, 1}, {9, 9, 9, 9}, c.bounds); },
         true},
        {"huge rounded rectangle",
         [](Canvas& c) { c.fill_rect_in_clip({-1e9f, -1e9f, 2e9f, 2e9f}, {1, 1, 1, 1}, {9, 9, 9, 9}, c.bounds); },
         true},
        {"huge shadow",
         [](Canvas& c) { c.draw_shadow({-1e20f, -1e20f, 2e20f, 2e20f}, {0, 0, 0, 1}, std::nullopt, 5, 1e30f, 1e30f); },
         true},
        {"long stroke", [&](Canvas& c) { c.stroke_shapes(long_line, {1, 1, 1, 1}, c.bounds, 2); }, true},
        {"huge stroke", [&](Canvas& c) { c.stroke_shapes(huge_line, {1, 1, 1, 1}, c.bounds, 2); }, std::nullopt},
        {"negative radii",
         [](Canvas& c) { c.fill_rect_in_clip({2, 2, 10, 10}, {1, 1, 1, 1}, {-5, -5, -5, -5}, c.bounds); }, true},
        {"huge image position",
         [](Canvas& c) {
             // 2 × 2 pixels of four bytes each. The position is beyond the int32_t range, so it
             // has to saturate and not overflow.
             std::vector<uint8_t> image(4 * 4, 255);
             c.draw_image(2, 2, image, c.bounds, 3e9f, -3e9f);
         },
         false},
        {"hole at the ends of the range",
         [](Canvas& c) {
             // The hole is 2³² − 1 wide, more than an int32_t holds, so its width must not be
             // computed in that type. With the square steps of the hole test, rows from 0 on lie
             // in the bottom corner band and the hole keeps only column −1 there, which leaves the
             // frame to be filled.
             c.fill_device_rect({0, 0, 30, 30}, 0xFFFFFFFFu, c.frame_rect(),
                                DeviceRoundedRect{{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, INT32_MAX});
         },
         true},
    };
    for (const Case& c : cases) {
        TestFrame frame(30, 30);
        std::vector<uint32_t> before = frame.pixels;
        Canvas canvas = frame.canvas();
        c.draw(canvas);
        // This asks whether the case has an expectation at all; the expected answer itself is
        // `*c.draws`. A case without one passes as soon as its draw returns.
        if (c.draws) {
            EXPECT_EQ(frame.count_changed(before) > 0, *c.draws) << c.what;
        }
    }
    // A canvas of no size takes every operation without drawing.
    TestFrame empty(0, 0);
    // One canvas serves the whole table here, which is why no operation may leave its opacity
    // changed.
    Canvas canvas = empty.canvas();
    canvas.clear(0xFF000000u, std::nullopt);
    canvas.clear(0xFF000000u, DeviceRoundedRect{{0, 0, 5, 5}, 1});
    for (auto& [name, draw] : every_operation())
        draw(canvas, {1, 1, 1, 1}, canvas.bounds);
}

TEST(CanvasDeathTest, AMaskOrImageShorterThanItsRectangleIsABrokenInvariant) {
    // In this style the child process starts the test binary anew and runs up to the death
    // statement, so it does not depend on forking a process that has other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TestFrame frame(10, 10);
    Canvas canvas = frame.canvas();
    // 99 bytes, one short of a 5 × 5 image. The mask below gets 24 of the 25 bytes it needs, so
    // both calls test the exact boundary.
    std::vector<uint8_t> bytes(4 * 5 * 5 - 1);
    EXPECT_DEATH(canvas.fill_mask({0, 0, 5, 5}, std::span(bytes).first(24), 0xFFFFFFFFu, identity_curve(),
                                  canvas.frame_rect()),
                 "coverage mask shorter");
    EXPECT_DEATH(canvas.blit_rgba({0, 0, 5, 5}, bytes, 255, canvas.frame_rect()), "image shorter");
    // Off the frame the invariant holds all the same: it is the caller's bug.
    EXPECT_DEATH(canvas.fill_mask({50, 50, 55, 55}, {}, 0xFFFFFFFFu, identity_curve(), canvas.frame_rect()),
                 "coverage mask shorter");
}

// Logical and device rectangles never pass for each other without a
// conversion that names the scale.
static_assert(!std::is_convertible_v<Rect, DeviceRect>);
static_assert(!std::is_convertible_v<DeviceRect, Rect>);
// Stricter than the two lines above: even an explicit construction from the other type is ruled
// out.
static_assert(!std::is_constructible_v<DeviceRect, Rect>);
static_assert(!std::is_constructible_v<Rect, DeviceRect>);
// Each of these puts the wrong kind of rectangle in one position and leaves the other arguments
// right. Taking the address in decltype works only while the method has a single overload.
static_assert(!std::is_invocable_v<decltype(&Canvas::fill_device_rect), Canvas&, Rect, uint32_t, DeviceRect,
                                   std::optional<DeviceRoundedRect>>);
static_assert(!std::is_invocable_v<decltype(&Canvas::fill_device_rect), Canvas&, DeviceRect, uint32_t, Rect,
                                   std::optional<DeviceRoundedRect>>);
static_assert(!std::is_invocable_v<decltype(&Canvas::fill_rect_in_clip), Canvas&, DeviceRect, Color, CornerRadii,
                                   Rect>);
static_assert(!std::is_invocable_v<decltype(&Canvas::fill_rect_in_clip), Canvas&, Rect, Color, CornerRadii,
                                   DeviceRect>);
// Here the rectangles are right and the corner radii are the wrong type, because CornerRadii
// belongs to logical coordinates.
static_assert(!std::is_invocable_v<decltype(&Canvas::fill_device_rounded_rect), Canvas&, DeviceRect, CornerRadii,
                                   uint32_t, DeviceRect, std::optional<DeviceRoundedRect>>);
// The counterparts that must compile. Without them a changed parameter list would make the
// refusals above hold for the wrong reason.
static_assert(std::is_invocable_v<decltype(&Canvas::fill_device_rect), Canvas&, DeviceRect, uint32_t, DeviceRect,
                                  std::optional<DeviceRoundedRect>>);
static_assert(std::is_invocable_v<decltype(&Canvas::fill_rect_in_clip), Canvas&, Rect, Color, CornerRadii, Rect>);
