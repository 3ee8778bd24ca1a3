// Strokes: small lists through the renderer's mask cache, large ones (graph
// lines) computed row by row into the frame. Both give the same pixels: a
// cached mask holds exactly the coverage the direct path computes, and is
// blended through the identity curve.

#include "zand-render/blend.h"
#include "zand-render/canvas.h"

#include <algorithm>

namespace zand::render {

void Canvas::stroke_shapes(std::span<const Shape> shapes, const Color& color, const Rect& clip_rect,
                           float stroke_width) {
    auto packed = pack_shape_color(color, opacity);
    if (!packed) return;
    if (op_log) {
        CanvasOp op{CanvasOp::Kind::Stroke, {}, color, opacity, clip_rect, 0, stroke_width, {}, {}};
        op.shapes.assign(shapes.begin(), shapes.end());
        op_log->push_back(std::move(op));
    }
    DeviceRect clip_dev = device_clip(clip_rect);
    auto stroke_bounds = shape_bounds(shapes, stroke_width, scale);
    if (!stroke_bounds) return;
    // In double: two sides of up to 2^32 device pixels overflow 64 bits.
    double area = double(std::max<int64_t>(0, stroke_bounds->width_dev())) *
                  double(std::max<int64_t>(0, stroke_bounds->height_dev()));

    if (area <= double(MASK_CACHE_MAX_AREA)) {
        const CachedMask& entry = renderer.mask_cache.mask_for(shapes, stroke_width, scale, *stroke_bounds);
        DeviceRect rect{stroke_bounds->x0, stroke_bounds->y0,
                        saturate_i32(double(stroke_bounds->x0) + entry.width),
                        saturate_i32(double(stroke_bounds->y0) + entry.height)};
        fill_mask(rect, entry.mask, *packed, identity_curve(), clip_dev);
        return;
    }

    // Direct path. Preparing the list allocates; only long strokes come here.
    auto prepared = prepare_shapes(shapes, stroke_width, scale);
    DeviceRect drawn = drawn_area(prepared->bounds, clip_dev);
    if (drawn.empty()) return;
    flush();
    constexpr int32_t CHUNK = 1024;
    uint8_t coverage[CHUNK];
    for (int32_t y = drawn.y0; y < drawn.y1; ++y) {
        for (int32_t start = drawn.x0; start < drawn.x1; start += CHUNK) {
            int32_t end = start + std::min(CHUNK, drawn.x1 - start);
            auto span = shape_coverage_row(*prepared, y, start, end, coverage);
            if (!span) continue;
            blend_span_coverage(row(y) + span->x0, coverage + (span->x0 - start), size_t(span->x1 - span->x0),
                                *packed, nullptr);
        }
    }
}

} // namespace zand::render
