#pragma once
// Filled polygons of the preview (diagram shapes, pie slices), blended
// straight into the canvas pixels with anti-aliased edges.

#include "zand-render/color.h"
#include "zand-render/geometry.h"

#include <span>
#include <utility>

namespace zand::render {
class Canvas;
}

namespace zand::app {

// Fills a convex polygon, its points moved by (dx, dy) logical units, inside
// `clip` and the canvas clip, sampling four lines per pixel row. Only the
// outermost crossings of each line count, so a concave polygon is filled
// between them. Fewer than three points, a colour whose alpha times the
// canvas opacity is not above 0, or a point that is not finite draws
// nothing.
void fill_convex_polygon(render::Canvas& canvas, std::span<const std::pair<float, float>> points, float dx,
                         float dy, const render::Color& color, const render::Rect& clip);

} // namespace zand::app
