/*
 * Replays path segments into a short-lived Cairo context over an 8-bit alpha surface, either to
 * measure what a style covers or to draw it. Both entry points test the estimated edge count
 * before giving Cairo the path, and share the same style setup and path appending, so that
 * measured and drawn shapes agree. The placement from the extents call can be passed to the render
 * call, which shifts the path so that the placement's corner becomes the mask's first pixel.
 * Subpaths without length are collected separately, to fill in what Cairo leaves out. Between
 * calls only a per-thread counter of refused calls survives.
 */
#include "zand-platform/raster/raster.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace zand::platform {

namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// The rasteriser flattens curves and round joins to within this many pixels.
constexpr double TOLERANCE = 0.1;

// One counter set per thread, so counting needs no lock and a caller sees only the refusals of its
// own thread.
thread_local RasterStats stats;

// Counts the coordinate pairs a verb uses in v: 3 for CubicTo means v[0] to v[5] are read. Close
// uses none, so the loops built on this count skip it.
int point_count(RasterVerb verb) {
    switch (verb) {
    case RasterVerb::MoveTo:
    case RasterVerb::LineTo:
        return 1;
    case RasterVerb::CubicTo:
        return 3;
    case RasterVerb::QuadTo:
        return 2;
    case RasterVerb::Close:
        return 0;
    }
    return 0;
}

bool segment_finite(const RasterSegment& s) {
    // Looks only at the coordinates the verb uses, so leftover values in the rest of v cannot drop
    // a subpath.
    for (int i = 0; i < 2 * point_count(s.verb); ++i)
        if (!std::isfinite(s.v[i])) return false;
    return true;
}

// Appends the path, moved by (dx, dy), leaving out every subpath (a MoveTo
// and what follows up to the next MoveTo) with a non-finite coordinate: the
// rasteriser's fixed-point conversion of such a value is undefined.
void append_path(cairo_t* cr, std::span<const RasterSegment> path, double dx, double dy) {
    size_t i = 0;
    // Each round handles the segments from i up to the next MoveTo. The first group may start with
    // another verb; every later one starts with a MoveTo.
    while (i < path.size()) {
        size_t end = i + 1;
        while (end < path.size() && path[end].verb != RasterVerb::MoveTo)
            ++end;
        bool finite = true;
        // The whole group is checked before anything is appended, because points already given to
        // Cairo could not be taken back one by one.
        for (size_t k = i; k < end && finite; ++k)
            finite = segment_finite(path[k]);
        if (finite) {
            double cx = 0, cy = 0; // current point, for quadratic curves
            for (size_t k = i; k < end; ++k) {
                const RasterSegment& s = path[k];
                switch (s.verb) {
                case RasterVerb::MoveTo:
                    cx = s.v[0] + dx, cy = s.v[1] + dy;
                    cairo_move_to(cr, cx, cy);
                    break;
                case RasterVerb::LineTo:
                    cx = s.v[0] + dx, cy = s.v[1] + dy;
                    cairo_line_to(cr, cx, cy);
                    break;
                case RasterVerb::CubicTo:
                    cairo_curve_to(cr, s.v[0] + dx, s.v[1] + dy, s.v[2] + dx, s.v[3] + dy, s.v[4] + dx,
                                   s.v[5] + dy);
                    cx = s.v[4] + dx, cy = s.v[5] + dy;
                    break;
                case RasterVerb::QuadTo: {
                    // Only a path that does not begin with a MoveTo gets here without a current
                    // point. The curve then starts at its own control point, as Cairo does for a
                    // cubic in the same position.
                    if (!cairo_has_current_point(cr))
                        cairo_move_to(cr, s.v[0] + dx, s.v[1] + dy), cx = s.v[0] + dx, cy = s.v[1] + dy;
                    double qx = s.v[0] + dx, qy = s.v[1] + dy, ex = s.v[2] + dx, ey = s.v[3] + dy;
                    // Cairo has no quadratic curves, so the curve is raised to the equal cubic,
                    // whose control points lie two thirds of the way from each end to the
                    // quadratic's. With x running from 0 through control 3 to 6, they are 0 + 2/3
                    // × 3 = 2 and 6 + 2/3 × (3 − 6) = 4.
                    cairo_curve_to(cr, cx + 2.0 / 3.0 * (qx - cx), cy + 2.0 / 3.0 * (qy - cy),
                                   ex + 2.0 / 3.0 * (qx - ex), ey + 2.0 / 3.0 * (qy - ey), ex, ey);
                    cx = ex, cy = ey;
                    break;
                }
                case RasterVerb::Close:
                    cairo_close_path(cr);
                    // Closing moves Cairo's current point back to the start of the subpath. It is
                    // read back so that a quadratic directly after the Close starts from there.
                    if (cairo_has_current_point(cr)) cairo_get_current_point(cr, &cx, &cy);
                    break;
                }
            }
        }
        i = end;
    }
}

void set_style(cairo_t* cr, const RasterStyle& style) {
    cairo_set_tolerance(cr, TOLERANCE);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    // A fill needs only the fill rule, and a stroke returns later without setting one, so its
    // context keeps Cairo's default winding rule.
    if (!style.stroke) {
        cairo_set_fill_rule(cr, style.rule == RasterFillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                      : CAIRO_FILL_RULE_WINDING);
        return;
    }
    const RasterStroke& s = style.outline;
    cairo_set_line_width(cr, s.width);
    cairo_set_miter_limit(cr, s.miter_limit);
    cairo_set_line_join(cr, s.join == RasterJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                            : s.join == RasterJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                          : CAIRO_LINE_JOIN_MITER);
    cairo_set_line_cap(cr, s.cap == RasterCap::Round    ? CAIRO_LINE_CAP_ROUND
                           : s.cap == RasterCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                        : CAIRO_LINE_CAP_BUTT);
    // Dashes the rasteriser would refuse (and so poison the context) draw solid.
    double sum = 0;
    bool usable = !s.dashes.empty() && std::isfinite(s.dash_offset);
    for (float d : s.dashes) {
        // Written as a negated comparison so that a NaN fails it as well as a negative length.
        if (!(d >= 0) || !std::isfinite(d)) usable = false;
        sum += d;
    }
    // Cairo rejects a pattern of only zeros, hence the test on the sum: {4, 2} sums to 6 and is
    // dashed, {0, 0} is drawn solid. Cairo copies the array, so the local vector may go at the end
    // of the block.
    if (usable && sum > 0 && std::isfinite(sum)) {
        std::vector<double> dashes(s.dashes.begin(), s.dashes.end());
        cairo_set_dash(cr, dashes.data(), int(dashes.size()), s.dash_offset);
    }
}

// Points of the finite subpaths that have no length: round and square caps
// draw them as dots, which the rasteriser's stroke extents leave out.
std::vector<std::pair<double, double>> zero_length_subpaths(std::span<const RasterSegment> path) {
    std::vector<std::pair<double, double>> dots;
    size_t i = 0;
    while (i < path.size()) {
        size_t end = i + 1;
        while (end < path.size() && path[end].verb != RasterVerb::MoveTo)
            ++end;
        bool finite = true, same = true, drawn = false;
        double x = path[i].v[0], y = path[i].v[1];
        for (size_t k = i; k < end; ++k) {
            finite = finite && segment_finite(path[k]);
            // A lone MoveTo draws nothing and gives no dot. MoveTo (5, 5) followed by LineTo (5,
            // 5), or by a Close, gives one at (5, 5).
            if (k > i) drawn = true;
            for (int p = 0; p < point_count(path[k].verb); ++p)
                same = same && path[k].v[2 * p] == x && path[k].v[2 * p + 1] == y;
        }
        if (finite && same && drawn && path[i].verb == RasterVerb::MoveTo) dots.emplace_back(x, y);
        i = end;
    }
    return dots;
}

int32_t clamp_i32(double v) {
    // The range is tested before the cast, since converting an out-of-range double is undefined.
    // 3e9 becomes 2147483647, and a NaN fails this comparison and becomes the minimum.
    if (!(v > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (v >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return int32_t(v);
}

// Lines a curve flattens into at the tolerance: Wang's bound from the
// largest second difference of its control points, with factor
// degree × (degree − 1) / 8.
double flattened_lines(double second_difference, double factor) {
    // For a cubic (factor 0.75) with a second difference of 10 pixels, 0.75 × 10 / 0.1 is 75, its
    // root is about 8.66, and the result is 9 lines.
    double n = std::ceil(std::sqrt(factor * second_difference / TOLERANCE));
    return n > 1 ? n : 1; // a NaN too
}

// Vertices of the polygon standing for a circle of this radius; radii far
// beyond the device range count as that range.
double circle_vertices(double radius) {
    radius = std::min(radius, 65536.0);
    if (!(radius > TOLERANCE)) return 4;
    // The acos is the half angle of a chord that strays from the circle by the tolerance. For
    // radius 5, acos(0.98) is about 0.2003, and 2π over that is about 31.4, giving 32 vertices.
    // The test above keeps the argument within acos's range.
    return std::max(4.0, std::ceil(2 * M_PI / std::acos(1 - TOLERANCE / radius)));
}

double cap_edges(const RasterStroke& s) {
    switch (s.cap) {
    case RasterCap::Butt:
        return 1;
    case RasterCap::Square:
        return 3;
    case RasterCap::Round:
        // A round cap is half of the circle's polygon: 16 edges for a width of 10.
        return circle_vertices(s.width / 2) / 2;
    }
    return 1;
}

bool over_edge_budget(std::span<const RasterSegment> path, const RasterStyle& style) {
    // An estimate equal to the limit still passes. Each refused call is counted, so a path refused
    // by both the extents and the render call adds two.
    if (estimate_raster_edges(path, style) <= MAX_RASTER_EDGES) return false;
    ++stats.over_edge_budget;
    return true;
}

} // namespace

RasterStats raster_stats() {
    return stats;
}

uint64_t estimate_raster_edges(std::span<const RasterSegment> path, const RasterStyle& style) {
    // A fill closes every subpath that has a segment: with a Close segment
    // (counted once, as a line) or by an implied closing edge.
    double lines = 0, subpaths = 0, implied_closings = 0;
    bool open_subpath = false;
    double cx = 0, cy = 0, sx = 0, sy = 0;
    auto second_difference = [](double x0, double y0, double x1, double y1, double x2, double y2) {
        return std::hypot(x0 - 2 * x1 + x2, y0 - 2 * y1 + y2);
    };
    for (size_t i = 0; i < path.size(); ++i) {
        const RasterSegment& s = path[i];
        const float* v = s.v;
        // A path without a leading MoveTo starts at its first coordinate pair, matching where
        // Cairo starts it.
        if (i == 0 && s.verb != RasterVerb::Close) cx = sx = v[0], cy = sy = v[1];
        switch (s.verb) {
        case RasterVerb::MoveTo:
            subpaths += 1;
            // Adds 1 if the subpath just ended was left open. The last subpath has no MoveTo after
            // it and is settled after the loop.
            implied_closings += open_subpath;
            open_subpath = false;
            cx = sx = v[0], cy = sy = v[1];
            break;
        case RasterVerb::LineTo:
            lines += 1;
            open_subpath = true;
            cx = v[0], cy = v[1];
            break;
        case RasterVerb::CubicTo:
            lines += flattened_lines(std::max(second_difference(cx, cy, v[0], v[1], v[2], v[3]),
                                              second_difference(v[0], v[1], v[2], v[3], v[4], v[5])),
                                     0.75);
            open_subpath = true;
            cx = v[4], cy = v[5];
            break;
        case RasterVerb::QuadTo:
            lines += flattened_lines(second_difference(cx, cy, v[0], v[1], v[2], v[3]), 0.25);
            open_subpath = true;
            cx = v[2], cy = v[3];
            break;
        case RasterVerb::Close:
            lines += 1;
            open_subpath = false;
            // Drawing may go on after a Close without a MoveTo, so the next curve is measured from
            // the subpath's start.
            cx = sx, cy = sy;
            break;
        }
    }
    implied_closings += open_subpath;
    double edges;
    if (!style.stroke) {
        // A rectangle of a MoveTo and three LineTo costs 4 either way: 3 lines and a Close, or 3
        // lines and the implied closing edge.
        edges = lines + implied_closings;
    } else {
        const RasterStroke& s = style.outline;
        double join = s.join == RasterJoin::Round ? circle_vertices(s.width / 2) / 2 : 2;
        double cap = cap_edges(s);
        // Two caps are charged for every MoveTo, closed subpath or not. The closed rectangle with
        // miter joins and butt caps comes to 4 × (2 + 2) + 1 × 2 × 1 = 18.
        edges = lines * (2 + join) + subpaths * 2 * cap;
    }
    // Converting a double of 2^64 or more to the integer is undefined, so sums near it become the
    // largest count, which is over any budget.
    if (!(edges < 1.8e19)) return UINT64_MAX; // a NaN too
    return uint64_t(edges);
}

std::optional<MaskPlacement> coverage_extents(std::span<const RasterSegment> path, const RasterStyle& style) {
    if (over_edge_budget(path, style)) return std::nullopt;
    // The context needs some surface to exist, but Cairo's path extents ignore its size, so one
    // pixel is enough.
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
    Context cr(cairo_create(surface.get()));
    set_style(cr.get(), style);
    append_path(cr.get(), path, 0, 0);
    double x0, y0, x1, y1;
    if (style.stroke)
        cairo_stroke_extents(cr.get(), &x0, &y0, &x1, &y1);
    else
        cairo_fill_extents(cr.get(), &x0, &y0, &x1, &y1);
    if (style.stroke && style.outline.cap != RasterCap::Butt) {
        double reach = style.outline.width * 0.5;
        for (auto [x, y] : zero_length_subpaths(path)) {
            // Cairo reports an empty extent as all zeros, and joining that with a dot would
            // stretch the result to the origin. The first dot replaces it instead: at (50, 50)
            // with width 4 the range is 48 to 52 on both axes.
            bool empty = !(x1 > x0) || !(y1 > y0);
            x0 = empty ? x - reach : std::min(x0, x - reach);
            y0 = empty ? y - reach : std::min(y0, y - reach);
            x1 = empty ? x + reach : std::max(x1, x + reach);
            y1 = empty ? y + reach : std::max(y1, y + reach);
        }
    }
    // Cairo errors stick to the context, so this one check covers every call made on it above.
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS || !(x1 > x0) || !(y1 > y0)) return std::nullopt;
    int32_t left = clamp_i32(std::floor(x0)), top = clamp_i32(std::floor(y0));
    int32_t right = clamp_i32(std::ceil(x1)), bottom = clamp_i32(std::ceil(y1));
    // Extents from 1.2 to 3.5 give left 1, right 4 and width 3. The subtraction is done in 64 bits
    // because the full clamped range, 4294967295, fits the unsigned size but not an int32_t.
    return MaskPlacement{left, top, uint32_t(int64_t(right) - left), uint32_t(int64_t(bottom) - top)};
}

CoverageMask render_coverage(std::span<const RasterSegment> path, const RasterStyle& style,
                             MaskPlacement placement) {
    CoverageMask mask;
    mask.placement = placement;
    if (placement.width == 0 || placement.height == 0) return mask;
    // From here every early return hands back a zeroed mask of the full size. The zeros also
    // matter for drawing in place, since Cairo blends onto what the buffer already holds.
    mask.coverage.assign(size_t(placement.width) * placement.height, 0);
    // Cairo's image surfaces are limited to 32,767 pixels a side; callers
    // keep masks within a few times the target, far below.
    if (placement.width > 32767 || placement.height > 32767) return mask;
    if (over_edge_budget(path, style)) return mask;
    // Rows of a width the rasteriser pads to 4 bytes are drawn in place;
    // other widths through a surface of its own and a copy.
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, int(placement.width));
    // A width of 64 has stride 64 and is drawn in place; a width of 10 has stride 12 and goes
    // through the copy.
    bool in_place = stride == int(placement.width);
    // In place, the surface only borrows the mask's buffer. The vector must not be resized while
    // the surface lives.
    Surface surface(
        in_place ? cairo_image_surface_create_for_data(mask.coverage.data(), CAIRO_FORMAT_A8,
                                                       int(placement.width), int(placement.height), stride)
                 : cairo_image_surface_create(CAIRO_FORMAT_A8, int(placement.width), int(placement.height)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return mask;
    Context cr(cairo_create(surface.get()));
    set_style(cr.get(), style);
    // The shift is by whole pixels, so edges keep their position within a pixel: with left at 10,
    // x = 12.5 lands at 2.5. No source is set, because Cairo's default opaque black writes plain
    // coverage into an alpha surface.
    append_path(cr.get(), path, -double(placement.left), -double(placement.top));
    if (style.stroke) {
        cairo_stroke(cr.get());
        // The rasteriser draws round dots for subpaths without length but no
        // square ones: those are squares along the x axis.
        if (style.outline.cap == RasterCap::Square) {
            double half = style.outline.width / 2;
            for (auto [x, y] : zero_length_subpaths(path))
                cairo_rectangle(cr.get(), x - half - placement.left, y - half - placement.top, 2 * half,
                                2 * half);
            // The stroke has already cleared the path, so this fills only the squares. Under the
            // default winding rule, overlapping squares stay covered instead of cancelling out.
            cairo_fill(cr.get());
        }
    } else {
        cairo_fill(cr.get());
    }
    // Cairo requires a flush before its pixels are read directly, which holds for the borrowed
    // buffer as well as for the copy below.
    cairo_surface_flush(surface.get());
    if (in_place) return mask;
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    stride = cairo_image_surface_get_stride(surface.get());
    // Copies row by row because the surface's rows carry padding that the mask, packed at exactly
    // its width, does not have.
    for (uint32_t y = 0; y < placement.height; ++y)
        std::memcpy(mask.coverage.data() + size_t(y) * placement.width, data + size_t(y) * size_t(stride),
                    placement.width);
    return mask;
}

} // namespace zand::platform
