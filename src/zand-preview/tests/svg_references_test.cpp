// References and paint servers: use, symbol, nested svg, switch, gradients
// with their href chains and shared tables, and patterns.

#include "svg_test_util.h"
#include "zand-preview/svg/render/pattern_tiles.h"

namespace zand::preview {
namespace {

using test::load_svg;
using test::missing_of;
using test::paths_of;
using test::pixel;
using test::Rgba;
using test::svg_text;

// Expected pixels are compared on four channels, so RED means full red at full alpha with no trace
// of blending.
constexpr Rgba RED{255, 0, 0, 255};
// A pixel that nothing painted has alpha 0 and colour channels of 0 as well.
constexpr Rgba NONE{0, 0, 0, 0};

TEST(SvgUse, DrawsTheTargetAtItsPlace) {
    SvgDocument doc = load_svg(
        svg_text("<defs><g id='g'><rect width='10' height='10' fill='red'/></g></defs><use href='#g' x='20' y='30'/>"));
    // Moved by (20, 30), the 10 × 10 rect covers x 20 to 30 and y 30 to 40, so (25, 35) is inside.
    // (5, 5) is where it would show if the group were also drawn from defs at its own coordinates.
    RgbaImage image = render_preview_image(&doc, 100, 100);
    EXPECT_EQ(pixel(image, 25, 35), RED);
    EXPECT_EQ(pixel(image, 5, 5), NONE) << "defs itself is never drawn";
}

// A use that points at itself or at a group around it adds nothing, while the rect beside it is
// still drawn. Each case counts paths rather than pixels, since repeated rects would cover each
// other and hide an extra one.
TEST(SvgUse, CyclesDrawNothingForTheRepeatAndEnd) {
    struct Case {
        const char* body;
        size_t paths;
    } cases[] = {
        {"<use id='u' href='#u'/><rect width='1' height='1'/>", 1},
        {"<g id='p'><rect width='1' height='1'/><use href='#p'/></g>", 1},
        // Each group draws its rect, the other's, and its own again before the
        // repeat stops: three per group.
        {"<g id='a'><rect width='1' height='1'/><use href='#b'/></g>"
         "<g id='b'><rect width='2' height='2'/><use href='#a'/></g>",
         6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paths_of(load_svg(svg_text(c.body))).size(), c.paths) << c.body;
}

// The symbol's rect runs from y -5 to 15, past both ends of its view box, so that painting outside
// the box shows whether the clip is applied. The lambda's argument goes into the symbol tag and is
// the only difference between the two documents.
TEST(SvgUse, SymbolFitsItsViewBoxAndClips) {
    auto doc_with = [](std::string_view overflow) {
        return load_svg(svg_text("<defs><symbol id='s' viewBox='0 0 10 10' " + std::string(overflow) +
                                 "><rect x='0' y='-5' width='10' height='20' fill='red'/></symbol></defs>"
                                 "<use href='#s' width='100' height='50'/>"));
    };
    SvgDocument clipped = doc_with("");
    std::vector<const SvgPathNode*> paths = paths_of(clipped);
    ASSERT_EQ(paths.size(), 1u);
    // The 10 × 10 view box goes into 100 × 50 at the smaller of the scales 10 and 5, so it becomes
    // 50 wide and is centred by (100 - 50) / 2 = 25.
    EXPECT_EQ(paths[0]->transform, (Transform{5, 0, 0, 5, 25, 0}));
    RgbaImage image = render_preview_image(&clipped, 100, 100);
    // The drawn symbol spans x 25 to 75, so 24 and 26 lie on either side of its left edge.
    EXPECT_EQ(pixel(image, 24, 10), NONE);
    EXPECT_EQ(pixel(image, 26, 10), RED);
    EXPECT_EQ(pixel(image, 50, 55), NONE) << "clipped to 100 × 50";
    // At scale 5 the rect reaches down to y 75. Row 55 is therefore painted as soon as the clip at
    // 50 is gone.
    SvgDocument visible = doc_with("overflow='visible'");
    EXPECT_EQ(pixel(render_preview_image(&visible, 100, 100), 50, 55), RED);

    // Without sizes the symbol fills the viewport.
    SvgDocument whole = load_svg(svg_text("<defs><symbol id='s' viewBox='0 0 10 10'><rect width='10' height='10'/>"
                                          "</symbol></defs><use href='#s'/>"));
    EXPECT_EQ(paths_of(whole)[0]->transform, (Transform{10, 0, 0, 10, 0, 0}));
}

TEST(SvgUse, NestedSvgAndSwitch) {
    // The flood would paint without any content to filter, so an empty rect list isn't enough
    // here: the node list itself has to be empty.
    SvgDocument empty = load_svg(svg_text("<filter id='f'><feFlood flood-color='red'/></filter>"
                                          "<svg width='0' filter='url(#f)'><rect width='10' height='10'/></svg>"));
    EXPECT_TRUE(empty.nodes.empty()) << "no area: not even its filter";

    // The inner view box is scaled by 5, and 50% of its width of 10 is 5 units or 25 pixels, which
    // puts the rect at x 10 to 35. Taken from the outer viewport, the percentage would give a
    // wider rect that also covers x = 40.
    SvgDocument nested = load_svg(svg_text("<svg x='10' y='10' width='50' height='50' viewBox='0 0 10 10'>"
                                           "<rect width='50%' height='10' fill='red'/></svg>"));
    RgbaImage image = render_preview_image(&nested, 100, 100);
    EXPECT_EQ(pixel(image, 30, 30), RED) << "percentages of the inner view box";
    EXPECT_EQ(pixel(image, 40, 30), NONE);

    SvgDocument language = load_svg(svg_text("<switch><rect systemLanguage='xx-none' width='1' height='1' fill='red'/>"
                                             "<rect width='1' height='1' fill='blue'/></switch>"));
    // A switch draws one child. The expected colour is that of the first rect, so its
    // systemLanguage doesn't keep it from being chosen.
    ASSERT_EQ(paths_of(language).size(), 1u);
    EXPECT_EQ(std::get<SvgColor>(paths_of(language)[0]->fill->paint), (SvgColor{255, 0, 0, 255}));
    SvgDocument features = load_svg(svg_text("<switch><rect requiredFeatures='' width='1' height='1' fill='red'/>"
                                             "<rect width='1' height='1' fill='blue'/></switch>"));
    // An empty requiredFeatures does rule a child out, and the choice passes on to the blue rect.
    ASSERT_EQ(paths_of(features).size(), 1u);
    EXPECT_EQ(std::get<SvgColor>(paths_of(features)[0]->fill->paint), (SvgColor{0, 0, 255, 255}));
}

// Gives null for a missing node, a node without a fill and a fill that isn't a gradient. The
// pointer is borrowed from the shared pointer inside the node, so the document must stay alive
// while it is used.
const SvgGradient* gradient_of(const SvgPathNode* node) {
    if (!node || !node->fill) return nullptr;
    const auto* g = std::get_if<std::shared_ptr<const SvgGradient>>(&node->fill->paint);
    return g ? g->get() : nullptr;
}

// Two stops are the least that makes a real gradient here: a single stop turns into a plain
// colour, as ReferencesAndFallbacks checks.
constexpr std::string_view STOPS = "<stop offset='0' stop-color='red'/><stop offset='1' stop-color='blue'/>";

TEST(SvgPaintServers, ReferencesAndFallbacks) {
    SvgDocument fallback = load_svg(svg_text("<rect width='1' height='1' fill='url(#nope) red'/>"
                                             "<rect width='1' height='1' fill='url(#nope)'/>"));
    // Only the first rect survives. A reference that can't be resolved uses the colour after it,
    // and without one the path is dropped instead of being filled with a default.
    ASSERT_EQ(paths_of(fallback).size(), 1u);
    EXPECT_EQ(std::get<SvgColor>(paths_of(fallback)[0]->fill->paint), (SvgColor{255, 0, 0, 255}));

    SvgDocument one_stop = load_svg(svg_text("<linearGradient id='g'><stop stop-color='blue' stop-opacity='0.5'/>"
                                             "</linearGradient><rect width='1' height='1' fill='url(#g)'/>"));
    ASSERT_EQ(paths_of(one_stop).size(), 1u);
    // The single stop becomes a plain colour with its opacity folded into the alpha: 0.5 × 255 =
    // 127.5, rounded to 128.
    EXPECT_EQ(std::get<SvgColor>(paths_of(one_stop)[0]->fill->paint), (SvgColor{0, 0, 255, 128}));

    // Gradient coordinates are relative to the painted shape's bounding box by default. A
    // horizontal line has a box of height 0, which leaves nothing to map them onto, so the stroke
    // and with it the path goes away.
    SvgDocument line = load_svg(svg_text("<linearGradient id='g'>" + std::string(STOPS) +
                                         "</linearGradient><line x1='0' y1='5' x2='10' y2='5' stroke='url(#g)'/>"));
    EXPECT_TRUE(paths_of(line).empty()) << "a bounding box of height 0";
}

TEST(SvgPaintServers, HrefChains) {
    // x1 means nothing to a radial gradient itself, but the linear one that refers to it still
    // takes the value over. Its own x2 stays in force, and the stops come from the other element.
    SvgDocument borrowed = load_svg(svg_text("<radialGradient id='r' x1='0.25'>" + std::string(STOPS) +
                                             "</radialGradient><linearGradient id='l' href='#r' x2='0.5'/>"
                                             "<rect width='10' height='10' fill='url(#l)'/>"));
    const SvgGradient* g = gradient_of(paths_of(borrowed).at(0));
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->radial);
    // For a linear gradient, entries 0 and 2 of the geometry are x1 and x2.
    EXPECT_EQ(g->geometry[0], 0.25f);
    EXPECT_EQ(g->geometry[2], 0.5f);
    EXPECT_EQ((*g->colors)[0], 0xFF0000FFu) << "the other's stops";

    SvgDocument shared = load_svg(svg_text("<linearGradient id='a'>" + std::string(STOPS) +
                                           "</linearGradient><linearGradient id='b' href='#a' x2='0.5'/>"
                                           "<rect width='1' height='1' fill='url(#a)'/><rect width='1' height='1' "
                                           "fill='url(#b)'/><rect width='1' height='1' fill='url(#b)' "
                                           "fill-opacity='0.5'/>"));
    std::vector<const SvgPathNode*> paths = paths_of(shared);
    ASSERT_EQ(paths.size(), 3u);
    // These compare the table pointers, not the entries. Gradients a and b differ in x2 but have
    // the same stops, so they share one table; the fill at half opacity needs other colours and
    // must not be given that same table.
    EXPECT_EQ(gradient_of(paths[0])->colors, gradient_of(paths[1])->colors) << "one table";
    EXPECT_NE(gradient_of(paths[0])->colors, gradient_of(paths[2])->colors);

    // Nine elements, stops on the last: the chain ends at eight.
    auto chain = [](int length) {
        // Element i refers to element i + 1 and only the last one has stops. The rect uses g1, so
        // the stops are found only if the whole chain is followed.
        std::string body;
        for (int i = 1; i <= length; ++i)
            body += "<linearGradient id='g" + std::to_string(i) + "'" +
                    (i < length ? " href='#g" + std::to_string(i + 1) + "'>" : ">" + std::string(STOPS)) +
                    "</linearGradient>";
        return body + "<rect width='1' height='1' fill='url(#g1)'/>";
    };
    // Eight elements are followed to the end. With nine the stops are out of reach, and a gradient
    // without stops leaves the rect unpainted.
    EXPECT_EQ(paths_of(load_svg(svg_text(chain(8)))).size(), 1u);
    EXPECT_TRUE(paths_of(load_svg(svg_text(chain(9)))).empty());
}

// Unlike gradient_of, this reads the fill straight away, so the caller must pass a node that has
// one.
const SvgPattern* pattern_of(const SvgPathNode* node) {
    const auto* p = std::get_if<std::shared_ptr<const SvgPattern>>(&node->fill->paint);
    return p ? p->get() : nullptr;
}

TEST(SvgPaintServers, Patterns) {
    SvgDocument inside = load_svg(svg_text(
        "<pattern id='p' width='10' height='10' patternUnits='userSpaceOnUse'><rect width='5' height='5' "
        "fill='url(#p)'/><rect x='5' width='5' height='5' fill='red'/></pattern>"
        "<rect width='100' height='100' fill='url(#p)'/>"));
    // Paths inside the pattern belong to the pattern's own node list and don't count among the
    // document's.
    ASSERT_EQ(paths_of(inside).size(), 1u);
    const SvgPattern* pattern = pattern_of(paths_of(inside)[0]);
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->nodes.size(), 1u) << "the use inside itself paints nothing";
    RgbaImage image = render_preview_image(&inside, 100, 100);
    // In each 10 × 10 tile the red rect takes x 5 to 10, and the left half belongs to the rect
    // that refers back to its own pattern and so stays empty.
    EXPECT_EQ(pixel(image, 7, 2), RED);
    EXPECT_EQ(pixel(image, 2, 2), NONE);

    std::string many = "<pattern id='p' width='10' height='10' patternUnits='userSpaceOnUse'>"
                       "<rect width='5' height='5'/></pattern>";
    for (int i = 0; i < 100; ++i)
        many += "<rect width='10' height='10' fill='url(#p)'/>";
    SvgDocument hundred = load_svg(svg_text(many));
    std::vector<const SvgPathNode*> paths = paths_of(hundred);
    ASSERT_EQ(paths.size(), 100u);
    EXPECT_NE(pattern_of(paths[0]), pattern_of(paths[1])) << "a record per use";
    EXPECT_EQ(hundred.counters.effect_uses, 200u) << "the pattern and its content element, per use";

    SvgDocument zero = load_svg(svg_text("<pattern id='p' width='0' height='10' patternUnits='userSpaceOnUse'>"
                                         "<rect width='5' height='5'/></pattern><rect width='1' height='1' "
                                         "fill='url(#p)'/>"));
    // A tile without width can't be repeated, so the path is dropped, just as with a gradient that
    // can't be used.
    EXPECT_TRUE(paths_of(zero).empty());
}

TEST(SvgPaintServers, PatternUsesStayWithinTheTileCap) {
    // As many uses as the budget admits (1,500: each takes two effect uses),
    // each under its own transform, so none shares a tile.
    std::string body = "<pattern id='p' width='64' height='64' patternUnits='userSpaceOnUse'>"
                       "<rect width='32' height='32' fill='red'/></pattern>";
    // Thirty columns of 128 fill the width of 3840, and the 54 rows start 40 apart, the last at
    // 2120, so each rect starts inside the view. The translation is different for each i, which
    // keeps the transforms distinct even after the angle passes 360.
    for (int i = 0; i < 1600; ++i)
        body += "<rect width='128' height='128' fill='url(#p)' transform='translate(" + std::to_string(i % 30 * 128) +
                "," + std::to_string(i / 30 * 40) + ") rotate(" + std::to_string(i) + " 64 64)'/>";
    SvgDocument doc = load_svg(svg_text(body, "viewBox='0 0 3840 2160'"));
    // 1,600 uses would need 3,200 effect uses. The last hundred go over the budget and are
    // reported under one message, not a message each.
    EXPECT_EQ(missing_of(doc), (std::vector<std::string>{"too many clips, masks, patterns and filters"}));
    (void)render_preview_image(&doc, 3840, 2160);
    PatternTileStats stats = pattern_tile_stats();
    // The tile count keeps running from one render to the next, so only a lower bound can be
    // checked here.
    EXPECT_GE(stats.tiles_rendered, 1500u);
    EXPECT_LE(stats.peak_cached_bytes, MAX_TILE_CACHE_BYTES);
}

} // namespace
} // namespace zand::preview
