/*
 * Checks how Mermaid fences become drawings: which sources are drawn at all, how a drawing is
 * shrunk and centred in its column, and how the shared helpers place labels, arrow heads, dashes
 * and outlines. A source is parsed into a model, drawn at a trial size and moved to its place, and
 * it is drawn again smaller while it is too wide. Labels also add their text to the shared
 * context, so an attempt that is given up has to take its text back. A source that yields no
 * drawing leaves both output and context as they were, which lets the block layout show it as
 * code.
 */
#include "diagram_fixture.h"

#include "zand-app/preview/diagram/pie.h"
#include "zand-app/preview/layout/diagram_layout.h"
#include "zand-preview/mermaid/mermaid.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <variant>

namespace zand::app::test {
namespace {

using DiagramFit = DiagramFixture;

TEST_F(DiagramFit, KindsWithoutADrawingShowAsCode) {
    for (std::string_view source :
         {"gantt\n  title A plan\n", "classDiagram\n  A <|-- B\n", "not a diagram\n"}) {
        // Text from earlier blocks stands in the context, so any label or line feed left behind by
        // a refused diagram would show.
        context.text = "before";
        context.text_chars = 6;
        LayoutOutput out;
        DiagramLayoutResult r = layout_mermaid_diagram(context, source, style(), out, 0, 0, 400);
        EXPECT_EQ(r.tag, DiagramLayoutResult::NotADiagram) << source;
        EXPECT_TRUE(out.pieces.empty()) << source;
        EXPECT_EQ(context.text, "before") << source;
        EXPECT_EQ(context.text_chars, 6u) << source;
    }
    // Through the block layout the fence becomes a code block, its text the
    // fence's text.
    context.text.clear();
    context.text_chars = 0;
    LayoutOutput code = lay(first_block("```mermaid\ngantt\n  title A plan\n```"));
    EXPECT_EQ(pieces_of<CodeBlockPiece>(code).size(), 1u);
    EXPECT_NE(context.text.find("title A plan"), std::string::npos);
}

TEST_F(DiagramFit, AMermaidFenceOfAKnownKindIsDrawnInsteadOfItsCode) {
    LayoutOutput out = lay(first_block("```mermaid\npie\n  \"Dogs\" : 3\n  \"Cats\" : 1\n```"));
    EXPECT_TRUE(pieces_of<CodeBlockPiece>(out).empty());
    bool first = false, second = false;
    // The two colours belong to the first two slices, so finding both shows that each slice was
    // drawn.
    for (const PolygonPiece* p : pieces_of<PolygonPiece>(out)) {
        first = first || p->color == diagram_rgb(78, 121, 167);
        second = second || p->color == diagram_rgb(242, 142, 43);
    }
    EXPECT_TRUE(first && second);
    EXPECT_GT(metrics.height, 14 * S);
    // The labels join the preview's text, so finding and copying see them.
    EXPECT_NE(context.text.find("Dogs"), std::string::npos);
    // Three of four parts are `Dogs`: 3 / (3 + 1) = 75%.
    EXPECT_NE(context.text.find("75%"), std::string::npos);
}

TEST_F(DiagramFit, ANarrowDiagramIsCentredAndReportsItsHeight) {
    const std::string source = "pie\n  \"a\" : 1\n";
    std::optional<preview::MermaidDiagram> model = preview::parse_mermaid(source);
    ASSERT_TRUE(model && std::holds_alternative<preview::MermaidPie>(*model));
    std::vector<PreviewPiece> alone;
    const DiagramSize size =
        layout_pie_diagram(context, std::get<preview::MermaidPie>(*model), palette(), S, alone);
    // The drawing's real width starts at its leftmost piece, not at 0, and centring works with
    // this value.
    const float effective = size.width - diagram_pieces_min_x(alone);
    // The reference drawing above has put its labels into the context too; they are dropped before
    // the layouts under test run.
    context.text.clear();
    context.text_chars = 0;

    for (float width : {600.0f, 1000.0f}) {
        LayoutOutput out;
        DiagramLayoutResult r = layout_mermaid_diagram(context, source, style(), out, 30, 40, width);
        ASSERT_EQ(r.tag, DiagramLayoutResult::Laid);
        EXPECT_FLOAT_EQ(r.height, size.height);
        // Half of the free width goes to the left of the drawing, counted from the column's start
        // at 30. Vertically the drawing moves only by the origin, 40.
        EXPECT_FLOAT_EQ(diagram_pieces_min_x(out.pieces), 30 + (width - effective) / 2) << width;
        EXPECT_FLOAT_EQ(pieces_of<PolygonPiece>(out)[0]->points->front().second,
                        pieces_of<PolygonPiece>(as_output(alone))[0]->points->front().second + 40);
    }
}

TEST_F(DiagramFit, AttemptsShrinkByTheFittingRuleAndStopAfterFive) {
    // A width that does not scale with the size (a fixed part, as wrapped
    // labels and margins have), so the rule differs from s × 0.98ⁿ.
    auto layout = [](float s, std::vector<PreviewPiece>&) { return DiagramSize{500 + 10 * s, 10}; };
    // Size 14 gives a width of 640, so the next size is 400 × 14 / 640 × 0.98 = 8.575. The fixed
    // 500 alone is wider than the column, so no attempt can fit and only the limit ends the loop.
    FittedDiagram fitted = fit_diagram(context, 14, 400, layout);
    ASSERT_EQ(fitted.sizes.size(), DIAGRAM_FIT_ATTEMPTS);
    EXPECT_FLOAT_EQ(fitted.sizes[0], 14);
    for (size_t k = 1; k < fitted.sizes.size(); ++k) {
        const float s = fitted.sizes[k - 1];
        EXPECT_FLOAT_EQ(fitted.sizes[k], 400 * s / (500 + 10 * s) * 0.98f) << k;
    }
    // Still too wide: the last attempt's drawing stands.
    EXPECT_FLOAT_EQ(fitted.size.width, 500 + 10 * fitted.sizes.back());

    // Fitting at the second attempt stops there.
    auto scaling = [](float s, std::vector<PreviewPiece>&) { return DiagramSize{50 * s, 10}; };
    fitted = fit_diagram(context, 14, 400, scaling);
    ASSERT_EQ(fitted.sizes.size(), 2u);
    // The first width is 50 × 14 = 700, so the second size is 8 × 0.98 = 7.84. That draws 392
    // wide, which fits into 400.
    EXPECT_FLOAT_EQ(fitted.sizes[1], 400 * 14 / 700.0f * 0.98f);

    // A width that cannot be compared ends the loop at once.
    auto broken = [](float, std::vector<PreviewPiece>&) {
        return DiagramSize{std::numeric_limits<float>::quiet_NaN(), 10};
    };
    // Comparisons with NaN are false, and a next size computed from it would be NaN as well, so
    // the first drawing is kept.
    EXPECT_EQ(fit_diagram(context, 14, 400, broken).sizes.size(), 1u);

    // A column without room would ask for a size of 0 or less; the drawing
    // keeps the last size that can be drawn.
    for (float width : {0.0f, -50.0f}) {
        // With a width of -50 the rule would give -50 × 14 / 700 × 0.98 = -0.98, and with 0 it
        // gives 0.
        fitted = fit_diagram(context, 14, width, scaling);
        EXPECT_EQ(fitted.sizes, (std::vector<float>{14})) << width;
    }
}

TEST_F(DiagramFit, TheEffectiveWidthStartsAtTheLeftmostPieceAndTextIsCutBackPerAttempt) {
    context.text = "kept";
    context.text_chars = 4;
    auto layout = [&](float s, std::vector<PreviewPiece>& pieces) {
        // With its leftmost piece at 10 and a width of 110, the drawing is 100 wide at any size.
        // That never fits into 50, so all attempts run and each of them adds a label.
        pieces.push_back(PreviewPiece{PieceTag::Rect, RectPiece{10, 0, 5, 5, Color{}, 0}});
        context.text += "label" + std::to_string(int(s));
        context.text_chars += 6;
        return DiagramSize{110, 10};
    };
    FittedDiagram fitted = fit_diagram(context, 14, 50, layout);
    EXPECT_FLOAT_EQ(fitted.min_x, 10);
    EXPECT_FLOAT_EQ(fitted.effective_width, 100);
    EXPECT_FLOAT_EQ(fitted.sizes[1], 50 * 14 / 100.0f * 0.98f);
    // Only the last attempt's labels remain.
    EXPECT_EQ(context.text, "kept" + ("label" + std::to_string(int(fitted.sizes.back()))));
    // Each attempt multiplies the size by 0.49, so the fifth is about 0.81 and its label reads
    // `label0`. Its 6 chars join the 4 of `kept`.
    EXPECT_EQ(context.text_chars, 10u);
}

TEST_F(DiagramFit, ALineFeedFollowsOnlyNonEmptyTextWithoutOne) {
    struct Case {
        std::string before;
        std::string after;
    };
    // A pie without slices or title has no label at all.
    for (const Case& c : {Case{"", ""}, Case{"abc", "abc\n"}, Case{"abc\n", "abc\n"}}) {
        context.text = c.before;
        context.text_chars = c.before.size();
        LayoutOutput out;
        ASSERT_EQ(layout_mermaid_diagram(context, "pie\n", style(), out, 0, 0, 400).tag,
                  DiagramLayoutResult::Laid);
        EXPECT_EQ(context.text, c.after) << c.before;
        EXPECT_EQ(context.text_chars, c.after.size()) << c.before;
    }
}

TEST_F(DiagramFit, LabelsKeepTheirTextUntilPlaced) {
    context.text = "xy";
    context.text_chars = 2;
    // Natural width 3 × 6.5 = 19.5, rounded up.
    LaidOutText one = layout_diagram_label(context, "abc", Color{}, 13, 100);
    EXPECT_FLOAT_EQ(one.width, 20);
    // The inline layout ends its text with a line feed.
    EXPECT_EQ(one.text, "abc\n");
    EXPECT_EQ(one.chars, 4u);
    // The label's text is handed back in the result and not left in the context, so a caller can
    // measure a label before deciding where it goes.
    EXPECT_EQ(context.text, "xy");
    ASSERT_EQ(runs_of(as_output(one.pieces), PieceTag::Text).size(), 1u);

    LaidOutText wrapped = layout_diagram_label(context, "aaaa bbbb cccc", Color{}, 13, 30);
    EXPECT_FLOAT_EQ(wrapped.width, 30);
    // A word needs 4 × 6.5 = 26 and fits into 30, but two words with their space need 58.5. Three
    // rows follow, and the width stays at the limit.
    EXPECT_GT(wrapped.height, 2.5f * one.height);

    LaidOutText empty = layout_diagram_label(context, "", Color{}, 13, 30);
    EXPECT_TRUE(empty.pieces.empty());
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 0);

    // Placed: moved, its text offsets continuing the layout text.
    std::vector<PreviewPiece> pieces;
    append_laid_out_text(context, one, pieces, 5, 7);
    EXPECT_EQ(context.text, "xyabc\n");
    // The label's 4 chars, line feed included, follow the 2 already there. This is also why the
    // run's text offset grows by 2 below.
    EXPECT_EQ(context.text_chars, 6u);
    ASSERT_EQ(pieces.size(), one.pieces.size());
    EXPECT_EQ(pieces[0].run()->text_offset, one.pieces[0].run()->text_offset + 2);
    EXPECT_FLOAT_EQ(pieces[0].run()->x, one.pieces[0].run()->x + 5);
    EXPECT_FLOAT_EQ(pieces[0].run()->baseline, one.pieces[0].run()->baseline + 7);
}

TEST_F(DiagramFit, ArrowHeads) {
    const DiagramPoint tip{10, 0}, from{0, 0};
    const Color red{1, 0, 0, 1};
    for (uint32_t kind : {1u, 7u, 4u}) {
        std::vector<PreviewPiece> pieces;
        DiagramPoint end = draw_arrow_head(kind, red, pieces, tip, from, 10);
        // The returned point is where the edge's line stops. It lies 8 behind the tip and so
        // inside the triangle, whose base is 10 behind the tip: line and head overlap without the
        // line showing at the point.
        EXPECT_FLOAT_EQ(end.first, 2) << kind;
        ASSERT_EQ(pieces.size(), 1u) << kind;
        const auto* triangle = pieces[0].as<PolygonPiece>();
        ASSERT_TRUE(triangle) << kind;
        EXPECT_EQ(*triangle->points, (PolygonPoints{{10, 0}, {0, 4.5f}, {0, -4.5f}})) << kind;
        EXPECT_EQ(triangle->color, red);
    }

    std::vector<PreviewPiece> pieces;
    // Without a head nothing is drawn and the line runs all the way to the tip.
    EXPECT_EQ(draw_arrow_head(ARROW_NONE, red, pieces, tip, from, 10), tip);
    EXPECT_TRUE(pieces.empty());

    // The disc touches the tip and is 7 wide, so it reaches from 3 to 10, and the line stops at
    // its near edge.
    EXPECT_EQ(draw_arrow_head(ARROW_CIRCLE, red, pieces, tip, from, 10), (DiagramPoint{3, 0}));
    ASSERT_EQ(pieces.size(), 1u);
    const auto* disc = pieces[0].as<RectPiece>();
    ASSERT_TRUE(disc);
    EXPECT_FLOAT_EQ(disc->x, 3);
    EXPECT_FLOAT_EQ(disc->y, -3.5f);
    EXPECT_FLOAT_EQ(disc->width, 7);
    EXPECT_FLOAT_EQ(disc->radius, 3.5f);

    pieces.clear();
    // The strokes are the diagonals of a square of side 7 around (5, 0), and the line stops where
    // they cross.
    EXPECT_EQ(draw_arrow_head(ARROW_CROSS, red, pieces, tip, from, 10), (DiagramPoint{5, 0}));
    ASSERT_EQ(pieces.size(), 1u);
    const auto* cross = pieces[0].as<ShapesPiece>();
    ASSERT_TRUE(cross);
    EXPECT_FLOAT_EQ(cross->stroke_width, 1.5f);
    ASSERT_EQ(cross->shapes->size(), 2u);
    EXPECT_TRUE(same_line((*cross->shapes)[0], 1.5f, -3.5f, 8.5f, 3.5f));
    EXPECT_TRUE(same_line((*cross->shapes)[1], 1.5f, 3.5f, 8.5f, -3.5f));

    // A tip on its own start point points nowhere, yet draws.
    pieces.clear();
    // The direction has length 0 here. Dividing by that length would give NaN, which would then
    // spread to the edge's end point.
    DiagramPoint end = draw_arrow_head(ARROW_TRIANGLE, red, pieces, tip, tip, 10);
    EXPECT_TRUE(std::isfinite(end.first) && std::isfinite(end.second));
}

TEST_F(DiagramFit, DashesCarryTheirPatternOverCornersAndSkipEmptySegments) {
    // A dash of 4 runs 3 along the first side and 1 down the second.
    const DiagramPoint corner[] = {{0, 0}, {3, 0}, {3, 3}};
    std::vector<render::Shape> runs = dash_polyline(corner, 4, 1);
    // The path is 6 long: a dash from 0 to 4, a gap to 5 and the start of a dash to 6. The first
    // dash is split at the corner because each element is a straight line, which makes three.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_TRUE(same_line(runs[0], 0, 0, 3, 0));
    EXPECT_TRUE(same_line(runs[1], 3, 0, 3, 1));
    EXPECT_TRUE(same_line(runs[2], 3, 2, 3, 3));

    // A repeated point changes nothing.
    const DiagramPoint plain[] = {{0, 0}, {7, 0}};
    // The segment between the two equal points has length 0. It must neither use up part of the
    // pattern nor leave an empty element.
    const DiagramPoint repeated[] = {{0, 0}, {1, 0}, {1, 0}, {7, 0}};
    std::vector<render::Shape> a = dash_polyline(plain, 2, 1);
    std::vector<render::Shape> b = dash_polyline(repeated, 2, 1);
    ASSERT_EQ(a.size(), 3u); // 0–2, 3–5, 6–7
    // The first dash is split at the repeated point: one element per part
    // of a run within a segment.
    ASSERT_EQ(b.size(), 4u);
    EXPECT_TRUE(same_line(b[0], 0, 0, 1, 0));
    EXPECT_TRUE(same_line(b[1], 1, 0, 2, 0));
    EXPECT_TRUE(same_line(b[2], 3, 0, 5, 0));
    EXPECT_TRUE(same_line(b[3], 6, 0, 7, 0));

    // A pattern that never advances draws the line solid instead of never
    // ending.
    EXPECT_EQ(dash_polyline(plain, 0, 0).size(), 1u);
    EXPECT_EQ(dash_polyline(plain, std::numeric_limits<float>::quiet_NaN(), 1).size(), 1u);
}

TEST_F(DiagramFit, OutlinesOfPolygonsAndRoundedRectangles) {
    const DiagramPoint triangle[] = {{0, 0}, {4, 0}, {0, 3}};
    std::vector<render::Shape> closed = closed_polyline_path(triangle);
    // Three points give three sides, the last one leading back to the first point.
    ASSERT_EQ(closed.size(), 3u);
    EXPECT_TRUE(same_line(closed[2], 0, 3, 0, 0));
    EXPECT_TRUE(closed_polyline_path({}).empty());

    // A radius of 0 or less gives the four sides without arcs, starting at the top left corner and
    // running along the top first.
    for (float r : {0.0f, -2.0f}) {
        std::vector<render::Shape> square = rounded_rect_outline({1, 2, 10, 5}, r);
        ASSERT_EQ(square.size(), 4u) << r;
        EXPECT_TRUE(same_line(square[0], 1, 2, 11, 2));
        EXPECT_TRUE(same_line(square[1], 11, 2, 11, 7));
        EXPECT_TRUE(same_line(square[2], 11, 7, 1, 7));
        EXPECT_TRUE(same_line(square[3], 1, 7, 1, 2));
    }

    constexpr float PI = std::numbers::pi_v<float>;
    std::vector<render::Shape> round = rounded_rect_outline({0, 0, 10, 6}, 2);
    // Sides and corner arcs alternate: even indices are lines, odd ones arcs. Each line is shorter
    // by the radius at both ends, so the top runs from 2 to 8.
    ASSERT_EQ(round.size(), 8u);
    EXPECT_TRUE(same_line(round[0], 2, 0, 8, 0));
    EXPECT_TRUE(same_line(round[6], 0, 4, 0, 2));
    ASSERT_EQ(round[1].kind, render::ShapeKind::arc);
    EXPECT_FLOAT_EQ(round[1].arc.cx, 8);
    EXPECT_FLOAT_EQ(round[1].arc.start, -PI / 2);
    EXPECT_FLOAT_EQ(round[1].arc.end, 0);
    ASSERT_EQ(round[7].kind, render::ShapeKind::arc);
    EXPECT_FLOAT_EQ(round[7].arc.cx, 2);
    EXPECT_FLOAT_EQ(round[7].arc.cy, 2);
    EXPECT_FLOAT_EQ(round[7].arc.start, -PI);
    // The last arc ends at -PI / 2 around (2, 2) with radius 2, which is (2, 0), the point where
    // the first line starts. That closes the outline.
    EXPECT_FLOAT_EQ(round[7].arc.end, -PI / 2);
}

TEST_F(DiagramFit, NormalisingMovesTheDrawingIntoItsMargin) {
    // An empty drawing keeps its given width of 40 and gains a margin of 2 on each side. The
    // function needs a vector it may change; the dereferenced pointer provides one that lives
    // until the end of the statement.
    EXPECT_EQ(normalize_diagram_pieces(*std::make_unique<std::vector<PreviewPiece>>(), {40, 20}).width, 44);

    std::vector<PreviewPiece> pieces;
    pieces.push_back(PreviewPiece{PieceTag::Rect, RectPiece{-5, 10, 20, 5, Color{}, 0}});
    TextRunPiece run;
    run.x = 3;
    run.baseline = 30;
    run.size = 10;
    run.advances = std::make_shared<const std::vector<float>>(std::vector<float>{5, 5});
    pieces.push_back(PreviewPiece{PieceTag::Text, run});
    TextRunPiece label = run; // a label has no advances: no width
    label.advances = nullptr;
    label.x = 60;
    pieces.push_back(PreviewPiece{PieceTag::Label, label});

    // Box: x from −5 to 60, y from 0 (the origin) to 33 (the run's descent).
    DiagramSize size = normalize_diagram_pieces(pieces, {40, 20});
    EXPECT_FLOAT_EQ(size.width, 65 + 4);
    EXPECT_FLOAT_EQ(size.height, 33 + 4);
    // The box starts at x = -5, so everything moves right by 5 + 2 = 7. Vertically it starts at
    // the origin, and only the margin of 2 is added.
    EXPECT_FLOAT_EQ(pieces[0].as<RectPiece>()->x, 2);
    EXPECT_FLOAT_EQ(pieces[0].as<RectPiece>()->y, 12);
    EXPECT_FLOAT_EQ(pieces[1].run()->x, 10);
    EXPECT_FLOAT_EQ(pieces[1].run()->baseline, 32);
}

TEST_F(DiagramFit, LargeFencesLayOutFromTheirText) {
    struct Case {
        std::string name;
        std::string source;
    };
    // The cases grow in different directions: many rows, many slices, many columns side by side,
    // and a single label of 1,048,576 chars that has no space to break at.
    std::string messages = "sequenceDiagram\n";
    for (int i = 0; i < 10000; ++i)
        messages += "A->>B: m" + std::to_string(i) + "\n";
    std::string slices = "pie showData\n";
    for (int i = 0; i < 10000; ++i)
        slices += "  \"s" + std::to_string(i) + "\" : " + std::to_string(i + 1) + "\n";
    std::string wide = "sequenceDiagram\n";
    for (int i = 0; i < 40; ++i)
        wide += "participant P" + std::to_string(i) + "\n";
    const std::string big(1 << 20, 'x');
    const Case cases[] = {
        {"messages", messages},
        {"slices", slices},
        {"wide", wide},
        {"big message", "sequenceDiagram\nA->>B: " + big + "\n"},
        {"big slice", "pie\n  \"" + big + "\" : 1\n"},
    };
    for (const Case& c : cases) {
        // Clearing the text makes the check of its last char below speak for this case alone.
        context.text.clear();
        context.text_chars = 0;
        LayoutOutput out;
        DiagramLayoutResult r = layout_mermaid_diagram(context, c.source, style(), out, 0, 0, 400);
        ASSERT_EQ(r.tag, DiagramLayoutResult::Laid) << c.name;
        EXPECT_GT(r.height, 0) << c.name;
        EXPECT_FALSE(out.pieces.empty()) << c.name;
        EXPECT_EQ(context.text.back(), '\n') << c.name;
    }
}

} // namespace
} // namespace zand::app::test
