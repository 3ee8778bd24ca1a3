/*
 * Turns stroked lines, circles and arcs into one byte of coverage per device pixel. Geometry stays
 * in logical units; prepare_shapes adds the device bounds and arc end points for one width and
 * scale. shape_coverage_row then works row by row, using the bounds to choose which shapes
 * shape_distance must measure. It rewrites the candidate list inside PreparedShapes on each call,
 * so two threads must not share one prepared object.
 */
#include "zand-render/shape.h"

#include "zand-render/rounded_distance.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace zand::render {

Shape line_shape(float x0, float y0, float x1, float y1) {
    Shape s;
    s.kind = ShapeKind::line;
    s.line = {x0, y0, x1, y1};
    return s;
}

Shape circle_shape(float cx, float cy, float r) {
    Shape s;
    s.kind = ShapeKind::circle;
    s.circle = {cx, cy, r};
    return s;
}

Shape arc_shape(float cx, float cy, float r, float start, float end) {
    Shape s;
    s.kind = ShapeKind::arc;
    s.arc = {cx, cy, r, start, end};
    return s;
}

namespace {

// The stroke's device bounds of one shape: its extent (the whole circle for
// an arc), widened by half the stroke and one more pixel.
DeviceRect one_shape_bounds(const Shape& shape, float hw, float scale) {
    float min_x, max_x, min_y, max_y;
    if (shape.kind == ShapeKind::line) {
        min_x = std::fmin(shape.line.x0, shape.line.x1);
        max_x = std::fmax(shape.line.x0, shape.line.x1);
        min_y = std::fmin(shape.line.y0, shape.line.y1);
        max_y = std::fmax(shape.line.y0, shape.line.y1);
    } else {
        // Circles and arcs share their first three fields.
        const CircleGeometry& c = shape.circle;
        min_x = c.cx - c.r;
        max_x = c.cx + c.r;
        min_y = c.cy - c.r;
        max_y = c.cy + c.r;
    }
    // The extra pixel leaves room for the soft edge, which fades out half a pixel beyond the
    // stroke. A line from x = 10 to 20 at scale 2 with hw = 1 gets the columns 18 to 42.
    return {saturate_i32(std::floor(min_x * scale - hw - 1.0f)), saturate_i32(std::floor(min_y * scale - hw - 1.0f)),
            saturate_i32(std::ceil(max_x * scale + hw + 1.0f)), saturate_i32(std::ceil(max_y * scale + hw + 1.0f))};
}

DeviceRect union_of(const DeviceRect& a, const DeviceRect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

} // namespace

std::optional<DeviceRect> shape_bounds(std::span<const Shape> shapes, float width, float scale) {
    if (shapes.empty()) return std::nullopt;
    float hw = width * scale * 0.5f;
    // The union starts from a real shape, because a default rectangle would count as part of it.
    DeviceRect bounds = one_shape_bounds(shapes[0], hw, scale);
    for (const Shape& shape : shapes.subspan(1))
        bounds = union_of(bounds, one_shape_bounds(shape, hw, scale));
    return bounds;
}

std::optional<PreparedShapes> prepare_shapes(std::span<const Shape> shapes, float width, float scale) {
    if (shapes.empty()) return std::nullopt;
    PreparedShapes prepared;
    prepared.hw = width * scale * 0.5f;
    prepared.scale = scale;
    prepared.shapes.reserve(shapes.size());
    // A row has at most one candidate per shape, so this is enough room for any row.
    prepared.candidates.reserve(shapes.size());
    for (const Shape& shape : shapes) {
        PreparedShape p;
        p.shape = shape;
        if (shape.kind == ShapeKind::arc) {
            const ArcGeometry& a = shape.arc;
            p.start_x = a.r * std::cos(a.start);
            p.start_y = a.r * std::sin(a.start);
            p.end_x = a.r * std::cos(a.end);
            p.end_y = a.r * std::sin(a.end);
        }
        p.bounds = one_shape_bounds(shape, prepared.hw, scale);
        // The test relies on running before push_back: the list is empty for the first shape only.
        prepared.bounds = prepared.shapes.empty() ? p.bounds : union_of(prepared.bounds, p.bounds);
        prepared.shapes.push_back(p);
    }
    return prepared;
}

float shape_distance(const PreparedShape& prepared, float px, float py) {
    const Shape& shape = prepared.shape;
    switch (shape.kind) {
    case ShapeKind::line: {
        const LineGeometry& l = shape.line;
        float dx = px - l.x0, dy = py - l.y0;
        float ux = l.x1 - l.x0, uy = l.y1 - l.y0;
        float length2 = ux * ux + uy * uy;
        // The clamp holds the nearest point on the segment, which makes the ends round. For a line
        // from (0, 0) to (10, 0) and the point (13, 4), t falls from 1.3 to 1 and the distance is
        // 5. A zero-length line uses its start point and avoids the division by zero.
        float t = length2 > 0 ? clamp_unit((dx * ux + dy * uy) / length2) : 0.0f;
        return std::hypot(dx - ux * t, dy - uy * t);
    }
    case ShapeKind::circle: {
        const CircleGeometry& c = shape.circle;
        return std::fabs(std::hypot(px - c.cx, py - c.cy) - c.r);
    }
    case ShapeKind::arc: {
        const ArcGeometry& a = shape.arc;
        float dx = px - a.cx, dy = py - a.cy;
        float theta = std::atan2(dy, dx);
        constexpr float TAU = 2.0f * std::numbers::pi_v<float>;
        // atan2 gives -π to π, while an arc may cross that seam, so the angle is also tried one
        // turn either way. For an arc from 3 to 4, a point at -2.5 matches as about 3.78. Angles
        // are matched within -3π to 3π.
        for (float angle : {theta - TAU, theta, theta + TAU})
            if (angle >= a.start && angle <= a.end) return std::fabs(std::hypot(dx, dy) - a.r);
        // Outside the arc's angles: round caps at its ends.
        return std::fmin(std::hypot(dx - prepared.start_x, dy - prepared.start_y),
                         std::hypot(dx - prepared.end_x, dy - prepared.end_y));
    }
    }
    // Reached only for a kind outside the enumeration, which then adds no coverage.
    return FLT_MAX;
}

std::optional<DeviceSpan> shape_coverage_row(PreparedShapes& prepared, int32_t y, int32_t ax0, int32_t ax1,
                                             uint8_t* out) {
    auto& candidates = prepared.candidates;
    candidates.clear();
    // The span starts inside out, so the first candidate sets both ends.
    int32_t span_x0 = ax1, span_x1 = ax0;
    for (uint32_t i = 0; i < prepared.shapes.size(); ++i) {
        const DeviceRect& b = prepared.shapes[i].bounds;
        if (b.y0 <= y && y < b.y1 && b.x0 < ax1 && b.x1 > ax0) {
            candidates.push_back(i);
            span_x0 = std::min(span_x0, b.x0);
            span_x1 = std::max(span_x1, b.x1);
        }
    }
    if (candidates.empty()) return std::nullopt;
    span_x0 = std::max(span_x0, ax0);
    span_x1 = std::min(span_x1, ax1);
    const float s = prepared.scale;
    // Pixel centres are taken back to logical units, where the shapes are; the distance is scaled
    // up again below.
    const float py = (float(y) + 0.5f) / s;
    for (int32_t x = span_x0; x < span_x1; ++x) {
        float px = (float(x) + 0.5f) / s;
        float d = FLT_MAX;
        for (uint32_t i : candidates) {
            const PreparedShape& shape = prepared.shapes[i];
            // Skipping a shape outside its bounds changes nothing, since its stroke has no
            // coverage there.
            if (shape.bounds.x0 <= x && x < shape.bounds.x1) d = std::fmin(d, shape_distance(shape, px, py));
        }
        // With hw = 1, a centre 1 pixel from the path gives 0.5, stored as 127, and one at 1.5
        // gives 0. Using the nearest distance keeps overlapping strokes from adding up, and gaps
        // between shapes are written as 0. The index is computed in 64 bits because x - ax0 could
        // overflow 32.
        out[int64_t(x) - ax0] = uint8_t(clamp_unit(prepared.hw + 0.5f - d * s) * 255.0f);
    }
    return DeviceSpan{span_x0, span_x1};
}

} // namespace zand::render
