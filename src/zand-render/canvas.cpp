#include "zand-render/canvas.h"

#include "zand-platform/invariant.h"
#include "zand-render/blend.h"
#include "zand-render/hole.h"

#include <algorithm>

namespace zand::render {

Canvas::Canvas(std::span<uint32_t> pixels_, uint32_t width_, uint32_t height_, uint64_t stride_,
               WindowRenderer& renderer_)
    : pixels(pixels_.data()), pixel_count(pixels_.size()), width(width_), height(height_), stride(stride_),
      fonts(*renderer_.fonts), renderer(renderer_), coverage_curve(renderer_.coverage_curve),
      bounds{0, 0, float(width_) / renderer_.scale, float(height_) / renderer_.scale}, clip(bounds),
      scale(renderer_.scale), opacity(1) {
    if (width != 0 && height != 0) {
        ZAND_INVARIANT(stride >= width, "canvas stride shorter than its width");
        ZAND_INVARIANT(pixel_count >= width && (pixel_count - width) / stride >= uint64_t(height) - 1,
                       "canvas buffer shorter than its rows");
    }
}

DeviceRect Canvas::device_clip(const Rect& clip_rect) const {
    return device_clip_rect(intersect_clip(clip, clip_rect), scale);
}

DeviceRect Canvas::device_canvas_clip() const { return device_clip_rect(clip, scale); }

DeviceRect Canvas::frame_rect() const { return {0, 0, int32_t(width), int32_t(height)}; }

DeviceRect Canvas::drawn_area(const DeviceRect& rect, const DeviceRect& clip_dev) const {
    return rect.intersect(clip_dev).intersect(frame_rect());
}

void Canvas::prefetch_row_ahead(int32_t y, const DeviceRect& area,
                                const std::optional<DeviceRoundedRect>& hole) const {
    auto prefetch_row = [&](int32_t k) {
        DeviceRowPieces pieces = hole_row_pieces(area.x0, area.x1, k, hole);
        for (int i = 0; i < pieces.count; ++i)
            prefetch_span(row(k) + pieces.x0[i], size_t(pieces.x1[i] - pieces.x0[i]));
    };
    if (y == area.y0)
        for (int32_t k = y; k < std::min(area.y1, y + PREFETCH_ROWS); ++k)
            prefetch_row(k);
    if (y + PREFETCH_ROWS < area.y1) prefetch_row(y + PREFETCH_ROWS);
}

void Canvas::fill_mask(const DeviceRect& rect, std::span<const uint8_t> mask, uint32_t color,
                       const CoverageCurve& curve, const DeviceRect& clip_dev) {
    uint64_t mask_width = uint64_t(std::max<int64_t>(0, rect.width_dev()));
    uint64_t mask_height = uint64_t(std::max<int64_t>(0, rect.height_dev()));
    ZAND_INVARIANT(mask.size() >= mask_width * mask_height, "coverage mask shorter than its rectangle");
    DeviceRect area = drawn_area(rect, clip_dev);
    if (area.empty() || (color >> 24) == 0) return;
    // Stroke masks skip the lookup.
    const uint8_t* table = &curve == &identity_curve() ? nullptr : curve.data();
    const uint8_t* src = mask.data() + uint64_t(int64_t(area.y0) - rect.y0) * mask_width +
                         uint64_t(int64_t(area.x0) - rect.x0);
    blend_rect_coverage(row(area.y0) + area.x0, size_t(stride), src, size_t(mask_width), size_t(area.x1 - area.x0),
                        size_t(area.y1 - area.y0), color, table, pixels + pixel_count);
}

void Canvas::blit_rgba(const DeviceRect& rect, std::span<const uint8_t> image, uint32_t opacity_byte,
                       const DeviceRect& clip_dev) {
    uint64_t image_width = uint64_t(std::max<int64_t>(0, rect.width_dev()));
    uint64_t image_height = uint64_t(std::max<int64_t>(0, rect.height_dev()));
    ZAND_INVARIANT(image.size() / 4 >= image_width * image_height, "image shorter than its rectangle");
    DeviceRect area = drawn_area(rect, clip_dev);
    if (area.empty() || opacity_byte == 0) return;
    for (int32_t y = area.y0; y < area.y1; ++y) {
        const uint8_t* src =
            image.data() + 4 * (uint64_t(int64_t(y) - rect.y0) * image_width + uint64_t(int64_t(area.x0) - rect.x0));
        blend_span_rgba(row(y) + area.x0, src, size_t(area.x1 - area.x0), opacity_byte);
    }
}

void Canvas::clear(uint32_t color, const std::optional<DeviceRoundedRect>& hole) {
    if (!hole) {
        // The whole buffer, padding at the ends of rows included.
        fill_span(pixels, size_t(std::min<uint64_t>(pixel_count, uint64_t(height) * stride)), color);
        return;
    }
    DeviceRect frame = frame_rect();
    if (frame.empty()) return;
    for (int32_t y = 0; y < frame.y1; ++y) {
        DeviceRowPieces pieces = hole_row_pieces(0, frame.x1, y, hole);
        for (int i = 0; i < pieces.count; ++i)
            fill_span(row(y) + pieces.x0[i], size_t(pieces.x1[i] - pieces.x0[i]), color);
    }
}

} // namespace zand::render
