// Embedded images (data URLs, local files, the cache and the memory budget,
// placement) and text (white space, positions, anchors, runs, fonts).

#include "image_fixtures.h"
#include "svg_test_util.h"
#include "zand-preview/svg/svg_convert_parts.h"
#include "zand-render/glyph_outliner.h"

#include <sys/stat.h>

namespace zand::preview {
namespace {

using test::load_svg;
using test::missing_of;
using test::paths_of;
using test::pixel;
using test::Rgba;
using test::svg_text;

using Labels = std::vector<std::string>;

// Searches depth first in document order, so an image inside a group is found before a later
// sibling of that group. The pointer points into the given nodes and is valid only while the
// document lives; nullptr means that no node at any depth is an image.
const SvgImageNode* first_image(std::span<const SvgNode> nodes) {
    for (const SvgNode& node : nodes) {
        if (const SvgImageNode* image = std::get_if<SvgImageNode>(&node.value)) return image;
        if (const SvgGroupNode* group = std::get_if<SvgGroupNode>(&node.value))
            if (const SvgImageNode* image = first_image(group->children)) return image;
    }
    return nullptr;
}

// A solid red PNG.
std::string red_png(const std::filesystem::path& path, uint32_t w, uint32_t h) {
    // The callback fills one row at a time, four bytes to a pixel: red 255, green and blue 0,
    // alpha 255. Full alpha lets the placement tests tell covered pixels from clipped ones.
    EXPECT_TRUE(test::write_png(path, {w, h}, [&](uint32_t, uint8_t* row) {
        for (uint32_t x = 0; x < w; ++x) {
            row[4 * x] = 255;
            row[4 * x + 1] = row[4 * x + 2] = 0;
            row[4 * x + 3] = 255;
        }
    }));
    // Returns the encoded PNG file rather than its pixels, so the same bytes can be embedded in a
    // data URL.
    return test::read_bytes(path);
}

// Encodes with the standard alphabet and padding. The byte "a" (01100001) gives 011000 = 24, "Y";
// the left-over 01 becomes 010000 = 16, "Q"; padding completes "YQ==". Empty input gives an empty
// string.
std::string base64(std::string_view bytes) {
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (unsigned char c : bytes) {
        // Older bits may fall off the top of the 32-bit value without harm: at most 5 bits are
        // still unwritten when a byte arrives, so no more than 13 matter.
        bits = bits << 8 | c;
        count += 8;
        while (count >= 6) {
            count -= 6;
            out.push_back(ALPHABET[(bits >> count) & 63]);
        }
    }
    // Two or four bits can be left over. They move to the high end of a last group of six, with
    // zeros below.
    if (count > 0) out.push_back(ALPHABET[(bits << (6 - count)) & 63]);
    while (out.size() % 4)
        out.push_back('=');
    return out;
}

TEST(SvgImages, DataUrlDecoding) {
    // White space inside the data is skipped, since long data URLs are often wrapped over lines.
    EXPECT_EQ(decode_base64("aGVs\n bG8="), "hello");
    // Decoding ends at the first padding sign, so even a character outside the alphabet does no
    // harm after it.
    EXPECT_EQ(decode_base64("aGVsbG8=trailing*ignored"), "hello");
    // The values 62, 63 and 60 make 111110 111111 111100: two whole bytes, FB and FF, and two
    // spare bits that are dropped. Missing padding is accepted.
    EXPECT_EQ(decode_base64("-_8"), std::string("\xfb\xff", 2)) << "the URL alphabet too";
    // Before any padding, a foreign character fails the whole text instead of giving the bytes
    // decoded so far.
    EXPECT_EQ(decode_base64("aGV*"), std::nullopt);
    // Only a percent sign with two hex digits is replaced. "%2x" and the lone sign at the end stay
    // as they are.
    EXPECT_EQ(percent_decode_reference("a%20b%2x%4A%"), "a b%2xJ%");
}

TEST(SvgImages, ReferencesAndLabels) {
    test_support::TempDir dir;
    std::filesystem::create_directories(dir / "img");
    std::string png = red_png(dir / "img" / "a b.png", 10, 20);
    std::string data_png = "data:image/png;base64," + base64(png);
    // Node and label are checked apart because they are not opposites: the data URL with broken
    // base64 draws nothing and reports nothing either. The embedded SVG is recognised from its
    // decoded content, "  <svg>", as its URL names no media type.
    struct Case {
        std::string href;
        bool drawn;
        Labels missing;
    } cases[] = {
        {"https://example.org/a.png", false, {"remote images"}},
        {"img/a%20b.png", true, {}},
        {"file://" + (dir / "img" / "a%20b.png").string(), true, {}},
        {data_png, true, {}},
        {"data:image/png;base64,iVBO*w0K", false, {}},
        {"data:,%20%20%3Csvg%3E", false, {"embedded SVG images"}},
        {"data:,not an image", false, {"undecodable images"}},
        {"img/missing.png", false, {"missing images"}},
    };
    for (const Case& c : cases) {
        SvgDocument doc = load_svg(svg_text("<image href='" + c.href + "'/>"), dir.path().string());
        EXPECT_EQ(first_image(doc.nodes) != nullptr, c.drawn) << c.href;
        EXPECT_EQ(missing_of(doc), c.missing) << c.href;
    }

    SvgDocument twice = load_svg(svg_text("<image href='gone.png'/><image href='gone.png'/>"), dir.path().string());
    EXPECT_EQ(missing_of(twice), Labels{"missing images"});
    EXPECT_EQ(twice.counters.image_files_read, 1u) << "the outcome is remembered";

    // A hidden image is passed over before its file is touched, hence neither a label nor a read.
    SvgDocument hidden = load_svg(svg_text("<image visibility='hidden' href='gone.png'/>"), dir.path().string());
    EXPECT_TRUE(missing_of(hidden).empty());
    EXPECT_EQ(hidden.counters.image_files_read, 0u);

    // A FIFO in the file's place is seen through the one descriptor and never read.
    ASSERT_EQ(::mkfifo((dir / "a.png").c_str(), 0600), 0);
    // Opening a FIFO for reading normally blocks until a writer comes, so a plain open would hang
    // this test instead of failing it.
    SvgDocument fifo = load_svg(svg_text("<image href='a.png'/>"), dir.path().string());
    EXPECT_EQ(missing_of(fifo), Labels{"missing images"});
}

TEST(SvgImages, SizeAndPlacement) {
    test_support::TempDir dir;
    red_png(dir / "tall.png", 10, 20);
    red_png(dir / "wide.png", 20, 10);
    SvgDocument sized = load_svg(svg_text("<image href='tall.png' x='5' width='30'/>"), dir.path().string());
    const SvgImageNode* tall = first_image(sized.nodes);
    ASSERT_NE(tall, nullptr);
    // Only the width is given, so the height follows the picture's ratio: 30 / 10 = 3 scales both
    // axes, and x becomes the shift of 5.
    EXPECT_EQ(tall->transform, (Transform{3, 0, 0, 3, 5, 0})) << "drawn 30 × 60";

    SvgDocument slice = load_svg(svg_text("<image href='wide.png' width='10' height='10' "
                                          "preserveAspectRatio='xMidYMid slice'/>"),
                                 dir.path().string());
    ASSERT_EQ(slice.nodes.size(), 1u);
    // A sliced picture overflows its box, so the image node sits in a group that carries the clip.
    const SvgGroupNode* group = std::get_if<SvgGroupNode>(&slice.nodes[0].value);
    ASSERT_NE(group, nullptr);
    EXPECT_NE(group->clip_path, nullptr);
    // Slice takes the larger of 10 / 20 and 10 / 10, so the scale is 1. The picture stays 20 wide
    // in a box of 10, and centring shifts it by (10 - 20) / 2 = -5.
    EXPECT_EQ(first_image(slice.nodes)->transform, (Transform{1, 0, 0, 1, -5, 0})) << "covers, centred";
    SvgDocument box = load_svg(svg_text("<image href='wide.png' width='10' height='10' "
                                        "preserveAspectRatio='xMidYMid slice'/>",
                                        "viewBox='0 0 10 10'"),
                               dir.path().string());
    RgbaImage image = render_preview_image(&box, 10, 10);
    for (auto [x, y] : {std::pair(0, 0), std::pair(5, 5), std::pair(9, 9), std::pair(0, 9)})
        EXPECT_EQ(pixel(image, x, y), (Rgba{255, 0, 0, 255})) << "covers the box " << x << "," << y;
    SvgDocument clipped = load_svg(svg_text("<image href='wide.png' width='10' height='10' "
                                            "preserveAspectRatio='xMidYMid slice'/>",
                                            "viewBox='-10 0 30 10'"),
                                   dir.path().string());
    RgbaImage wide = render_preview_image(&clipped, 30, 10);
    // The view box starts at -10, so pixel 7 is user x -3: inside the unclipped picture, which
    // spans -5 to 15, but left of the box. Pixel 15 is user x 5, inside both.
    EXPECT_EQ(pixel(wide, 7, 5)[3], 0) << "the overflow is clipped";
    EXPECT_EQ(pixel(wide, 15, 5)[3], 255);
}

TEST(SvgImages, MemoryBudget) {
    // Decoding fits to 2,560, so sixteen 2,500² images (25,000,000 bytes
    // each) fit in 400,000,000 and a seventeenth does not. Distinct reference
    // texts naming one file are distinct images.
    test_support::TempDir dir;
    red_png(dir / "big.png", 2500, 2500);
    std::string body;
    std::string prefix;
    for (int i = 0; i < 17; ++i) {
        // The drawn size of 1 × 1 does not lower the cost: the budget counts decoded pixels, 2500
        // × 2500 × 4 bytes each.
        body += "<image href='" + prefix + "big.png' width='1' height='1'/>";
        prefix += "./";
    }
    SvgDocument doc = load_svg(svg_text(body), dir.path().string());
    // Sixteen images use up the 400,000,000 bytes exactly, so reaching the limit is allowed and
    // only passing it is refused. The refused image adds nothing to the counter.
    EXPECT_EQ(doc.counters.image_bytes, 16u * 25000000u);
    EXPECT_EQ(missing_of(doc), Labels{"too many embedded images"});
    EXPECT_EQ(doc.counters.drawn_count, 16u);
}

// Every printable char is a 0.5 × 1 em box advancing one em; a space has no
// outline; 'X' exists in no font.
class BoxOutliner final : public render::GlyphOutliner {
  public:
    // Ignores the requested fonts and style, so the layout expectations do not depend on what is
    // installed.
    std::optional<render::GlyphOutline> outline_glyph(std::span<const std::string>, uint16_t, bool,
                                                      char32_t c) override {
        // No value means that no font has the character, unlike the space below, which returns an
        // empty outline and still advances.
        if (c == U'X') return std::nullopt;
        auto commands = std::make_shared<render::OutlineCommands>();
        if (c != U' ') {
            using K = render::OutlineCommand::Kind;
            // Y grows downwards and the baseline is 0, so the box stands on the baseline. Starting
            // at x 0 makes the MoveTo equal to the pen position, which glyph_xs relies on.
            commands->push_back({K::MoveTo, {{0, -1}}});
            commands->push_back({K::LineTo, {{0.5f, -1}}});
            commands->push_back({K::LineTo, {{0.5f, 0}}});
            commands->push_back({K::Close, {}});
        }
        return render::GlyphOutline{commands, 1};
    }
    render::LineMetrics line_metrics(std::span<const std::string>, uint16_t, bool) override {
        return {0.8f, 0.2f, 0.5f};
    }
};

// The pen x of every glyph (its MoveTo), in document order.
std::vector<float> glyph_xs(const SvgDocument& doc) {
    // Holds only for glyphs of one contour: a letter with a hole would add a second MoveTo. Spaces
    // and missing glyphs add none.
    std::vector<float> xs;
    for (const SvgPathNode* path : paths_of(doc))
        for (const PathSegment& s : path->segments)
            if (s.verb == PathVerb::MoveTo) xs.push_back(s.v[0]);
    return xs;
}

TEST(SvgText, CollectionAndLayout) {
    auto outliner = std::make_shared<BoxOutliner>();
    // At font size 10 each glyph advances 10. By default the line break is dropped and spaces
    // collapse, so the first text is "a b" with b at 20. Under preserve the break becomes a space:
    // two spaces put a at 20, three more put b at 60. Characters past the end of an x list follow
    // on from the previous glyph, and a tspan's own x beats the outer list's entry for that
    // character.
    struct Case {
        std::string body;
        std::vector<float> xs;
    } cases[] = {
        {"<text font-size='10'>  a\n  b  </text>", {0, 20}},
        {"<text font-size='10'>  a\nb  </text>", {0, 10}},
        {"<text font-size='10' xml:space='preserve'>  a\n  b  </text>", {20, 60}},
        {"<text font-size='10' x='10 20 30'>abcd</text>", {10, 20, 30, 40}},
        {"<text font-size='10' x='0 50'>a<tspan x='100'>b</tspan>c</text>", {0, 100, 110}},
        {"<text font-size='10' x='0' dx='0 5'>abc</text>", {0, 15, 25}},
        // Middle anchor: ends 12 and 24, less the last letter-spacing: 22 wide.
        {"<text font-size='10' text-anchor='middle' letter-spacing='2'>ab</text>", {-11, 1}},
        {"<text font-size='10' text-anchor='end'>ab</text>", {-20, -10}},
        {"<text font-size='10' word-spacing='5'>a b</text>", {0, 25}},
        // No font has X: a gap of half the font size.
        {"<text font-size='10'>aXb</text>", {0, 15}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(glyph_xs(load_svg(svg_text(c.body), std::nullopt, outliner)), c.xs) << c.body;

    SvgDocument shifted = load_svg(svg_text("<text font-size='10' dominant-baseline='hanging' y='20'>a</text>"),
                                   std::nullopt, outliner);
    // The first point is the top of the box, 10 above the baseline. Hanging moves the baseline
    // down by 6.4, so the top lands at 16.4.
    EXPECT_FLOAT_EQ(paths_of(shifted)[0]->segments[0].v[1], 20 - 10 + 0.8f * 0.8f * 10);
}

TEST(SvgText, RunsPaintsAndLabels) {
    auto outliner = std::make_shared<BoxOutliner>();
    SvgDocument runs = load_svg(svg_text("<linearGradient id='g'><stop offset='0' stop-color='red'/>"
                                         "<stop offset='1' stop-color='blue'/></linearGradient>"
                                         "<text font-size='10' fill='url(#g)'>ab<tspan>c</tspan>d</text>"),
                                std::nullopt, outliner);
    std::vector<const SvgPathNode*> paths = paths_of(runs);
    // The tspan splits the text into separate runs, and the text after it starts a new one
    // although its style equals the first.
    ASSERT_EQ(paths.size(), 3u) << "ab, c, d";
    // The last of four glyphs starts at 30 and is 5 wide, so the whole text spans 35 × 10 from (0,
    // -10). A box for each run would restart the gradient in every path.
    Transform expected{35, 0, 0, 10, 0, -10};
    for (const SvgPathNode* p : paths)
        EXPECT_EQ(std::get<std::shared_ptr<const SvgGradient>>(p->fill->paint)->transform, expected)
            << "the box of all runs";

    SvgDocument on_path = load_svg(svg_text("<text>a<textPath>b</textPath>c</text>"), std::nullopt, outliner);
    EXPECT_EQ(missing_of(on_path), Labels{"text on paths"});
    // Only the text on the path is dropped; a and c around it are still drawn.
    EXPECT_EQ(glyph_xs(on_path).size(), 2u);

    // No outliner is passed, so text cannot become paths: it is reported and leaves no node
    // behind.
    SvgDocument bare = load_svg(svg_text("<text>a</text>"));
    EXPECT_EQ(missing_of(bare), Labels{"text"});
    EXPECT_TRUE(bare.nodes.empty());
}

TEST(SvgText, DejaVuOutlines) {
    render::FontIndex index({std::filesystem::path("/usr/share/fonts/truetype/dejavu")});
    auto outliner = std::make_shared<render::SvgGlyphOutliner>(index);
    SvgDocument doc = load_svg(svg_text("<text x='0' y='100' font-family='DejaVu Sans' font-size='100'>Hg</text>",
                                        "viewBox='0 0 200 150'"),
                               std::nullopt, outliner);
    std::vector<const SvgPathNode*> paths = paths_of(doc);
    ASSERT_EQ(paths.size(), 1u);
    // Y grows downwards, so the ink should reach from about 27 to about 122; the tolerance of 15
    // is 15 % of the font size.
    const PathBounds& ink = paths[0]->bounds;
    // DejaVu Sans: H rises 72.9 % of the em, g descends 21.6 %.
    EXPECT_NEAR(ink.y, 100 - 72.9f, 15);
    EXPECT_NEAR(ink.y + ink.height, 100 + 21.6f, 15);
    EXPECT_GT(ink.width, 100);
    RgbaImage image = render_preview_image(&doc, 200, 150);
    // The picture has one pixel per user unit, and y 60 lies between the top of H and its baseline
    // at 100.
    EXPECT_EQ(pixel(image, 10, 60)[3], 255) << "the stem of H";

    // U+E000 is in no DejaVu font: half an em of gap between the two H.
    auto h_distance = [&](std::string_view between) {
        SvgDocument pair = load_svg(svg_text("<text font-family='DejaVu Sans' font-size='100'>H" +
                                            std::string(between) + "H</text>"),
                                   std::nullopt, outliner);
        // Works on real outlines because H is a single contour, giving one MoveTo per letter.
        std::vector<float> xs = glyph_xs(pair);
        EXPECT_EQ(xs.size(), 2u);
        // The failed expectation above does not stop the lambda, so a wrong count must not be
        // indexed.
        return xs.size() == 2 ? xs[1] - xs[0] : 0.0f;
    };
    // Subtracting the distance of "HH" cancels the advance of the first H and leaves only the gap,
    // 0.5 × 100.
    EXPECT_NEAR(h_distance("\xEE\x80\x80") - h_distance(""), 50.0f, 0.01f);
}

} // namespace
} // namespace zand::preview
