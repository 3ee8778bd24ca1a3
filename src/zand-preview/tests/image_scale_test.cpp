// The box rule of the resamplers, held against a plain model of it, and the
// split of scale_image_rgba over threads.

#include "zand-preview/image/image_scale.h"

#include <gtest/gtest.h>

#include <random>

using namespace zand::preview;

namespace {

// The caller must pass w * h * 4 bytes, row by row in RGBA order; nothing here checks it.
RgbaImage image_of(uint32_t w, uint32_t h, std::vector<uint8_t> pixels) { return RgbaImage{std::move(pixels), w, h}; }

RgbaImage random_image(std::mt19937& rng, uint32_t w, uint32_t h) {
    RgbaImage img{std::vector<uint8_t>(size_t(w) * h * 4), w, h};
    // Each byte takes one draw, and every fourth is an alpha. Draws with v % 4 of 2 or 3 keep
    // their low byte, which is then never 0, so only the first case makes transparent pixels.
    // Those keep random colours, so a scaler that let hidden colour through would differ from the
    // model.
    for (size_t i = 0; i < img.pixels.size(); ++i) {
        uint32_t v = rng();
        // A quarter of the pixels fully transparent, some fully opaque.
        img.pixels[i] = uint8_t(i % 4 != 3 ? v : (v % 4 == 0 ? 0 : v % 4 == 1 ? 255 : v));
    }
    return img;
}

// The rule written out pixel by pixel, as plainly as it reads.
RgbaImage model_scale(const RgbaImage& src, uint32_t w, uint32_t h) {
    // A target side of 0 is treated as 1, which also keeps the divisions below from dividing by
    // zero.
    w = std::max<uint32_t>(w, 1);
    h = std::max<uint32_t>(h, 1);
    RgbaImage out{std::vector<uint8_t>(size_t(w) * h * 4), w, h};
    // Gives the half-open range of source positions that target position o covers, for n source
    // and c target positions. With n = 7 and c = 3 the ranges are [0,2), [2,4) and [4,7). When the
    // axis grows, rounding can make both ends equal, as for o = 1, n = 2, c = 4, where both are 0;
    // b0 + 1 then keeps one pixel in the box.
    auto box = [](uint64_t o, uint64_t n, uint64_t c) {
        uint64_t b0 = o * n / c;
        return std::pair<uint64_t, uint64_t>(b0, std::min(n, std::max((o + 1) * n / c, b0 + 1)));
    };
    // One shrinking axis is enough to choose averaging. The other axis may grow at the same time;
    // its boxes are then one pixel long, which repeats pixels.
    bool shrink = w < src.width || h < src.height;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* o = &out.pixels[(size_t(y) * w + x) * 4];
            if (!shrink) {
                // Without shrinking, the nearest source pixel at or before the position is copied
                // unchanged, so a transparent pixel keeps its colour here. From 2 to 4 columns, x
                // = 0, 1, 2, 3 read columns 0, 0, 1, 1. The 64-bit casts keep the products from
                // wrapping.
                const uint8_t* p = &src.pixels[(size_t(uint64_t(src.height) * y / h) * src.width + uint64_t(x) * src.width / w) * 4];
                std::copy_n(p, 4, o);
                continue;
            }
            auto [x0, x1] = box(x, src.width, w);
            auto [y0, y1] = box(y, src.height, h);
            uint64_t r = 0, g = 0, b = 0, a = 0;
            for (uint64_t sy = y0; sy < y1; ++sy)
                for (uint64_t sx = x0; sx < x1; ++sx) {
                    const uint8_t* p = &src.pixels[(sy * src.width + sx) * 4];
                    // Colours are weighted by alpha, so a fully transparent pixel adds nothing to
                    // them.
                    r += p[0] * p[3], g += p[1] * p[3], b += p[2] * p[3], a += p[3];
                }
            // Colour is divided by the alpha sum, alpha by the number of pixels. Opaque red beside
            // transparent blue gives r = 65025 / 255 = 255 and alpha 255 / 2 = 127, rounded down.
            // A box with no alpha at all becomes transparent black, without a division by zero.
            o[0] = a ? uint8_t(r / a) : 0;
            o[1] = a ? uint8_t(g / a) : 0;
            o[2] = a ? uint8_t(b / a) : 0;
            o[3] = uint8_t(a / ((x1 - x0) * (y1 - y0)));
        }
    return out;
}

} // namespace

TEST(ImageScale, RuleCases) {
    const std::vector<uint8_t> red = {255, 0, 0, 255}, clear_blue = {0, 0, 255, 0};
    struct Case {
        const char* what;
        RgbaImage source;
        uint32_t w, h;
        std::vector<uint8_t> expected;
    };
    std::vector<uint8_t> solid4x4;
    for (int i = 0; i < 16; ++i) solid4x4.insert(solid4x4.end(), {10, 200, 30, 255});
    // The expected values rely on rounding down: in the 3x1 case the second box averages 20 and 41
    // to 30, and in the 4x1 case 50 and 51 give 50, the same as 0 and 100.
    Case cases[] = {
        {"one colour 4x4 to 2x2", image_of(4, 4, solid4x4), 2, 2, {10, 200, 30, 255, 10, 200, 30, 255, 10, 200, 30, 255, 10, 200, 30, 255}},
        {"transparent lends no colour", image_of(2, 1, {255, 0, 0, 255, 0, 0, 255, 0}), 1, 1, {255, 0, 0, 127}},
        {"transparent box is transparent black", image_of(2, 1, {9, 9, 9, 0, 7, 7, 7, 0}), 1, 1, {0, 0, 0, 0}},
        {"3x1 to 2x1 boxes [0,1) and [1,3)", image_of(3, 1, {10, 0, 0, 255, 20, 0, 0, 255, 41, 0, 0, 255}), 2, 1, {10, 0, 0, 255, 30, 0, 0, 255}},
        {"2x2 to 4x4 repeats", image_of(2, 2, {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4}), 4, 4,
         {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2,
          3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4}},
        {"4x1 to 2x3 averages across, repeats down", image_of(4, 1, {0, 0, 0, 255, 100, 0, 0, 255, 50, 0, 0, 255, 51, 0, 0, 255}), 2, 3,
         {50, 0, 0, 255, 50, 0, 0, 255, 50, 0, 0, 255, 50, 0, 0, 255, 50, 0, 0, 255, 50, 0, 0, 255}},
        {"0x5 gives 1x5", image_of(1, 1, red), 0, 5, {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255}},
    };
    (void)clear_blue;
    for (const Case& c : cases) {
        RgbaImage out = scale_image_rgba(c.source, c.w, c.h);
        EXPECT_EQ(out.width, std::max<uint32_t>(c.w, 1)) << c.what;
        EXPECT_EQ(out.pixels, c.expected) << c.what;
    }
}

TEST(ImageScale, EveryResamplerFollowsTheModel) {
    std::mt19937 rng(5);
    for (int i = 0; i < 60; ++i) {
        // Source sides run from 1 to 40 and target sides from 0 to 49, so the rounds can include
        // zero targets, growth, and one axis growing while the other shrinks.
        uint32_t sw = 1 + rng() % 40, sh = 1 + rng() % 40;
        uint32_t w = rng() % 50, h = rng() % 50;
        RgbaImage src = random_image(rng, sw, sh);
        RgbaImage expected = model_scale(src, w, h);
        EXPECT_EQ(scale_image_rgba(src, w, h, 1).pixels, expected.pixels) << sw << "x" << sh << " to " << w << "x" << h;
        // The two resamplers below are tried only where neither axis grows and no side is 0. The
        // boxes then meet without overlapping, so each source pixel belongs to exactly one of
        // them.
        if (w == 0 || h == 0 || w > sw || h > sh) continue;

        RowDownscaler rows(sw, sh, w, h);
        for (uint32_t y = 0; y < sh; ++y)
            rows.push_row(std::span<const uint8_t>(src.pixels).subspan(size_t(y) * sw * 4, size_t(sw) * 4));
        // Rows past the last are not used.
        rows.push_row(std::span<const uint8_t>(src.pixels).first(size_t(sw) * 4));
        // finish() is called on an rvalue: the downscaler is used up by it and takes no more rows.
        EXPECT_EQ(std::move(rows).finish().value().pixels, expected.pixels);

        // The grid takes pixels in any order.
        std::vector<uint32_t> columns = box_index_map(w, sw), row_map = box_index_map(h, sh);
        // The cells are running sums, so they have to start at zero.
        std::vector<BoxCell> grid(size_t(w) * h, BoxCell{0, 0, 0, 0});
        for (uint32_t y = sh; y-- > 0;)
            for (uint32_t x = 0; x < sw; ++x) {
                const uint8_t* p = &src.pixels[(size_t(y) * sw + x) * 4];
                // The maps go from source to target position, the reverse of the model's boxes, so
                // a pixel finds its cell without a search.
                BoxCell& cell = grid[size_t(row_map[y]) * w + columns[x]];
                cell.r += p[0] * p[3], cell.g += p[1] * p[3], cell.b += p[2] * p[3], cell.a += p[3];
            }
        // The cells hold no pixel count, so the source and target sizes are passed along to give
        // each box its area for the alpha average.
        EXPECT_EQ(finish_box_grid(grid, sw, sh, w, h).pixels, expected.pixels);
    }
}

TEST(ImageScale, BoxIndexMapAndMissingRows) {
    // Arguments are target count, then source count; entry i is the box that source position i
    // falls in. For 3 and 7 the boxes are [0,2), [2,4) and [4,7), hence two, two and three
    // entries.
    EXPECT_EQ(box_index_map(2, 3), (std::vector<uint32_t>{0, 1, 1}));
    EXPECT_EQ(box_index_map(3, 7), (std::vector<uint32_t>{0, 0, 1, 1, 2, 2, 2}));
    RowDownscaler rows(5, 4, 2, 2);
    std::vector<uint8_t> row(20, 255);
    // Three of the four rows announced to the constructor. finish() must then report an error
    // instead of returning a picture averaged from partial boxes.
    for (int i = 0; i < 3; ++i) rows.push_row(row);
    auto finished = std::move(rows).finish();
    ASSERT_FALSE(finished.has_value());
    EXPECT_EQ(finished.error().text(), "File is incomplete");
}

TEST(ImageScaleThreads, WorkerCountAndSamePixelsOnAnyCount) {
    // The last argument is capped at 8, and no value means one worker. Pixel counts matter too:
    // 360,000 on either the source or the target side gives 8 workers, while 250,000 and 160,000
    // stay at one although their sum is larger than in the first case.
    EXPECT_EQ(scale_worker_count(600, 600, 100, 100, 8), 8u);
    EXPECT_EQ(scale_worker_count(600, 600, 100, 100, 32), 8u);
    EXPECT_EQ(scale_worker_count(600, 600, 100, 100, std::nullopt), 1u);
    EXPECT_EQ(scale_worker_count(500, 500, 400, 400, 8), 1u);
    EXPECT_EQ(scale_worker_count(10, 10, 600, 600, 8), 8u);
    std::mt19937 rng(9);
    RgbaImage src = random_image(rng, 600, 600);
    // The targets shrink both axes, shrink one by a single column, and widen while shrinking in
    // height. Neither 77 nor 13 rows divide evenly by 8 or 3, so uneven shares are covered as
    // well.
    for (auto [w, h] : {std::pair<uint32_t, uint32_t>{100, 77}, {599, 600}, {1200, 13}}) {
        RgbaImage one = scale_image_rgba(src, w, h, 1);
        RgbaImage eight = scale_image_rgba(src, w, h, 8);
        EXPECT_EQ(one.pixels, eight.pixels) << w << "x" << h;
        EXPECT_EQ(scale_image_rgba(src, w, h, 3).pixels, one.pixels);
    }
}
