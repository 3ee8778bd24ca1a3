#pragma once
// Vector paths to 8-bit coverage masks: anti-aliased fills under the
// non-zero or even-odd rule, and stroke outlines with width, joins, one cap
// for both ends, miter limit and dashes. Coverage only: paints and
// compositing belong to the callers.
//
// Every call makes and drops its own rasteriser context; nothing is global,
// so any thread may call at any time. A subpath holding a coordinate that is
// not finite is left out whole, so the rest of the path draws as without it.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zand::platform {

enum class RasterVerb : uint8_t { MoveTo, LineTo, CubicTo, QuadTo, Close };

// Device-pixel coordinates: (x, y) for MoveTo and LineTo, (x1, y1, x2, y2, x,
// y) for CubicTo, (x1, y1, x, y) for QuadTo.
struct RasterSegment {
    RasterVerb verb = RasterVerb::Close;
    float v[6] = {0, 0, 0, 0, 0, 0};
};

enum class RasterFillRule : uint8_t { NonZero, EvenOdd };
enum class RasterCap : uint8_t { Butt, Square, Round };
enum class RasterJoin : uint8_t { Bevel, Miter, Round };

struct RasterStroke {
    float width = 1;
    float miter_limit = 4;
    std::span<const float> dashes; // empty: solid
    float dash_offset = 0;
    RasterJoin join = RasterJoin::Miter;
    RasterCap cap = RasterCap::Butt; // both ends of every open subpath and dash
};

// What to cover: the path's interior, or its stroke outline.
struct RasterStyle {
    bool stroke = false;
    RasterFillRule rule = RasterFillRule::NonZero;
    RasterStroke outline;
};

// A rectangle of device pixels; sizes may be 0.
struct MaskPlacement {
    int32_t left = 0;
    int32_t top = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

struct CoverageMask {
    MaskPlacement placement;
    std::vector<uint8_t> coverage; // width × height bytes, row-major
};

// The rasteriser holds every edge of the outline it scans until the call
// returns (some hundred bytes each), and long edges crossing one another cost
// it time at every row: a call whose estimated edge count is above this
// covers nothing, so one path cannot take the process's memory. Several
// megabytes of path data stay within it.
inline constexpr uint64_t MAX_RASTER_EDGES = 2000000;

// The edges the rasteriser would scan for the path under the style, as
// estimated from the segments alone: a fill of straight lines exactly (its
// lines, a Close among them, and the closing edge of every subpath left
// open), curves by their flattening at the
// rasteriser's tolerance, strokes by both sides of every flattened segment
// with its join and the caps of every subpath, round joins and caps by the
// polygon that stands for their circle. Dashes add little: the rasteriser
// does not keep a piece of outline per dash.
uint64_t estimate_raster_edges(std::span<const RasterSegment> path, const RasterStyle& style);

// What the calling thread's rasteriser calls have refused since the thread
// started.
struct RasterStats {
    uint64_t over_edge_budget = 0; // calls whose estimate was above MAX_RASTER_EDGES
};
RasterStats raster_stats();

// The whole pixels the style covers (extents rounded outward), clamped to
// the 32-bit range; none when it covers nothing or is over the edge budget.
std::optional<MaskPlacement> coverage_extents(std::span<const RasterSegment> path, const RasterStyle& style);

// Coverage of the pixels in `placement`; all zero over the edge budget.
CoverageMask render_coverage(std::span<const RasterSegment> path, const RasterStyle& style,
                             MaskPlacement placement);

} // namespace zand::platform
