// Bitmaps and icons written byte by byte.

#include "zand-preview/image/bitmap_decode.h"
#include "zand-preview/image/image_decode.h"

#include "allocation_probe.h"
#include "image_fixtures.h"

#include <gtest/gtest.h>

using namespace zand::preview;
using zand::preview::test::as_bytes;

namespace {

struct Bytes {
    std::string s;
    Bytes& u8(uint32_t v) {
        s.push_back(char(v));
        return *this;
    }
    Bytes& u16(uint32_t v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& add(const std::string& r) {
        s += r;
        return *this;
    }
    Bytes& zeros(size_t n) {
        s.append(n, '\0');
        return *this;
    }
};

// An info header of `size` bytes (40 or more).
Bytes info_header(uint32_t size, int32_t width, int32_t height, uint16_t bits, uint32_t compression = 0,
                  uint32_t colors_used = 0) {
    Bytes b;
    b.u32(size).u32(uint32_t(width)).u32(uint32_t(height)).u16(1).u16(bits).u32(compression).zeros(12).u32(colors_used).u32(0);
    return b.zeros(size - 40);
}

zand::platform::ErrorOr<RgbaImage> dib(const Bytes& b, BmpKind kind = BmpKind::Bitmap) {
    return decode_bmp(as_bytes(b.s), BmpFileHeader::Absent, 0, kind);
}

std::string error_of(const zand::platform::ErrorOr<RgbaImage>& r) { return r ? "(decoded)" : r.error().text(); }

std::vector<uint8_t> px(std::initializer_list<int> v) { return std::vector<uint8_t>(v.begin(), v.end()); }

// A 32-bit icon DIB of w × h pixels of one BGRA value, with an AND mask
// whose bytes are all `mask`.
Bytes icon_dib(uint32_t w, uint32_t h, uint32_t bgra, uint8_t mask_byte, bool with_mask = true) {
    Bytes b = info_header(40, int32_t(w), int32_t(h * 2), 32);
    for (uint32_t i = 0; i < w * h; ++i) b.u32(bgra);
    if (with_mask) b.add(std::string(size_t((w + 31) / 32 * 4) * h, char(mask_byte)));
    return b;
}

struct IconEntry {
    uint8_t w, h;
    uint16_t bits;
    std::string data;
};

std::string icon_file(const std::vector<IconEntry>& entries, size_t directory_entries_written = SIZE_MAX) {
    Bytes b;
    b.u16(0).u16(1).u16(uint32_t(entries.size()));
    size_t offset = 6 + 16 * entries.size();
    std::string data;
    for (size_t i = 0; i < entries.size() && i < directory_entries_written; ++i) {
        const IconEntry& e = entries[i];
        b.u8(e.w).u8(e.h).u8(0).u8(0).u16(1).u16(e.bits).u32(uint32_t(e.data.size())).u32(uint32_t(offset + data.size()));
        data += e.data;
    }
    if (directory_entries_written < entries.size()) return b.s;
    return b.s + data;
}

} // namespace

TEST(Bitmap, DecodesDepthsAndRowOrders) {
    // 24-bit 2 × 2, bottom-up and top-down: rows are 8 bytes (6 + padding).
    Bytes bottom_up = info_header(40, 2, 2, 24);
    bottom_up.add(std::string("\x01\x02\x03\x04\x05\x06\0\0\x07\x08\x09\x0a\x0b\x0c\0\0", 16));
    Bytes top_down = info_header(40, 2, -2, 24);
    top_down.add(std::string("\x07\x08\x09\x0a\x0b\x0c\0\0\x01\x02\x03\x04\x05\x06\0\0", 16));
    auto a = dib(bottom_up), b = dib(top_down);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->pixels, px({9, 8, 7, 255, 12, 11, 10, 255, 3, 2, 1, 255, 6, 5, 4, 255}));
    EXPECT_EQ(b->pixels, a->pixels);

    // 1 bit with one palette entry: index 1 is past the palette, so black.
    Bytes one_bit = info_header(40, 2, 1, 1, 0, 1);
    one_bit.u32(0x00336699).u8(0x40).zeros(3);
    EXPECT_EQ(dib(one_bit)->pixels, px({0x33, 0x66, 0x99, 255, 0, 0, 0, 255}));

    // 16 bits without bit fields are 5-5-5: 31 gives 255, 16 gives 132.
    Bytes five = info_header(40, 2, 1, 16);
    five.u16(31 << 10 | 16 << 5 | 0).u16(16 << 10 | 31);
    EXPECT_EQ(dib(five)->pixels, px({255, 132, 0, 255, 132, 0, 255, 255}));

    // 32-bit bit fields in a 40-byte header, compression 3: opaque.
    Bytes fields = info_header(40, 1, 1, 32, 3);
    fields.u32(0xFF0000).u32(0xFF00).u32(0xFF).u32(0x00112233);
    EXPECT_EQ(dib(fields)->pixels, px({0x11, 0x22, 0x33, 255}));

    // A red mask of all bits spans 0..255: 0xFFFFFFFF is 255, 0x80000000 128.
    Bytes wide = info_header(40, 2, 1, 32, 6);
    wide.u32(0xFFFFFFFF).u32(0).u32(0).u32(0).u32(0xFFFFFFFF).u32(0x80000000);
    EXPECT_EQ(dib(wide)->pixels, px({255, 255, 255, 255, 128, 255, 255, 255}));

    // An OS/2 2.x header of 64 bytes reads as an info header; 32 bits
    // without masks and all alpha 0 is opaque.
    Bytes os2 = info_header(64, 1, 1, 32);
    os2.u32(0x00445566);
    EXPECT_EQ(dib(os2)->pixels, px({0x44, 0x55, 0x66, 255}));

    // A core header: 3-byte palette entries.
    Bytes core;
    core.u32(12).u16(1).u16(1).u16(1).u16(8);
    for (int i = 0; i < 256; ++i) core.u8(i).u8(0).u8(255 - i);
    core.u8(3).zeros(3);
    EXPECT_EQ(dib(core)->pixels, px({252, 0, 3, 255}));
}

TEST(Bitmap, FailuresInTheirOrder) {
    Bytes rle = info_header(40, 1, 1, 8, 1);
    Bytes two_bit = info_header(40, 4, 1, 2);
    two_bit.zeros(16).zeros(4);
    Bytes short_palette = info_header(40, 1, 1, 8);
    short_palette.zeros(10);
    Bytes short_rows = info_header(40, 4, 4, 24);
    short_rows.zeros(40);
    Bytes huge = info_header(40, 1, INT32_MIN, 24);
    struct Case {
        const char* what;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"under 4 bytes", "abc", "File is incomplete"},
        {"unknown header", info_header(40, 1, 1, 24).s.replace(0, 4, std::string("\x20\0\0\0", 4)), "Unrecognized bitmap header"},
        {"fields cut off", info_header(40, 1, 1, 24).s.substr(0, 20), "File is incomplete"},
        {"negative width", info_header(40, -1, 1, 24).s, "Invalid width"},
        {"empty", info_header(40, 0, 1, 24).s, "Image is empty"},
        {"height -2^31", huge.s, "1 × 2147483648, dimensions too large"},
        {"run-length", rle.s, "Compressed BMP isn’t supported"},
        {"2 bits", two_bit.s, "2-bit BMP isn’t supported"},
        {"palette cut off", short_palette.s, "Palette is incomplete"},
        {"rows cut off", short_rows.s, "File is incomplete"},
        {"masks cut off", info_header(40, 1, 1, 32, 3).s + "\xFF\0", "File is incomplete"},
    };
    for (const Case& c : cases) {
        auto r = decode_bmp(as_bytes(c.bytes), BmpFileHeader::Absent, 0, BmpKind::Bitmap);
        EXPECT_EQ(error_of(r), c.error) << c.what;
    }
    // Through the file header: fewer than 14 bytes is incomplete.
    EXPECT_EQ(decode_image("BMP", as_bytes(std::string("BM\0\0\0\0\0\0\0\0\0\0\0", 13))).error().text(), "File is incomplete");
}

TEST(Bitmap, RefusedDepthReservesNoPixels) {
    // 2-bit rows for 10,000 × 10,000: the data passes the length check, and
    // the depth is refused before 400 MB of pixels are reserved.
    Bytes b = info_header(40, 10000, 10000, 2);
    b.zeros(size_t(2500) * 10000);
    zand::preview::test::AllocationProbe probe;
    EXPECT_EQ(error_of(dib(b)), "2-bit BMP isn’t supported");
    EXPECT_LT(probe.largest(), size_t(1) << 20);
}

TEST(Bitmap, IconChoiceAndMasks) {
    auto size_of = [](const std::string& file) {
        auto d = decode_ico(as_bytes(file));
        return d ? std::to_string(d->source_width) + "x" + std::to_string(d->source_height) : d.error().text();
    };
    std::vector<IconEntry> entries = {{16, 16, 32, icon_dib(16, 16, 0xFF0000FF, 0).s},
                                      {32, 32, 8, icon_dib(32, 32, 0xFF00FF00, 0).s},
                                      {32, 32, 32, icon_dib(32, 32, 0xFFFF0000, 0).s}};
    auto chosen = decode_ico(as_bytes(icon_file(entries)));
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->image.pixels[0], 0xFF); // the third entry's red
    entries.push_back({48, 48, 4, icon_dib(48, 48, 0xFF000000, 0).s});
    EXPECT_EQ(size_of(icon_file(entries)), "48x48");
    // Width and height 0 mean 256, which beats 255.
    EXPECT_EQ(size_of(icon_file({{255, 255, 32, icon_dib(255, 255, 0, 0).s}, {0, 0, 32, icon_dib(256, 256, 0, 0).s}})), "256x256");
    EXPECT_EQ(size_of(icon_file(entries, 1)), "File is incomplete");
    EXPECT_EQ(size_of(Bytes().u16(0).u16(1).u16(0).s), "Icon contains no images");
    EXPECT_EQ(size_of("\0\0\1\0\1"), "File is incomplete");

    // All-zero alpha becomes opaque, then the AND mask cuts holes; real
    // alpha ignores the mask; a cut-off mask is left out without error.
    auto first_alphas = [](const std::string& file) {
        auto d = decode_ico(as_bytes(file));
        EXPECT_TRUE(d.has_value());
        return d ? std::vector<uint8_t>{d->image.pixels[3], d->image.pixels[1 * 4 + 3], d->image.pixels[31 * 4 + 3]} : std::vector<uint8_t>{};
    };
    EXPECT_EQ(first_alphas(icon_file({{32, 32, 32, icon_dib(32, 32, 0x00102030, 0x80).s}})), px({0, 255, 255}));
    EXPECT_EQ(first_alphas(icon_file({{32, 32, 32, icon_dib(32, 32, 0x7F102030, 0xFF).s}})), px({0x7F, 0x7F, 0x7F}));
    std::string cut = icon_dib(32, 32, 0x00102030, 0xFF).s;
    cut.resize(cut.size() - 2);
    EXPECT_EQ(first_alphas(icon_file({{32, 32, 32, cut}})), px({255, 255, 255}));
}

TEST(Bitmap, IconEntryHoldingPng) {
    zand::test_support::TempDir dir;
    ASSERT_TRUE(zand::preview::test::write_png(dir / "e.png", {256, 256}));
    auto d = decode_ico(as_bytes(icon_file({{0, 0, 32, zand::preview::test::read_bytes(dir / "e.png")}})));
    ASSERT_TRUE(d.has_value()) << d.error().text();
    EXPECT_EQ(d->image.width, 256u);
    uint8_t expected[4];
    zand::preview::test::pattern_pixel(5, 7, expected);
    EXPECT_EQ(std::vector<uint8_t>(d->image.pixels.begin() + (7 * 256 + 5) * 4, d->image.pixels.begin() + (7 * 256 + 5) * 4 + 4),
              std::vector<uint8_t>(expected, expected + 4));
}
