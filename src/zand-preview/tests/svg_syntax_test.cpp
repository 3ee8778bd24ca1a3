// Numbers, lengths, view boxes, path data, shapes, transforms, colours and
// preserveAspectRatio values of SVG attributes.

#include "zand-platform/xml/xml.h"
#include "zand-preview/svg/syntax/aspect_ratio.h"
#include "zand-preview/svg/syntax/svg_color.h"
#include "zand-preview/svg/syntax/svg_numbers.h"
#include "zand-preview/svg/syntax/svg_path.h"
#include "zand-preview/svg/syntax/svg_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zand::preview {
namespace {

using P = PathSegment;

TEST(SvgNumbers, NumberLists) {
    struct Case {
        std::string_view text;
        std::vector<float> numbers;
    };
    // A sign or a second dot starts a new number, so `1.5.5` is 1.5 and 0.5. An `e` without digits
    // after it is not an exponent, and `-.5e1` is -5. Letters and non-ASCII bytes between numbers
    // are skipped rather than ending the list.
    const Case cases[] = {
        {"10,20 30-40", {10, 20, 30, -40}},
        {"1.5.5", {1.5f, 0.5f}},
        {"1e", {1}},
        {"5px 6", {5, 6}},
        {"e5", {5}},
        {"", {}},
        {"5. .5 -.5e1", {5, 0.5f, -5}},
        {"\xC3\xA9"
         "7",
         {7}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_number_list(c.text), c.numbers) << c.text;
    // Values beyond the float range of about 3.4e38 become infinities, and values too small for it
    // become zero; both still count as entries.
    std::vector<float> huge = parse_number_list("1e39 -1e39 1e-50");
    ASSERT_EQ(huge.size(), 3u);
    EXPECT_TRUE(std::isinf(huge[0]) && huge[0] > 0);
    EXPECT_TRUE(std::isinf(huge[1]) && huge[1] < 0);
    EXPECT_EQ(huge[2], 0.0f);
}

TEST(SvgNumbers, Lengths) {
    struct Case {
        std::string_view text;
        float reference;
        std::optional<float> value;
    };
    // An inch is 96 pixels, so 10 mm is 10 / 25.4 × 96 = 37.795 and 12 pt is 12 / 72 × 96 = 16.
    // `em` and `rem` are 16 and `ex` is 8. A percentage is taken of `reference`: 50% of 300 is
    // 150. Units are matched in lower case only, and an overflowing number gives no value.
    const Case cases[] = {
        {" 12.5px ", 0, 12.5f},   {"1in", 0, 96},          {"2em", 0, 32},
        {"10 mm", 0, 37.795277f}, {"10PX", 0, {}},         {"50%", 300, 150},
        {"%", 300, {}},           {"1e39", 0, {}},         {"3ex", 0, 24},
        {"1rem", 0, 16},          {"12pt", 0, 16.000001f}, {"1pc", 0, 16},
        {"10cm", 0, 377.95277f},  {"1emx", 0, {}},         {"", 0, {}},
    };
    for (const Case& c : cases) {
        std::optional<float> v = parse_length(c.text, c.reference);
        // Presence is compared first, so both optionals hold a value when they are dereferenced
        // below.
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.text;
        if (v) {
            EXPECT_FLOAT_EQ(*v, *c.value) << c.text;
        }
    }
    // Plain numbers accept the spelled-out NaN and infinity, so a caller has to be ready for
    // values that are not finite.
    EXPECT_TRUE(std::isnan(*parse_plain_number(" NaN ")));
    EXPECT_TRUE(std::isinf(*parse_plain_number("-Infinity")));
    EXPECT_EQ(parse_plain_number("+.5"), 0.5f);
    EXPECT_FALSE(parse_plain_number("5px"));
}

TEST(SvgNumbers, ViewBoxes) {
    EXPECT_FALSE(parse_view_box_text("0 0 100"));
    EXPECT_FALSE(parse_view_box_text("0 0 -1 10"));
    EXPECT_EQ(parse_view_box_text("0,0,100,100"), (ViewBox{0, 0, 100, 100}));
    // The trailing `x` adds no number and is ignored, but a fifth number makes the text invalid.
    EXPECT_EQ(parse_view_box_text("0 0 100 100 x"), (ViewBox{0, 0, 100, 100}));
    EXPECT_FALSE(parse_view_box_text("0 0 100 100 5"));
}

TEST(SvgPath, PathData) {
    struct Case {
        std::string_view d;
        PathData segments;
    };
    // An error ends the path and keeps the segments before it. Extra pairs after a move are lines,
    // relative ones for `m`: 1 + 2 = 3. `S` and `T` reflect the previous control point about the
    // current point: (1, 2) about (2, 2) gives (3, 2), and (1, 1) about (2, 0) gives (3, -1).
    // Without a previous cubic, `S` uses the current point. An arc with a zero radius is a line,
    // one that ends where it starts adds nothing, and a flag other than 0 or 1 is an error.
    const Case cases[] = {
        {"M 10 10 L 20 20 X 30 30", {P::move_to(10, 10), P::line_to(20, 20)}},
        {"L 10 10", {}},
        {"M 0 0 Z L 5 5", {P::move_to(0, 0), P::close(), P::line_to(5, 5)}},
        {"M 1 2 3 4 5 6", {P::move_to(1, 2), P::line_to(3, 4), P::line_to(5, 6)}},
        {"m 1 1 2 2", {P::move_to(1, 1), P::line_to(3, 3)}},
        {"M0 0 C 1 1 2 2", {P::move_to(0, 0)}},
        {"M1 1h4v2H0V0z",
         {P::move_to(1, 1), P::line_to(5, 1), P::line_to(5, 3), P::line_to(0, 3), P::line_to(0, 0),
          P::close()}},
        {"M0 0 S 2 2 4 0", {P::move_to(0, 0), P::cubic_to(0, 0, 2, 2, 4, 0)}},
        {"M0 0 C0 1 1 2 2 2 S 4 3 4 4",
         {P::move_to(0, 0), P::cubic_to(0, 1, 1, 2, 2, 2), P::cubic_to(3, 2, 4, 3, 4, 4)}},
        {"M0 0 Q 1 1 2 0 T 4 0", {P::move_to(0, 0), P::quad_to(1, 1, 2, 0), P::quad_to(3, -1, 4, 0)}},
        {"M0 0 A 0 5 0 0 1 10 0", {P::move_to(0, 0), P::line_to(10, 0)}},
        {"M0 0 A 5 5 0 0 1 0 0", {P::move_to(0, 0)}},
        {"M0 0 A 5 5 0 2 1 10 0", {P::move_to(0, 0)}},
        {"M0 0 L 1 nan", {P::move_to(0, 0)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_path_data(c.d), c.segments) << c.d;

    // Compact flags: large-arc 1, sweep 1, end (50, 50).
    PathData compact = parse_path_data("M0 0 a25 25 0 1150 50");
    ASSERT_GE(compact.size(), 2u);
    // Entries 4 and 5 of a cubic segment are its end point.
    EXPECT_FLOAT_EQ(compact.back().v[4], 50);
    EXPECT_FLOAT_EQ(compact.back().v[5], 50);
    // A half circle is two cubic pieces ending exactly at the end point, and
    // its curve passes through the far side of the circle.
    PathData half = parse_path_data("M0 0 A 10 10 0 0 1 20 0");
    ASSERT_EQ(half.size(), 3u);
    EXPECT_EQ(half[1].verb, PathVerb::CubicTo);
    EXPECT_FLOAT_EQ(half[1].v[4], 10);
    // The centre is (10, 0), and with y pointing down the sweep passes through (10, -10).
    EXPECT_NEAR(half[1].v[5], -10, 1e-4);
    // Compared exactly, so rounding in the arc conversion must not leak into the end point.
    EXPECT_EQ(half[2].v[4], 20);
    EXPECT_EQ(half[2].v[5], 0);
}

TEST(SvgPath, Shapes) {
    struct Case {
        std::string_view element;
        std::optional<PathData> path;
    };
    // No value means that there is nothing to draw. A lone last coordinate is dropped, so the
    // polygon has two points and the polyline has none. A line without attributes still gives a
    // path of zero length.
    const Case cases[] = {
        {"<rect width='0' height='5'/>", std::nullopt},
        {"<rect x='1' y='2' width='3' height='4'/>",
         PathData{P::move_to(1, 2), P::line_to(4, 2), P::line_to(4, 6), P::line_to(1, 6), P::close()}},
        {"<circle r='0'/>", std::nullopt},
        {"<ellipse rx='-1'/>", std::nullopt},
        {"<polygon points='0,0 10,0 10'/>", PathData{P::move_to(0, 0), P::line_to(10, 0), P::close()}},
        {"<polyline points='5'/>", std::nullopt},
        {"<line/>", PathData{P::move_to(0, 0), P::line_to(0, 0)}},
        {"<path/>", std::nullopt},
        {"<foo width='3' height='3'/>", std::nullopt},
    };
    for (const Case& c : cases) {
        auto xml = platform::XmlDocument::parse(c.element);
        ASSERT_TRUE(xml) << c.element;
        EXPECT_EQ(shape_to_path(xml->root(), {100, 50}), c.path) << c.element;
    }
    auto radii = [](std::string_view element) {
        auto xml = platform::XmlDocument::parse(element);
        // A rounded rect has ten segments: a move, four edges, four corners and a close. With x
        // and y left at 0, the coordinates read here are the radii themselves; a sharp rect
        // reports 0 for the second.
        PathData path = *shape_to_path(xml->root(), {100, 50});
        // MoveTo(x + rx, y) and the first corner's end (x + w, y + ry).
        return std::pair{path[0].v[0], path.size() == 10 ? path[2].v[5] : 0.0f};
    };
    // A missing ry copies rx, and a negative radius counts as missing, so the next case takes both
    // from ry.
    EXPECT_EQ(radii("<rect width='20' height='20' rx='5'/>"), std::pair(5.0f, 5.0f));
    EXPECT_EQ(radii("<rect width='20' height='20' rx='-5' ry='3'/>"), std::pair(3.0f, 3.0f));
    // Each radius is capped at half its side: 15 becomes 10 across and 5 down.
    EXPECT_EQ(radii("<rect width='20' height='10' rx='15'/>"), std::pair(10.0f, 5.0f));
    // 5% of the viewport width 100 is 5, and ry copies that result; 5% of the height would be 2.5.
    EXPECT_EQ(radii("<rect width='20%' height='20' rx='5%'/>"), std::pair(5.0f, 5.0f));
    auto circle = platform::XmlDocument::parse("<circle cx='5' cy='5' r='5'/>");
    PathData c = *shape_to_path(circle->root(), {100, 50});
    EXPECT_EQ(c.size(), 10u); // four zero-length lines kept
    // The outline starts at the top of the circle, at (cx, cy - r).
    EXPECT_EQ(c[0], P::move_to(5, 0));
}

TEST(SvgTransform, Lists) {
    struct Case {
        std::string_view text;
        Transform t;
    };
    // The rightmost function acts on a point first, so scaling after a translation in the list
    // leaves (10, 20) alone, while the reverse order doubles it to (20, 40). An unknown function
    // is skipped, but a wrong argument count, a leading comma or a missing parenthesis gives the
    // default transform.
    const Case cases[] = {
        {"translate(10)", {1, 0, 0, 1, 10, 0}},
        {"translate(10,20) scale(2)", {2, 0, 0, 2, 10, 20}},
        {"scale(2) translate(10,20)", {2, 0, 0, 2, 20, 40}},
        {"matrix(1 0 0 1 5)", {}},
        {"translate(5,5) foo(3) scale(2)", {2, 0, 0, 2, 5, 5}},
        {", ,scale(2)", {}},
        {"scale(2", {}},
        {"Scale(2)", {}},
        {"", {}},
        {"scale(2,3)", {2, 0, 0, 3, 0, 0}},
        {"matrix(1,2,3,4,5,6)", {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_transform_list(c.text), c.t) << c.text;
    auto maps = [](std::string_view text, float x, float y, float ex, float ey) {
        float ox, oy;
        parse_transform_list(text).apply(x, y, ox, oy);
        EXPECT_NEAR(ox, ex, 1e-4) << text;
        EXPECT_NEAR(oy, ey, 1e-4) << text;
    };
    maps("translate(10,20) scale(2)", 1, 1, 12, 22);
    // Relative to the centre the point is (0, -10), which turns to (10, 0) and lands on (20, 10).
    maps("rotate(90 10 10)", 10, 0, 20, 10);
    // A centre given only by its x has y 0, so (10, 0) is the fixed point.
    maps("rotate(90, 10)", 10, 0, 10, 0);
    maps("rotate(90, 10)", 11, 0, 10, 1);
    maps("skewX(45)", 0, 1, 1, 1);
    Transform t = parse_transform_list("rotate(30) scale(2,3) translate(4,5)");
    // The inverse exists because the determinant is 2 × 3 = 6; a scale by 0 has none.
    Transform round_trip = t.then(*t.inverse());
    EXPECT_NEAR(round_trip.a, 1, 1e-5);
    EXPECT_NEAR(round_trip.e, 0, 1e-4);
    EXPECT_FALSE(Transform::scale(0, 1).inverse());
}

TEST(SvgColorValues, Parse) {
    struct Case {
        std::string_view text;
        std::optional<SvgColor> color;
    };
    // Short hex digits are doubled, so 8 becomes 0x88 = 136. Channels are clamped and rounded: 0.5
    // × 255 = 127.5 gives 128. Hues wrap, so -120 is 240 and 480 is 120. An unreadable alpha
    // counts as opaque, while a missing channel fails.
    const Case cases[] = {
        {"#f00", SvgColor{255, 0, 0, 255}},
        {"#F008", SvgColor{255, 0, 0, 136}},
        {"#ff000080", SvgColor{255, 0, 0, 128}},
        {"#ff00", SvgColor{255, 255, 0, 0}},
        {"#ff000", std::nullopt},
        {"#ff00000", std::nullopt},
        {"#+f0", std::nullopt},
        {"#f\xC3\xA9", std::nullopt},
        {"RED", SvgColor{255, 0, 0, 255}},
        {"Red", SvgColor{255, 0, 0, 255}},
        {"rebeccapurple", SvgColor{102, 51, 153, 255}},
        {"grey", SvgColor{128, 128, 128, 255}},
        {"gray", SvgColor{128, 128, 128, 255}},
        {"transparent", SvgColor{0, 0, 0, 0}},
        {"currentColor", std::nullopt},
        {"rgb(255, 0, 0)", SvgColor{255, 0, 0, 255}},
        {"rgba(255, 0, 0, 0.5)", SvgColor{255, 0, 0, 128}},
        {"rgb(255 0 0 / 50%)", SvgColor{255, 0, 0, 128}},
        {"rgb(100%, 50%, 0%)", SvgColor{255, 128, 0, 255}},
        {"rgb(300, -20, 12.5)", SvgColor{255, 0, 13, 255}},
        {"rgb(255, 0)", std::nullopt},
        {"rgb(255, 0, 0, x)", SvgColor{255, 0, 0, 255}},
        {"rgb(255\n0\n0)", std::nullopt},
        {"hsl(120, 100%, 50%)", SvgColor{0, 255, 0, 255}},
        {"hsl(-120, 100%, 50%)", SvgColor{0, 0, 255, 255}},
        {"hsl(480deg, 100%, 25%)", SvgColor{0, 128, 0, 255}},
        {"hsl(1rad, 100%, 50%)", std::nullopt},
        {"hsl(0, 0%, 100%)", SvgColor{255, 255, 255, 255}},
        {"hsl(0, 200%, 150%)", SvgColor{255, 255, 255, 255}},
        {"foo(1, 2, 3)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_color(c.text), c.color) << c.text;
}

TEST(SvgColorValues, NamedTableIsSortedAndComplete) {
    EXPECT_EQ(NAMED_COLORS.size(), 148u);
    // The strict comparison rules out duplicate names as well.
    for (size_t i = 1; i < NAMED_COLORS.size(); ++i)
        EXPECT_LT(NAMED_COLORS[i - 1].name, NAMED_COLORS[i].name);
    for (const NamedColor& named : NAMED_COLORS) {
        std::optional<SvgColor> c = parse_color(named.name);
        ASSERT_TRUE(c) << named.name;
        // The table packs red, green and blue into one number from high to low.
        EXPECT_EQ((uint32_t(c->r) << 16) | (uint32_t(c->g) << 8) | c->b, named.rgb) << named.name;
    }
}

TEST(SvgAspectRatio, Parse) {
    // The first two fields are the alignment, 0 for min, 0.5 for mid and 1 for max, followed by
    // the `none` and `slice` flags.
    EXPECT_EQ(parse_aspect_ratio("xMaxYMin slice"), (AspectRatio{1, 0, false, true}));
    EXPECT_EQ(parse_aspect_ratio("defer xMinYMin"), (AspectRatio{0, 0, false, false}));
    EXPECT_EQ(parse_aspect_ratio("defer"), (AspectRatio{}));
    EXPECT_EQ(parse_aspect_ratio("xMaxYMax meet"), (AspectRatio{1, 1, false, false}));
    EXPECT_EQ(parse_aspect_ratio("xMinYMax"), (AspectRatio{0, 1, false, false}));
    EXPECT_EQ(parse_aspect_ratio("none"), (AspectRatio{0.5f, 0.5f, true, false}));
    EXPECT_EQ(parse_aspect_ratio(std::nullopt), (AspectRatio{}));
    // An unknown alignment falls back to the centre, yet the word after it is still read.
    EXPECT_EQ(parse_aspect_ratio("garbage slice"), (AspectRatio{0.5f, 0.5f, false, true}));
}

} // namespace
} // namespace zand::preview
