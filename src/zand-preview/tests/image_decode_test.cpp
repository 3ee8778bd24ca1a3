// Decoding real files made by libpng, ImageMagick and the WebP tools, held
// against ImageMagick's own decoding; large PNGs at the preview size; GIF
// frame placement written byte by byte.

#include "zand-preview/image/image_decode.h"
#include "zand-preview/image/image_preview.h"

#include "image_fixtures.h"

#include <gtest/gtest.h>

using namespace zand::preview;
using namespace zand::preview::test;
using zand::test_support::TempDir;

namespace {

// Gives the error text, or "(decoded)" on success, so a test can compare one string and an
// unexpected success shows up as readable output.
std::string decode_error(std::string_view format, const std::string& bytes) {
    auto d = decode_image(format, as_bytes(bytes));
    return d ? "(decoded)" : d.error().text();
}

// Shares one directory of sample files between its tests, since making them runs many outside
// programs. The members are static because GoogleTest creates a new fixture object for each test.
class ImageFiles : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir = new TempDir();
        ASSERT_TRUE(write_png(*dir / "base.png", {97, 61}));
        // The same pattern moved by 11 pixels across and 3 down. The second frame must differ from
        // the first, or a decoder that shows the wrong frame of an animation would go unnoticed.
        ASSERT_TRUE(write_png(*dir / "frame2.png", {97, 61}, [](uint32_t y, uint8_t* row) {
            for (uint32_t x = 0; x < 97; ++x) pattern_pixel(x + 11, y + 3, row + x * 4);
        }));
        // If one tool is missing, `tools` stays false and no sample is converted; `SetUp` then
        // skips each test of the suite.
        tools = have_tool("convert") && have_tool("cwebp") && have_tool("gif2webp");
        if (!tools) return;
        std::string base = (*dir / "base.png").string();
        auto out = [](const char* name) { return (*dir / name).string(); };
        // The order matters: "opaque.png" has to exist before the cwebp commands that read it, and
        // "animated.gif" before gif2webp. The `-exact` option keeps the colours under fully
        // transparent pixels, which cwebp may otherwise change, so the alpha file can be compared
        // without tolerance.
        const std::vector<std::string> commands = {
            "convert " + base + " -interlace PNG " + out("interlaced.png"),
            "convert " + base + " -depth 16 " + out("sixteen.png"),
            "convert " + base + " -alpha off -colorspace Gray -depth 8 " + out("grey.png"),
            "convert " + base + " -colors 40 PNG8:" + out("palette.png"),
            "convert " + base + " -alpha off -quality 92 " + out("colour.jpg"),
            "convert " + base + " -alpha off -colorspace Gray -quality 92 " + out("grey.jpg"),
            "convert " + base + " -alpha off -quality 92 -interlace JPEG " + out("progressive.jpg"),
            "convert " + base + " " + out("still.gif"),
            "convert -delay 10 " + base + " " + out("frame2.png") + " " + out("animated.gif"),
            "convert " + base + " -alpha off " + out("opaque.png"),
            "cwebp -quiet -q 80 " + out("opaque.png") + " -o " + out("lossy.webp"),
            "cwebp -quiet -lossless " + out("opaque.png") + " -o " + out("lossless.webp"),
            "cwebp -quiet -lossless -exact " + base + " -o " + out("alpha.webp"),
            "gif2webp -quiet " + out("animated.gif") + " -o " + out("animated.webp"),
        };
        for (const std::string& c : commands) ASSERT_TRUE(run_quietly(c)) << c;
    }
    static void TearDownTestSuite() { delete dir; }
    // Skipping in `SetUp` keeps the test body from running, so the tests need no check of their
    // own.
    void SetUp() override {
        if (!tools) GTEST_SKIP() << "needs ImageMagick's convert and the webp tools (scripts/install-deps)";
    }
    // The format comes from the bytes and not from the file name, so sniffing is tested along the
    // way. It uses EXPECT because ASSERT cannot be used in a function that returns a value. On
    // failure it returns an empty image, and the caller's own checks on it fail next.
    static DecodedImage decode_file(const char* name) {
        std::string bytes = read_bytes(*dir / name);
        auto label = sniff_image_format(as_bytes(bytes));
        EXPECT_TRUE(label) << name;
        auto d = decode_image(label.value_or("PNG"), as_bytes(bytes));
        EXPECT_TRUE(d) << name << ": " << (d ? "" : d.error().text());
        return d ? std::move(*d) : DecodedImage{};
    }
    static inline TempDir* dir = nullptr;
    static inline bool tools = false;
};

} // namespace

// The samples are 97 × 61, well under the preview limit, so they are not scaled and can be
// compared pixel by pixel.
TEST_F(ImageFiles, PixelsEqualImageMagicksDecoding) {
    struct Case {
        const char* name;
        // The largest difference allowed per sample. Lossy formats get 1, as two decoders may
        // round differently; lossless ones must match exactly.
        int tolerance;
    } cases[] = {{"base.png", 0},    {"interlaced.png", 0},  {"grey.png", 0},      {"palette.png", 0},
                 {"colour.jpg", 1},  {"grey.jpg", 1},        {"progressive.jpg", 1}, {"still.gif", 0},
                 {"animated.gif", 0}, {"lossy.webp", 1},     {"lossless.webp", 0}, {"alpha.webp", 0},
                 {"animated.webp", 0}};
    for (const Case& c : cases) {
        DecodedImage d = decode_file(c.name);
        EXPECT_EQ(d.image.width, 97u) << c.name;
        EXPECT_EQ(d.source_height, 61u) << c.name;
        std::string theirs = magick_rgba(*dir / c.name);
        ASSERT_FALSE(theirs.empty()) << c.name;
        // -1 means that no sample differs by more than the tolerance; another value tells where
        // the first one is.
        EXPECT_EQ(first_difference(d.image.pixels, theirs, c.tolerance), -1) << c.name;
    }
}

TEST_F(ImageFiles, KindsOfSamples) {
    // 16 bits keep each sample's high byte (the writer repeated the bytes).
    DecodedImage sixteen = decode_file("sixteen.png");
    DecodedImage base = decode_file("base.png");
    // Widening 8 bits to 16 by repeating the byte turns 0x7F into 0x7F7F, so taking the high byte
    // gives back exactly the samples of the base image.
    EXPECT_EQ(sixteen.image.pixels, base.image.pixels);
    // Greyscale JPEG: equal channels, opaque.
    DecodedImage grey = decode_file("grey.jpg");
    for (size_t i = 0; i < grey.image.pixels.size(); i += 4) {
        ASSERT_EQ(grey.image.pixels[i], grey.image.pixels[i + 1]);
        ASSERT_EQ(grey.image.pixels[i], grey.image.pixels[i + 2]);
        ASSERT_EQ(grey.image.pixels[i + 3], 255);
    }
    // WebP without alpha is opaque; with alpha it keeps it; a palette PNG
    // takes its transparency from tRNS.
    for (const char* name : {"lossy.webp", "lossless.webp"}) {
        DecodedImage d = decode_file(name);
        // Starts at 3 and steps by 4 to visit just the alpha bytes of the RGBA pixels.
        for (size_t i = 3; i < d.image.pixels.size(); i += 4) ASSERT_EQ(d.image.pixels[i], 255) << name;
    }
    for (const char* name : {"alpha.webp", "palette.png"}) {
        DecodedImage d = decode_file(name);
        // Relies on the top left pixel of the test pattern being fully transparent.
        EXPECT_EQ(d.image.pixels[3], 0) << name;
    }
    // An animation shows its first frame.
    EXPECT_EQ(decode_file("animated.gif").image.pixels, decode_file("still.gif").image.pixels);
}

// The longer side is brought down to 2560 and the other follows in proportion: for 5000 × 2000 the
// factor is 0.512, which gives 2560 × 1024. A side never falls below 1, as 2000000 × 1 shows,
// where the factor alone would leave 0.00128 of a pixel.
TEST(ImageDecode, PreviewSizesOfLargePngs) {
    TempDir dir;
    struct Case {
        uint32_t w, h;
        uint32_t fitted_w, fitted_h;
    } cases[] = {{5000, 2000, 2560, 1024}, {2560, 2560, 2560, 2560}, {2561, 1, 2560, 1}, {10, 30000, 1, 2560}, {2000000, 1, 2560, 1}};
    for (const Case& c : cases) {
        auto path = dir / "big.png";
        ASSERT_TRUE(write_png(path, {c.w, c.h, false, PNG_COLOR_TYPE_RGB}));
        auto d = decode_png(as_bytes(read_bytes(path)));
        // The message calls `d.error()`, which is fine because GoogleTest evaluates it only when
        // the assertion fails.
        ASSERT_TRUE(d.has_value()) << c.w << "x" << c.h << ": " << d.error().text();
        EXPECT_EQ(d->source_width, c.w);
        EXPECT_EQ(d->source_height, c.h);
        EXPECT_EQ(d->image.width, c.fitted_w) << c.w << "x" << c.h;
        EXPECT_EQ(d->image.height, c.fitted_h) << c.w << "x" << c.h;
        // Four bytes per pixel with no padding at the end of a row.
        EXPECT_EQ(d->image.pixels.size(), size_t(c.fitted_w) * c.fitted_h * 4);
    }
}

// At 3000 × 3000 both files have to be scaled down. Adam7 stores the image in seven passes, so its
// rows are not completed from top to bottom as in the plain file, yet the scaled result must be
// identical.
TEST(ImageDecode, InterlacedAndPlainGiveTheSamePreview) {
    TempDir dir;
    ASSERT_TRUE(write_png(dir / "plain.png", {3000, 3000}));
    ASSERT_TRUE(write_png(dir / "adam7.png", {3000, 3000, true}));
    auto plain = decode_png(as_bytes(read_bytes(dir / "plain.png")));
    auto adam7 = decode_png(as_bytes(read_bytes(dir / "adam7.png")));
    ASSERT_TRUE(plain && adam7);
    EXPECT_EQ(plain->image.width, 2560u);
    EXPECT_TRUE(plain->image.pixels == adam7->image.pixels);

    // Cut off in the image data: the rows run out, or the decoder says why.
    for (const char* name : {"plain.png", "adam7.png"}) {
        std::string bytes = read_bytes(dir / name);
        bytes.resize(bytes.size() / 2);
        std::string error = decode_error("PNG", bytes);
        EXPECT_TRUE(error == "File is incomplete" || error.find("data") != std::string::npos) << name << ": " << error;
    }
}

TEST(ImageDecode, GifFramePlacementWrittenByteByByte) {
    // A 20 × 20 screen, a global table of 2 colours, a graphic control
    // extension making index 0 transparent, then a frame at (x, y).
    auto gif = [](uint16_t x, uint16_t y, uint16_t w, uint16_t h, bool with_frame) {
        // Without a frame the result is still a well-formed file of header, colour table,
        // extension and trailer, which is what the "no frames" case needs.
        std::string s = "GIF89a";
        // GIF stores 16-bit numbers with the low byte first.
        auto u16 = [&](uint16_t v) { s.push_back(char(v & 0xFF)), s.push_back(char(v >> 8)); };
        u16(20), u16(20);
        // In the flag byte 0x80, the top bit announces a global table and the low size bits are 0,
        // which means 2^(0+1) = 2 entries.
        s += std::string("\x80\x00\x00", 3);                 // global table of 2 entries
        s += std::string("\x00\x00\x00\xFF\x00\x00", 6);     // black, red
        s += std::string("\x21\xF9\x04\x01\x00\x00\x00\x00", 8); // transparent index 0
        if (with_frame) {
            s.push_back(',');
            u16(x), u16(y), u16(w), u16(h);
            // Flags of the frame: no colour table of its own and not interlaced.
            s.push_back('\0');
            // LZW, minimum code size 2: clear, then index 1 for every pixel
            // written as raw codes of 3 bits with a clear code every few
            // codes so the table never grows past 3 bits.
            std::vector<int> codes;
            // With a minimum code size of 2, codes 0 to 3 are colours, 4 is clear and 5 is the
            // end. A clear before every second pixel keeps the codes at 3 bits. A 10 × 10 frame
            // gives 50 clears, 100 pixels and the end code: 151 codes or 453 bits.
            for (int i = 0; i < w * h; ++i) {
                if (i % 2 == 0) codes.push_back(4);
                codes.push_back(1);
            }
            codes.push_back(5);
            std::string data;
            uint32_t acc = 0, bits = 0;
            for (int c : codes) {
                // Codes are packed from the lowest bit up: 4, 1, 1 become 4 + 8 + 64 = 0x4C in the
                // first byte, with one bit carried over.
                acc |= uint32_t(c) << bits;
                bits += 3;
                while (bits >= 8) data.push_back(char(acc & 0xFF)), acc >>= 8, bits -= 8;
            }
            // Writes the last, partly filled byte. The 453 bits of a 10 × 10 frame fill 56 bytes
            // and leave 5 bits, so without this the end code would be cut.
            if (bits) data.push_back(char(acc));
            s.push_back('\x02');
            // Image data is split into blocks with a length byte in front, which limits each to
            // 255 bytes. The block of length 0 written after the loop ends the data.
            for (size_t at = 0; at < data.size(); at += 255) {
                std::string block = data.substr(at, 255);
                s.push_back(char(block.size()));
                s += block;
            }
            s.push_back('\0');
        }
        s.push_back(';');
        return s;
    };
    auto d = decode_image("GIF", as_bytes(gif(5, 5, 10, 10, true)));
    ASSERT_TRUE(d.has_value()) << d.error().text();
    ASSERT_EQ(d->image.width, 20u);
    // The row length of 20 is that of the screen made above, so this works only for images from
    // `gif`. Pixel (5, 5) has its alpha at (5 * 20 + 5) * 4 + 3 = 423.
    auto alpha_at = [&](const DecodedImage& img, uint32_t x, uint32_t y) { return img.image.pixels[(size_t(y) * 20 + x) * 4 + 3]; };
    // The frame covers 5 to 14 in both directions. Pixels just inside its corners must be opaque
    // and those just outside transparent, which catches a placement that is off by one.
    EXPECT_EQ(alpha_at(*d, 4, 4), 0);
    EXPECT_EQ(alpha_at(*d, 5, 5), 255);
    EXPECT_EQ(d->image.pixels[(5 * 20 + 5) * 4], 255);
    EXPECT_EQ(alpha_at(*d, 14, 14), 255);
    EXPECT_EQ(alpha_at(*d, 15, 14), 0);
    // A frame partly off the screen is clipped.
    auto clipped = decode_image("GIF", as_bytes(gif(15, 18, 10, 10, true)));
    ASSERT_TRUE(clipped.has_value());
    // The frame would reach from (15, 18) to (24, 27), so only 5 × 2 pixels of it lie on the
    // screen. The last screen pixel is drawn, and the one left of the frame stays clear.
    EXPECT_EQ(alpha_at(*clipped, 19, 19), 255);
    EXPECT_EQ(alpha_at(*clipped, 14, 19), 0);
    EXPECT_EQ(decode_error("GIF", gif(0, 0, 0, 0, false)), "Image contains no frames");
    // For empty input only the failure itself is checked, not its wording.
    EXPECT_NE(decode_error("GIF", ""), "(decoded)");
}

TEST(ImageDecode, RowConversionAndSizes) {
    std::vector<uint8_t> out;
    ASSERT_TRUE(append_rgba_row(PNG_GREY, std::vector<uint8_t>{7, 9}, out));
    // The rows are appended to the same vector one after another. Bytes that do not make up a
    // whole pixel are dropped, such as the 99 here and the 5 in the RGBA row.
    ASSERT_TRUE(append_rgba_row(PNG_RGB, std::vector<uint8_t>{1, 2, 3, 99}, out));
    ASSERT_TRUE(append_rgba_row(PNG_GREY_ALPHA, std::vector<uint8_t>{5, 6}, out));
    ASSERT_TRUE(append_rgba_row(PNG_RGBA, std::vector<uint8_t>{1, 2, 3, 4, 5}, out));
    EXPECT_EQ(out, (std::vector<uint8_t>{7, 7, 7, 255, 9, 9, 9, 255, 1, 2, 3, 255, 5, 5, 5, 6, 1, 2, 3, 4}));
    // Palette indexes have no colours of their own, so they must be expanded before this step and
    // are refused here.
    EXPECT_EQ(append_rgba_row(PNG_PALETTE, std::vector<uint8_t>{1}, out).error().text(), "Palette not expanded");
    EXPECT_EQ(preview_size(5000, 2000), (PreviewSize{2560, 1024}));
    EXPECT_EQ(preview_size(30000, 10), (PreviewSize{2560, 1}));
    EXPECT_EQ(preview_size(2560, 7), (PreviewSize{2560, 7}));
    // A header claiming 10,000 × 10,001 is refused before any pixel memory.
    TempDir dir;
    ASSERT_TRUE(write_png(dir / "h.png", {10000, 1, false, PNG_COLOR_TYPE_GRAY}));
    std::string bytes = read_bytes(dir / "h.png");
    // Height is at 20..23 in IHDR; the CRC is left wrong, which libpng
    // reports as a text, so write a right one.
    bytes[20] = 0, bytes[21] = 0, bytes[22] = char(0x27), bytes[23] = char(0x11);
    // A chunk's CRC covers its type and data but not its length: 4 + 13 = 17 bytes, starting at 12
    // after the 8-byte signature and the 4-byte length. It is stored right behind them, at 29,
    // with the high byte first.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17);
    for (int i = 0; i < 4; ++i) bytes[29 + i] = char(crc >> (24 - 8 * i));
    EXPECT_EQ(decode_error("PNG", bytes), "10000 × 10001, dimensions too large");
}
