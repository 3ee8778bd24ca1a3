// The filter run and its pixel work: regions, flood, subregions, named
// results, compositing, offsets, colour tables and matrices, transfer
// functions, blur, morphology and the row split over helper threads.

#include "svg_test_util.h"
#include "zand-platform/background_pool.h"
#include "zand-preview/svg/filter/primitives/filter_primitives.h"
#include "zand-preview/svg/paint/blend_mode.h"

#include <cmath>
#include <thread>

namespace zand::preview {
namespace {

// Fills the pixels directly and marks the whole pixmap as dirty. The rectangle holds left, top,
// right and bottom, the last two exclusive.
SvgPixmap filled(uint32_t w, uint32_t h, uint32_t word) {
    SvgPixmap p(w, h);
    std::fill(p.pixels.begin(), p.pixels.end(), word);
    p.dirty = {0, 0, int32_t(w), int32_t(h)};
    return p;
}

// Leaves the inputs, result name and subregion at their defaults, under which a primitive reads
// the previous result, or the source if it comes first. Tests that compare exact bytes of middle
// tones pass SRGB to keep the linear conversion out of the numbers.
SvgFilterPrimitive primitive(FilterKind kind, FilterColorSpace space = FilterColorSpace::LinearRGB) {
    SvgFilterPrimitive p;
    p.kind = std::move(kind);
    p.color_space = space;
    return p;
}

// The region is in user units; the transform given to apply_svg_filter maps it to pixels.
SvgFilter filter_of(std::vector<SvgFilterPrimitive> primitives, FilterRegion region) {
    SvgFilter f;
    f.primitives = std::move(primitives);
    f.region = region;
    return f;
}

TEST(SvgFilterRun, FloodWritesExactlyItsRegion) {
    SvgFilter red = filter_of({primitive(FloodKind{{1, 0, 0, 1}})}, {5, 5, 10, 10});
    // The source is blue all over, so blue outside the region would show that the filter let its
    // input through. Red needs no tolerance despite the linear default, as 0 and 1 convert to
    // themselves.
    SvgPixmap out = apply_svg_filter(filled(20, 20, pack_rgba(0, 0, 255, 255)), red, Transform::identity());
    for (uint32_t y = 0; y < 20; ++y)
        for (uint32_t x = 0; x < 20; ++x) {
            bool inside = x >= 5 && x < 15 && y >= 5 && y < 15;
            ASSERT_EQ(out.pixels[y * 20 + x], inside ? pack_rgba(255, 0, 0, 255) : 0u) << x << "," << y;
        }
    EXPECT_EQ(out.dirty, (render::DeviceRect{5, 5, 15, 15}));

    SvgFilter half = filter_of({primitive(FloodKind{{0.2f, 0.4f, 0.6f, 0.5f}}, FilterColorSpace::SRGB)}, {0, 0, 2, 2});
    // Pixels are stored premultiplied, so each channel is scaled by the alpha: 0.2 × 0.5 × 255 =
    // 25.5 gives 26, 0.4 gives 51, 0.6 gives 76.5 and so 77, and the alpha itself 127.5 and so
    // 128.
    EXPECT_EQ(apply_svg_filter(filled(2, 2, 0), half, Transform::identity()).pixels[0], pack_rgba(26, 51, 77, 128));

    SvgFilter outside = filter_of({primitive(FloodKind{})}, {30, 30, 5, 5});
    SvgPixmap hidden = apply_svg_filter(filled(20, 20, pack_rgba(0, 0, 255, 255)), outside, Transform::identity());
    // A region beside the pixmap leaves an empty result, not the unfiltered source.
    EXPECT_TRUE(hidden.dirty.empty());
    EXPECT_EQ(hidden.pixels[0], 0u);

    // Scaled by the base transform: the region doubles.
    SvgPixmap scaled = apply_svg_filter(filled(20, 20, 0), red, Transform::scale(0.5f, 0.5f));
    // At a scale of 0.5, the edges 5 and 15 land on 2.5 and 7.5 and are rounded outwards to 2 and
    // 8, so that partly covered pixels stay inside.
    EXPECT_EQ(scaled.dirty, (render::DeviceRect{2, 2, 8, 8}));
}

TEST(SvgFilterRun, SubregionsClearForLaterPrimitives) {
    SvgFilterPrimitive flood = primitive(FloodKind{{1, 1, 1, 1}}, FilterColorSpace::SRGB);
    // Covers the left half of the region. The offset of 0 that follows has no subregion and just
    // copies what it gets, so pixel 7 shows whether the flood's result was really cleared beyond x
    // = 5.
    flood.subregion = FilterRegion{0, 0, 5, 10};
    SvgFilter f = filter_of({flood, primitive(OffsetKind{0, 0}, FilterColorSpace::SRGB)}, {0, 0, 10, 10});
    SvgPixmap out = apply_svg_filter(filled(10, 10, 0), f, Transform::identity());
    EXPECT_EQ(out.pixels[2], pack_rgba(255, 255, 255, 255));
    EXPECT_EQ(out.pixels[7], 0u);
}

TEST(SvgFilterRun, NamedResultsLiveUntilTheirLastUse) {
    SvgFilterPrimitive a = primitive(FloodKind{{1, 0, 0, 1}});
    a.result = "a";
    SvgFilterPrimitive composite = primitive(CompositeKind{});
    // The composite is the last reader of "a", so the stored copy can go once it has run.
    composite.in2 = FilterNamed{"a"};
    SvgFilterPrimitive unused = primitive(OffsetKind{});
    unused.result = "never read";
    SvgFilter f = filter_of({a, primitive(OffsetKind{}), composite, unused, primitive(OffsetKind{})}, {0, 0, 4, 4});
    // The counter keeps adding up over filter runs, so only the difference belongs to this one.
    uint64_t before = filter_run_stats().stored_result_steps;
    (void)apply_svg_filter(filled(4, 4, 0), f, Transform::identity());
    // Each step adds the number of results held after it: one after the flood, one after the first
    // offset, none from the composite on. Storing the result that no later primitive reads would
    // raise the sum.
    EXPECT_EQ(filter_run_stats().stored_result_steps - before, 2u) << "held after the first two primitives only";

    // Two stored images of 25,000,000 pixels come to exactly 50,000,000, which is still allowed.
    // With nothing stored, the size of a single image counts, so one pixel more is refused.
    EXPECT_FALSE(filter_run_exceeds_guard(2, 25000000));
    EXPECT_TRUE(filter_run_exceeds_guard(3, 25000000)) << "5,000 × 5,000 with three stored";
    EXPECT_TRUE(filter_run_exceeds_guard(0, 50000001));
}

TEST(SvgFilterRun, InputsResolve) {
    // A named input nobody stored reads the previous result; Transparent
    // reads nothing.
    SvgFilterPrimitive named = primitive(OffsetKind{}, FilterColorSpace::SRGB);
    // The name belongs to a primitive further down, so it has no result yet when this one runs.
    named.in = FilterNamed{"later"};
    SvgFilterPrimitive later = primitive(FloodKind{{0, 1, 0, 1}}, FilterColorSpace::SRGB);
    later.result = "later";
    SvgFilter f = filter_of({primitive(FloodKind{{1, 0, 0, 1}}, FilterColorSpace::SRGB), named, later}, {0, 0, 1, 1});
    SvgFilter g = f;
    // Without this, the green flood at the end would cover the pixel under test. What is left must
    // show the red of the first flood, the previous result.
    g.primitives.pop_back();
    EXPECT_EQ(apply_svg_filter(filled(1, 1, 0), g, Transform::identity()).pixels[0], pack_rgba(255, 0, 0, 255));
    SvgFilterPrimitive background = primitive(OffsetKind{}, FilterColorSpace::SRGB);
    // Gives 0 in spite of the blue source, so the input is neither the source nor a previous
    // result.
    background.in = FilterTransparent{};
    EXPECT_EQ(apply_svg_filter(filled(1, 1, pack_rgba(0, 0, 255, 255)), filter_of({background}, {0, 0, 1, 1}),
                               Transform::identity())
                  .pixels[0],
              0u);
    SvgFilterPrimitive alpha = primitive(OffsetKind{}, FilterColorSpace::SRGB);
    // Keeps the alpha of the source and sets its colour to black.
    alpha.in = FilterSourceAlpha{};
    EXPECT_EQ(apply_svg_filter(filled(1, 1, pack_rgba(0, 0, 255, 255)), filter_of({alpha}, {0, 0, 1, 1}),
                               Transform::identity())
                  .pixels[0],
              pack_rgba(0, 0, 0, 255));
}

TEST(SvgFilterPixels, Compositing) {
    std::vector<FilterPixel> dst{{0.6f, 0.1f, 0.5f, 1}};
    std::vector<FilterPixel> src{{0.6f, 0.2f, 0, 1}};
    // `dst` is the backdrop and also receives the result. With these factors the two are added and
    // clamped: 0.6 + 0.6 = 1.2 becomes 1, 0.1 + 0.2 gives 0.3, and the alpha of 2 becomes 1.
    composite_pixels(dst, src, CompositeKind{CompositeOperator::Arithmetic, 0, 1, 1, 0});
    EXPECT_FLOAT_EQ(dst[0][0], 1);
    EXPECT_FLOAT_EQ(dst[0][1], 0.3f);
    EXPECT_FLOAT_EQ(dst[0][2], 0.5f);
    EXPECT_FLOAT_EQ(dst[0][3], 1);

    // Half-opaque red on half-opaque green, premultiplied. Over is 0.5 red plus 0.5 × (1 - 0.5) =
    // 0.25 green, with alpha 0.75. As both alphas are 0.5, In equals Out and Atop equals Xor. The
    // values are sums of powers of two, so they can be compared exactly.
    struct Case {
        CompositeOperator op;
        FilterPixel expected;
    } cases[] = {
        {CompositeOperator::Over, {0.5f, 0.25f, 0, 0.75f}},  {CompositeOperator::In, {0.25f, 0, 0, 0.25f}},
        {CompositeOperator::Out, {0.25f, 0, 0, 0.25f}},      {CompositeOperator::Atop, {0.25f, 0.25f, 0, 0.5f}},
        {CompositeOperator::Xor, {0.25f, 0.25f, 0, 0.5f}},   {CompositeOperator::Lighter, {0.5f, 0.5f, 0, 1}},
    };
    for (const Case& c : cases) {
        // Built anew for each case, because the call overwrites the backdrop.
        std::vector<FilterPixel> b{{0, 0.5f, 0, 0.5f}};
        std::vector<FilterPixel> a{{0.5f, 0, 0, 0.5f}};
        composite_pixels(b, a, CompositeKind{c.op});
        EXPECT_EQ(b[0], c.expected) << int(c.op);
    }

    // A transparent source leaves every backdrop for every mode.
    FilterPixel backdrop{0.2f, 0.4f, 0.1f, 0.6f};
    for (uint8_t mode = 0; mode < 12; ++mode)
        EXPECT_EQ(blend_pixel({0, 0, 0, 0}, backdrop, mode), backdrop) << int(mode);
}

TEST(SvgFilterPixels, Offsets) {
    // The whole part is rounded down so that the fraction is not negative: -0.5 becomes -1 + 0.5.
    // The blending of neighbours can then work in one direction.
    EXPECT_EQ(std::tuple(split_offset(2.25f, -0.5f, 10, 10).whole_x, split_offset(2.25f, -0.5f, 10, 10).fraction_x,
                         split_offset(2.25f, -0.5f, 10, 10).whole_y, split_offset(2.25f, -0.5f, 10, 10).fraction_y),
              std::tuple(int64_t(2), 0.25f, int64_t(-1), 0.5f));
    // The offset is limited to one more than the width, 101 for 100, which already moves the image
    // out of sight and keeps later index sums small. NaN counts as no offset.
    EXPECT_EQ(split_offset(1000, NAN, 100, 10).whole_x, 101);
    EXPECT_EQ(split_offset(1000, NAN, 100, 10).whole_y, 0);

    FilterImage row(3, 1, FilterColorSpace::SRGB);
    row.pixels = {{1, 1, 1, 1}, {0, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 0.5f}};
    // Each pixel becomes half of itself plus half of its left neighbour, with transparent pixels
    // outside: 0.5 × 1 + 0, then 0 + 0.5 × 1, then 0.5 × 0.5 + 0.
    FilterImage half = offset_filter_image(row, 0.5f, 0);
    EXPECT_EQ(half.pixels[0], (FilterPixel{0.5f, 0.5f, 0.5f, 0.5f})) << "half of the first column";
    EXPECT_EQ(half.pixels[1], (FilterPixel{0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(half.pixels[2], (FilterPixel{0.25f, 0.25f, 0.25f, 0.25f}));

    // A drop shadow of deviation 0 offset by (2, 2): a band right and below.
    SvgFilter shadow = filter_of({primitive(DropShadowKind{0, 0, 2, 2, {1, 0, 0, 1}}, FilterColorSpace::SRGB)},
                                 {0, 0, 10, 10});
    // The square covers 2 to 5 on both axes and its shadow 4 to 7. Of the samples, (3, 3) lies in
    // the square, (7, 7) in the shadow alone and (1, 1) in neither.
    SvgPixmap square(10, 10);
    for (uint32_t y = 2; y < 6; ++y)
        for (uint32_t x = 2; x < 6; ++x)
            square.pixels[y * 10 + x] = pack_rgba(0, 0, 0, 255);
    SvgPixmap out = apply_svg_filter(square, shadow, Transform::identity());
    EXPECT_EQ(out.pixels[3 * 10 + 3], pack_rgba(0, 0, 0, 255));
    EXPECT_EQ(out.pixels[7 * 10 + 7], pack_rgba(255, 0, 0, 255));
    EXPECT_EQ(out.pixels[1 * 10 + 1], 0u);
}

TEST(SvgFilterPixels, ColourTablesAndMatrices) {
    std::vector<FilterPixel> one{{1, 1, 1, 1}, {0.3f, 0.3f, 0.3f, 0}};
    convert_pixels_through_table(one, linear_to_srgb_table());
    // The largest float below 1: the table's top value falls one step short of white. The flood
    // below checks that this step is lost in rounding and does not turn 255 into 254.
    EXPECT_EQ(one[0][0], 0.99999994f);
    // The colour of 0.3 without alpha is reset to 0, as there is no alpha to divide by.
    EXPECT_EQ(one[1], (FilterPixel{0, 0, 0, 0})) << "alpha 0";
    // In linearRGB, an opaque white flood comes back as 255.
    SvgPixmap written =
        apply_svg_filter(filled(1, 1, 0), filter_of({primitive(FloodKind{{1, 1, 1, 1}})}, {0, 0, 1, 1}),
                         Transform::identity());
    EXPECT_EQ(written.pixels[0], pack_rgba(255, 255, 255, 255));
    std::vector<FilterPixel> grey{{0.5f, 0.5f, 0.5f, 1}};
    convert_pixels_through_table(grey, srgb_to_linear_table());
    EXPECT_EQ(grey[0][0], srgb_to_linear_table()[2048]);
    // The sRGB curve gives ((0.5 + 0.055) / 1.055) ^ 2.4 = 0.21404.
    EXPECT_NEAR(grey[0][0], 0.21404f, 1e-5f);

    std::vector<FilterPixel> white{{1, 1, 1, 1}};
    color_matrix_pixels(luminance_to_alpha_matrix(), white);
    // The colour moves into alpha and the colour channels end at 0. Again the sum comes out one
    // float step below 1, so this exact comparison depends on the order of the additions.
    EXPECT_EQ(white[0], (FilterPixel{0, 0, 0, 0.99999994f}));
    std::vector<FilterPixel> red{{1, 0, 0, 1}};
    color_matrix_pixels(saturate_matrix(0), red);
    // Saturation 0 turns red into grey at its luminance share, equal in the channels checked.
    EXPECT_FLOAT_EQ(red[0][0], 0.213f);
    EXPECT_FLOAT_EQ(red[0][1], 0.213f);
    EXPECT_EQ(hue_rotate_matrix(0), saturate_matrix(1));

    // Discrete tables pick entry floor(v × n): 0.49 × 2 = 0.98 gives entry 0 and 0.5 × 2 gives
    // entry 1, while an input of 1 would give 2 and is held at the last entry. The linear case
    // reaches 2 × 0.5 + 0.5 = 1.5 and is clamped to 1, as is the identity for 2. NaN becomes 0.
    struct Case {
        TransferFunction f;
        float in, out;
    } cases[] = {
        {TransferTable{{0, 1}}, 0.3f, 0.3f},      {TransferTable{{0.5f}}, 0.9f, 0.5f},
        {TransferDiscrete{{0, 1}}, 0.49f, 0},     {TransferDiscrete{{0, 1}}, 0.5f, 1},
        {TransferDiscrete{{0, 1}}, 1, 1},         {TransferDiscrete{{0, 1}}, -3, 0},
        {TransferGamma{1, 2, 0}, 0.5f, 0.25f},    {TransferLinear{2, 0.5f}, 0.5f, 1},
        {TransferTable{{0, 1}}, NAN, 0},          {TransferIdentity{}, 2, 1},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(transfer_value(c.f, c.in), c.out) << c.f.index() << " " << c.in;

    std::vector<FilterPixel> half_alpha{{1, 1, 1, 1}, {0, 0, 0, 0}};
    component_transfer_pixels({TransferIdentity{}, TransferIdentity{}, TransferIdentity{}, TransferLinear{0, 0.5f}},
                              half_alpha);
    // The functions see colour without alpha: white stays 1 and is then multiplied by the new
    // alpha of 0.5.
    EXPECT_EQ(half_alpha[0], (FilterPixel{0.5f, 0.5f, 0.5f, 0.5f}));
    // A fully transparent pixel cannot be skipped, since the intercept of 0.5 gives it alpha.
    EXPECT_EQ(half_alpha[1], (FilterPixel{0, 0, 0, 0.5f}));
}

TEST(SvgFilterThreads, TablesAreBuiltOnce) {
    std::vector<const ColorTable*> seen(8);
    std::vector<std::thread> threads;
    // Even threads ask for one table and odd ones for the other at the same time. Each writes its
    // own slot of a vector that already has its full size, so no lock is needed; `i` is captured
    // by value because the loop goes on.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = i % 2 ? &srgb_to_linear_table() : &linear_to_srgb_table(); });
    for (std::thread& t : threads)
        t.join();
    // Slots 0 and 1 hold one address of each table, and the others have to match the one of their
    // parity.
    for (size_t i = 2; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], seen[i % 2]);
}

TEST(SvgFilterPixels, BlurForms) {
    // A small deviation uses a weighted kernel: 3 × 1.5 = 4.5, rounded up to 5 pixels on each side
    // plus the centre, makes 11.
    EXPECT_EQ(blur_pass_for(1.5f, 100, 100).weights.size(), 11u);
    using Boxes = std::vector<std::pair<uint32_t, uint32_t>>;
    // From a deviation of 2 on, three box blurs stand in for the kernel. Each pair is the reach
    // before and after the pixel, so {2, 1} is 4 wide. An even box cannot be centred; the second
    // leans the other way to cancel the shift, and the third is one wider and symmetric.
    EXPECT_EQ(blur_pass_for(2, 100, 100).boxes, (Boxes{{2, 1}, {1, 2}, {2, 2}}));
    EXPECT_EQ(blur_pass_for(3, 100, 100).boxes, (Boxes{{3, 2}, {2, 3}, {3, 3}}));
    // The deviation is held at the larger side, here 100, so an extreme value costs no more than
    // that.
    EXPECT_EQ(blur_pass_for(10000, 100, 50).boxes, blur_pass_for(100, 100, 50).boxes);

    std::vector<FilterPixel> opaque(10, FilterPixel{1, 1, 1, 1}), out(10);
    box_blur_line(opaque, out, 2, 1);
    // The box at pixel 0 spans -2 to 1. Two of its four pixels lie outside and count as
    // transparent, hence 0.5; at pixel 5 it spans 3 to 6 and is full.
    EXPECT_FLOAT_EQ(out[0][3], 0.5f);
    EXPECT_FLOAT_EQ(out[5][3], 1);

    FilterImage column(1, 20, FilterColorSpace::SRGB);
    column.pixels[10] = {1, 1, 1, 1};
    FilterImage rows_only = blur_filter_image(column, 3, 0);
    EXPECT_LT(rows_only.pixels[10][3], 1) << "a row one pixel wide fades into the outside";
    EXPECT_EQ(rows_only.pixels[12][3], 0) << "no vertical pass";
    FilterImage vertical = blur_filter_image(column, 0, 4);
    EXPECT_LT(vertical.pixels[10][3], 1);
    EXPECT_GT(vertical.pixels[12][3], 0);
    // A negative deviation acts as 0, and with both axes at 0 the image comes back unchanged.
    FilterImage same = blur_filter_image(column, -1, 0);
    EXPECT_EQ(same.pixels, column.pixels);
}

TEST(SvgFilterPixels, Morphology) {
    FilterImage opaque(5, 5, FilterColorSpace::SRGB);
    std::fill(opaque.pixels.begin(), opaque.pixels.end(), FilterPixel{1, 1, 1, 1});
    FilterImage eroded = opaque;
    morphology_pixels(eroded, false, 1, 1);
    // Pixels outside the image count as transparent, so erosion eats into an opaque image from its
    // border. Pixel 6 is (1, 1), whose 3 × 3 window just fits inside.
    EXPECT_EQ(eroded.pixels[0][3], 0);
    EXPECT_EQ(eroded.pixels[6][3], 1);
    EXPECT_EQ(eroded.pixels[4 * 5 + 2][3], 0);

    FilterImage dot(5, 5, FilterColorSpace::SRGB);
    dot.pixels[12] = {1, 1, 1, 1};
    // `true` dilates: the dot at (2, 2) grows by 1 on each side to the square from 1 to 3.
    morphology_pixels(dot, true, 1, 1);
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            EXPECT_EQ(dot.pixels[y * 5 + x][3], x >= 1 && x <= 3 && y >= 1 && y <= 3 ? 1 : 0) << x << "," << y;

    // The radius is rounded to the nearest pixel, with 0.5 going up, and held at the last
    // argument. NaN becomes 0, so it never reaches the conversion to an integer.
    EXPECT_EQ(morphology_radius(0.4f, 1, 10), 0u);
    EXPECT_EQ(morphology_radius(0.5f, 1, 10), 1u);
    EXPECT_EQ(morphology_radius(1e30f, 1, 10), 10u);
    EXPECT_EQ(morphology_radius(NAN, 1, 10), 0u);
    FilterImage huge = opaque;
    // With a radius of 5, the window of every pixel in the 5 × 5 image reaches past the border, so
    // nothing survives.
    morphology_pixels(huge, false, 5, 5);
    for (const FilterPixel& p : huge.pixels)
        EXPECT_EQ(p[3], 0);
}

TEST(SvgFilterRows, Split) {
    // Splitting has to pay off: 60,000 pixels stay in one piece. So does a single row of 70,000,
    // since rows are not divided, and so does a run whose thread count is unknown.
    EXPECT_EQ(split_filter_rows(300 * 200, 300, 8).chunks, 1u);
    EXPECT_EQ(split_filter_rows(70000, 70000, 8).chunks, 1u);
    EXPECT_EQ(split_filter_rows(1000000, 1000, std::nullopt).chunks, 1u);
    EXPECT_EQ(split_filter_rows(1000000, 1000, 1).chunks, 1u);
    RowSplit sixteen = split_filter_rows(1000000, 1000, 16);
    // Sixteen threads still give 8 chunks, the upper limit, of 1,000 / 8 = 125 rows.
    EXPECT_EQ(std::pair(sixteen.chunks, sixteen.rows_per_chunk), std::pair(size_t(8), size_t(125)));
    RowSplit three = split_filter_rows(1000000, 1000, 3);
    // Rounded up, since 3 × 333 rows would leave one over: two chunks take 334 rows and the last
    // takes 332.
    EXPECT_EQ(std::pair(three.chunks, three.rows_per_chunk), std::pair(size_t(3), size_t(334)));
}

// Blur, offset, colour matrix, composite and a conversion back to sRGB.
SvgPixmap heavy_filter_run() {
    // 400 × 300 is 120,000 pixels, twice the size that the Split test keeps in one chunk.
    SvgPixmap layer(400, 300);
    for (uint32_t y = 0; y < 300; ++y)
        for (uint32_t x = 0; x < 400; ++x)
            if ((x / 40 + y / 30) % 2) layer.pixels[y * 400 + x] = pack_rgba(x % 256, y % 256, 128, 255);
    layer.dirty = {0, 0, 400, 300};
    SvgFilterPrimitive blur = primitive(BlurKind{3, 5});
    blur.result = "b";
    // Fractional on both axes, so rows are blended with their neighbours and a chunk needs source
    // rows beyond its own edge.
    SvgFilterPrimitive offset = primitive(OffsetKind{2.5f, -1.25f});
    SvgFilterPrimitive matrix = primitive(ColorMatrixKind{hue_rotate_matrix(40)});
    SvgFilterPrimitive composite = primitive(CompositeKind{CompositeOperator::Arithmetic, 0.5f, 0.5f, 0.5f, 0});
    // Reads the blur again after two other primitives, so its result has to be stored while they
    // run.
    composite.in2 = FilterNamed{"b"};
    SvgFilter f = filter_of({blur, offset, matrix, composite}, {0, 0, 400, 300});
    return apply_svg_filter(std::move(layer), f, Transform::identity());
}

TEST(SvgFilterThreads, PixelsDoNotDependOnTheSplit) {
    set_filter_thread_count_for_testing(std::optional<size_t>(1));
    SvgPixmap one = heavy_filter_run();
    set_filter_thread_count_for_testing(std::optional<size_t>(8));
    // Read after the single-threaded run, so that the check below sees the second run alone.
    uint64_t chunked = filter_run_stats().chunked_passes;
    SvgPixmap eight = heavy_filter_run();
    // Without this, equal pixels would prove nothing: the second run might not have been split at
    // all.
    EXPECT_GT(filter_run_stats().chunked_passes, chunked);
    EXPECT_EQ(one.pixels, eight.pixels);

    // No helper thread can start: the caller runs every chunk.
    platform::BackgroundPoolOptions options;
    // Fails every thread start, so chunks handed to this pool have no helper to run them.
    options.start_thread = [](platform::Job) -> platform::ErrorOr<void> {
        return std::unexpected(platform::Error::from_string("thread starts fail in this test"));
    };
    platform::BackgroundPool failing(options);
    set_filter_pool_for_testing(&failing);
    // The thread count is still 8 here, so the work is split as before, though no helper takes a
    // share.
    SvgPixmap alone = heavy_filter_run();
    // The pool is a local variable, so the filter code must let go of it before the test ends.
    // EXPECT does not leave the function on failure, so both overrides are reset before later
    // tests run.
    set_filter_pool_for_testing(nullptr);
    set_filter_thread_count_for_testing(std::nullopt);
    EXPECT_EQ(one.pixels, alone.pixels);
}

} // namespace
} // namespace zand::preview
