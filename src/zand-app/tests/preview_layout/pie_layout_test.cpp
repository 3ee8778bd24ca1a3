/*
 * Checks a pie diagram's layout through the pieces it puts out. Each test builds a pie from bare
 * numbers, lays it out with the fixture's context and palette, then picks wedges, labels and
 * swatches out of the result by piece type, colour, stroke width or corner radius. If the layout
 * changes one of those marks, the helpers have to follow, or they select the wrong pieces.
 */
#include "diagram_fixture.h"

#include "zand-app/preview/diagram/pie.h"
#include "zand-preview/mermaid/mermaid.h"

#include <cmath>
#include <numbers>

namespace zand::app::test {
namespace {

using preview::MermaidPie;

class PieLayout : public DiagramFixture {
  protected:
    static MermaidPie pie(std::vector<double> values) {
        MermaidPie p;
        for (size_t i = 0; i < values.size(); ++i)
            p.slices.push_back({"s" + std::to_string(i), values[i]});
        return p;
    }
    LayoutOutput draw(const MermaidPie& p) {
        std::vector<PreviewPiece> pieces;
        // The size stays in the fixture, so after two draws a test reads that of the second.
        size = layout_pie_diagram(context, p, palette(), S, pieces);
        return as_output(std::move(pieces));
    }
    // The outline: the one stroked piece, of width 1.5.
    static const ShapesPiece& outline(const LayoutOutput& out) { return *strokes_of_width(out, 1.5f)[0]; }
    // Percentage labels are the runs in their dark grey.
    static std::vector<std::string> percentages(const LayoutOutput& out) {
        // Texts keep the order of the pieces, so the expected labels are listed in slice order.
        std::vector<std::string> texts;
        for (const PreviewPiece& p : out.pieces)
            if (const TextRunPiece* r = p.run(); r && r->color == diagram_rgb(31, 31, 31))
                texts.push_back(*r->text);
        return texts;
    }
    // Legend swatches: the boxes of corner radius 2.
    static std::vector<const RectPiece*> swatches(const LayoutOutput& out) {
        std::vector<const RectPiece*> found;
        for (const RectPiece* r : pieces_of<RectPiece>(out))
            if (r->radius == 2) found.push_back(r);
        return found;
    }

    DiagramSize size;
};

TEST_F(PieLayout, OneSliceFillsTheDiscWithoutASeparator) {
    LayoutOutput out = draw(pie({5}));
    const auto wedges = pieces_of<PolygonPiece>(out);
    ASSERT_EQ(wedges.size(), 4u); // a full turn in quarter turns
    for (const PolygonPiece* w : wedges)
        EXPECT_EQ(w->color, pie_color(0));
    // The pieces overlap by 0.02 rad but the last ends on the start again.
    const auto [cx, cy] = wedges[0]->points->front();
    // A wedge's points run from the centre to the arc's start and on to its end, so point 1 of the
    // first wedge meets the last point of the fourth.
    const auto [x0, y0] = (*wedges[0]->points)[1];
    const auto [x1, y1] = wedges[3]->points->back();
    EXPECT_NEAR(x0, x1, 1e-3);
    EXPECT_NEAR(y0, y1, 1e-3);
    EXPECT_NEAR(std::hypot(x0 - cx, y0 - cy), 7 * S, 1e-3);
    EXPECT_NEAR(x0, cx, 1e-3); // from the top
    // The outline is the circle alone, in the background colour.
    ASSERT_EQ(outline(out).shapes->size(), 1u);
    EXPECT_EQ(outline(out).shapes->front().kind, render::ShapeKind::circle);
    EXPECT_EQ(outline(out).color, palette().background);
    EXPECT_EQ(percentages(out), (std::vector<std::string>{"100%"}));
}

TEST_F(PieLayout, SmallSlicesGetAWedgeAndARowButALabelOnlyFromThreePercent) {
    struct Case {
        std::vector<double> values;
        std::vector<std::string> labels;
    };
    // 2.9 would round to "3%" yet gets no label: the limit applies to the unrounded share. In the
    // last row the total is 0 + 10, so the second slice has 100%.
    const Case cases[] = {
        {{2.9, 97.1}, {"97%"}},
        {{3, 97}, {"3%", "97%"}},
        {{-5, 10}, {"100%"}}, // a negative value counts as 0
    };
    for (const Case& c : cases) {
        LayoutOutput out = draw(pie(c.values));
        EXPECT_EQ(percentages(out), c.labels) << c.values[0];
        EXPECT_EQ(swatches(out).size(), 2u) << c.values[0];
        // One separator per slice, then the circle.
        EXPECT_EQ(outline(out).shapes->size(), 3u) << c.values[0];
        // A slice wider than a quarter turn takes several polygons, so their number is not the
        // number of slices.
        const auto wedges = pieces_of<PolygonPiece>(out);
        ASSERT_FALSE(wedges.empty());
        EXPECT_EQ(wedges[0]->color, pie_color(0));
        const bool empty = c.values[0] < 0;
        // A slice counted as 0 has a wedge of no area: a line from the centre.
        EXPECT_EQ(wedges[0]->width < 1e-3f, empty) << c.values[0];
    }
}

TEST_F(PieLayout, WithoutAnythingToShareOnlyTheOutlineTitleAndLegendShow) {
    MermaidPie zero = pie({0, 0});
    zero.title = "Nothing";
    // The values sum to 0, which leaves no shares to draw, yet both slices keep their legend rows.
    LayoutOutput out = draw(zero);
    EXPECT_TRUE(pieces_of<PolygonPiece>(out).empty());
    EXPECT_EQ(outline(out).shapes->size(), 1u);
    EXPECT_EQ(swatches(out).size(), 2u);
    EXPECT_TRUE(run_with(out, "Nothing"));
    EXPECT_TRUE(percentages(out).empty());

    LayoutOutput none = draw(pie({}));
    EXPECT_EQ(none.pieces.size(), 1u);
    // The disc's box and the margin.
    EXPECT_NEAR(size.width, 14 * S + 1.5f + 4, 1e-3);
}

TEST_F(PieLayout, LegendRowsShowValuesOnRequestAndColoursRepeatAfterTen) {
    MermaidPie shown = pie({42, 2.5});
    shown.show_data = true;
    LayoutOutput out = draw(shown);
    EXPECT_TRUE(run_with(out, "s0 [42]"));
    EXPECT_TRUE(run_with(out, "s1 [2.5]"));
    EXPECT_NE(context.text.find("s0 [42]"), std::string::npos);

    struct Case {
        double value;
        std::string_view text;
    };
    // 1e15 takes the shorter exponent form, while 123456789012345 keeps its fifteen digits. -3
    // keeps its sign here although the disc counts it as 0.
    for (Case c : {Case{42, "42"}, Case{2.5, "2.5"}, Case{0.1, "0.1"}, Case{-3, "-3"}, Case{1e15, "1e+15"},
                   Case{123456789012345, "123456789012345"}})
        EXPECT_EQ(pie_value_text(c.value), c.text) << c.value;

    LayoutOutput eleven = draw(pie(std::vector<double>(11, 1)));
    ASSERT_EQ(swatches(eleven).size(), 11u);
    // Index 10 wraps round to the first of ten colours.
    EXPECT_EQ(swatches(eleven)[10]->color, diagram_rgb(78, 121, 167));
    EXPECT_EQ(swatches(eleven)[1]->color, diagram_rgb(242, 142, 43));
    // Rows one pitch apart, centred on the disc.
    const float pitch = swatches(eleven)[1]->y - swatches(eleven)[0]->y;
    // Halfway between the top of the first swatch and the bottom of the last, a swatch being 0.9 *
    // S high.
    const float middle = (swatches(eleven)[0]->y + swatches(eleven)[10]->y + 0.9f * S) / 2;
    EXPECT_NEAR(middle, pieces_of<PolygonPiece>(eleven)[0]->points->front().second, 1e-3);
    EXPECT_GT(pitch, 0.9f * S);
}

TEST_F(PieLayout, TenThousandSlicesLayOut) {
    // Each share is 0.01%: less than a quarter turn, so one polygon per slice, and below 3%, so no
    // labels.
    LayoutOutput out = draw(pie(std::vector<double>(10000, 1)));
    EXPECT_EQ(swatches(out).size(), 10000u);
    EXPECT_EQ(pieces_of<PolygonPiece>(out).size(), 10000u);
    EXPECT_TRUE(percentages(out).empty());
}

} // namespace
} // namespace zand::app::test
