#pragma once
// Strokes of constant width along line segments, circles and circular arcs
// (icons, check marks, chevrons, graph lines). Coverage comes from the
// distance of each device pixel's centre to the nearest shape, so every
// stroke has round ends and joins.

#include "zand-render/geometry.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zand::render {

enum class ShapeKind : uint32_t { line = 0, circle = 1, arc = 2 };

// Geometry in logical units; angles in radians, measured from +x towards +y
// (clockwise on the screen).
struct LineGeometry {
    float x0, y0, x1, y1;
};
struct CircleGeometry {
    float cx, cy, r;
};
// The part of the circle at angles start to end (start <= end).
struct ArcGeometry {
    float cx, cy, r, start, end;
};

// A tagged union: `kind` says which member holds the geometry. A zero-length
// line is a dot and a circle of radius 0 a disc, each of the stroke's width.
struct Shape {
    ShapeKind kind = ShapeKind::line;
    union {
        LineGeometry line;
        CircleGeometry circle;
        ArcGeometry arc;
    };
    Shape() : line{0, 0, 0, 0} {}
};

Shape line_shape(float x0, float y0, float x1, float y1);
Shape circle_shape(float cx, float cy, float r);
Shape arc_shape(float cx, float cy, float r, float start, float end);

// A shape ready for distance queries: an arc's end points relative to its
// centre (zero for lines and circles), and the device bounds of its stroke.
struct PreparedShape {
    Shape shape;
    float start_x = 0, start_y = 0, end_x = 0, end_y = 0;
    DeviceRect bounds;
};

struct PreparedShapes {
    std::vector<PreparedShape> shapes;
    // Scratch: the candidates of the row being computed, in list order.
    std::vector<uint32_t> candidates;
    DeviceRect bounds;
    // Half the stroke width in device pixels.
    float hw = 0;
    float scale = 0;
};

// The device bounds of a list's strokes (the union of its shapes' bounds,
// each one pixel wider than the stroke); none for an empty list.
std::optional<DeviceRect> shape_bounds(std::span<const Shape> shapes, float width, float scale);
std::optional<PreparedShapes> prepare_shapes(std::span<const Shape> shapes, float width, float scale);
// The distance in logical units from (px, py) to the shape.
float shape_distance(const PreparedShape& shape, float px, float py);

// The coverage of device row y_dev over [x0_dev, x1_dev): writes
// out[x − x0_dev] for the pixels of the row's computed span (narrowed to the
// bounds of the shapes that meet the row), which it returns; none when no
// shape's bounds meet the row.
struct DeviceSpan {
    int32_t x0, x1;
};
std::optional<DeviceSpan> shape_coverage_row(PreparedShapes& prepared, int32_t y_dev, int32_t x0_dev,
                                             int32_t x1_dev, uint8_t* out);

} // namespace zand::render
