/*
 * Checks the cache of drawn glyphs and the drawing that fills it. Images live in two generations:
 * new and reused ones are in the current one, a rotation turns that into the previous one, and
 * images not asked for again are dropped by the next rotation. Rasterizing goes through this
 * cache, storing empty results as well, and returns null when there is nothing to draw. The later
 * tests examine the pixels themselves: subpixel phases, imitated bold and italic, and colour
 * glyphs from bitmaps and from layers.
 */
#include "font_fixtures.h"
#include "zand-render/glyph_cache.h"

#include <gtest/gtest.h>

using namespace zand::render;
using namespace zand::render::test;

namespace {

// Makes an image for size accounting, not for drawing. The data alone sets the charge; the height
// is capped because it has 16 bits, so for large sizes it does not match the data.
GlyphImage image_of(size_t bytes) {
    GlyphImage image;
    image.data.assign(bytes, 7);
    image.width = 1;
    image.height = uint16_t(std::min<size_t>(bytes, 65535));
    return image;
}

// The size field counts quarter pixels, so 52 stands for 13 pixels, the size with which the tests
// rasterize these keys. The last two flags are italic and bold, in that order.
GlyphKey key_of(uint16_t glyph, uint8_t phase = 0) {
    return GlyphKey{0, glyph, 52, phase, false, false};
}

// The coverage-weighted mean x of a mask, in pixels from the pen.
double ink_centre_x(const GlyphImage& image) {
    double sum = 0, weight = 0;
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x) {
            double c = image.data[y * image.width + x];
            // Half a pixel is added to measure at the pixel's centre, and the left bearing moves
            // the result from the image's edge to the pen. With left 2, column 1 counts as 3.5.
            // The mask needs some ink, since the total weight is the divisor below.
            sum += c * (x + 0.5 + image.left);
            weight += c;
        }
    return sum / weight;
}

} // namespace

TEST(GlyphCache, TrimRotatesOnlyAboveTheSoftLimit) {
    GlyphCache cache;
    // An entry is charged its data plus a fixed cost, so this one lands exactly on the soft limit,
    // where trim must still do nothing.
    cache.insert(key_of(1), image_of(GlyphCache::SOFT_LIMIT - GlyphCache::ENTRY_COST));
    ASSERT_EQ(cache.bytes(), GlyphCache::SOFT_LIMIT);
    cache.trim();
    EXPECT_EQ(cache.current_size(), 1u);
    // Even an empty image costs ENTRY_COST, which is enough to pass the limit.
    cache.insert(key_of(2), GlyphImage{});
    cache.trim();
    EXPECT_EQ(cache.current_size(), 0u);
    EXPECT_EQ(cache.previous_size(), 2u);
    // Rotated images are no longer charged; the count covers the current generation alone.
    EXPECT_EQ(cache.bytes(), 0u);

    // From `previous` back to `current`, charged once.
    ASSERT_NE(cache.find(key_of(2)), nullptr);
    EXPECT_EQ(cache.bytes(), GlyphCache::ENTRY_COST);
    EXPECT_EQ(cache.previous_size(), 1u);
    ASSERT_NE(cache.find(key_of(2)), nullptr);
    EXPECT_EQ(cache.bytes(), GlyphCache::ENTRY_COST);

    // Unused for two rotations: gone.
    cache.rotate();
    // The first rotation drops glyph 1, which was still in the previous generation, and moves
    // glyph 2 there. This second one drops glyph 2.
    cache.rotate();
    EXPECT_EQ(cache.find(key_of(1)), nullptr);
    EXPECT_EQ(cache.find(key_of(2)), nullptr);
}

TEST(GlyphCache, RasterizingRotatesAboveTheHardLimit) {
    FontSetRef fonts = dejavu_font_set();
    GlyphCache& cache = fonts->glyph_cache();
    cache.insert(key_of(1), image_of(GlyphCache::HARD_LIMIT));
    uint16_t a = fonts->face(0)->glyph_for_char('a');
    // The big image plus its entry cost exceeds the hard limit, so this call rotates first and the
    // new glyph ends up alone in the current generation.
    ASSERT_NE(rasterize_glyph(*fonts, key_of(a), 13), nullptr);
    EXPECT_EQ(cache.previous_size(), 1u) << "rotated before the lookup";
    EXPECT_EQ(cache.current_size(), 1u);
}

TEST(GlyphCache, BlankAndUnknownGlyphsAreCachedAsEmpty) {
    FontSetRef fonts = dejavu_font_set();
    GlyphCache& cache = fonts->glyph_cache();
    uint16_t space = fonts->face(0)->glyph_for_char(' ');
    struct Case {
        const char* what;
        GlyphKey key;
    } cases[] = {
        {"a slot beyond the list", GlyphKey{9, 36, 52, 0, false, false}},
        {"a missing slot", GlyphKey{SLOT_MATH, 36, 52, 0, false, false}},
        {"a pending slot is not loaded here", GlyphKey{SLOT_EMOJI, 36, 52, 0, false, false}},
        {"a space", GlyphKey{0, space, 52, 0, false, false}},
    };
    for (const Case& c : cases) {
        uint64_t before = cache.bytes();
        EXPECT_EQ(rasterize_glyph(*fonts, c.key, 13), nullptr) << c.what;
        // Null does not mean that nothing was stored: the empty result is charged once, and the
        // unchanged count after the second call shows that it was found again.
        EXPECT_EQ(cache.bytes(), before + GlyphCache::ENTRY_COST) << c.what;
        EXPECT_EQ(rasterize_glyph(*fonts, c.key, 13), nullptr) << c.what;
        EXPECT_EQ(cache.bytes(), before + GlyphCache::ENTRY_COST) << c.what << ": not rasterised again";
    }
    // Drawing does not load fonts. A pending slot has to be resolved by a glyph lookup before its
    // glyphs can be drawn.
    EXPECT_TRUE(fonts->slot_pending(SLOT_EMOJI));
}

TEST(GlyphCache, SizesShareAQuarterPixelClass) {
    FontSetRef fonts = dejavu_font_set();
    uint16_t m = fonts->face(0)->glyph_for_char('m');
    GlyphKey key{0, m, quarter_units(12.0f), 0, false, false};
    ASSERT_EQ(quarter_units(12.2f), key.size_q);
    const GlyphImage* first = rasterize_glyph(*fonts, key, 12.0f);
    ASSERT_NE(first, nullptr);
    std::vector<uint8_t> pixels = first->data;
    const GlyphImage* second = rasterize_glyph(*fonts, key, 12.2f);
    // The key decides, not the exact size passed beside it: 12.2 has the same key as 12.0 and gets
    // the very image drawn for 12.0.
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->data, pixels);
    EXPECT_EQ(fonts->glyph_cache().current_size(), 1u);
}

TEST(GlyphCache, PhaseShiftsInkByQuarterPixels) {
    FontSetRef fonts = dejavu_font_set();
    uint16_t l = fonts->face(0)->glyph_for_char('l');
    double centre[4];
    for (uint8_t phase = 0; phase < 4; ++phase) {
        const GlyphImage* image = rasterize_glyph(*fonts, key_of(l, phase), 13);
        ASSERT_NE(image, nullptr);
        ASSERT_FALSE(image->color);
        // Rows follow each other without padding, which ink_centre_x relies on when it indexes by
        // width.
        ASSERT_EQ(image->data.size(), size_t(image->width) * image->height);
        centre[phase] = ink_centre_x(*image);
    }
    // Each phase step moves the outline a quarter pixel to the right, so two steps give 0.5. The
    // margin of 0.1 is less than half a step, so neighbouring phases cannot be confused.
    EXPECT_NEAR(centre[2] - centre[0], 0.5, 0.1);
    EXPECT_NEAR(centre[1] - centre[0], 0.25, 0.1);
    EXPECT_NEAR(centre[3] - centre[0], 0.75, 0.1);
}

TEST(GlyphCache, SyntheticStyles) {
    FontSetRef fonts = dejavu_font_set();
    // The bar is one straight stem.
    uint16_t l = fonts->face(0)->glyph_for_char('|');
    auto ink = [](const GlyphImage& image) {
        uint64_t total = 0;
        for (uint8_t c : image.data)
            total += c;
        return total;
    };
    // 48 pixels are 4 * 48 = 192 quarter units. The three keys differ in the style flags alone, so
    // each gets its own image.
    GlyphKey plain{0, l, 4 * 48, 0, false, false};
    GlyphKey bold = plain, italic = plain;
    bold.bold = true;
    italic.italic = true;
    GlyphImage p = *rasterize_glyph(*fonts, plain, 48);
    GlyphImage b = *rasterize_glyph(*fonts, bold, 48);
    GlyphImage i = *rasterize_glyph(*fonts, italic, 48);
    // Emboldening by 1/48 of 48 px widens the stem by about a pixel.
    EXPECT_GT(ink(b), ink(p) + 255 * p.height / 2);
    // The slant leans the top right: the top row's ink is right of the bottom's.
    auto row_centre = [](const GlyphImage& image, uint32_t y) {
        double sum = 0, weight = 0;
        for (uint32_t x = 0; x < image.width; ++x) {
            // The left bearing is left out because both rows come from the same image, so it
            // cancels in the difference.
            sum += image.data[y * image.width + x] * (x + 0.5);
            weight += image.data[y * image.width + x];
        }
        return sum / weight;
    };
    // The outermost rows may be covered only in part, so the rows next to them are compared. They
    // lie height - 3 rows apart: in an image 53 rows high, the expected lean is 50 * 0.17632699,
    // about 8.8 pixels.
    double lean = row_centre(i, 1) - row_centre(i, i.height - 2);
    EXPECT_NEAR(lean, 0.17632699 * (i.height - 3), 1.5);
    EXPECT_NEAR(row_centre(p, 1) - row_centre(p, p.height - 2), 0.0, 0.5);
}

TEST(GlyphCache, EmojiAreColourImagesNearTheRequestedSize) {
    ZAND_NEED_FONT(NOTO_EMOJI);
    FontSetRef fonts = dejavu_font_set();
    // This lookup also loads the pending emoji slot; without it the rasterizer would find no font
    // there and return null.
    GlyphHandle rocket = fonts->glyph_advance(SLOT_MONOSPACE, false, 0x1F680, 26);
    ASSERT_EQ(rocket.font, SLOT_EMOJI);
    const GlyphImage* image =
        rasterize_glyph(*fonts, GlyphKey{rocket.font, rocket.glyph, 104, 0, false, false}, 26);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->color);
    EXPECT_EQ(image->data.size(), size_t(image->width) * image->height * 4);
    EXPECT_GE(image->height, 20);
    EXPECT_LE(image->height, 36);
    EXPECT_GE(image->width, 20);
    EXPECT_LE(image->width, 36);
    // Opaque somewhere, and not a grey mask.
    bool opaque = false, coloured = false;
    // Pixels are four bytes with the alpha last. One pixel whose first three bytes differ is
    // enough to rule out a grey image.
    for (size_t p = 0; p < image->data.size(); p += 4) {
        opaque |= image->data[p + 3] == 255;
        coloured |= image->data[p] != image->data[p + 1] || image->data[p + 1] != image->data[p + 2];
    }
    EXPECT_TRUE(opaque);
    EXPECT_TRUE(coloured);
}

TEST(GlyphCache, LayeredColourGlyphsCompositeTheirPalette) {
    std::vector<FontSlot> slots;
    slots.push_back(loaded_slot(fixture_font("ZandColr.ttf")));
    slots.push_back(loaded_slot(fixture_font("ZandColr.ttf")));
    FontSetRef fonts = make_font_set(std::move(slots));
    GlyphHandle a = fonts->glyph_advance(SLOT_MONOSPACE, false, 'A', 40);
    const GlyphImage* image = rasterize_glyph(*fonts, GlyphKey{0, a.glyph, 160, 0, false, false}, 40);
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(image->color);
    ASSERT_EQ(image->data.size(), size_t(image->width) * image->height * 4);
    // Mid-height: red on the left, blue on the right (palette 0), opaque.
    size_t y = image->height / 2;
    // Samples are taken one pixel in from each side, away from blended edges. In an image 30 wide
    // with y = 15, the left one starts at byte (450 + 1) * 4 = 1804 and the right one at (450 +
    // 28) * 4 = 1912.
    const uint8_t* left = &image->data[(y * image->width + 1) * 4];
    const uint8_t* right = &image->data[(y * image->width + image->width - 2) * 4];
    EXPECT_EQ((std::vector<uint8_t>{left[0], left[1], left[2], left[3]}), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ((std::vector<uint8_t>{right[0], right[1], right[2], right[3]}), (std::vector<uint8_t>{0, 0, 255, 255}));
    // The layers are outlines: the phase and the synthetic styles apply.
    const GlyphImage* bold = rasterize_glyph(*fonts, GlyphKey{0, a.glyph, 160, 0, false, true}, 40);
    ASSERT_NE(bold, nullptr);
    // The first image is read again after another one was stored, so pointers from the cache must
    // survive an insertion.
    EXPECT_GT(bold->width, image->width);
    // A glyph without layers is a plain mask.
    GlyphHandle x = fonts->glyph_advance(SLOT_MONOSPACE, false, 'x', 40);
    const GlyphImage* mask = rasterize_glyph(*fonts, GlyphKey{0, x.glyph, 160, 0, false, false}, 40);
    ASSERT_NE(mask, nullptr);
    EXPECT_FALSE(mask->color);
}

TEST(GlyphCache, ClearForgetsImagesJustFound) {
    GlyphCache cache;
    cache.insert(key_of(1), image_of(16));
    ASSERT_NE(cache.find(key_of(1)), nullptr);
    // The lookup just before makes this key the latest one found. Clearing has to forget any such
    // shortcut along with the stored images.
    cache.clear();
    EXPECT_EQ(cache.find(key_of(1)), nullptr);
    // Keys that share an index slot each find their own image.
    for (uint16_t g = 0; g < 3000; ++g)
        cache.insert(key_of(g, uint8_t(g % 4)), image_of(1 + g % 5));
    // Everything is inserted before the first lookup, so early entries must survive the growth of
    // the index. The data size tells images apart: glyph 7 has phase 3 and must come back with 3
    // bytes.
    for (uint16_t g = 0; g < 3000; ++g) {
        const GlyphImage* image = cache.find(key_of(g, uint8_t(g % 4)));
        ASSERT_NE(image, nullptr) << g;
        EXPECT_EQ(image->data.size(), 1u + g % 5) << g;
    }
}
