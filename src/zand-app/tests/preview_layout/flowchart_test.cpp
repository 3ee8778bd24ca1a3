/*
 * Lays out Mermaid flowchart models and checks the drawing pieces that come back, without
 * rendering them. A test builds a graph with make_graph or the parser, calls draw, then picks
 * pieces out by type and exact palette colour, such as fill for node boxes and line for edges and
 * their markers. The pieces belong to the latest draw, while the context's plain text is kept from
 * draw to draw. Expected sizes are mostly multiples of the text size S.
 */
#include "block_fixture.h"
#include "graph_fixture.h"
#include "zand-app/preview/diagram/flowchart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

namespace zand::app {
namespace {

using preview::EdgeLineStyle;
using preview::EdgeMarker;
using preview::GraphDirection;
using preview::NodeShape;
using test::make_graph;

class Flowchart : public test::BlockFixture {
  protected:
    static constexpr float S = 14;

    // Replaces the previous pieces but does not reset context.text or context.text_chars, so a
    // test that looks for a label from one particular call clears both first. Pointers from rects
    // and paths dangle after the next draw.
    DiagramSize draw(const preview::MermaidFlowchart& graph) {
        pieces.clear();
        return layout_flowchart_diagram(context, graph, palette, S, pieces);
    }
    // Keeps piece order, which lets callers index the results by node. One colour can cover
    // several things: a circle marker and a fork bar are both rectangles in the line colour.
    std::vector<const RectPiece*> rects(Color color) const {
        std::vector<const RectPiece*> out;
        for (const PreviewPiece& p : pieces)
            if (const auto* r = p.as<RectPiece>(); r && r->color == color) out.push_back(r);
        return out;
    }
    std::vector<const ShapesPiece*> paths(Color color) const {
        std::vector<const ShapesPiece*> out;
        for (const PreviewPiece& p : pieces)
            if (const auto* r = p.as<ShapesPiece>(); r && r->color == color) out.push_back(r);
        return out;
    }
    std::vector<PieceTag> shape_tags() const {
        std::vector<PieceTag> out;
        for (const PreviewPiece& p : pieces)
            if (!p.run()) out.push_back(p.tag);
        return out;
    }

    DiagramPalette palette = diagram_palette(false, Color{0, 0, 0, 1});
    std::vector<PreviewPiece> pieces;
};

TEST_F(Flowchart, DirectionsTurnTheRanks) {
    struct Case {
        GraphDirection direction;
        int dx, dy; // sign of B's offset from A
    };
    for (Case c : {Case{GraphDirection::TopToBottom, 0, 1}, Case{GraphDirection::BottomToTop, 0, -1},
                   Case{GraphDirection::LeftToRight, 1, 0}, Case{GraphDirection::RightToLeft, -1, 0}}) {
        SCOPED_TRACE(int(c.direction));
        draw(make_graph(2, {{0, 1}}, {}, c.direction));
        auto boxes = rects(palette.fill);
        ASSERT_EQ(boxes.size(), 2u);
        float dx = boxes[1]->x - boxes[0]->x, dy = boxes[1]->y - boxes[0]->y;
        // Gives the sign with half a unit of slack: an offset of 30 yields 1 - 0 = 1, -30 yields 0
        // - 1 = -1, and 0.2 counts as aligned.
        EXPECT_EQ((dx > 0.5f) - (dx < -0.5f), c.dx);
        EXPECT_EQ((dy > 0.5f) - (dy < -0.5f), c.dy);
        // The edge's line runs between the boxes.
        EXPECT_EQ(paths(palette.line).size(), 1u);
    }
    // Fork bars stand across the flow: wide top-down, tall left-right.
    auto bar = make_graph(1, {});
    // The bar is filled with the line colour and this graph has no edges, so the bar is the one
    // rectangle found. With S at 14 it measures 70 by 7, and the sides swap with the direction.
    bar.nodes[0].shape = NodeShape::ForkJoinBar;
    for (auto [direction, w, h] : {std::tuple{GraphDirection::TopToBottom, 5 * S, 0.5f * S},
                                   std::tuple{GraphDirection::LeftToRight, 0.5f * S, 5 * S}}) {
        bar.direction = direction;
        draw(bar);
        auto bars = rects(palette.line);
        ASSERT_EQ(bars.size(), 1u);
        EXPECT_FLOAT_EQ(bars[0]->width, w);
        EXPECT_FLOAT_EQ(bars[0]->height, h);
    }
}

TEST_F(Flowchart, SelfLoopSitsOnTheNodesRightWithItsLabelAtTheMiddle) {
    auto graph = make_graph(1, {{0, 0}});
    graph.edges[0].label = "x";
    draw(graph);
    auto boxes = rects(palette.fill);
    ASSERT_EQ(boxes.size(), 1u);
    const RectPiece& node = *boxes[0];
    const float xr = node.x + node.width, cy = node.y + node.height / 2;
    auto lines = paths(palette.line);
    ASSERT_EQ(lines.size(), 1u);
    float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f;
    for (const render::Shape& shape : *lines[0]->shapes) {
        // The bounds are taken from endpoints, which enclose the loop exactly only if it consists
        // of straight segments.
        ASSERT_EQ(shape.kind, render::ShapeKind::line);
        for (auto [x, y] :
             {std::pair{shape.line.x0, shape.line.y0}, std::pair{shape.line.x1, shape.line.y1}}) {
            min_x = std::min(min_x, x), max_x = std::max(max_x, x);
            min_y = std::min(min_y, y), max_y = std::max(max_y, y);
        }
    }
    // Smoothed into curves: many segments, 1.5 s wide and h / 2 tall.
    EXPECT_GT(lines[0]->shapes->size(), 10u);
    // The loop starts on the node's right edge and reaches 1.5 * 14 = 21 units beyond it.
    EXPECT_NEAR(min_x, xr, 0.01f);
    EXPECT_NEAR(max_x, xr + 1.5f * S, 0.01f);
    EXPECT_NEAR(max_y - min_y, node.height / 2, 0.01f);
    // The label background is recognised by its colour at 0.85 opacity. Its centre must lie at the
    // loop's outermost x, level with the node's middle.
    auto backgrounds = rects(with_alpha(palette.label_background, 0.85f));
    ASSERT_EQ(backgrounds.size(), 1u);
    EXPECT_NEAR(backgrounds[0]->x + backgrounds[0]->width / 2, xr + 1.5f * S, 0.01f);
    EXPECT_NEAR(backgrounds[0]->y + backgrounds[0]->height / 2, cy, 0.01f);
}

// Redraws one labelled edge in four line styles. Hiding the line must hide the arrow and the
// circle too, but not the label.
TEST_F(Flowchart, EdgeStylesAndMarkers) {
    auto graph = make_graph(2, {{0, 1}});
    graph.edges[0].label = "go";
    graph.edges[0].head = EdgeMarker::Arrow;
    graph.edges[0].tail = EdgeMarker::Circle;
    struct Case {
        EdgeLineStyle style;
        size_t lines;
        float width;
    };
    for (Case c : {Case{EdgeLineStyle::Normal, 1, 0.1f * S}, Case{EdgeLineStyle::Thick, 1, 0.25f * S},
                   Case{EdgeLineStyle::Dotted, 1, 0.1f * S}, Case{EdgeLineStyle::Invisible, 0, 0}}) {
        SCOPED_TRACE(int(c.style));
        graph.edges[0].line_style = c.style;
        // draw does not reset the text, so without this the "go" of an earlier style would satisfy
        // the check for a later one.
        context.text.clear();
        context.text_chars = 0;
        draw(graph);
        auto lines = paths(palette.line);
        ASSERT_EQ(lines.size(), c.lines);
        const bool visible = c.lines > 0;
        size_t heads = 0;
        for (const PreviewPiece& p : pieces)
            if (const auto* poly = p.as<PolygonPiece>(); poly && poly->color == palette.line) ++heads;
        EXPECT_EQ(heads, visible ? 1u : 0u);
        EXPECT_EQ(rects(palette.line).size(), visible ? 1u : 0u); // the circle at the start
        // Normal and dotted strokes are 1.4 wide, thick ones 3.5.
        if (visible) { EXPECT_FLOAT_EQ(lines[0]->stroke_width, c.width); }
        if (c.style == EdgeLineStyle::Dotted) { EXPECT_GT(lines[0]->shapes->size(), 1u); }
        // The label and its background stay, invisible edges included.
        EXPECT_EQ(rects(with_alpha(palette.label_background, 0.85f)).size(), 1u);
        EXPECT_NE(context.text.find("go"), std::string::npos);
    }
}

// Checks where the way from a node's centre towards a point meets the outline. A rectangle scales
// by its tighter side: for (100, 100) that is min(20 / 100, 10 / 100) = 0.1, giving (10, 10). A
// rhombus meets |x| / 20 + |y| / 10 = 1, giving 100 / 15 = 20 / 3. Circle and EndPoint use half
// the width as radius, so (30, 40), which is 50 away, becomes (12, 16).
TEST_F(Flowchart, EdgesAreClippedAtTheNodeOutline) {
    struct Case {
        NodeShape shape;
        DiagramPoint towards, expected;
    };
    // A 40 × 20 node at the origin.
    for (Case c :
         {Case{NodeShape::Rectangle, {100, 0}, {20, 0}}, Case{NodeShape::Rectangle, {0, -100}, {0, -10}},
          Case{NodeShape::Rectangle, {100, 100}, {10, 10}}, Case{NodeShape::Stadium, {5, 5}, {5, 5}},
          Case{NodeShape::Circle, {0, 100}, {0, 20}}, Case{NodeShape::EndPoint, {30, 40}, {12, 16}},
          Case{NodeShape::Rhombus, {100, 100}, {20.0f / 3, 20.0f / 3}},
          Case{NodeShape::Hexagon, {0.0005f, 0.0005f}, {0, 0}}}) {
        SCOPED_TRACE(int(c.shape));
        // A target inside the outline comes back unchanged, as (5, 5) does for the stadium, but
        // one almost on the centre yields the centre. The tolerance of 1e-4 is fine enough to tell
        // 0.0005 from 0.
        DiagramPoint p = clip_to_node_outline(c.shape, {0, 0}, 40, 20, c.towards);
        EXPECT_NEAR(p.first, c.expected.first, 1e-4f);
        EXPECT_NEAR(p.second, c.expected.second, 1e-4f);
    }
}

TEST_F(Flowchart, SubgraphBoxesTitlesAndEmptyGraphs) {
    auto graph = make_graph(2, {{0, 1}}, {{0, 1}, {1}});
    graph.subgraphs[0].title = "Outer";
    draw(graph);
    // The title background shares the group fill, so it is found along with the boxes. The inner
    // group's title is empty and adds none.
    auto groups = rects(palette.group_fill);
    // Two boxes, the larger first, and the outer one's title background.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_GT(groups[0]->width * groups[0]->height, groups[1]->width * groups[1]->height);
    EXPECT_EQ(groups[2]->radius, 2);
    EXPECT_EQ(paths(palette.group_border).size(), 2u);

    // A subgraph without members has neither box nor title.
    auto empty_group = make_graph(1, {}, {{}});
    empty_group.subgraphs[0].title = "Nobody";
    draw(empty_group);
    EXPECT_TRUE(rects(palette.group_fill).empty());
    EXPECT_TRUE(paths(palette.group_border).empty());

    // No nodes: the margins alone.
    DiagramSize size = draw(make_graph(0, {}));
    EXPECT_TRUE(pieces.empty());
    EXPECT_EQ(size.width, 4);
    EXPECT_EQ(size.height, 4);
}

// Draws a lone node in each listed shape and compares the piece types in order. Most shapes fill
// first and stroke afterwards, a start point or fork bar is a single rectangle in the line colour,
// and an end point strokes its ring before its dot.
TEST_F(Flowchart, EveryNodeShapeHasItsPieces) {
    using T = PieceTag;
    const std::vector<T> boxed{T::Rect, T::Shapes}, polygon{T::Polygon, T::Shapes};
    struct Case {
        NodeShape shape;
        std::vector<T> tags;
        Color first;
    };
    const Color fill = palette.fill, line = palette.line;
    const std::vector<Case> cases{
        {NodeShape::Rectangle, boxed, fill},
        {NodeShape::RoundedRectangle, boxed, fill},
        {NodeShape::Stadium, boxed, fill},
        {NodeShape::Subroutine, {T::Rect, T::Shapes, T::Shapes}, fill},
        {NodeShape::Cylinder, {T::Rect, T::Polygon, T::Polygon, T::Shapes}, fill},
        {NodeShape::Circle, boxed, fill},
        {NodeShape::DoubleCircle, boxed, fill},
        {NodeShape::Asymmetric, {T::Rect, T::Polygon, T::Polygon, T::Shapes}, fill},
        {NodeShape::Rhombus, polygon, fill},
        {NodeShape::Hexagon, polygon, fill},
        {NodeShape::Parallelogram, polygon, fill},
        {NodeShape::AlternateParallelogram, polygon, fill},
        {NodeShape::Trapezoid, polygon, fill},
        {NodeShape::AlternateTrapezoid, polygon, fill},
        {NodeShape::StartPoint, {T::Rect}, line},
        {NodeShape::EndPoint, {T::Shapes, T::Rect}, line},
        {NodeShape::ForkJoinBar, {T::Rect}, line},
    };
    auto graph = make_graph(1, {});
    graph.nodes[0].label = "ab";
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.shape));
        graph.nodes[0].shape = c.shape;
        draw(graph);
        EXPECT_EQ(shape_tags(), c.tags);
        const PreviewPiece& first = pieces.front();
        Color color = first.as<RectPiece>()      ? first.as<RectPiece>()->color
                      : first.as<PolygonPiece>() ? first.as<PolygonPiece>()->color
                                                 : first.as<ShapesPiece>()->color;
        EXPECT_EQ(color, c.first);
    }
    // A few sizes: "ab" is 14 wide at this size.
    auto box_of = [&](NodeShape shape) {
        // Returns a copy, because the next draw clears the vector that holds the piece. The shape
        // must begin with a rectangle: EndPoint begins with a ShapesPiece, so the cast would give
        // null.
        graph.nodes[0].shape = shape;
        draw(graph);
        return *pieces.front().as<RectPiece>();
    };
    const RectPiece plain = box_of(NodeShape::Rectangle);
    // Two characters at 7 each, plus S on both sides: 14 + 28 = 42.
    EXPECT_FLOAT_EQ(plain.width, 14 + 2 * S);
    const RectPiece stadium = box_of(NodeShape::Stadium);
    // The rounded ends need extra room, half the height in total, and a radius of half the height
    // makes them semicircles.
    EXPECT_FLOAT_EQ(stadium.width, plain.width + plain.height / 2);
    EXPECT_FLOAT_EQ(stadium.radius, plain.height / 2);
    EXPECT_EQ(box_of(NodeShape::RoundedRectangle).radius, 5);
    const RectPiece circle = box_of(NodeShape::Circle);
    EXPECT_FLOAT_EQ(circle.width, circle.height);
    EXPECT_FLOAT_EQ(circle.radius, circle.width / 2);
    EXPECT_EQ(box_of(NodeShape::StartPoint).width, S);
    // The label joins the plain text as it is placed.
    EXPECT_NE(context.text.find("ab"), std::string::npos);
}

// Runs source text through the parser into the same layout. A state diagram also parses to
// MermaidFlowchart; std::get throws if the variant holds anything else.
TEST_F(Flowchart, ParsedFlowchartsAndStateDiagramsDraw) {
    auto parsed = preview::parse_mermaid("graph TD\nA[Start] --> B[Stop]\n");
    ASSERT_TRUE(parsed);
    draw(std::get<preview::MermaidFlowchart>(*parsed));
    auto boxes = rects(palette.fill);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(paths(palette.border).size(), 2u);
    auto lines = paths(palette.line);
    ASSERT_EQ(lines.size(), 1u);
    // The line runs from under A's box to the arrow head over B's.
    const ShapesPiece& line = *lines[0];
    EXPECT_GE(line.y, boxes[0]->y + boxes[0]->height - 1);
    EXPECT_LE(line.y + line.height, boxes[1]->y + 1);
    EXPECT_NE(context.text.find("Start"), std::string::npos);
    EXPECT_NE(context.text.find("Stop"), std::string::npos);

    parsed = preview::parse_mermaid("stateDiagram-v2\n[*] --> Idle\nIdle --> [*]\n");
    ASSERT_TRUE(parsed);
    const auto& states = std::get<preview::MermaidFlowchart>(*parsed);
    draw(states);
    size_t discs = 0;
    // A disc is a square rectangle with rounded corners. The two [*] are written alike yet become
    // separate nodes, start and end, which leaves Idle as the one filled box.
    for (const RectPiece* r : rects(palette.line))
        if (r->radius > 0 && r->width == r->height) ++discs;
    EXPECT_EQ(discs, 2u); // the start disc and the end state's inner dot
    EXPECT_EQ(rects(palette.fill).size(), 1u);
}

TEST_F(Flowchart, LargeModelsLayOut) {
    // A 1 MB label wraps into a tall node; 500 edges over 2,000 nodes.
    auto big = make_graph(2, {{0, 1}});
    // Unwrapped, 1,048,576 characters of 7 units would form one line over 7 million wide. A height
    // above 1000 shows that the text was broken into lines.
    big.nodes[0].label.assign(1 << 20, 'a');
    DiagramSize size = draw(big);
    EXPECT_GT(size.height, 1000);
    // The fixed seed gives the same edges on every run. Self-edges and repeats may occur, and 500
    // edges touch at most 1,000 nodes, so at least half of the 2,000 stand unconnected.
    test::TestRandom random{5};
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    for (int i = 0; i < 500; ++i)
        edges.emplace_back(random.below(2000), random.below(2000));
    context.text.clear();
    context.text_chars = 0;
    size = draw(make_graph(2000, std::move(edges), {{1, 2, 3}, {2, 3}}));
    EXPECT_GT(size.width, 0);
}

} // namespace
} // namespace zand::app
