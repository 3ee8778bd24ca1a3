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

// The whole pixels the style covers (extents rounded outward), clamped to
// the 32-bit range; none when it covers nothing.
std::optional<MaskPlacement> coverage_extents(std::span<const RasterSegment> path, const RasterStyle& style);

// Coverage of the pixels in `placement`.
CoverageMask render_coverage(std::span<const RasterSegment> path, const RasterStyle& style,
                             MaskPlacement placement);

} // namespace zand::platform
