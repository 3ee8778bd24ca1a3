/*
 * Encodes small images to PNG and reads them back through the project's own decoder, and checks
 * that images whose size and pixel data disagree are refused.
 */
#include "zand-preview/image/image_decode.h"
#include "zand-preview/image/image_preview.h"
#include "zand-preview/image/png_encode.h"

#include <gtest/gtest.h>

using namespace zand::preview;

TEST(PngEncode, WhatItWritesDecodesToTheSamePixels) {
    RgbaImage image;
    image.width = 3;
    image.height = 2;
    // Alpha runs from 0 to 250. The first pixel is fully transparent with green 255, which would
    // be lost if colors were multiplied by alpha.
    for (uint8_t i = 0; i < 6; ++i)
        image.pixels.insert(image.pixels.end(),
                            {uint8_t(i * 40), uint8_t(255 - i), uint8_t(i), uint8_t(i * 50)});
    auto png = encode_png(image);
    ASSERT_TRUE(png);
    std::span bytes(reinterpret_cast<const uint8_t*>(png->data()), png->size());
    EXPECT_EQ(sniff_image_format(bytes), IMAGE_FORMAT_PNG);
    auto decoded = decode_png(bytes);
    ASSERT_TRUE(decoded) << decoded.error().text();
    EXPECT_EQ(decoded->image.width, 3u);
    EXPECT_EQ(decoded->image.height, 2u);
    EXPECT_EQ(decoded->image.pixels, image.pixels);
}

TEST(PngEncode, RefusesImagesWithoutMatchingPixels) {
    RgbaImage empty;
    EXPECT_FALSE(encode_png(empty));
    // A 2 by 2 image needs 16 bytes, but these are 12.
    RgbaImage short_rows{std::vector<uint8_t>(4 * 3), 2, 2};
    EXPECT_FALSE(encode_png(short_rows));
}
