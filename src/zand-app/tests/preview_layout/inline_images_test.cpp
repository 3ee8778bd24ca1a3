/*
 * Checks how pictures inside a line of text are sized, looked up and placed. A plain table covers
 * inline_image_size, while the fixture tests fill the image map that the context points to and
 * then collect, measure or lay out text with images in it. What the map holds under the resolved
 * path decides between a sized box, an empty box and the alternative text. Load requests gather in
 * the shared context, so the test that reads them clears them for each case.
 */
#include "zand-app/preview/layout/image_cache_path.h"
#include "zand-app/preview/layout/inline_images.h"

#include "zand-i18n/ui_language.h"
#include "zand-render/font_set.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zand::app {
namespace {

using preview::ImageWidth;
using preview::InlineImage;

TEST(InlineImages, DisplaySize) {
    struct Case {
        ImageWidth width;
        std::optional<uint32_t> height;
        uint32_t w0, h0;
        float available;
        float w, h;
    };
    const float unbounded = UNBOUNDED_WIDTH;
    // Percentages count in hundredths, so 5000 in a column of 300 is 150 wide, and 500 / 1000 of
    // that is 75 high. Fitting the column scales a given height as well: 800 by 30 in 400 becomes
    // 400 by 15. For 0 by 5 with a height of 10, the width counts as 1 and grows by 10 / 5 to 2.
    const Case cases[] = {
        {{}, {}, 800, 600, 400, 400, 300}, // scaled down to the column
        {{}, {}, 200, 100, 400, 200, 100}, // never enlarged
        {{}, 50, 100, 200, 400, 25, 50},   // the width follows a given height
        {{ImageWidth::Kind::Percent, 5000}, {}, 1000, 500, 300, 150, 75},
        {{ImageWidth::Kind::Percent, 5000}, {}, 1000, 500, unbounded, 1000, 500}, // measuring: natural
        {{ImageWidth::Kind::Percent, 1}, {}, 10, 10, 300, 1, 1},                  // at least a pixel
        {{ImageWidth::Kind::Pixels, 100}, {}, 200, 50, 400, 100, 25},
        {{ImageWidth::Kind::Pixels, 100}, 30, 200, 50, 400, 100, 30},
        {{ImageWidth::Kind::Pixels, 800}, 30, 200, 50, 400, 400, 15},
        {{}, {}, 0, 0, 400, 1, 1},   // no size: one pixel each way
        {{}, 10, 0, 5, 400, 2, 10},  // a zero width counts as one
        {{}, {}, 800, 600, 0, 1, 1}, // no room at all
    };
    for (const Case& c : cases) {
        InlineImage image;
        image.width = c.width;
        image.height = c.height;
        auto [w, h] = inline_image_size(image, c.w0, c.h0, c.available);
        EXPECT_FLOAT_EQ(w, c.w) << c.w0 << "x" << c.h0 << " @" << c.available;
        EXPECT_FLOAT_EQ(h, c.h) << c.w0 << "x" << c.h0 << " @" << c.available;
    }
}

// Chars 5 wide at size 10; the document in /doc.
struct ImageFixture : ::testing::Test {
    // The context keeps raw pointers to the fonts and the map, so the fixture must own all three.
    // Images added to the map later are seen without setting the context up again.
    render::FontSetRef fonts = render::FontSet::create();
    MarkdownLayoutContext context;
    PreviewImageMap images;
    InlineStyle base;

    ImageFixture() {
        fonts->fixed_advance_em = 0.5f;
        context.fonts = fonts.get();
        context.folder = "/doc";
        context.images = &images;
        base.size = 10;
        // An image without alternative text falls back to a word in the interface language, so the
        // expected "Image" needs English.
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
    }

    // "a", the image at text byte 1 (source 41 of a block), "b".
    static preview::InlineText text_with(InlineImage image) {
        // The placeholder takes three bytes in UTF-8, so the text is 1 + 3 + 1 = 5 bytes, the
        // length in the source map entry, which ties text byte 0 to source byte 40.
        preview::InlineText t;
        t.text = std::string("a") + std::string(preview::OBJECT_REPLACEMENT) + "b";
        t.spans = {{t.text.size(), 0, 0}};
        t.source_map = {{0, 40, 5}};
        t.images = {std::move(image)};
        return t;
    }

    static void loaded(PreviewImageMap& map, const std::string& path, uint32_t w, uint32_t h) {
        preview::RasterPreview raster;
        raster.width = w;
        raster.height = h;
        PreviewImageEntry::Loaded entry;
        entry.source = std::make_shared<const preview::PreviewImage>(raster);
        map[path] = PreviewImageEntry{entry};
    }

    // The items between "a" and "b", as text: "[path w h]" for a box, the
    // chars of alt text otherwise.
    std::string middle(const InlineImage& image, float width = 400) {
        InlineItems items = collect_inline_items(context, text_with(image), base, width);
        std::string out;
        // Skips the letters at both ends. Written as i + 1 < size, the bound cannot wrap around on
        // an empty list, and it keeps items[i + 1] below in range.
        for (size_t i = 1; i + 1 < items.items.size(); ++i) {
            const InlineItem& item = items.items[i];
            EXPECT_TRUE(item.has_source);
            // Characters of alternative text have no place of their own in the source, so they all
            // point at the image: 40 + 1 = 41.
            EXPECT_EQ(item.source_offset, 41u);
            if (item.kind == InlineItem::Kind::Image) {
                const InlineImageBox& box = items.images[item.payload];
                out += "[" + box.path + " " + std::to_string(int(box.width)) + " " +
                       std::to_string(int(box.height)) + "]";
                // A line may break on either side of an image, so the box and the item after it
                // both carry the flag.
                EXPECT_TRUE(item.break_opportunity);
                EXPECT_TRUE(items.items[i + 1].break_opportunity);
            } else {
                out.push_back(char(item.ch));
            }
        }
        return out;
    }
};

TEST_F(ImageFixture, SourcePathCacheAndAltText) {
    const std::string remote = markdown_image_cache_path("https://x.org/p.jpg").string();
    loaded(images, "/doc/big.png", 800, 600);
    loaded(images, "/doc/dark.png", 20, 10);
    images["/doc/wait.png"] = PreviewImageEntry{PreviewImageEntry::Loading{}};
    images["/doc/bad.png"] = PreviewImageEntry{PreviewImageEntry::Failed{"broken"}};
    // A finished load can still hold an error instead of a picture, and must then show the
    // alternative text just as a Failed entry does.
    preview::PreviewImageError error{"not an image"};
    PreviewImageEntry::Loaded not_image;
    not_image.source = std::make_shared<const preview::PreviewImage>(error);
    images["/doc/text.png"] = PreviewImageEntry{not_image};

    struct Case {
        const char* source;
        const char* alt;
        std::optional<std::string> dark_source;
        bool dark, remote_images, folder;
        std::string shown;
        std::vector<std::string> requests; // path then source
    };
    const Case cases[] = {
        {"big.png", "x", {}, false, true, true, "[/doc/big.png 400 300]", {}},
        {"wait.png", "x", {}, false, true, true, "[/doc/wait.png 0 0]", {}},
        {"new.png", "x", {}, false, true, true, "[/doc/new.png 0 0]", {"/doc/new.png", "new.png"}},
        {"bad.png", "alt", {}, false, true, true, "alt", {}},
        {"text.png", "alt", {}, false, true, true, "alt", {}},
        {"big.png", "alt", {}, false, true, false, "alt", {}}, // no folder
        {"/doc/big.png", "alt", {}, false, true, false, "alt", {}},
        {"#frag", "alt", {}, false, true, true, "alt", {}},
        // The dark source only in a dark theme.
        {"big.png", "x", "dark.png", true, true, true, "[/doc/dark.png 20 10]", {}},
        {"big.png", "x", "dark.png", false, true, true, "[/doc/big.png 400 300]", {}},
        // Remote images, on and off.
        {"https://x.org/p.jpg",
         "x",
         {},
         false,
         true,
         false,
         "[" + remote + " 0 0]",
         {remote, "https://x.org/p.jpg"}},
        {"HTTP://x.org/p.jpg", "alt", {}, false, false, true, "alt", {}},
        {"https://x.org/p.jpg", "", {}, false, false, true, "Image", {}},
    };
    for (const Case& c : cases) {
        context.image_requests.clear();
        context.dark = c.dark;
        context.remote_images = c.remote_images;
        context.folder = c.folder ? std::optional<std::filesystem::path>("/doc") : std::nullopt;
        InlineImage image;
        image.source = c.source;
        image.alternative_text = c.alt;
        image.dark_source = c.dark_source;
        // Collecting the items is what files the requests, so this has to run before they are
        // read.
        EXPECT_EQ(middle(image), c.shown) << c.source;
        std::vector<std::string> requests;
        for (const ImageRequest& r : context.image_requests)
            requests.insert(requests.end(), {r.path, r.source});
        EXPECT_EQ(requests, c.requests) << c.source;
    }
}

TEST_F(ImageFixture, AnImageStandsOnTheBaselineAndGrowsItsLine) {
    loaded(images, "/doc/tall.png", 30, 120);
    InlineImage image;
    image.source = "tall.png";
    std::vector<PreviewPiece> pieces;
    InlineLayoutResult r = layout_inline_text(context, text_with(image), base, pieces, 0, 0, 400);
    const ImagePiece* piece = nullptr;
    for (const PreviewPiece& p : pieces)
        if (p.tag == PieceTag::Image) piece = p.as<ImagePiece>();
    ASSERT_TRUE(piece);
    // The picture rises above the text, so its height of 120 alone sets the baseline. Its x of 5
    // is the width of the "a" before it.
    EXPECT_FLOAT_EQ(r.baseline, 120);
    EXPECT_FLOAT_EQ(piece->y + piece->height, r.baseline);
    EXPECT_FLOAT_EQ(piece->x, 5);
    EXPECT_EQ(piece->path, "/doc/tall.png");
    EXPECT_TRUE(piece->has_source);
    EXPECT_EQ(piece->source_offset, 41u);
    // An image adds nothing to the plain text.
    EXPECT_EQ(piece->text_offset, 1u);
    EXPECT_EQ(context.text, "ab\n");
    // Below the baseline the text's descent and half leading: 2 + 2.5.
    EXPECT_FLOAT_EQ(r.height, 124.5f);
}

TEST_F(ImageFixture, MeasuringCountsAPercentWidthAtItsNaturalSize) {
    loaded(images, "/doc/half.png", 600, 100);
    InlineImage image;
    image.source = "half.png";
    image.width = {ImageWidth::Kind::Percent, 5000};
    // Measuring has no column to take half of, so the image counts as 600 wide. The breaks around
    // it make that the minimum, and the two letters add 5 each for a maximum of 610.
    auto [min, max] = measure_inline_text(context, text_with(image), base);
    EXPECT_FLOAT_EQ(min, 600);
    EXPECT_FLOAT_EQ(max, 610);
    // With a column of 300 known, half is 150, and the height follows as 100 * 150 / 600 = 25.
    EXPECT_EQ(middle(image, 300), "[/doc/half.png 150 25]");
}

TEST_F(ImageFixture, ThousandsOfImagesTakeOneItemEach) {
    loaded(images, "/doc/i.png", 10, 10);
    preview::InlineText t;
    for (int i = 0; i < 10000; ++i) {
        t.text += preview::OBJECT_REPLACEMENT;
        InlineImage image;
        image.source = "i.png";
        t.images.push_back(image);
    }
    // One record short: the last place is dropped.
    t.images.pop_back();
    t.spans = {{t.text.size(), 0, 0}};
    InlineItems items = collect_inline_items(context, t, base, 400);
    EXPECT_EQ(items.items.size(), 9999u);
    std::vector<PreviewPiece> pieces;
    InlineLayoutResult r = layout_inline_text(context, t, base, pieces, 0, 0, 400);
    EXPECT_EQ(pieces.size(), 9999u);
    // 40 images a line.
    EXPECT_FLOAT_EQ(r.baseline, 10.5f);
    // 9999 images at 40 a line need 250 lines of 15 units. The pictures are 10 high, less than the
    // 10.5 from the line's top to its baseline, so no line grows. Rounding absorbs the float error
    // of the sum.
    EXPECT_EQ(std::lround(r.height / 15), 250);
}

} // namespace
} // namespace zand::app
