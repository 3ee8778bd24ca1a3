// Hostile SVG input: mangled texts through loading and a 64 × 64 render
// never crash, and hostile files end because a limit cut in, shown by the
// counters of loading and rendering.

#include "zand-preview/svg/render/svg_render.h"

#include "zand-preview/tests/image_fixtures.h"
#include "zand-preview/tests/svg_mangle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace zand::preview {
namespace {

const std::filesystem::path DATA = std::filesystem::path(ZAND_PREVIEW_TEST_DATA) / "svg";

// Loads and renders at 64 × 64; the document's counters, or none when the
// load failed.
std::optional<SvgLoadCounters> load_and_render(std::string_view text) {
    auto doc = parse_svg_document(text);
    if (!doc) return std::nullopt;
    RgbaImage image = render_preview_image(&*doc, 64, 64);
    EXPECT_EQ(image.pixels.size(), 64u * 64 * 4);
    return doc->counters;
}

TEST(SvgHostile, MangledTexts) {
    std::vector<std::string> seeds;
    for (const char* name : {"shapes", "dash-offsets", "transforms-nested", "blend-multiply", "arcs-rotated",
                             "curves-smooth", "group-opacity"})
        seeds.push_back(test::read_bytes(DATA / (std::string(name) + ".svg")));
    seeds.push_back(
        "<!DOCTYPE svg [<!ENTITY a 'fill=\"red\"'>]><svg xmlns='http://www.w3.org/2000/svg'><style>"
        "rect:nth-child(2n+1){stroke:blue;stroke-width:3} .a > * {opacity:.5}</style><g class='a'>"
        "<rect width='10' height='10'/><rect x='5' width='10' height='10'/></g></svg>");
    const std::string_view extremes[] = {"1e30", "-1e38", "NaN", "1e-45", "99999999999", "-0", "inf", "1e39"};
    const std::string_view transforms[] = {" transform='scale(1e30)'", " transform='matrix(0 0 0 0 0 0)'",
                                           " transform='rotate(NaN)'", " transform='skewX(90)'",
                                           " transform='translate(1e38,-1e38) scale(1e-30)'"};
    std::mt19937 random(20261213);
    for (int round = 0; round < 2000; ++round) {
        std::string text = seeds[random() % seeds.size()];
        test::mangle_svg_text(text, random, extremes, 64, [&](std::string& t, size_t at) {
            size_t tag = t.find("<rect", at);
            if (tag == std::string::npos) tag = t.find("<path", at);
            if (tag != std::string::npos) t.insert(tag + 5, transforms[random() % std::size(transforms)]);
        });
        (void)load_and_render(text);
    }
}

std::string svg(std::string_view body) {
    return "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 64 64'>" + std::string(body) + "</svg>";
}

TEST(SvgHostile, LimitsCutIn) {
    // An entity bomb: each reference substitutes 100,000 bytes.
    std::string bomb = "<!DOCTYPE svg [<!ENTITY e '" + std::string(100000, 'x') + "'>]><svg>";
    for (int i = 0; i < 1000; ++i)
        bomb += "&e;";
    EXPECT_EQ(parse_svg_document(bomb + "</svg>").error(), "Entities expand to too much content");

    std::string deep = "<svg>";
    for (int i = 0; i < 100000; ++i)
        deep += "<g>";
    EXPECT_EQ(parse_svg_document(deep).error(), "Elements nested more than 512 levels deep");

    // Huge sizes, coordinates and stroke widths: masks stay within the guard.
    SvgRenderStats before = svg_render_stats();
    std::optional<SvgLoadCounters> huge = load_and_render(
        "<svg xmlns='http://www.w3.org/2000/svg' width='1e30' height='1e30'>"
        "<rect x='-1e30' y='-1e30' width='2e30' height='2e30' stroke='red' stroke-width='1e30'/>"
        "<circle r='1e30' fill='none' stroke='blue' stroke-width='1e30' stroke-dasharray='1e-30 "
        "1e30'/></svg>");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->drawn_count, 2u);
    EXPECT_GT(svg_render_stats().masks_rendered, before.masks_rendered);
    EXPECT_LE(svg_render_stats().largest_mask_pixels, 1048576u);

    // A dash pattern of 10,000,000 periods is drawn solid.
    before = svg_render_stats();
    ASSERT_TRUE(
        load_and_render(svg("<path d='M0 32 H64' stroke='black' stroke-dasharray='0.0000032 0.0000032'/>")));
    EXPECT_EQ(svg_render_stats().dash_patterns_dropped, before.dash_patterns_dropped + 1);

    // 300,000 rectangles: 200,001 drawn.
    std::string many = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 64 64'>";
    for (int i = 0; i < 300000; ++i)
        many += "<rect width='1' height='1'/>";
    std::optional<SvgLoadCounters> rects = load_and_render(many + "</svg>");
    ASSERT_TRUE(rects);
    EXPECT_EQ(rects->drawn_count, 200001u);

    // 30 nested opacity groups: the shape below the 25th level is left out,
    // and no more than 24 layers are ever made for one path.
    std::string groups;
    for (int i = 0; i < 30; ++i)
        groups +=
            "<g opacity='0.9'><rect width='64' height='1' fill='red'/><rect y='2' width='64' height='1'/>";
    for (int i = 0; i < 30; ++i)
        groups += "</g>";
    before = svg_render_stats();
    std::optional<SvgLoadCounters> nested = load_and_render(svg(groups));
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->drawn_count, 2u * 24);
    EXPECT_EQ(svg_render_stats().layers_created - before.layers_created, 24u);
}

// Two budgets of a render that the element limits leave open: the coverage
// pixels of all masks (200,000 shapes each as large as the picture), and the
// edges one path hands the rasteriser.
TEST(SvgHostile, RenderWorkStaysWithinItsBudgets) {
    EXPECT_EQ(render_coverage_budget(64, 64), 1024u * 65536);
    EXPECT_EQ(render_coverage_budget(1024, 1024), 1024u << 20);

    // 17,000 rectangles covering the 64 × 64 picture: the first 16,384 use the
    // budget up, the rest (the blue last one among them) are left out.
    std::string full;
    for (int i = 0; i < 16999; ++i)
        full += "<rect width='64' height='64' fill='#123'/>";
    full += "<rect width='64' height='64' fill='blue'/>";
    SvgRenderStats before = svg_render_stats();
    auto doc = parse_svg_document(svg(full));
    ASSERT_TRUE(doc);
    RgbaImage image = render_preview_image(&*doc, 64, 64);
    EXPECT_EQ(svg_render_stats().masks_rendered - before.masks_rendered, 16384u);
    EXPECT_EQ(svg_render_stats().masks_over_coverage_budget - before.masks_over_coverage_budget, 616u);
    EXPECT_EQ(std::vector<uint8_t>(image.pixels.begin(), image.pixels.begin() + 4),
              (std::vector<uint8_t>{0x11, 0x22, 0x33, 255}));
    // The next render has its own budget.
    before = svg_render_stats();
    (void)render_preview_image(&*doc, 64, 64);
    EXPECT_EQ(svg_render_stats().masks_rendered - before.masks_rendered, 16384u);

    // A stroke of 40,000 segments with round joins 100 pixels wide holds about
    // 2,080,000 edges: it draws nothing, the rectangle beside it draws.
    std::string d = "M0 0";
    for (int i = 0; i < 40000; ++i)
        d += i % 2 ? " L0 64" : " L64 0";
    uint64_t refused = platform::raster_stats().over_edge_budget;
    auto wide = parse_svg_document(svg("<rect width='8' height='8' fill='red'/><path d='" + d +
                                       "' fill='none' stroke='blue' stroke-width='100' "
                                       "stroke-linejoin='round'/>"));
    ASSERT_TRUE(wide);
    image = render_preview_image(&*wide, 64, 64);
    EXPECT_GT(platform::raster_stats().over_edge_budget, refused);
    EXPECT_EQ(std::vector<uint8_t>(image.pixels.begin(), image.pixels.begin() + 4),
              (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(image.pixels[(63 * 64 + 63) * 4 + 3], 0);
}

} // namespace
} // namespace zand::preview
