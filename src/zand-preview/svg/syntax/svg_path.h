#pragma once
// Path data and basic shapes: every drawable shape becomes a list of
// absolute segments in the element's user space. Arcs become cubic curves
// here, so later stages know only lines, quadratic and cubic curves.

#include "zand-platform/xml/xml.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zand::preview {

enum class PathVerb : uint8_t { MoveTo, LineTo, CubicTo, QuadTo, Close };

// Coordinates by verb: MoveTo and LineTo (x, y); CubicTo (x1, y1, x2, y2, x,
// y); QuadTo (x1, y1, x, y); Close none. Unused entries are 0.
struct PathSegment {
    PathVerb verb = PathVerb::Close;
    float v[6] = {0, 0, 0, 0, 0, 0};

    static PathSegment move_to(float x, float y) { return {PathVerb::MoveTo, {x, y, 0, 0, 0, 0}}; }
    static PathSegment line_to(float x, float y) { return {PathVerb::LineTo, {x, y, 0, 0, 0, 0}}; }
    static PathSegment cubic_to(float x1, float y1, float x2, float y2, float x, float y) {
        return {PathVerb::CubicTo, {x1, y1, x2, y2, x, y}};
    }
    static PathSegment quad_to(float x1, float y1, float x, float y) {
        return {PathVerb::QuadTo, {x1, y1, x, y, 0, 0}};
    }
    static PathSegment close() { return {PathVerb::Close, {0, 0, 0, 0, 0, 0}}; }
    // Points the verb uses (0 to 3).
    int point_count() const;
    bool operator==(const PathSegment&) const = default;
};

using PathData = std::vector<PathSegment>;

struct ViewportSize {
    float width = 0;
    float height = 0;
    // The reference of percentages that are neither horizontal nor vertical.
    float diagonal() const;
};

// `path`, `rect`, `circle`, `ellipse`, `line`, `polyline`, `polygon`; none
// for any other name, or a shape that makes no segment.
std::optional<PathData> shape_to_path(platform::XmlNode element, ViewportSize viewport);

PathData parse_path_data(std::string_view d);

void push_rounded_rect(PathData& out, float x, float y, float w, float h, float rx, float ry);

// The SVG arc from (x1, y1) to (x2, y2) as at most four cubic pieces per turn.
void arc_to_cubics(PathData& out, float x1, float y1, float rx, float ry, float rotation_degrees,
                   bool large_arc, bool sweep, float x2, float y2);

} // namespace zand::preview
