/*
 * Turns a flowchart graph into positioned boxes, lines and labels. Labels are measured first
 * because they decide the node boxes, and the boxes and label sizes go into the layered layout.
 * That layout works in its own top-to-bottom frame, so its points pass through a direction mapping
 * before anything is drawn. Pieces are then appended in painting order, with group boxes lowest,
 * edges and their labels next, then group titles, then nodes with their text. Outline proportions
 * used for drawing repeat the extra room added when the box was measured, so the two places must
 * change together.
 */
#include "zand-app/preview/diagram/flowchart.h"

#include "zand-app/preview/diagram/rank_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace zand::app {

namespace {

using preview::GraphDirection;
using preview::NodeShape;

// A fixed width that does not follow the base size s, unlike the edge lines, so outlines keep
// their weight when a diagram is laid out again smaller.
constexpr float NODE_STROKE = 1.2f;
constexpr float PI = std::numbers::pi_v<float>;

// The full outer size of a node, centred on the node's centre. For cylinders h already includes
// both end ellipses, that is 2 * ry.
struct NodeBox {
    float w = 0, h = 0;
    float ry = 0; // cylinders: the vertical radius of the end ellipses
};

// Starts from the label plus s on the left and right and 0.6 * s above and below, then widens
// where the outline would cut into that area. With s = 14 a 40 by 16 label gives 68 by 32.8.
NodeBox node_box(NodeShape shape, float lw, float lh, float s, GraphDirection direction) {
    NodeBox box{lw + 2 * s, lh + 1.2f * s, 0};
    switch (shape) {
    case NodeShape::Rectangle:
    case NodeShape::RoundedRectangle:
        break;
    case NodeShape::Stadium:
    case NodeShape::Hexagon:
        // The hexagon's corners are drawn h / 4 in from each side, so this extra h / 2 leaves its
        // flat edges at the padded label width.
        box.w += box.h / 2;
        break;
    case NodeShape::Subroutine:
        box.w += s;
        break;
    case NodeShape::Cylinder:
        // The end radius is 6% of the width, held between 4 and 10: a width of 100 gives 6, a
        // width of 200 gives 10 rather than 12. Adding it twice keeps the padded label height
        // between the centres of the two ellipses.
        box.ry = std::clamp(0.06f * box.w, 4.0f, 10.0f);
        box.h += 2 * box.ry;
        break;
    case NodeShape::Circle:
        box.w = box.h = std::max(lw, lh) + 1.2f * s;
        break;
    case NodeShape::DoubleCircle:
        // The larger margin than a plain circle's leaves room for the inner ring that draw_node
        // adds.
        box.w = box.h = std::max(lw, lh) + 1.8f * s;
        break;
    case NodeShape::Asymmetric:
        // Equals the depth of the notch that draw_node cuts into the left side.
        box.w += box.h / 4;
        break;
    case NodeShape::Rhombus: {
        // A rhombus narrows towards its corners, so each side takes the larger of a scaled padded
        // size and a share of the label's width and height together. For a 40 by 16 label at s =
        // 14, c is 72.8; the width becomes max(88.4, 72.8) = 88.4 and the height max(49.2, 54.6) =
        // 54.6.
        float c = 0.8f * (lw + lh) + 2 * s;
        box.w = std::max(1.3f * (lw + 2 * s), c);
        box.h = std::max(1.5f * (lh + 1.2f * s), 0.75f * c);
        break;
    }
    case NodeShape::Parallelogram:
    case NodeShape::AlternateParallelogram:
    case NodeShape::Trapezoid:
    case NodeShape::AlternateTrapezoid:
        // Room for a slant of 0.3 * h at each end, the offset draw_node uses. Between the slants
        // the padded label width stays free over the full height.
        box.w += 0.6f * box.h;
        break;
    case NodeShape::StartPoint:
    case NodeShape::EndPoint:
        // The label size plays no part here; the marker is s across whatever its text.
        box.w = box.h = s;
        break;
    case NodeShape::ForkJoinBar: {
        // The bar lies across the flow: thin along the direction the ranks advance and 5 * s long
        // the other way.
        bool across = direction == GraphDirection::LeftToRight || direction == GraphDirection::RightToLeft;
        box.w = across ? 0.5f * s : 5 * s;
        box.h = across ? 5 * s : 0.5f * s;
        break;
    }
    }
    return box;
}

// Shapes whose edges end on a circle. node_box gives them equal width and height, so half the
// width can serve as the radius.
bool round_outline(NodeShape shape) {
    return shape == NodeShape::Circle || shape == NodeShape::DoubleCircle || shape == NodeShape::StartPoint ||
           shape == NodeShape::EndPoint;
}

} // namespace

// Scales the vector from the centre to the target by the factor t at which it meets the outline.
// Circles and rhombi use their own outline; every other shape is clipped against its bounding box.
DiagramPoint clip_to_node_outline(NodeShape shape, DiagramPoint centre, float width, float height,
                                  DiagramPoint towards) {
    const NodeBox box{width, height, 0};
    float dx = towards.first - centre.first, dy = towards.second - centre.second;
    // Coinciding points have no direction, and the divisions below would have a zero length to
    // work with.
    if (std::fabs(dx) < 0.001f && std::fabs(dy) < 0.001f) return centre;
    float a = box.w / 2, b = box.h / 2, t = 0;
    if (round_outline(shape)) {
        t = a / std::hypot(dx, dy);
    } else if (shape == NodeShape::Rhombus) {
        // On the rhombus |dx| / a + |dy| / b is 1, so the inverse of that sum scales the vector
        // onto it. For a 100 by 60 rhombus and the offset (50, 30) the sum is 2, t is 0.5 and the
        // point lies at (25, 15).
        t = 1 / (std::fabs(dy) / b + std::fabs(dx) / a);
    } else {
        constexpr float INF = std::numeric_limits<float>::infinity();
        // The nearer pair of sides wins. A line almost parallel to a pair never meets it in
        // practice, so infinity takes that pair out of the minimum. For a 100 by 60 box and the
        // offset (100, 30), tx is 0.5 and ty is 1, giving (50, 15).
        float tx = std::fabs(dx) > 0.001f ? a / std::fabs(dx) : INF;
        float ty = std::fabs(dy) > 0.001f ? b / std::fabs(dy) : INF;
        t = std::min(tx, ty);
    }
    // A target inside the outline gives t above 1; the cap stops the result from running past it.
    t = std::min(t, 1.0f);
    return {centre.first + dx * t, centre.second + dy * t};
}

namespace {

DiagramPoint midpoint(DiagramPoint a, DiagramPoint b) {
    return {(a.first + b.first) / 2, (a.second + b.second) / 2};
}

// Inner points become quadratic curves between the midpoints of their
// segments, sampled in eighths; near-duplicate points are dropped.
std::vector<DiagramPoint> smooth_route(const std::vector<DiagramPoint>& p) {
    // No inner point means nothing to bend. This also returns an empty route, so front() below has
    // a point to read.
    if (p.size() < 3) return p;
    std::vector<DiagramPoint> curve{p.front()};
    const size_t n = p.size();
    for (size_t i = 1; i + 1 < n; ++i) {
        // The first curve starts and the last one ends at the route's real end points. In between,
        // neighbouring curves share a segment midpoint, where both run along that segment, so they
        // join without a kink.
        DiagramPoint start = i == 1 ? p[0] : midpoint(p[i - 1], p[i]);
        DiagramPoint end = i == n - 2 ? p[n - 1] : midpoint(p[i], p[i + 1]);
        // Step 0 is left out because the start point is already in the curve. Halfway, at t = 0.5,
        // the sample is a quarter start, half inner point and a quarter end.
        for (int step = 1; step <= 8; ++step) {
            float t = float(step) / 8, u = 1 - t;
            curve.emplace_back(u * u * start.first + 2 * u * t * p[i].first + t * t * end.first,
                               u * u * start.second + 2 * u * t * p[i].second + t * t * end.second);
        }
    }
    std::vector<DiagramPoint> out{curve.front()};
    for (size_t i = 1; i < curve.size(); ++i) {
        // Compared with the last point kept, not the previous sample, so a run of tiny steps
        // cannot be dropped as a whole. draw_edge passes neighbouring points to draw_arrow_head,
        // and a coinciding pair would have no direction.
        const DiagramPoint& last = out.back();
        if (std::fabs(curve[i].first - last.first) < 0.01f &&
            std::fabs(curve[i].second - last.second) < 0.01f)
            continue;
        out.push_back(curve[i]);
    }
    return out;
}

void push_rect(std::vector<PreviewPiece>& pieces, float x, float y, float w, float h, Color color,
               float radius) {
    pieces.push_back(PreviewPiece{PieceTag::Rect, RectPiece{x, y, w, h, color, radius}});
}

void push_polygon(std::vector<PreviewPiece>& pieces, PolygonPoints points, const DiagramPalette& palette) {
    // The outline has to be built before the points are moved into the fill piece on the next
    // line.
    std::vector<render::Shape> outline = closed_polyline_path(points);
    pieces.push_back(filled_polygon_piece(std::move(points), palette.fill));
    pieces.push_back(stroke_shapes_piece(std::move(outline), palette.border, NODE_STROKE));
}

// Returns segments + 1 points, both ends included, so a turn of 2 * PI comes back to its start.
// Since y grows downwards, a turn of PI runs from the right end through the bottom to the left
// end. segments must not be 0, as the angle is divided by it.
PolygonPoints ellipse_points(float cx, float cy, float rx, float ry, uint32_t segments, float turn) {
    PolygonPoints points;
    for (uint32_t k = 0; k <= segments; ++k) {
        float angle = float(k) * turn / float(segments);
        points.emplace_back(cx + rx * std::cos(angle), cy + ry * std::sin(angle));
    }
    return points;
}

// Appends the fill first and the stroke after it, so the border stays on top. The box must come
// from node_box for the same shape, because the insets here rely on the room added there.
void draw_node(std::vector<PreviewPiece>& pieces, NodeShape shape, DiagramPoint centre, NodeBox box,
               const DiagramPalette& palette) {
    const auto [cx, cy] = centre;
    const float w = box.w, h = box.h, x = cx - w / 2, y = cy - h / 2;
    auto outlined_rect = [&](float radius) {
        push_rect(pieces, x, y, w, h, palette.fill, radius);
        pieces.push_back(
            stroke_shapes_piece(rounded_rect_outline({x, y, w, h}, radius), palette.border, NODE_STROKE));
    };
    switch (shape) {
    case NodeShape::Rectangle:
        outlined_rect(0);
        break;
    case NodeShape::Subroutine: {
        outlined_rect(0);
        // The inner bars sit half the height in from the sides, but at most 8: a height of 10
        // gives 5, a height of 40 gives 8.
        float i = std::min(h, 16.0f) / 2;
        pieces.push_back(stroke_shapes_piece(
            {render::line_shape(x + i, y, x + i, y + h), render::line_shape(x + w - i, y, x + w - i, y + h)},
            palette.border, NODE_STROKE));
        break;
    }
    case NodeShape::RoundedRectangle:
        outlined_rect(5);
        break;
    case NodeShape::Stadium:
        outlined_rect(h / 2);
        break;
    case NodeShape::Cylinder: {
        // The fill is a rectangle between the ellipse centres plus both full ellipses. The stroke
        // takes the whole top rim but only the lower half of the bottom one, since the back of the
        // base would be hidden by the body.
        const float ry = box.ry;
        push_rect(pieces, x, y + ry, w, h - 2 * ry, palette.fill, 0);
        PolygonPoints top = ellipse_points(cx, y + ry, w / 2, ry, 32, 2 * PI);
        PolygonPoints bottom = ellipse_points(cx, y + h - ry, w / 2, ry, 32, 2 * PI);
        PolygonPoints lower_half = ellipse_points(cx, y + h - ry, w / 2, ry, 16, PI);
        std::vector<render::Shape> outline;
        for (size_t k = 1; k < top.size(); ++k)
            outline.push_back(
                render::line_shape(top[k - 1].first, top[k - 1].second, top[k].first, top[k].second));
        for (size_t k = 1; k < lower_half.size(); ++k)
            outline.push_back(render::line_shape(lower_half[k - 1].first, lower_half[k - 1].second,
                                                 lower_half[k].first, lower_half[k].second));
        outline.push_back(render::line_shape(x, y + ry, x, y + h - ry));
        outline.push_back(render::line_shape(x + w, y + ry, x + w, y + h - ry));
        // top is given away only here, after its outline segments have been read from it.
        pieces.push_back(filled_polygon_piece(std::move(top), palette.fill));
        pieces.push_back(filled_polygon_piece(std::move(bottom), palette.fill));
        pieces.push_back(stroke_shapes_piece(std::move(outline), palette.border, NODE_STROKE));
        break;
    }
    case NodeShape::Circle:
    case NodeShape::DoubleCircle: {
        push_rect(pieces, x, y, w, h, palette.fill, w / 2);
        std::vector<render::Shape> circles{render::circle_shape(cx, cy, w / 2)};
        if (shape == NodeShape::DoubleCircle) circles.push_back(render::circle_shape(cx, cy, w / 2 - 4));
        pieces.push_back(stroke_shapes_piece(std::move(circles), palette.border, NODE_STROKE));
        break;
    }
    case NodeShape::Asymmetric: {
        // The notch makes the shape concave: a box and two corner fills.
        const float n = h / 4;
        push_rect(pieces, x + n, y, w - n, h, palette.fill, 0);
        pieces.push_back(filled_polygon_piece({{x, y}, {x + n, y}, {x + n, cy}}, palette.fill));
        pieces.push_back(filled_polygon_piece({{x, y + h}, {x + n, cy}, {x + n, y + h}}, palette.fill));
        // The last point is the tip of the notch; closing the path leads from it back to the top
        // left corner.
        PolygonPoints outline{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x + n, cy}};
        pieces.push_back(stroke_shapes_piece(closed_polyline_path(outline), palette.border, NODE_STROKE));
        break;
    }
    case NodeShape::Rhombus:
        push_polygon(pieces, {{cx, y}, {x + w, cy}, {cx, y + h}, {x, cy}}, palette);
        break;
    case NodeShape::Hexagon:
        push_polygon(pieces,
                     {{x + h / 4, y},
                      {x + w - h / 4, y},
                      {x + w, cy},
                      {x + w - h / 4, y + h},
                      {x + h / 4, y + h},
                      {x, cy}},
                     palette);
        break;
    case NodeShape::Parallelogram: {
        const float o = 0.3f * h;
        push_polygon(pieces, {{x + o, y}, {x + w, y}, {x + w - o, y + h}, {x, y + h}}, palette);
        break;
    }
    case NodeShape::AlternateParallelogram: {
        const float o = 0.3f * h;
        push_polygon(pieces, {{x, y}, {x + w - o, y}, {x + w, y + h}, {x + o, y + h}}, palette);
        break;
    }
    case NodeShape::Trapezoid: {
        const float o = 0.3f * h;
        push_polygon(pieces, {{x + o, y}, {x + w - o, y}, {x + w, y + h}, {x, y + h}}, palette);
        break;
    }
    case NodeShape::AlternateTrapezoid: {
        const float o = 0.3f * h;
        push_polygon(pieces, {{x, y}, {x + w, y}, {x + w - o, y + h}, {x + o, y + h}}, palette);
        break;
    }
    case NodeShape::StartPoint:
        push_rect(pieces, x, y, w, h, palette.line, w / 2);
        break;
    case NodeShape::EndPoint: {
        pieces.push_back(
            stroke_shapes_piece({render::circle_shape(cx, cy, w / 2)}, palette.line, NODE_STROKE));
        // The inner disc is inset by 22% on every side, leaving 56% of the ring: 7.84 across for a
        // marker of 14.
        float iw = std::max(w - 0.44f * w, 0.0f), ih = std::max(h - 0.44f * h, 0.0f);
        push_rect(pieces, x + 0.22f * w, y + 0.22f * h, iw, ih, palette.line, iw / 2);
        break;
    }
    case NodeShape::ForkJoinBar:
        push_rect(pieces, x, y, w, h, palette.line, 1);
        break;
    }
}

// Turns points of the layout's frame, where ranks advance downwards, into screen points. In a 200
// by 100 layout the point (30, 80) becomes (30, 20) bottom to top, (80, 30) left to right and (20,
// 30) right to left.
struct ScreenFrame {
    GraphDirection direction;
    float width, height; // of the layout, in its own frame

    DiagramPoint map(RankPoint p) const {
        switch (direction) {
        case GraphDirection::BottomToTop:
            return {p.first, height - p.second};
        case GraphDirection::LeftToRight:
            return {p.second, p.first};
        case GraphDirection::RightToLeft:
            return {height - p.second, p.first};
        case GraphDirection::TopToBottom:
            break;
        }
        return p;
    }
};

void draw_edge(MarkdownLayoutContext& context, std::vector<PreviewPiece>& pieces,
               const preview::MermaidEdge& edge, const RankEdgeRoute& route, const LaidOutText& label,
               const ScreenFrame& frame, std::span<const DiagramPoint> centres,
               std::span<const NodeBox> boxes, const preview::MermaidFlowchart& graph,
               const DiagramPalette& palette, float s) {
    std::vector<DiagramPoint> points;
    // An edge that names a node outside the graph gets no line, but its label is still placed when
    // the route has an anchor for it.
    const bool valid = edge.source < centres.size() && edge.target < centres.size();
    // A self loop ignores the route. It leaves and re-enters on the right side, a quarter of the
    // height above and below the centre, and reaches 1.5 * s outwards. It is built on the screen,
    // so it stays on the right in every direction.
    if (valid && edge.source == edge.target) {
        const auto [cx, cy] = centres[edge.source];
        const NodeBox box = boxes[edge.source];
        const float xr = cx + box.w / 2;
        points = {{xr, cy - box.h / 4},
                  {xr + 1.5f * s, cy - box.h / 4},
                  {xr + 1.5f * s, cy + box.h / 4},
                  {xr, cy + box.h / 4}};
    } else if (valid && route.points.size() >= 2) {
        // Mapped before clipping, because boxes and outlines are in screen terms. The clip treats
        // the route's first and last points as the node centres. With just two points the second
        // clip aims at the already shortened front, which still lies on the same line.
        for (RankPoint p : route.points)
            points.push_back(frame.map(p));
        const NodeBox from = boxes[edge.source], to = boxes[edge.target];
        points.front() =
            clip_to_node_outline(graph.nodes[edge.source].shape, points.front(), from.w, from.h, points[1]);
        points.back() = clip_to_node_outline(graph.nodes[edge.target].shape, points.back(), to.w, to.h,
                                             points[points.size() - 2]);
    }
    // Smoothing comes after clipping so that the curve begins and ends at the outlines rather than
    // at the centres.
    points = smooth_route(points);
    if (points.size() >= 2 && edge.line_style != preview::EdgeLineStyle::Invisible) {
        const float size = 0.6f * s;
        // Heads come before the line because draw_arrow_head returns the point where the line is
        // to end instead. The marker is passed as its number, so the EdgeMarker values must match
        // the kinds that function expects.
        if (edge.head != preview::EdgeMarker::None)
            points.back() = draw_arrow_head(uint32_t(edge.head), palette.line, pieces, points.back(),
                                            points[points.size() - 2], size);
        if (edge.tail != preview::EdgeMarker::None)
            points.front() =
                draw_arrow_head(uint32_t(edge.tail), palette.line, pieces, points.front(), points[1], size);
        std::vector<render::Shape> line;
        float width = edge.line_style == preview::EdgeLineStyle::Thick ? 0.25f * s : 0.1f * s;
        if (edge.line_style == preview::EdgeLineStyle::Dotted) {
            line = dash_polyline(points, 0.25f * s, 0.25f * s);
        } else {
            for (size_t i = 1; i < points.size(); ++i)
                line.push_back(render::line_shape(points[i - 1].first, points[i - 1].second, points[i].first,
                                                  points[i].second));
        }
        if (!line.empty()) pieces.push_back(stroke_shapes_piece(std::move(line), palette.line, width));
    }
    // Reached for invisible edges too: their line is skipped above, but a label is still shown.
    if (edge.label.empty()) return;
    DiagramPoint centre;
    // The anchor is still in the layout's frame and needs mapping, while the points are already on
    // the screen. The fallback is the middle point by index, not by length along the line.
    if (route.has_label_anchor)
        centre = frame.map(route.label_anchor);
    else if (!points.empty())
        centre = points[points.size() / 2];
    else
        return;
    // A backing 0.15 * s larger than the text on each side, appended after this edge's line so
    // that the line fades behind the label. Edges drawn later can still run over it.
    push_rect(pieces, centre.first - label.width / 2 - 0.15f * s,
              centre.second - label.height / 2 - 0.15f * s, label.width + 0.3f * s, label.height + 0.3f * s,
              with_alpha(palette.label_background, 0.85f), 2);
    place_label_centred(context, label, pieces, centre.first, centre.second);
}

} // namespace

DiagramSize layout_flowchart_diagram(MarkdownLayoutContext& context, const preview::MermaidFlowchart& graph,
                                     const DiagramPalette& palette, float s, std::vector<PreviewPiece>& pieces,
                                     RankOrderMemo* order) {
    const size_t n = graph.nodes.size();
    std::vector<LaidOutText> node_labels(n);
    std::vector<NodeBox> boxes(n);
    std::vector<std::pair<float, float>> node_sizes(n);
    for (size_t v = 0; v < n; ++v) {
        // Text is laid out now because the boxes depend on its size, but it is placed only once
        // the centres are known.
        node_labels[v] = layout_diagram_label(context, graph.nodes[v].label, palette.text, s, 14 * s);
        boxes[v] =
            node_box(graph.nodes[v].shape, node_labels[v].width, node_labels[v].height, s, graph.direction);
        node_sizes[v] = {boxes[v].w, boxes[v].h};
    }
    // Edges without a label keep their entry as well, so one index e serves the graph's edges, the
    // sizes and the routes.
    std::vector<LaidOutText> edge_labels(graph.edges.size());
    std::vector<std::pair<float, float>> edge_label_sizes(graph.edges.size());
    for (size_t e = 0; e < graph.edges.size(); ++e) {
        edge_labels[e] = layout_diagram_label(context, graph.edges[e].label, palette.text, 0.9f * s, 10 * s);
        edge_label_sizes[e] = {edge_labels[e].width, edge_labels[e].height};
    }
    std::vector<LaidOutText> titles(graph.subgraphs.size());
    std::vector<float> title_heights(graph.subgraphs.size());
    for (size_t g = 0; g < graph.subgraphs.size(); ++g) {
        titles[g] = layout_diagram_label(context, graph.subgraphs[g].title, palette.text, 0.9f * s, 16 * s);
        title_heights[g] = titles[g].height;
    }

    // Sizes go in as screen width and height whatever the direction. The result is indexed below
    // without checks, so it must hold one centre per node, one route per edge and one box per
    // subgraph.
    const RankLayout layout = layout_rank_diagram(graph, node_sizes, edge_label_sizes, s, title_heights, nullptr, order);
    const ScreenFrame frame{graph.direction, layout.width, layout.height};
    std::vector<DiagramPoint> centres(n);
    for (size_t v = 0; v < n; ++v)
        centres[v] = frame.map(layout.node_centres[v]);

    // Subgraph boxes on the screen, larger ones first so nested ones stay
    // visible over them.
    std::vector<std::optional<DiagramRect>> group_rects(graph.subgraphs.size());
    for (size_t g = 0; g < group_rects.size(); ++g) {
        const RankBox& box = layout.subgraph_boxes[g];
        if (box.empty()) continue;
        // Mapping can swap the corners, so the minimum and maximum are taken again. Bottom to top
        // in a layout 100 high, a box from y 10 to 40 maps to 90 and 60, which gives a top of 60
        // and a height of 30.
        DiagramPoint a = frame.map({box.min_x, box.min_y}), b = frame.map({box.max_x, box.max_y});
        float x0 = std::min(a.first, b.first), y0 = std::min(a.second, b.second);
        group_rects[g] =
            DiagramRect{x0, y0, std::max(a.first, b.first) - x0, std::max(a.second, b.second) - y0};
    }
    std::vector<size_t> group_order(group_rects.size());
    for (size_t g = 0; g < group_order.size(); ++g)
        group_order[g] = g;
    // Subgraphs without a box count as 0 and sort behind those with an area; both drawing loops
    // skip them.
    auto area = [&](size_t g) {
        return group_rects[g] ? group_rects[g]->width * group_rects[g]->height : 0.0f;
    };
    // Stable, so groups of equal area keep the graph's order and the drawing does not vary between
    // runs.
    std::stable_sort(group_order.begin(), group_order.end(),
                     [&](size_t a, size_t b) { return area(a) > area(b); });
    for (size_t g : group_order) {
        if (!group_rects[g]) continue;
        const DiagramRect r = *group_rects[g];
        push_rect(pieces, r.x, r.y, r.width, r.height, palette.group_fill, 0);
        PolygonPoints corners{
            {r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
        pieces.push_back(stroke_shapes_piece(closed_polyline_path(corners), palette.group_border, 1));
    }

    for (size_t e = 0; e < graph.edges.size(); ++e)
        draw_edge(context, pieces, graph.edges[e], layout.edge_routes[e], edge_labels[e], frame, centres,
                  boxes, graph, palette, s);

    // Titles wait until the edges are drawn, so that their backing covers lines crossing the top
    // of a group.
    for (size_t g : group_order) {
        if (!group_rects[g] || titles[g].width <= 0) continue;
        const DiagramRect r = *group_rects[g];
        const LaidOutText& title = titles[g];
        push_rect(pieces, r.x + r.width / 2 - title.width / 2 - 0.2f * s, r.y + 0.2f * s,
                  title.width + 0.4f * s, title.height, palette.group_fill, 2);
        place_label_centred(context, title, pieces, r.x + r.width / 2, r.y + 0.2f * s + title.height / 2);
    }

    // Nodes go last, over the edges. A cylinder's label moves down by half its end radius, away
    // from the top ellipse; for other shapes ry is 0 and the label stays centred.
    for (size_t v = 0; v < n; ++v) {
        draw_node(pieces, graph.nodes[v].shape, centres[v], boxes[v], palette);
        place_label_centred(context, node_labels[v], pieces, centres[v].first,
                            centres[v].second + boxes[v].ry / 2);
    }

    const bool across =
        graph.direction == GraphDirection::LeftToRight || graph.direction == GraphDirection::RightToLeft;
    // Sideways diagrams exchange the layout's extents to match the mapped points: a 200 by 100
    // layout fills 100 by 200 on the screen.
    return normalize_diagram_pieces(pieces, across ? DiagramPoint{layout.height, layout.width}
                                                   : DiagramPoint{layout.width, layout.height});
}

} // namespace zand::app
