// Filling, stroking and images: coverage masks from the rasteriser, the
// size guard, stroke scaling and dashes, solid, gradient and pattern paints,
// image sampling and compositing.

#include "zand-preview/image/image_scale.h"
#include "zand-preview/svg/render/pattern_tiles.h"
#include "zand-preview/svg/render/svg_render.h"
#include "zand-preview/svg/syntax/svg_numbers.h"

#include <algorithm>
#include <cmath>

namespace zand::preview {

using platform::CoverageMask;
using platform::MaskPlacement;
using platform::RasterSegment;
using platform::RasterStyle;
using platform::RasterVerb;

namespace {

float clamp_coordinate(float v) {
    if (std::isnan(v)) return v;
    return std::clamp(v, -MAX_DEVICE_COORDINATE, MAX_DEVICE_COORDINATE);
}

// floor(v) as an index; sampling clamps it, so far values only need to stay
// far (and a NaN picks the first pixel).
int64_t floor_index(float v) {
    if (std::isnan(v)) return 0;
    // The limits sit just outside any 32-bit image side: -1 and 2^32 are clamped to the first and
    // last pixel by the sampler, and the bilinear code can still add 1 without overflow.
    return int64_t(std::clamp(std::floor(v), -1.0f, 4294967296.0f));
}

// Given (a, b) or (c, d) of a transform, this is how long a unit step along x or y becomes on the
// device.
float column_length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

// The region of the target a mask covers.
render::DeviceRect mask_region(const MaskPlacement& p, const SvgPixmap& target) {
    // Sums are taken in 64 bits because left plus width may pass the int32 range. A mask at left
    // -5, 20 wide, on a target 10 wide gives 0..10; one at left 30, 5 wide, gives 30..30, which is
    // empty rather than reversed.
    int64_t x0 = std::max<int64_t>(p.left, 0), y0 = std::max<int64_t>(p.top, 0);
    int64_t x1 = std::min<int64_t>(int64_t(p.left) + p.width, target.width);
    int64_t y1 = std::min<int64_t>(int64_t(p.top) + p.height, target.height);
    return {int32_t(x0), int32_t(y0), int32_t(std::max(x1, x0)), int32_t(std::max(y1, y0))};
}

uint32_t premultiply(const SvgColor& c) {
    return pack_rgba(mul8(c.r, c.a), mul8(c.g, c.a), mul8(c.b, c.a), c.a);
}

// Brings t into 0..1. A NaN passes through Repeat and Reflect and is caught in gradient_entry.
float spread(float t, SpreadMethod method) {
    switch (method) {
    case SpreadMethod::Pad:
        return std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
    case SpreadMethod::Repeat: {
        // fmod keeps the sign of t, so -0.25 stays -0.25 and needs the added 1 to become 0.75.
        float r = std::fmod(t, 1.0f);
        return r < 0 ? r + 1 : r;
    }
    case SpreadMethod::Reflect: {
        // One period is there and back, hence 2: 1.3 becomes 0.7, and -0.3 becomes 1.7 and then
        // 0.3.
        float r = std::fmod(t, 2.0f);
        if (r < 0) r += 2;
        return r > 1 ? 2 - r : r;
    }
    }
    return 0;
}

float gradient_t(const SvgGradient& g, float px, float py) {
    const std::array<float, 6>& v = g.geometry;
    if (!g.radial) {
        float dx = v[2] - v[0], dy = v[3] - v[1];
        float q = dx * dx + dy * dy;
        // Projects the point on the gradient vector, divided by its squared length: from (0, 0) to
        // (10, 0), a point at x = 2.5 gives 25 / 100 = 0.25. A vector of no length gives 1
        // everywhere instead of dividing by zero.
        return q > 0 ? ((px - v[0]) * dx + (py - v[1]) * dy) / q : 1.0f;
    }
    // Radial case: looks for the t whose circle, with centre f + t(c - f) and radius fr + t(r -
    // fr), passes through the point. Squaring that condition gives A t² - 2B t + C = 0 with the
    // terms below.
    float cx = v[0], cy = v[1], r = v[2], fx = v[3], fy = v[4], fr = v[5];
    float cdx = cx - fx, cdy = cy - fy, dr = r - fr, pdx = px - fx, pdy = py - fy;
    float A = cdx * cdx + cdy * cdy - dr * dr;
    float B = pdx * cdx + pdy * cdy + fr * dr;
    float C = pdx * pdx + pdy * pdy - fr * fr;
    if (std::fabs(A) >= 1e-6f) {
        float D = B * B - A * C;
        if (D < 0) return 0;
        float sq = std::sqrt(D);
        float t1 = (B + sq) / A, t2 = (B - sq) / A;
        // The sign of A decides which root is larger, so they are sorted here. The larger one wins
        // unless its circle would have a negative radius. With both centres at 0, r = 10, fr = 0
        // and a point 5 away, the roots are 0.5 and -0.5, and 0.5 is taken.
        float larger = std::fmax(t1, t2), smaller = std::fmin(t1, t2);
        float t = larger;
        if (fr + dr * t < 0) t = smaller;
        // Written as a negation so that a NaN radius also ends up at 0.
        if (!(fr + dr * t >= 0)) t = 0;
        return t;
    }
    // With A near zero the quadratic term drops out and -2B t + C = 0 is left.
    return std::fabs(B) >= 1e-9f ? C / (2 * B) : 0.0f;
}

// Calls source_at(x, y) only where the mask has coverage, with device pixel indices. The region
// must lie inside both mask and target, as mask_region ensures, because rows are indexed without
// checks. The dirty rectangle is left to the caller.
template <class SourceAt>
void composite_region(SvgPixmap& target, const CoverageMask& mask, const render::DeviceRect& region,
                      SourceAt&& source_at) {
    const MaskPlacement& p = mask.placement;
    for (int32_t y = region.y0; y < region.y1; ++y) {
        const uint8_t* row = mask.coverage.data() + size_t(int64_t(y) - p.top) * p.width;
        uint32_t* dst = target.pixels.data() + size_t(y) * target.width;
        for (int32_t x = region.x0; x < region.x1; ++x) {
            uint32_t m = row[int64_t(x) - p.left];
            if (m == 0) continue;
            uint32_t src = source_at(x, y);
            // Full coverage of an opaque source replaces the pixel, as the
            // arithmetic below would, without it.
            dst[x] = m == 255 && channel(src, 3) == 255 ? src : composite_over(dst[x], src, m);
        }
    }
}

thread_local SvgRenderStats render_stats;
// Coverage pixels the render in progress may still make.
thread_local uint64_t coverage_left = UINT64_MAX;

} // namespace

// The floor matters for small pictures: 100 × 100 counts as 65,536 pixels, giving a budget of
// 67,108,864.
uint64_t render_coverage_budget(uint32_t width, uint32_t height) {
    return RENDER_COVERAGE_PER_PIXEL * std::max<uint64_t>(uint64_t(width) * height, MIN_RENDER_COVERAGE_AREA);
}

// Layers and pattern tiles drawn inside the scope draw on this same thread-local count. The
// destructor sets it back to unlimited, not to an earlier value, so scopes on one thread must not
// nest.
RenderCoverageScope::RenderCoverageScope(uint32_t width, uint32_t height) {
    coverage_left = render_coverage_budget(width, height);
}
RenderCoverageScope::~RenderCoverageScope() {
    coverage_left = UINT64_MAX;
}

SvgRenderStats svg_render_stats() {
    return render_stats;
}
SvgRenderStats& svg_render_stats_mut() {
    return render_stats;
}

std::vector<RasterSegment> transform_path_commands(const PathData& path, const Transform& t) {
    std::vector<RasterSegment> out;
    out.reserve(path.size());
    for (const PathSegment& s : path) {
        RasterSegment r;
        // The cast needs both verb enums to keep the same numeric values.
        r.verb = RasterVerb(uint8_t(s.verb));
        for (int p = 0; p < s.point_count(); ++p) {
            float x, y;
            t.apply(s.v[2 * p], s.v[2 * p + 1], x, y);
            r.v[2 * p] = clamp_coordinate(x);
            r.v[2 * p + 1] = clamp_coordinate(y);
        }
        out.push_back(r);
    }
    return out;
}

// Measures the extents, limits the placement, charges its pixels to the budget and only then
// rasterises, so a refused mask costs no coverage memory. A path without extents yields an empty
// mask and changes no counter.
CoverageMask render_coverage_mask(std::span<const RasterSegment> device_path, const RasterStyle& style,
                                  uint32_t target_width, uint32_t target_height) {
    if (coverage_left == 0) {
        ++render_stats.masks_over_coverage_budget;
        return CoverageMask{};
    }
    std::optional<MaskPlacement> placement = platform::coverage_extents(device_path, style);
    if (!placement) return CoverageMask{};
    uint64_t area = uint64_t(placement->width) * placement->height;
    // For a 100 × 100 target the limit is 1,048,576, so a 2,000 × 2,000 placement is cut to the
    // 100 × 100 target. Nothing visible is lost, since mask_region clips painting to the target
    // anyway.
    uint64_t limit = std::max<uint64_t>(4 * uint64_t(target_width) * target_height, 1048576);
    if (area > limit) *placement = MaskPlacement{0, 0, target_width, target_height};
    uint64_t pixels = uint64_t(placement->width) * placement->height;
    if (pixels > coverage_left) {
        // The first mask that does not fit uses up what was left, so later masks are refused too,
        // however small, at the check on top and without measuring their extents.
        coverage_left = 0;
        ++render_stats.masks_over_coverage_budget;
        return CoverageMask{};
    }
    // UINT64_MAX means no budget is in force and must stay untouched, or masks outside a scope
    // would start to count down.
    if (coverage_left != UINT64_MAX) coverage_left -= pixels;
    ++render_stats.masks_rendered;
    render_stats.largest_mask_pixels =
        std::max(render_stats.largest_mask_pixels, uint64_t(placement->width) * placement->height);
    return platform::render_coverage(device_path, style, *placement);
}

// Rounds to the nearest of 256 entries: t = 0.5 gives 127.5 and so entry 128. A NaN picks entry 0.
uint8_t gradient_entry(const SvgGradient& gradient, float px, float py) {
    float t = spread(gradient_t(gradient, px, py), gradient.spread);
    float index = std::round(t * 255.0f);
    return uint8_t(std::isnan(index) ? 0.0f : std::clamp(index, 0.0f, 255.0f));
}

// Composites one paint through the mask. The transform takes the shape's own space to the device;
// a solid colour ignores it, while gradients and patterns invert it to find what lies under each
// pixel centre, hence the 0.5 added to x and y.
void paint_coverage_mask(SvgPixmap& target, const CoverageMask& mask, const SvgPaint& paint,
                         const Transform& device_transform) {
    render::DeviceRect region = mask_region(mask.placement, target);
    if (region.empty()) return;
    if (const SvgColor* color = std::get_if<SvgColor>(&paint)) {
        uint32_t word = premultiply(*color);
        composite_region(target, mask, region, [&](int32_t, int32_t) { return word; });
    } else if (const auto* gradient = std::get_if<std::shared_ptr<const SvgGradient>>(&paint)) {
        const SvgGradient& g = **gradient;
        const GradientColorTable& table = *g.colors;
        Transform G = g.transform.then(device_transform);
        std::optional<Transform> inverse = G.inverse();
        // A transform that flattens the plane cannot be inverted, so the whole region takes the
        // last table entry.
        if (!inverse) {
            uint32_t word = table[255];
            composite_region(target, mask, region, [&](int32_t, int32_t) { return word; });
        } else {
            composite_region(target, mask, region, [&](int32_t x, int32_t y) {
                float px, py;
                inverse->apply(float(x) + 0.5f, float(y) + 0.5f, px, py);
                return table[gradient_entry(g, px, py)];
            });
        }
    } else {
        const SvgPattern& pattern = *std::get<std::shared_ptr<const SvgPattern>>(paint);
        Transform P = pattern.transform.then(device_transform);
        // Tiles are rendered near device resolution: a tile 10 units wide under a column length of
        // 2.33 gets 23 pixels. The bounds keep a side within 1..2048.
        auto tile_side = [](float length, float size) {
            float v = std::round(length * size);
            return uint32_t(std::isnan(v) ? 1.0f : std::clamp(v, 1.0f, 2048.0f));
        };
        uint32_t tw = tile_side(column_length(P.a, P.b), pattern.tile_width);
        uint32_t th = tile_side(column_length(P.c, P.d), pattern.tile_height);
        // Scales are recomputed from the rounded sides, 23 / 10 = 2.3 here, so that one tile spans
        // exactly one period. Using the unrounded 2.33 would make the repeats drift.
        float sx = float(tw) / pattern.tile_width, sy = float(th) / pattern.tile_height;
        // The sides follow from the pattern and P, which are also the cache key, so a cached tile
        // has the size that the sampling below indexes with. Rendering the nodes can come back
        // here for patterns inside the pattern.
        std::shared_ptr<const SvgPixmap> tile = pattern_tile(pattern, P, [&] {
            SvgPixmap pixmap(tw, th);
            render_svg_nodes(pattern.nodes, pixmap, Transform::scale(sx, sy));
            // Opacity is baked into the tile. Pixels are premultiplied, so all four channels are
            // scaled alike.
            if (pattern.opacity < 1) {
                uint32_t o8 = uint32_t(std::round(std::max(pattern.opacity, 0.0f) * 255.0f));
                for (uint32_t& w : pixmap.pixels)
                    w = pack_rgba(mul8(channel(w, 0), o8), mul8(channel(w, 1), o8), mul8(channel(w, 2), o8),
                                  mul8(channel(w, 3), o8));
            }
            return pixmap;
        });
        // Q takes tile pixels to the device: it first undoes the tile scale, then applies P.
        Transform Q = Transform::scale(1 / sx, 1 / sy).then(P);
        std::optional<Transform> inverse = Q.inverse();
        // The negated test also catches a NaN scale. Such a pattern paints nothing, but its region
        // still counts as visited.
        if (!(std::fabs(sx * sy) >= 1e-12f) || !inverse) {
            target.widen_dirty(region);
            return;
        }
        composite_region(target, mask, region, [&](int32_t x, int32_t y) {
            float u, v;
            inverse->apply(float(x) + 0.5f, float(y) + 0.5f, u, v);
            // Wraps any coordinate into 0..n-1: fmod keeps the sign, so -1 with n = 8 becomes 7.
            // Infinite and NaN values read index 0.
            auto wrap = [](float f, uint32_t n) {
                if (!std::isfinite(f)) return uint32_t(0);
                double m = std::fmod(std::floor(double(f)), double(n));
                if (m < 0) m += n;
                return std::min(uint32_t(m), n - 1);
            };
            return tile->pixels[size_t(wrap(v, th)) * tw + wrap(u, tw)];
        });
    }
    target.widen_dirty(region);
}

namespace {

// Summed straight distances: lines, the legs of control polygons, closes.
double device_path_length(std::span<const RasterSegment> path) {
    double length = 0, cx = 0, cy = 0, sx = 0, sy = 0;
    auto leg = [&](double x, double y) {
        length += std::hypot(x - cx, y - cy);
        cx = x, cy = y;
    };
    for (const RasterSegment& s : path) {
        switch (s.verb) {
        case RasterVerb::MoveTo:
            // A move adds no length but sets the point that a later Close measures back to.
            cx = sx = s.v[0], cy = sy = s.v[1];
            break;
        case RasterVerb::LineTo:
            leg(s.v[0], s.v[1]);
            break;
        case RasterVerb::CubicTo:
            leg(s.v[0], s.v[1]);
            leg(s.v[2], s.v[3]);
            leg(s.v[4], s.v[5]);
            break;
        case RasterVerb::QuadTo:
            leg(s.v[0], s.v[1]);
            leg(s.v[2], s.v[3]);
            break;
        case RasterVerb::Close:
            leg(sx, sy);
            break;
        }
    }
    return length;
}

} // namespace

// The control polygon is never shorter than its curve, so the estimate errs towards refusing.
// Dashes 3 and 1 on a path of 4,000 repeat 1,000 times and pass; 0.001 and 0.001 repeat 2,000,000
// times and fail. A period of zero is turned down by the test on period, whatever the division
// gave.
bool dash_pattern_usable(std::span<const RasterSegment> device_path, std::span<const float> scaled_dashes) {
    double period = 0;
    for (float d : scaled_dashes)
        period += d;
    double ratio = device_path_length(device_path) / period;
    return period > 0 && ratio <= MAX_DASH_PERIODS;
}

// The node must have a stroke. The outline is built around points already in device pixels, so
// width, dashes and dash offset are scaled here, while the miter limit is a ratio and is not.
void stroke_path_node(const SvgPathNode& node, const Transform& m, std::span<const RasterSegment> device_path,
                      SvgPixmap& target) {
    const SvgStroke& stroke = *node.stroke;
    float k = 1;
    if (!stroke.non_scaling) {
        // One factor serves all directions, the larger column length: under a scale of 3 by 1, a
        // width of 2 becomes 6 everywhere. The lower bound keeps the factor above zero when the
        // transform is flat or NaN.
        k = std::fmax(column_length(m.a, m.b), column_length(m.c, m.d));
        k = std::fmax(std::isnan(k) ? 0.0f : k, 1e-6f);
    }
    RasterStyle style;
    style.stroke = true;
    style.outline.width = stroke.width * k;
    style.outline.miter_limit = stroke.miter_limit;
    style.outline.join = platform::RasterJoin(uint8_t(stroke.line_join));
    style.outline.cap = platform::RasterCap(uint8_t(stroke.line_cap));
    std::vector<float> dashes;
    if (stroke.dashes && !stroke.dashes->empty()) {
        for (float d : *stroke.dashes)
            dashes.push_back(d * k);
        if (dash_pattern_usable(device_path, dashes)) {
            style.outline.dashes = dashes;
            style.outline.dash_offset = stroke.dash_offset * k;
        } else {
            ++render_stats.dash_patterns_dropped;
        }
    }
    CoverageMask mask = render_coverage_mask(device_path, style, target.width, target.height);
    paint_coverage_mask(target, mask, stroke.paint, m);
}

// Indices outside the image repeat its edge pixels. The image must not be empty, or the clamp
// bounds would cross; draw_image_node returns before that. Premultiplying before interpolation
// keeps the colour of transparent pixels from bleeding in: 200 at alpha 51 counts as 40.
std::array<float, 4> sample_image_premultiplied(const RgbaImage& image, int64_t i, int64_t j) {
    i = std::clamp<int64_t>(i, 0, int64_t(image.width) - 1);
    j = std::clamp<int64_t>(j, 0, int64_t(image.height) - 1);
    const uint8_t* p = image.pixels.data() + (size_t(j) * image.width + size_t(i)) * 4;
    float a = float(p[3]) / 255.0f;
    return {float(p[0]) * a, float(p[1]) * a, float(p[2]) * a, float(p[3])};
}

std::optional<std::pair<uint32_t, uint32_t>> image_preshrink_size(uint32_t width, uint32_t height,
                                                                  const Transform& m, bool pixelated) {
    if (pixelated) return std::nullopt;
    float sx = column_length(m.a, m.b), sy = column_length(m.c, m.d);
    // Bilinear sampling reads four pixels, so below half size it would skip source pixels. One
    // axis under 0.5 is enough, and each side then follows its own scale: 1000 × 100 at 0.25 and 2
    // gives 250 × 200. A NaN scale does not trigger it.
    if (!(sx < 0.5f) && !(sy < 0.5f)) return std::nullopt;
    auto side = [](float scale, uint32_t n) {
        double v = std::ceil(scale * float(n));
        if (!(v >= 1)) return uint32_t(1);
        return v >= 4294967295.0 ? UINT32_MAX : uint32_t(v);
    };
    return std::pair{side(sx, width), side(sy, height)};
}

void draw_image_node(const SvgImageNode& node, const Transform& device_transform, SvgPixmap& target) {
    const RgbaImage* image = node.image.get();
    if (!image || image->width == 0 || image->height == 0) return;
    Transform m = device_transform;
    RgbaImage shrunk;
    if (std::optional<std::pair<uint32_t, uint32_t>> size =
            image_preshrink_size(image->width, image->height, m, node.pixelated)) {
        shrunk = scale_image_rgba(*image, size->first, size->second);
        // Stretches the smaller image back to the original extent before m, so it covers the same
        // device area: 1000 pixels shrunk to 250 get a factor of 4.
        m = Transform::scale(float(image->width) / float(shrunk.width),
                             float(image->height) / float(shrunk.height))
                .then(m);
        image = &shrunk;
    }
    std::optional<Transform> inverse = m.inverse();
    // An image flattened to a line has no area; leaving here also spends no coverage budget.
    if (!inverse) return;
    float w = float(image->width), h = float(image->height);
    PathData rect{PathSegment::move_to(0, 0), PathSegment::line_to(w, 0), PathSegment::line_to(w, h),
                  PathSegment::line_to(0, h), PathSegment::close()};
    // The image's outline is filled like a path, which gives rotated or fractional edges partial
    // coverage.
    std::vector<RasterSegment> device = transform_path_commands(rect, m);
    CoverageMask mask = render_coverage_mask(device, RasterStyle{}, target.width, target.height);
    render::DeviceRect region = mask_region(mask.placement, target);
    if (region.empty()) return;
    auto to_word = [](const std::array<float, 4>& c) {
        uint32_t word = 0;
        for (int i = 0; i < 4; ++i) {
            float v = std::round(c[i]);
            word |= uint32_t(std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 255.0f)) << (8 * i);
        }
        return word;
    };
    composite_region(target, mask, region, [&](int32_t x, int32_t y) {
        float u, v;
        inverse->apply(float(x) + 0.5f, float(y) + 0.5f, u, v);
        if (node.pixelated)
            return to_word(sample_image_premultiplied(*image, floor_index(u), floor_index(v)));
        // Pixel centres lie at halves: u = 2.5 gives 2 with fraction 0, which is pixel 2 alone,
        // and u = 3 gives 2.5, an even mix of pixels 2 and 3.
        float uu = u - 0.5f, vv = v - 0.5f;
        float fi = std::floor(uu), fj = std::floor(vv);
        int64_t i = floor_index(uu), j = floor_index(vv);
        // Fractions use the unclamped floor, so they stay within 0..1 even where the index was
        // clamped.
        float fx = uu - fi, fy = vv - fj;
        std::array<float, 4> p00 = sample_image_premultiplied(*image, i, j);
        std::array<float, 4> p10 = sample_image_premultiplied(*image, i + 1, j);
        std::array<float, 4> p01 = sample_image_premultiplied(*image, i, j + 1);
        std::array<float, 4> p11 = sample_image_premultiplied(*image, i + 1, j + 1);
        std::array<float, 4> c;
        for (int k = 0; k < 4; ++k) {
            float top = p00[k] + (p10[k] - p00[k]) * fx;
            float bottom = p01[k] + (p11[k] - p01[k]) * fx;
            c[k] = top + (bottom - top) * fy;
        }
        return to_word(c);
    });
    target.widen_dirty(region);
}

} // namespace zand::preview
