// Rendering SVG documents: fitting, compositing, strokes, dashes, the mask
// size guard, gradients, pattern tiles, images, hostile geometry and
// rendering on several threads.

#include "zand-preview/svg/render/svg_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>

namespace zand::preview {
namespace {

std::string svg(std::string_view body, std::string_view attributes) {
    return "<svg xmlns='http://www.w3.org/2000/svg' " + std::string(attributes) + ">" + std::string(body) +
           "</svg>";
}

// ASSERT macros need a function that returns void, so a parse error is recorded with EXPECT and an
// empty document is handed back. The calling test then runs on with nothing to draw and reports
// its own failures too.
SvgDocument load(std::string_view text) {
    auto doc = parse_svg_document(text);
    EXPECT_TRUE(doc) << (doc ? "" : doc.error());
    return doc ? std::move(*doc) : SvgDocument{};
}

RgbaImage render(const SvgDocument& doc, uint32_t w, uint32_t h) {
    return render_preview_image(&doc, w, h);
}

// Pixels are four bytes each, row after row, with alpha last. The cast to size_t comes before the
// multiplication so that the index is computed in the wider type. There is no bounds check: x and
// y must lie inside the image.
uint8_t alpha_at(const RgbaImage& image, uint32_t x, uint32_t y) {
    return image.pixels[(size_t(y) * image.width + x) * 4 + 3];
}

std::array<uint8_t, 4> pixel_at(const RgbaImage& image, uint32_t x, uint32_t y) {
    const uint8_t* p = image.pixels.data() + (size_t(y) * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(SvgRender, Fitting) {
    SvgDocument doc = load(svg("<rect width='100' height='50'/>", "viewBox='0 0 100 50'"));
    // Scale 2 makes the drawing 200 × 100, and the spare 100 rows are split evenly, so it occupies
    // rows 50 to 149. The four samples sit on both sides of the two edges.
    RgbaImage meet = render(doc, 200, 200);
    ASSERT_EQ(meet.width, 200u);
    EXPECT_EQ(alpha_at(meet, 100, 49), 0);
    EXPECT_EQ(alpha_at(meet, 100, 50), 255);
    EXPECT_EQ(alpha_at(meet, 100, 149), 255);
    EXPECT_EQ(alpha_at(meet, 100, 150), 0);
    EXPECT_EQ(svg_fit_transform(doc, 200, 200), (Transform{2, 0, 0, 2, 0, 50}));
    doc.preserve_aspect_ratio.slice = true;
    // Slice takes the larger scale, 200 / 50 = 4. The drawing is then 400 wide and is shifted by
    // -(400 - 200) / 2 = -100 to stay centred.
    EXPECT_EQ(svg_fit_transform(doc, 200, 200), (Transform{4, 0, 0, 4, -100, 0}));
    // Slice is still set at this point, so the expected separate scales of 2 and 4 also show that
    // none takes precedence over it.
    doc.preserve_aspect_ratio.none = true;
    EXPECT_EQ(svg_fit_transform(doc, 200, 200), (Transform{2, 0, 0, 4, 0, 0}));
    // A size of zero is raised to one pixel each way, so a caller gets a real image back.
    RgbaImage tiny = render(doc, 0, 0);
    EXPECT_EQ(tiny.width, 1u);
    EXPECT_EQ(tiny.height, 1u);
    RgbaImage raster{{1, 2, 3, 4}, 1, 1};
    // A raster preview takes the other path through the same function. Enlarging one pixel repeats
    // its bytes exactly, even at the low alpha of 4.
    EXPECT_EQ(render_preview_image(&raster, 2, 1).pixels, (std::vector<uint8_t>{1, 2, 3, 4, 1, 2, 3, 4}));
}

TEST(SvgRender, WriteBackUnpremultiplies) {
    SvgPixmap pixmap(3, 1);
    // The pixmap holds colours multiplied by alpha, and the image doesn't: 64 × 255 / 128 = 127.5,
    // rounded to 128. A pixel of alpha 0 has no colour to recover and gives zeros, and an opaque
    // one passes through unchanged.
    pixmap.pixels = {pack_rgba(64, 0, 0, 128), 0, pack_rgba(10, 20, 30, 255)};
    EXPECT_EQ(unpremultiply_pixmap(pixmap).pixels,
              (std::vector<uint8_t>{128, 0, 0, 128, 0, 0, 0, 0, 10, 20, 30, 255}));
}

TEST(SvgRender, GroupCompositing) {
    // Two black children keep the group; over white at 0.5 they give 127.
    SvgDocument half = load(svg("<rect width='4' height='4' fill='white'/><g opacity='0.5'>"
                                "<rect width='2' height='4'/><rect x='2' width='2' height='4'/></g>",
                                "viewBox='0 0 4 4'"));
    RgbaImage image = render(half, 4, 4);
    // The two samples lie on different children, so both halves of the group must get the same
    // opacity.
    EXPECT_EQ(pixel_at(image, 1, 1), (std::array<uint8_t, 4>{127, 127, 127, 255}));
    EXPECT_EQ(pixel_at(image, 3, 3), (std::array<uint8_t, 4>{127, 127, 127, 255}));

    // The nodes are built by hand here so that the test can look at the pixmap's dirty rectangle,
    // which the finished image doesn't carry.
    SvgPixmap target(4, 4);
    std::vector<SvgNode> children;
    SvgPathNode rect;
    rect.segments = {PathSegment::move_to(0, 0), PathSegment::line_to(4, 0), PathSegment::line_to(4, 4),
                     PathSegment::line_to(0, 4), PathSegment::close()};
    rect.fill = SvgFill{SvgColor{0, 0, 0, 255}, false};
    children.push_back(SvgNode{rect});
    children.push_back(SvgNode{rect});
    // The group has opacity 0 around two opaque black squares that fill the target. It must leave
    // no trace: not even the dirty rectangle may grow.
    std::vector<SvgNode> group{SvgNode{SvgGroupNode{children, nullptr, nullptr, nullptr, 0.0f, 0}}};
    render_svg_nodes(group, target, Transform{});
    EXPECT_TRUE(target.dirty.empty());
    // A rectangle that grows by taking minimums starts with x0 at the largest value, so this tells
    // an untouched one from one that was merely emptied.
    EXPECT_EQ(target.dirty.x0, INT32_MAX);

    // Multiply of mid grey over a red backdrop.
    SvgDocument multiply =
        load(svg("<rect width='2' height='2' fill='#ff0000'/>"
                 "<rect width='2' height='2' fill='#808080' style='mix-blend-mode:multiply'/>",
                 "viewBox='0 0 2 2'"));
    // Multiply works per channel: red gives 255 × 128 / 255 = 128, while green and blue are 0 in
    // the backdrop and stay 0.
    EXPECT_EQ(pixel_at(render(multiply, 2, 2), 0, 0), (std::array<uint8_t, 4>{128, 0, 0, 255}));
}

// Opaque pixels in a row.
int opaque_run(const RgbaImage& image, uint32_t y) {
    // Counts over the whole row, whether or not the pixels are next to each other. Partly covered
    // edge pixels don't count, so the shapes measured with it should end on whole pixels.
    int n = 0;
    for (uint32_t x = 0; x < image.width; ++x)
        n += alpha_at(image, x, y) == 255;
    return n;
}

TEST(SvgRender, StrokeScaling) {
    // The tag is left open so that each case can add its own attribute before closing it.
    std::string line =
        "<line x1='10' y1='0' x2='10' y2='100' stroke='black' stroke-width='2' transform='scale(3,1)' ";
    SvgDocument scaling = load(svg(line + "/>", "viewBox='0 0 100 100'"));
    // The line ends up at x = 30. Its width of 2 is stretched to 6 and covers 27 to 33; with a
    // non-scaling stroke it stays 2 and covers 29 to 31. Both end on pixel borders, so the counts
    // are exact.
    EXPECT_EQ(opaque_run(render(scaling, 100, 100), 50), 6);
    SvgDocument fixed = load(svg(line + "vector-effect='non-scaling-stroke'/>", "viewBox='0 0 100 100'"));
    EXPECT_EQ(opaque_run(render(fixed, 100, 100), 50), 2);
}

TEST(SvgRender, DashesDroppedAboveAMillionPeriods) {
    // (0.001, 0.001) along 3,000 device pixels is 1,500,000 periods: solid;
    // along 1,000 pixels, 500,000: dashed.
    std::vector<float> tiny{0.001f, 0.001f};
    // The identity transform keeps lengths as they are, so the argument is the length in device
    // pixels.
    auto line = [](float length) {
        return transform_path_commands({PathSegment::move_to(0, 5), PathSegment::line_to(length, 5)},
                                       Transform{});
    };
    EXPECT_FALSE(dash_pattern_usable(line(3000), tiny));
    EXPECT_TRUE(dash_pattern_usable(line(1000), tiny));
    // Curves count their control polygons; a close its way back.
    std::vector<platform::RasterSegment> closed = transform_path_commands(
        {PathSegment::move_to(0, 0), PathSegment::cubic_to(0, 300, 400, 300, 400, 0), PathSegment::close()},
        Transform{});
    // 300 + 400 + 300 + 400 long.
    EXPECT_TRUE(dash_pattern_usable(closed, std::vector<float>{0.00075f, 0.00075f}));
    // The path is 1,400 long including the way back. A period of 0.0015 gives about 933,000
    // repeats and passes; 0.0013 gives about 1,077,000 and fails. Without the closing 400 the
    // second would be about 769,000 and pass, so this case depends on the close being counted.
    EXPECT_FALSE(dash_pattern_usable(closed, std::vector<float>{0.0006f, 0.0007f}));
    // A pattern whose lengths add up to 0 never advances along the path, so it is refused even on
    // a short line.
    EXPECT_FALSE(dash_pattern_usable(line(10), std::vector<float>{0, 0}));

    // Dashes scale with the stroke: 5 on, 5 off under scale 2 alternate
    // every 10 device pixels.
    SvgDocument doc =
        load(svg("<path d='M0 5 H100' stroke='black' stroke-dasharray='5' transform='scale(2)'/>",
                 "viewBox='0 0 200 20'"));
    RgbaImage image = render(doc, 200, 20);
    // The scaled line is centred on y = 10 and 2 pixels wide, so row 10 is fully covered. The
    // samples at 5, 15 and 25 fall in the middle of a dash, a gap and the next dash.
    EXPECT_EQ(alpha_at(image, 5, 10), 255);
    EXPECT_EQ(alpha_at(image, 15, 10), 0);
    EXPECT_EQ(alpha_at(image, 25, 10), 255);
}

TEST(SvgRender, ZeroLengthSubpathsWithCapsAreDots) {
    // Counts pixels that are at least about half covered, so that the curved edge of a round dot
    // gives a number close to its area.
    auto covered = [](std::string_view cap) {
        SvgDocument doc =
            load(svg("<path d='M10 10 L10 10' stroke='black' stroke-width='6' stroke-linecap='" +
                         std::string(cap) + "'/>",
                     "viewBox='0 0 20 20'"));
        RgbaImage image = render(doc, 20, 20);
        int n = 0;
        for (uint32_t y = 0; y < 20; ++y)
            for (uint32_t x = 0; x < 20; ++x)
                n += alpha_at(image, x, y) > 127;
        return n;
    };
    // With no length to the subpath, only the caps can paint: a square one gives 6 × 6 = 36
    // pixels, a round one a disc of radius 3, and a butt cap adds nothing.
    EXPECT_EQ(covered("square"), 36);
    EXPECT_NEAR(covered("round"), 28, 4); // π × 3²
    EXPECT_EQ(covered("butt"), 0);
}

TEST(SvgRender, MaskSizeGuard) {
    PathData square;
    // The square reaches far beyond the 100 × 100 target on all sides. A mask as large as the
    // outline would need 256 million bytes.
    push_rounded_rect(square, -8000, -8000, 16000, 16000, 0, 0);
    std::vector<platform::RasterSegment> device = transform_path_commands(square, Transform{});
    platform::CoverageMask mask = render_coverage_mask(device, {}, 100, 100);
    // The mask is cut down to the target before it is filled, so it starts at 0, 0 and each of its
    // 10,000 bytes is fully covered.
    EXPECT_EQ(mask.placement.left, 0);
    EXPECT_EQ(mask.placement.top, 0);
    EXPECT_EQ(mask.placement.width, 100u);
    EXPECT_EQ(mask.placement.height, 100u);
    EXPECT_EQ(mask.coverage, std::vector<uint8_t>(10000, 255));
    // Far coordinates are clamped; a NaN stays NaN.
    std::vector<platform::RasterSegment> clamped = transform_path_commands(
        {PathSegment::move_to(1e30f, -1e30f), PathSegment::line_to(NAN, 3)}, Transform{});
    // The limit is 8192 either way, which the 8000 of the square above doesn't reach.
    // NonFiniteSubpathsAreLeftOut covers what drawing does with a coordinate that isn't finite.
    EXPECT_EQ(clamped[0].v[0], 8192);
    EXPECT_EQ(clamped[0].v[1], -8192);
    EXPECT_TRUE(std::isnan(clamped[1].v[0]));
}

// The rasteriser keeps every edge of an outline until the call returns: the
// estimate from the segments alone, and a path above the budget covering
// nothing before the rasteriser sees it.
TEST(SvgRender, RasteriserEdgeBudget) {
    using platform::RasterSegment;
    using platform::RasterVerb;
    // Copies as many coordinates as the verb needs: none for a close, two for a line, four for a
    // quadratic and six for a cubic. The list must not be longer than the segment's array, as
    // nothing checks it.
    auto segment = [](RasterVerb verb, std::initializer_list<float> v) {
        RasterSegment s;
        s.verb = verb;
        std::copy(v.begin(), v.end(), s.v);
        return s;
    };
    std::vector<RasterSegment> triangle{segment(RasterVerb::MoveTo, {0, 0}),
                                        segment(RasterVerb::LineTo, {10, 0}),
                                        segment(RasterVerb::LineTo, {0, 10}), segment(RasterVerb::Close, {})};
    std::vector<RasterSegment> cubic{segment(RasterVerb::MoveTo, {0, 0}),
                                     segment(RasterVerb::CubicTo, {0, 100, 100, 100, 100, 0})};
    std::vector<RasterSegment> quad{segment(RasterVerb::MoveTo, {0, 0}),
                                    segment(RasterVerb::QuadTo, {50, 100, 100, 0})};
    platform::RasterStyle fill;
    platform::RasterStyle stroke;
    stroke.stroke = true;
    stroke.outline.width = 2;
    // This starts as a copy of the plain stroke, so the stroke flag is already set and only width,
    // joins and caps change. The great width matters because round parts need more edges the
    // larger they are.
    platform::RasterStyle round = stroke;
    round.outline.width = 100;
    round.outline.join = platform::RasterJoin::Round;
    round.outline.cap = platform::RasterCap::Round;
    // The round stroke adds up like this: each of the three lines has 2 sides and a join of 50
    // edges, which makes 156, and the two caps of 50 bring it to 256.
    struct Case {
        const std::vector<RasterSegment>* path;
        const platform::RasterStyle* style;
        uint64_t edges;
    } cases[] = {
        {&triangle, &fill, 3},    // two lines and the closing one
        {&triangle, &stroke, 14}, // both sides and a join per line, a butt cap at each end
        {&triangle, &round, 256}, // round joins and caps: half of a 100-gon each
        {&cubic, &fill, 34},      // 33 lines at a tenth of a pixel
        {&quad, &fill, 24},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::estimate_raster_edges(*c.path, *c.style), c.edges);

    // The loop adds one line fewer than the budget. A fill closes an open outline by itself, and
    // that closing edge brings the estimate to exactly the budget.
    std::vector<RasterSegment> zigzag{segment(RasterVerb::MoveTo, {0, 0})};
    for (uint64_t i = 1; i < platform::MAX_RASTER_EDGES; ++i)
        zigzag.push_back(segment(RasterVerb::LineTo, {float(i % 64), float(i % 2 ? 64 : 0)}));
    EXPECT_EQ(platform::estimate_raster_edges(zigzag, fill), platform::MAX_RASTER_EDGES);
    // One more line puts the estimate over the limit. It leads back to the start, but the closing
    // edge is still counted although it now has no length.
    zigzag.push_back(segment(RasterVerb::LineTo, {0, 0}));
    // The counter runs on through the whole process, so the test remembers its value and checks
    // the difference.
    uint64_t refused = platform::raster_stats().over_edge_budget;
    EXPECT_FALSE(platform::coverage_extents(zigzag, fill));
    platform::CoverageMask mask = platform::render_coverage(zigzag, fill, {0, 0, 64, 64});
    // A refused path still yields a mask of the requested size, filled with zeros, so the caller
    // can use it like any other.
    EXPECT_EQ(mask.coverage, std::vector<uint8_t>(64 * 64, 0));
    // Asking for the extents and rendering are each refused and counted separately, hence 2.
    EXPECT_EQ(platform::raster_stats().over_edge_budget, refused + 2);

    // A closed polygon of exactly the budget's edges draws; one edge more
    // covers nothing. Each edge is one step of the rasteriser's fixed-point
    // grid high, so the 4-pixel-wide comb stays cheap to scan.
    auto comb = [&](uint64_t edges) {
        // The points after the first make edges - 1 lines and the explicit close adds the last, so
        // the argument is the exact estimate. For 3 edges the path is (1, 0), (3, 1/256), (1,
        // 2/256) and back.
        std::vector<RasterSegment> path{segment(RasterVerb::MoveTo, {1, 0})};
        for (uint64_t i = 1; i < edges; ++i)
            path.push_back(segment(RasterVerb::LineTo, {i % 2 ? 3.0f : 1.0f, float(i) / 256}));
        path.push_back(segment(RasterVerb::Close, {}));
        return path;
    };
    // With 256 edges to a pixel row, the comb is the budget divided by 256 rows high. One row is
    // added for the remainder and for the comb that has one edge too many.
    const platform::MaskPlacement tall{0, 0, 4, uint32_t(platform::MAX_RASTER_EDGES / 256 + 1)};
    auto covered = [](const platform::CoverageMask& m) {
        return std::count_if(m.coverage.begin(), m.coverage.end(), [](uint8_t c) { return c != 0; });
    };
    std::vector<RasterSegment> at_budget = comb(platform::MAX_RASTER_EDGES);
    EXPECT_EQ(platform::estimate_raster_edges(at_budget, fill), platform::MAX_RASTER_EDGES);
    refused = platform::raster_stats().over_edge_budget;
    EXPECT_GT(covered(platform::render_coverage(at_budget, fill, tall)), 0);
    // Being exactly at the budget isn't counted as a refusal, so the limit itself is allowed.
    EXPECT_EQ(platform::raster_stats().over_edge_budget, refused);
    at_budget.clear();
    // The same shape with a single extra edge: a different result can only come from the budget.
    std::vector<RasterSegment> over = comb(platform::MAX_RASTER_EDGES + 1);
    EXPECT_EQ(platform::estimate_raster_edges(over, fill), platform::MAX_RASTER_EDGES + 1);
    EXPECT_FALSE(platform::coverage_extents(over, fill));
    EXPECT_EQ(covered(platform::render_coverage(over, fill, tall)), 0);
    EXPECT_EQ(platform::raster_stats().over_edge_budget, refused + 2);
}

TEST(SvgRender, NonFiniteSubpathsAreLeftOut) {
    // Draws one path with both a blue fill and a red stroke and returns the raw pixels. Both ways
    // of painting must drop a bad subpath, and the round caps and joins would leave a visible dot
    // if any point of it got through.
    auto draw = [](PathData segments) {
        SvgPathNode node;
        node.segments = std::move(segments);
        node.fill = SvgFill{SvgColor{0, 0, 255, 255}, false};
        node.stroke = SvgStroke{SvgColor{255, 0, 0, 255},
                                std::make_shared<const std::vector<float>>(),
                                2,
                                4,
                                0,
                                LineCap::Round,
                                LineJoin::Round,
                                false};
        SvgPixmap target(40, 40);
        std::vector<SvgNode> nodes{SvgNode{node}};
        render_svg_nodes(nodes, target, Transform{});
        return target.pixels;
    };
    PathData square;
    push_rounded_rect(square, 5, 5, 20, 20, 0, 0);
    // The square is complete before the second subpath starts, and that one begins at a finite
    // point, (30, 30). One bad coordinate later on must remove the whole subpath, including its
    // good start, without touching the square.
    PathData with_nan = square;
    with_nan.push_back(PathSegment::move_to(30, 30));
    with_nan.push_back(PathSegment::line_to(NAN, 35));
    with_nan.push_back(PathSegment::line_to(38, INFINITY));
    EXPECT_EQ(draw(with_nan), draw(square));
    // Here the start itself is bad. The finite end at (30, 30) doesn't save the subpath, and the
    // 40 × 40 target stays at 1,600 empty pixels.
    EXPECT_EQ(draw({PathSegment::move_to(NAN, 0), PathSegment::line_to(30, 30)}),
              std::vector<uint32_t>(1600, 0));
}

// Builds a gradient without the parser. A linear geometry is x1, y1, x2, y2 with two unused
// values; a radial one is centre and radius, then the focal centre and its radius. Entry i of the
// table has red = i, so a painted colour shows which entry was read.
std::shared_ptr<const SvgGradient> gradient(bool radial, std::array<float, 6> geometry, SpreadMethod spread) {
    auto g = std::make_shared<SvgGradient>();
    g->radial = radial;
    g->geometry = geometry;
    g->spread = spread;
    auto table = std::make_shared<GradientColorTable>();
    for (uint32_t i = 0; i < 256; ++i)
        (*table)[i] = pack_rgba(i, 0, 0, 255);
    g->colors = table;
    return g;
}

TEST(SvgRender, GradientSampling) {
    // Start and end are the same point, so no position along the gradient can be worked out. The
    // last entry is used wherever the sample lies.
    EXPECT_EQ(gradient_entry(*gradient(false, {5, 5, 5, 5, 0, 0}, SpreadMethod::Pad), 100, -3), 255);
    auto linear = [](SpreadMethod spread, float x) {
        return gradient_entry(*gradient(false, {0, 0, 100, 0, 0, 0}, spread), x, 7);
    };
    // The gradient runs from x 0 to 100, so t is x / 100 and y has no effect. Pad holds t within 0
    // and 1, and the entry is t × 255 rounded: 127.5 gives 128 at the middle, and 191.25 gives 191
    // for the two cases at 0.75.
    EXPECT_EQ(linear(SpreadMethod::Pad, -50), 0);
    EXPECT_EQ(linear(SpreadMethod::Pad, 150), 255);
    EXPECT_EQ(linear(SpreadMethod::Pad, 50), 128);
    EXPECT_EQ(linear(SpreadMethod::Reflect, 125), 191); // t' = 0.75
    EXPECT_EQ(linear(SpreadMethod::Repeat, -25), 191);  // t' = 0.75
    // Both circles are equal, which leaves no room between them. The point (9, 1) is about 5.7
    // from the centre, inside the radius of 10, and gets the first entry.
    EXPECT_EQ(gradient_entry(*gradient(true, {5, 5, 10, 5, 5, 10}, SpreadMethod::Pad), 9, 1), 0);
    auto radial = gradient(true, {0, 0, 10, 0, 0, 0}, SpreadMethod::Pad);
    EXPECT_EQ(gradient_entry(*radial, 0, 0), 0);
    // Half the radius gives t = 0.5 and entry 128; the next sample, at twice the radius, is held
    // at the last entry.
    EXPECT_EQ(gradient_entry(*radial, 5, 0), 128);
    EXPECT_EQ(gradient_entry(*radial, 0, 20), 255);

    // A degenerate gradient transform paints the last entry.
    auto flat = std::make_shared<SvgGradient>(*gradient(false, {0, 0, 1, 0, 0, 0}, SpreadMethod::Pad));
    // A scale of 0 can't be inverted, so a pixel has no position in the gradient's own space. The
    // mask below is fully covered, which makes the painted pixel equal to the table entry.
    flat->transform = Transform::scale(0, 1);
    SvgPixmap target(2, 2);
    platform::CoverageMask mask{{0, 0, 2, 2}, std::vector<uint8_t>(4, 255)};
    paint_coverage_mask(target, mask, SvgPaint{std::shared_ptr<const SvgGradient>(flat)}, Transform{});
    EXPECT_EQ(target.pixels[0], pack_rgba(255, 0, 0, 255));
}

// Only the top left quarter of the tile is green and the rest stays transparent, so a sample tells
// where in the tile it fell.
std::shared_ptr<const SvgPattern> checker_pattern(float tile) {
    auto pattern = std::make_shared<SvgPattern>();
    pattern->tile_width = pattern->tile_height = tile;
    SvgPathNode square;
    push_rounded_rect(square.segments, 0, 0, tile / 2, tile / 2, 0, 0);
    square.fill = SvgFill{SvgColor{0, 255, 0, 255}, false};
    pattern->nodes.push_back(SvgNode{square});
    return pattern;
}

TEST(SvgRender, PatternTilesOncePerRender) {
    std::shared_ptr<const SvgPattern> pattern = checker_pattern(4);
    SvgDocument doc;
    doc.view_box = {0, 0, 100, 100};
    for (int i = 0; i < 100; ++i) {
        SvgPathNode path;
        // Each path is a strip one unit wide, and a hundred of them side by side cover the whole
        // image. All of them hold the same pattern object under the same transform, so one tile
        // can serve them all.
        push_rounded_rect(path.segments, float(i), 0, 1, 100, 0, 0);
        path.fill = SvgFill{SvgPaint{pattern}, false};
        doc.nodes.push_back(SvgNode{path});
    }
    uint64_t before = pattern_tile_stats().tiles_rendered;
    RgbaImage image = render(doc, 100, 100);
    // The count goes up by one for a hundred uses. A second render adds one more, because the
    // cache doesn't outlive the render that filled it.
    EXPECT_EQ(pattern_tile_stats().tiles_rendered, before + 1);
    EXPECT_EQ(pattern_tile_stats().cached_bytes, 0u); // emptied after the render
    render(doc, 100, 100);
    EXPECT_EQ(pattern_tile_stats().tiles_rendered, before + 2);
    // Tile pixels repeat every 4 device pixels: green in the first half.
    EXPECT_EQ(pixel_at(image, 1, 1), (std::array<uint8_t, 4>{0, 255, 0, 255}));
    // The tile is 4 wide, so 5 falls on position 1 of the second tile, inside the green half. The
    // next sample at x = 3 falls in the transparent half.
    EXPECT_EQ(pixel_at(image, 5, 5), (std::array<uint8_t, 4>{0, 255, 0, 255}));
    EXPECT_EQ(alpha_at(image, 3, 1), 0);
}

TEST(SvgRender, PatternTileCacheStaysWithinItsLimit) {
    // 300 transforms of a tile of 512 × 512 pixels: 300 MiB if all were
    // kept. The content is empty: only the tiles' memory matters here.
    auto empty = std::make_shared<SvgPattern>();
    empty->tile_width = empty->tile_height = 512;
    std::shared_ptr<const SvgPattern> pattern = empty;
    // A mask of a single pixel keeps the painting cheap, yet the tile behind it is still made in
    // full: 512 × 512 pixels of 4 bytes are 1 MiB.
    platform::CoverageMask mask{{0, 0, 1, 1}, {255}};
    SvgPixmap target(1, 1);
    uint64_t before = pattern_tile_stats().tiles_rendered;
    // Each translation counts as a transform of its own, so no tile is reused and there are as
    // many tiles as steps. Painting directly, without render_preview_image around it, lets the
    // cache fill up across the calls.
    for (int i = 0; i < 300; ++i)
        paint_coverage_mask(target, mask, SvgPaint{pattern}, Transform::translate(float(i), 0));
    EXPECT_EQ(pattern_tile_stats().tiles_rendered, before + 300);
    EXPECT_LE(pattern_tile_stats().peak_cached_bytes, MAX_TILE_CACHE_BYTES);
    // The cache may fall short of its limit by no more than one tile, so it gives up only as much
    // as it has to and isn't emptied when full.
    EXPECT_GE(pattern_tile_stats().cached_bytes, MAX_TILE_CACHE_BYTES - (size_t(1) << 20));
    // Evicted tiles come back with the same pixels.
    uint32_t first = target.pixels[0];
    paint_coverage_mask(target, mask, SvgPaint{pattern}, Transform::translate(0, 0));
    // The tile for a shift of 0 was made first and has been evicted since, so it has to be
    // rendered again.
    EXPECT_EQ(pattern_tile_stats().tiles_rendered, before + 301);
    EXPECT_EQ(target.pixels[0], first);
    // Rendering even an empty document clears the cache, which leaves nothing behind for later
    // tests. The cast gives the temporary an address to pass, and it lives until the end of the
    // whole statement, long enough for the call.
    render_preview_image(&static_cast<const SvgDocument&>(SvgDocument{{}, {}, {0, 0, 1, 1}, {}, 1, 1, {}}), 1,
                         1);
    EXPECT_EQ(pattern_tile_stats().cached_bytes, 0u);
}

TEST(SvgRender, ImagePreshrink) {
    EXPECT_EQ(image_preshrink_size(1000, 1000, Transform::scale(0.1f, 0.1f), false),
              (std::pair<uint32_t, uint32_t>(100, 100)));
    // Shrinking to a tenth is worth a smaller copy first, 1000 × 0.1 = 100 a side. At 0.6 there is
    // none, and the flag in the next check rules it out even at a tenth.
    EXPECT_FALSE(image_preshrink_size(1000, 1000, Transform::scale(0.6f, 0.6f), false));
    EXPECT_FALSE(image_preshrink_size(1000, 1000, Transform::scale(0.1f, 0.1f), true));

    // Bilinear sampling repeats the edge pixels: no transparent border.
    auto image = std::make_shared<RgbaImage>(RgbaImage{{255, 0, 0, 255, 0, 0, 255, 255}, 2, 1});
    // The two pixels, red and blue, are enlarged to 20 × 10 and fill the target exactly.
    SvgImageNode node{image, Transform::scale(10, 10), false};
    SvgPixmap target(20, 10);
    draw_image_node(node, node.transform, target);
    // The first target pixel maps to x = 0.05 in the source, left of the centre of the red pixel
    // at 0.5. Blending with emptiness beyond the edge would make it partly transparent; the last
    // pixel is the same case on the right.
    EXPECT_EQ(target.pixels[0], pack_rgba(255, 0, 0, 255));
    EXPECT_EQ(target.pixels[19], pack_rgba(0, 0, 255, 255));
    SvgPixmap pixelated(20, 10);
    node.pixelated = true;
    draw_image_node(node, node.transform, pixelated);
    // Pixelated drawing doesn't blend, so the colour changes sharply between target pixels 9 and
    // 10, which map to 0.95 and 1.05 in the source.
    EXPECT_EQ(pixelated.pixels[9], pack_rgba(255, 0, 0, 255));
    EXPECT_EQ(pixelated.pixels[10], pack_rgba(0, 0, 255, 255));
    // A position outside the image reads the nearest edge pixel, here the only one. The result is
    // multiplied by alpha: 51 / 255 = 0.2, so 200 becomes 40 and 100 becomes 20.
    EXPECT_EQ(sample_image_premultiplied(RgbaImage{{200, 100, 0, 51}, 1, 1}, -5, 9),
              (std::array<float, 4>{40, 20, 0, 51}));
}

TEST(SvgRenderThreads, FourThreadsEqualOne) {
    // The circles are 5 apart with a radius of 20, so they overlap heavily. With opacity, dashes
    // and strokes as well, a mix-up of state between threads would be likely to change some pixel.
    std::string body;
    for (int i = 0; i < 40; ++i)
        body += "<circle cx='" + std::to_string(i * 5) + "' cy='" + std::to_string(100 - i * 2) +
                "' r='20' fill='#3366cc' stroke='#cc3300' stroke-width='3' stroke-dasharray='4 2' "
                "opacity='0.7'/>";
    SvgDocument doc = load(svg(body, "viewBox='0 0 200 200'"));
    RgbaImage single = render(doc, 256, 256);
    // The results are sized before the threads start, so each thread writes to its own element and
    // the vector never moves. The document is shared and only read. Each thread takes t by value,
    // since the loop variable changes while it runs.
    std::vector<RgbaImage> results(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] { results[t] = render(doc, 256, 256); });
    // All threads must have finished before the results are read, and a thread object that is
    // destroyed without being joined ends the program.
    for (std::thread& thread : threads)
        thread.join();
    for (const RgbaImage& r : results)
        EXPECT_EQ(r.pixels, single.pixels);
}

} // namespace
} // namespace zand::preview
