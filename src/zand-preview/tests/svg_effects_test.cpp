// Clip paths, masks, the effect budgets, CSS filter functions and the
// conversion of `filter` elements.

#include "svg_test_util.h"
#include "zand-preview/svg/filter/svg_filter.h"
#include "zand-preview/svg/paint/clip_mask.h"

namespace zand::preview {
namespace {

using test::load_svg;
using test::missing_of;
using test::paths_of;
using test::pixel;
using test::Rgba;
using test::svg_text;

using Labels = std::vector<std::string>;

// Looks at the given nodes only and does not descend into groups. The pointer leads into the
// caller's nodes, so the document has to outlive it.
const SvgGroupNode* first_group(std::span<const SvgNode> nodes) {
    for (const SvgNode& node : nodes)
        if (const SvgGroupNode* g = std::get_if<SvgGroupNode>(&node.value)) return g;
    return nullptr;
}

// A shape with an effect is wrapped in a group that carries the effect. Null therefore covers two
// cases: no group at the top level, or a first group without a filter. The document owns the
// filter, which is why the tests keep the document in a local variable.
const SvgFilter* filter_of(const SvgDocument& doc) {
    const SvgGroupNode* g = first_group(doc.nodes);
    return g ? g->filter.get() : nullptr;
}

TEST(SvgClipPaths, ConversionAndCoverage) {
    // The box of this line is 10 wide and 0 high, the stroke not included. Units relative to such
    // a box have no meaning, so the shape is dropped and not drawn unclipped.
    SvgDocument line = load_svg(svg_text("<clipPath id='c' clipPathUnits='objectBoundingBox'><rect width='1' "
                                         "height='1'/></clipPath><line x1='0' y1='5' x2='10' y2='5' stroke='red' "
                                         "clip-path='url(#c)'/>"));
    EXPECT_TRUE(line.nodes.empty()) << "a box of height 0";

    // The clip path's own rect covers the sampled pixel, which lies near 12.5, 12.5 in user units.
    // The pixel can only be transparent because the inner reference to c resolves to an empty
    // clip, which then cuts away everything.
    SvgDocument self = load_svg(svg_text("<clipPath id='c' clip-path='url(#c)'><rect width='50' height='50'/>"
                                         "</clipPath><rect width='100' height='100' fill='red' clip-path='url(#c)'/>"));
    RgbaImage hidden = render_preview_image(&self, 20, 20);
    EXPECT_EQ(pixel(hidden, 2, 2)[3], 0) << "the nested clip of a cycle is empty";

    SvgDocument text = load_svg(svg_text("<clipPath id='c'><text>a</text><rect width='50' height='100'/></clipPath>"
                                         "<rect width='100' height='100' fill='red' clip-path='url(#c)'/>"));
    // Text in a clip path is reported and passed over, while the rect beside it goes on clipping:
    // the pixel at x = 25 stays and the one at x = 75 goes.
    EXPECT_EQ(missing_of(text), Labels{"text in clip paths"});
    RgbaImage half = render_preview_image(&text, 100, 100);
    EXPECT_EQ(pixel(half, 25, 50)[3], 255);
    EXPECT_EQ(pixel(half, 75, 50)[3], 0);

    // Nested: the rect is clipped to x < 50 and y < 50.
    SvgDocument nested = load_svg(svg_text("<clipPath id='a' clip-path='url(#b)'><rect width='50' height='100'/>"
                                           "</clipPath><clipPath id='b'><rect width='100' height='50'/></clipPath>"
                                           "<rect width='100' height='100' fill='red' clip-path='url(#a)'/>"));
    // Each sample separates one case: (25, 25) lies in both clips, (25, 75) only in a, and (75,
    // 25) only in b. Ignoring the nested clip would leave the second one opaque.
    RgbaImage quarter = render_preview_image(&nested, 100, 100);
    EXPECT_EQ(pixel(quarter, 25, 25)[3], 255);
    EXPECT_EQ(pixel(quarter, 25, 75)[3], 0);
    EXPECT_EQ(pixel(quarter, 75, 25)[3], 0);

    // Union of two half-covered pixels: 128 + 128 - 64.
    SvgClipPath two;
    PathData half_pixel{PathSegment::move_to(0, 0), PathSegment::line_to(0.5f, 0), PathSegment::line_to(0.5f, 1),
                        PathSegment::line_to(0, 1), PathSegment::close()};
    two.shapes.push_back({half_pixel, Transform::identity(), false});
    // Half of the single pixel is covered: 0.5 × 255 = 127.5, rounded to 128.
    EXPECT_EQ(build_clip_coverage(two, Transform::identity(), 1, 1)[0], 128);
    two.shapes.push_back({half_pixel, Transform::identity(), false});
    // The same half is added twice, so the true area is still 128. Shapes are merged by their
    // coverage values, though, as if their edges were independent: 128 + 128 - 128 × 128 / 255 =
    // 191.75, rounded to 192.
    EXPECT_EQ(build_clip_coverage(two, Transform::identity(), 1, 1)[0], 192);
}

// Runs 100 shapes past the effect budget and checks that they lose their clip but not their place
// in the drawing.
TEST(SvgClipPaths, EffectBudget) {
    std::string body = "<clipPath id='c'><rect width='50' height='50'/></clipPath>";
    for (int i = 0; i < 1600; ++i)
        body += "<rect width='100' height='100' clip-path='url(#c)'/>";
    SvgDocument doc = load_svg(svg_text(body));
    size_t clipped = 0;
    for (const SvgNode& node : doc.nodes)
        if (const SvgGroupNode* g = std::get_if<SvgGroupNode>(&node.value); g && g->clip_path) ++clipped;
    // 1,500 shapes at two uses each spend a budget of 3,000.
    EXPECT_EQ(clipped, 1500u) << "two uses each: the shape and its clip child";
    EXPECT_EQ(paths_of(doc).size(), 1600u);
    // A single entry is listed, although 100 shapes went over the budget.
    EXPECT_EQ(missing_of(doc), Labels{"too many clips, masks, patterns and filters"});
}

TEST(SvgMasks, RegionsAndLuminance) {
    // The mask has no region attributes, so the defaults apply: from -10% with a size of 120%,
    // relative to the box of the masked rect. For 100 × 50 that runs from (-10, -5) to (110, 55),
    // which the widened viewBox holds completely.
    SvgDocument region = load_svg(svg_text("<mask id='m'><rect width='100' height='100' fill='white'/></mask>"
                                           "<rect width='100' height='50' mask='url(#m)'/>",
                                           "viewBox='-20 -20 140 140'"));
    const SvgGroupNode* group = first_group(region.nodes);
    ASSERT_TRUE(group && group->mask);
    const SvgClipShape& shape = group->mask->region->shapes.at(0);
    float x, y;
    // The region is stored as a path plus a transform, so a corner has to go through `transform`
    // before it is in user units. Segments 0 and 2 are opposite corners.
    shape.transform.apply(shape.segments[0].v[0], shape.segments[0].v[1], x, y);
    EXPECT_FLOAT_EQ(x, -10);
    EXPECT_FLOAT_EQ(y, -5);
    shape.transform.apply(shape.segments[2].v[0], shape.segments[2].v[1], x, y);
    EXPECT_FLOAT_EQ(x, 110);
    EXPECT_FLOAT_EQ(y, 55);

    SvgDocument user = load_svg(svg_text("<mask id='m' maskUnits='userSpaceOnUse' width='50%'><rect width='1' "
                                         "height='1'/></mask><rect width='1' height='1' mask='url(#m)'/>",
                                         "viewBox='0 0 400 300'"));
    const SvgClipShape& wide = first_group(user.nodes)->mask->region->shapes.at(0);
    // In user space a percentage refers to the viewBox and not to the masked rect: 50% of 400 is
    // 200, although the rect is 1 wide.
    EXPECT_FLOAT_EQ(wide.segments[1].v[0] - wide.segments[0].v[0], 200);

    // Pure green tells the two mask types apart. Its luminance is 0.7152 × 255 = 182.4, hence 182,
    // while the alpha type ignores the colour and takes the full 255 of the opaque rect.
    for (auto [type, alpha] : {std::pair{"", 182}, std::pair{"mask-type='alpha'", 255}}) {
        SvgDocument green = load_svg(svg_text("<mask id='m' " + std::string(type) +
                                              "><rect width='100' height='100' fill='#00ff00'/></mask>"
                                              "<rect width='100' height='100' fill='white' mask='url(#m)'/>"));
        EXPECT_EQ(pixel(render_preview_image(&green, 10, 10), 5, 5)[3], alpha) << type;
    }

    // At 10 units to a pixel, the inner rect would fill exactly the sampled pixel, so an inner
    // rect drawn in spite of the cycle would show up here as red.
    SvgDocument cycle = load_svg(svg_text("<mask id='m'><rect width='10' height='10' fill='white' mask='url(#m)'/>"
                                          "</mask><rect width='100' height='100' fill='red' mask='url(#m)'/>"));
    EXPECT_EQ(pixel(render_preview_image(&cycle, 10, 10), 0, 0)[3], 0)
        << "the inner reference is a cycle: its rect is not drawn, and the empty mask hides";
}

TEST(SvgFilterFunctions, Functions) {
    SvgDocument blur = load_svg(svg_text("<rect width='10' height='10' filter='blur(2px)'/>"));
    const SvgFilter* f = filter_of(blur);
    ASSERT_NE(f, nullptr);
    // The margin is three deviations, 3 × 2 = 6. The region starts a further 10 out, at -16, and
    // is 10 + 2 × 16 = 42 wide and high.
    EXPECT_EQ(f->region, (FilterRegion{-16, -16, 42, 42})) << "margin 6";
    const BlurKind& b = std::get<BlurKind>(f->primitives.at(0).kind);
    EXPECT_EQ(std::pair(b.deviation_x, b.deviation_y), std::pair(2.0f, 2.0f));
    // CSS functions work in sRGB, whereas filter elements start from linearRGB, as the Conversion
    // test below checks.
    EXPECT_EQ(f->primitives[0].color_space, FilterColorSpace::SRGB);

    // The colour may stand before or after the lengths. The blur length of 2px becomes a deviation
    // of 1, half of it.
    for (std::string_view list : {"drop-shadow(4px 4px 2px red)", "drop-shadow(red 4px 4px 2px)"}) {
        SvgDocument shadow = load_svg(svg_text("<rect width='10' height='10' filter='" + std::string(list) + "'/>"));
        ASSERT_NE(filter_of(shadow), nullptr) << list;
        const DropShadowKind& d = std::get<DropShadowKind>(filter_of(shadow)->primitives.at(0).kind);
        EXPECT_EQ(std::tuple(d.dx, d.dy, d.deviation_x, d.color), std::tuple(4.0f, 4.0f, 1.0f, FloodColor{1, 0, 0, 1}))
            << list;
        // Three deviations plus the offset, 3 × 1 + 4 = 7, added to the same 10 as for the blur.
        EXPECT_EQ(filter_of(shadow)->region.x, -17) << "margin 3 + 4";
    }

    // Function names ignore case, and an unknown function is skipped while the others are kept.
    // Nothing is reported as missing as long as something is left to apply; 300% reads as the
    // factor 3.
    SvgDocument mixed = load_svg(svg_text("<rect width='10' height='10' filter='BLUR(1px) foo(3) saturate(300%)'/>"));
    ASSERT_NE(filter_of(mixed), nullptr);
    ASSERT_EQ(filter_of(mixed)->primitives.size(), 2u);
    EXPECT_EQ(std::get<ColorMatrixKind>(filter_of(mixed)->primitives[1].kind).matrix, saturate_matrix(3));
    EXPECT_TRUE(missing_of(mixed).empty());

    // With no known function left, the filter is dropped and reported, and the shape is drawn
    // without it.
    SvgDocument unknown = load_svg(svg_text("<rect width='10' height='10' fill='red' filter='foo(1) bar(2)'/>"));
    EXPECT_EQ(missing_of(unknown), Labels{"some filter effects"});
    EXPECT_EQ(paths_of(unknown).size(), 1u) << "drawn unfiltered";
    EXPECT_EQ(filter_of(unknown), nullptr);

    SvgDocument dark = load_svg(svg_text("<rect width='100' height='100' fill='red' filter='brightness(0)'/>"));
    // Brightness scales the colour and leaves alpha alone, so red turns into opaque black.
    EXPECT_EQ(pixel(render_preview_image(&dark, 10, 10), 5, 5), (Rgba{0, 0, 0, 255}));

    // A box without height removes the shape altogether, unlike the unknown functions above, which
    // leave it unfiltered.
    SvgDocument line = load_svg(svg_text("<line x1='0' y1='5' x2='10' y2='5' stroke='red' filter='blur(1px)'/>"));
    EXPECT_TRUE(line.nodes.empty());

    std::string many;
    // One function over the limit of 300. A blur of 0 counts like any other, and the whole filter
    // goes: it is not cut down to its first 300 functions.
    for (int i = 0; i < 301; ++i)
        many += "blur(0) ";
    SvgDocument budget = load_svg(svg_text("<rect width='10' height='10' filter='" + many + "'/>"));
    EXPECT_EQ(missing_of(budget), Labels{"too many clips, masks, patterns and filters"});
    EXPECT_EQ(filter_of(budget), nullptr);
    EXPECT_EQ(budget.counters.filter_uses, 301u);
}

TEST(SvgFilterElements, Conversion) {
    // `filter` starts inside the opening tag, so each caller closes the tag with its own '>' and
    // can put attributes before it. The default shape has a box of 100 × 50 at (10, 10), on which
    // the numbers below rest.
    auto with = [](std::string_view filter, std::string_view shape = "<rect x='10' y='10' width='100' "
                                                                       "height='50' filter='url(#f)'/>") {
        return load_svg(svg_text("<filter id='f' " + std::string(filter) + "</filter>" + std::string(shape)));
    };
    SvgDocument blur = with("><feGaussianBlur stdDeviation='2'/>");
    ASSERT_NE(filter_of(blur), nullptr);
    const FilterRegion& region = filter_of(blur)->region;
    // Default region: 10% of the box outside each edge. That gives x = 10 - 10 = 0 and y = 10 - 5
    // = 5, with a size of 120 × 60.
    EXPECT_EQ(std::pair(region.x, region.y), std::pair(0.0f, 5.0f));
    EXPECT_FLOAT_EQ(region.width, 120);
    EXPECT_FLOAT_EQ(region.height, 60);
    const BlurKind& b = std::get<BlurKind>(filter_of(blur)->primitives[0].kind);
    EXPECT_EQ(std::pair(b.deviation_x, b.deviation_y), std::pair(2.0f, 2.0f));
    EXPECT_EQ(filter_of(blur)->primitives[0].color_space, FilterColorSpace::LinearRGB);

    SvgDocument units = with("primitiveUnits='objectBoundingBox'><feGaussianBlur stdDeviation='0.1'/>");
    const BlurKind& scaled = std::get<BlurKind>(filter_of(units)->primitives[0].kind);
    // A single deviation is scaled by each side of the box separately: 0.1 × 100 = 10 across and
    // 0.1 × 50 = 5 down.
    EXPECT_EQ(std::pair(scaled.deviation_x, scaled.deviation_y), std::pair(10.0f, 5.0f));

    EXPECT_TRUE(with("><feGaussianBlur stdDeviation='2'/>", "<line x2='10' stroke='red' filter='url(#f)'/>")
                    .nodes.empty());
    // A filter element without primitives hides its shape, since it has no result to show; `desc`
    // does not count as one.
    EXPECT_TRUE(with("><desc/>").nodes.empty()) << "no primitive";

    // One unsupported element gives up the whole filter, even though feOffset alone would work.
    // This is stricter than the CSS list, where unknown functions are skipped one by one.
    SvgDocument image = with("><feImage/><feOffset dx='1'/>");
    EXPECT_EQ(missing_of(image), Labels{"some filter effects"});
    EXPECT_EQ(filter_of(image), nullptr);
    EXPECT_EQ(paths_of(image).size(), 1u);

    // Collects odd spellings and missing values; the checks below index the primitives in document
    // order, without the stray feFuncA.
    SvgDocument keywords = with("><feComposite operator=' in'/><feBlend mode=' multiply '/>"
                                "<feColorMatrix values='1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19'/>"
                                "<feColorMatrix type='saturate'/><feFuncA/><feOffset in='BackgroundImage' "
                                "in2='blurred' result=' r '/><feComponentTransfer><feFuncA type='table'/>"
                                "</feComponentTransfer>");
    const SvgFilter* k = filter_of(keywords);
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(k->primitives.size(), 6u) << "feFuncA directly under filter is passed over";
    // The leading space makes the operator unknown, so it falls back to Over, while the spaces
    // around the blend mode below do no harm.
    EXPECT_EQ(std::get<CompositeKind>(k->primitives[0].kind).op, CompositeOperator::Over);
    EXPECT_EQ(std::get<BlendKind>(k->primitives[1].kind).mode, 1);
    // A matrix needs 20 values. With 19, the list is not padded but replaced by the identity.
    EXPECT_EQ(std::get<ColorMatrixKind>(k->primitives[2].kind).matrix, identity_color_matrix());
    EXPECT_EQ(std::get<ColorMatrixKind>(k->primitives[3].kind).matrix, saturate_matrix(1));
    EXPECT_EQ(k->primitives[4].in, FilterInput(FilterTransparent{}));
    // The name is kept although no primitive carries it; names are resolved when the filter runs.
    EXPECT_EQ(k->primitives[4].in2, FilterInput(FilterNamed{"blurred"}));
    EXPECT_EQ(k->primitives[4].result, " r ") << "kept as written";
    // Entry 3 is the alpha channel. A table without values leaves the channel as it is.
    EXPECT_EQ(std::get<ComponentTransferKind>(k->primitives[5].kind).functions[3], TransferFunction(TransferIdentity{}));

    SvgDocument current = load_svg(svg_text("<g color='blue'><filter id='f'><feFlood flood-color='currentColor' "
                                            "flood-opacity='50%'/></filter></g>"
                                            "<rect color='red' width='10' height='10' filter='url(#f)'/>"));
    ASSERT_NE(filter_of(current), nullptr);
    EXPECT_EQ(std::get<FloodKind>(filter_of(current)->primitives[0].kind).color, (FloodColor{0, 0, 1, 0.5f}))
        << "the colour of the filter's own ancestors";

    // The attribute stands on the filter and is inherited by the primitive.
    SvgDocument srgb = with("color-interpolation-filters='sRGB'><feOffset/>");
    EXPECT_EQ(filter_of(srgb)->primitives[0].color_space, FilterColorSpace::SRGB);

    // The limit of 300 holds for child elements as it does for CSS functions.
    std::string children;
    for (int i = 0; i < 301; ++i)
        children += "<feOffset/>";
    SvgDocument budget = with(">" + children);
    EXPECT_EQ(missing_of(budget), Labels{"too many clips, masks, patterns and filters"});
    EXPECT_EQ(filter_of(budget), nullptr);
}

TEST(SvgFilterElements, SubregionsInUserSpace) {
    SvgDocument doc = load_svg(svg_text("<filter id='f' filterUnits='userSpaceOnUse' x='0' y='0' width='50%' "
                                        "height='100'><feFlood x='10' width='20'/></filter>"
                                        "<rect width='10' height='10' filter='url(#f)'/>"));
    const SvgFilter* f = filter_of(doc);
    ASSERT_NE(f, nullptr);
    // 50% of the 100-unit view is 50; the size of the rect plays no part in user space.
    EXPECT_EQ(f->region, (FilterRegion{0, 0, 50, 100}));
    // The flood gives x and width only; y and height are taken from the filter region.
    EXPECT_EQ(f->primitives[0].subregion, (FilterRegion{10, 0, 20, 100}));
}

} // namespace
} // namespace zand::preview
