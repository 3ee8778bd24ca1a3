/*
 * Sets up a frame's drawing state over a pixel buffer and paints clears, coverage masks and images
 * into it. A clear goes through `submit_fill`, which either paints it at once or appends it to
 * `m_deferred`; `flush` later replays that list in order, band by band. Masks and images blend
 * with the pixels beneath them, so they clip first, then flush, then paint. Bands may run on
 * several threads, so a band's callback writes only its own rows and only reads what it shares
 * with the others.
 */
#include "zand-render/canvas.h"

#include "zand-platform/invariant.h"
#include "zand-render/blend.h"
#include "zand-render/hole.h"
#include "zand-render/paint_bands.h"

#include <algorithm>

namespace zand::render {

// `bounds` and `clip` are declared before `scale` and so are initialised first, which is why the
// division reads `renderer_.scale` and not the member.
Canvas::Canvas(std::span<uint32_t> pixels_, uint32_t width_, uint32_t height_, uint64_t stride_,
               WindowRenderer& renderer_)
    : pixels(pixels_.data()), pixel_count(pixels_.size()), width(width_), height(height_), stride(stride_),
      fonts(*renderer_.fonts), renderer(renderer_), coverage_curve(renderer_.coverage_curve),
      curve_tag(coverage_curve_tag(renderer_.coverage_curve)),
      bounds{0, 0, float(width_) / renderer_.scale, float(height_) / renderer_.scale}, clip(bounds),
      scale(renderer_.scale), opacity(1) {
    if (width != 0 && height != 0) {
        ZAND_INVARIANT(stride >= width, "canvas stride shorter than its width");
        // Dividing instead of multiplying keeps a huge height or stride from overflowing. Width
        // 100, stride 128 and height 3 need 2 × 128 + 100 = 356 pixels: (356 − 100) / 128 = 2
        // passes, while 355 pixels give 1 and fail.
        ZAND_INVARIANT(pixel_count >= width && (pixel_count - width) / stride >= uint64_t(height) - 1,
                       "canvas buffer shorter than its rows");
    }
    m_deferred.swap(renderer.deferred_fills);
}

Canvas::Canvas(const Canvas& other)
    : pixels(other.pixels), pixel_count(other.pixel_count), width(other.width), height(other.height),
      stride(other.stride), fonts(other.fonts), renderer(other.renderer),
      coverage_curve(other.coverage_curve), curve_tag(other.curve_tag), bounds(other.bounds),
      clip(other.clip), scale(other.scale), opacity(other.opacity), op_log(other.op_log),
      defer_fills(other.defer_fills) {
    // Both canvases write the same pixels, so fills still held by `other` could otherwise land on
    // top of what the copy draws.
    other.flush();
}

Canvas::~Canvas() {
    // Must run before the swap: it empties the list, so no fill of this frame reaches the next
    // canvas.
    flush();
    // The longer list goes back for the next canvas.
    if (m_deferred.capacity() > renderer.deferred_fills.capacity()) m_deferred.swap(renderer.deferred_fills);
}

namespace {
// Rows per band of a flush: a band of a 4K frame's rows stays in a core's
// second-level cache from the clear to the last fill over it.
constexpr int32_t FLUSH_BAND_ROWS = 16;
} // namespace

void Canvas::flush() const {
    if (m_deferred.empty()) return;
    int32_t y0 = m_deferred.front().area.y0, y1 = m_deferred.front().area.y1;
    for (const DeferredFill& fill : m_deferred) {
        y0 = std::min(y0, fill.area.y0);
        y1 = std::max(y1, fill.area.y1);
    }
    // Every band walks the whole list in order, so overlapping fills stack as they were submitted.
    // A fill over rows 20 to 40 paints only 20 to 32 in a band of rows 16 to 32.
    paint_row_bands(
        renderer.paint_bands, y0, y1, int64_t(width),
        [&](int32_t band_y0, int32_t band_y1, uint32_t) {
            for (const DeferredFill& fill : m_deferred) {
                const int32_t from = std::max(band_y0, fill.area.y0), to = std::min(band_y1, fill.area.y1);
                if (from < to) paint_fill_rows(fill, from, to);
            }
        },
        FLUSH_BAND_ROWS);
    // Keeps the capacity for later fills.
    m_deferred.clear();
}

void Canvas::submit_fill(const DeferredFill& fill) {
    if (fill.area.empty()) return;
    if (defer_fills) {
        m_deferred.push_back(fill);
        return;
    }
    paint_rows(fill.area, [&](int32_t y0, int32_t y1, uint32_t) { paint_fill_rows(fill, y0, y1); });
}

DeviceRect Canvas::device_clip(const Rect& clip_rect) const {
    return device_clip_rect(intersect_clip(clip, clip_rect), scale);
}

DeviceRect Canvas::device_canvas_clip() const { return device_clip_rect(clip, scale); }

DeviceRect Canvas::frame_rect() const { return {0, 0, int32_t(width), int32_t(height)}; }

void Canvas::paint_rows(const DeviceRect& area,
                        platform::FunctionRef<void(int32_t, int32_t, uint32_t)> paint) const {
    if (area.empty()) return;
    // Widened before subtracting so that the width cannot overflow 32 bits.
    paint_row_bands(renderer.paint_bands, area.y0, area.y1, int64_t(area.x1) - area.x0, paint);
}

// The frame intersection is what keeps `row(y)` and the column offsets inside the buffer, since
// rectangles and clips may have negative or oversized edges.
DeviceRect Canvas::drawn_area(const DeviceRect& rect, const DeviceRect& clip_dev) const {
    return rect.intersect(clip_dev).intersect(frame_rect());
}

// Expects one call per row, going down. For rows 10 to 20, row 10 asks for 10 to 14, row 11 for
// 15, row 15 for 19, and later rows for nothing.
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
    // Comes after the early return, so a mask that draws nothing leaves the held fills batched.
    flush();
    // Stroke masks skip the lookup.
    const uint8_t* table = &curve == &identity_curve() ? nullptr : curve.data();
    // Skips the clipped part of the mask: a mask 10 wide at (−3, −2) clipped to the frame's corner
    // starts at byte 2 × 10 + 3 = 23.
    const uint8_t* src = mask.data() + uint64_t(int64_t(area.y0) - rect.y0) * mask_width +
                         uint64_t(int64_t(area.x0) - rect.x0);
    paint_rows(area, [&](int32_t y0, int32_t y1, uint32_t) {
        // The full-width step of a row's last pixels may run on into the
        // next row, which from the band's end on is another thread's.
        const uint32_t* band_end = pixels + std::min<uint64_t>(pixel_count, uint64_t(y1) * stride);
        blend_rect_coverage(row(y0) + area.x0, size_t(stride), src + uint64_t(y0 - area.y0) * mask_width,
                            size_t(mask_width), size_t(area.x1 - area.x0), size_t(y1 - y0), color, table,
                            band_end);
    });
}

void Canvas::blit_rgba(const DeviceRect& rect, std::span<const uint8_t> image, uint32_t opacity_byte,
                       const DeviceRect& clip_dev) {
    uint64_t image_width = uint64_t(std::max<int64_t>(0, rect.width_dev()));
    uint64_t image_height = uint64_t(std::max<int64_t>(0, rect.height_dev()));
    // Counts whole pixels, so trailing bytes short of four do not count.
    ZAND_INVARIANT(image.size() / 4 >= image_width * image_height, "image shorter than its rectangle");
    DeviceRect area = drawn_area(rect, clip_dev);
    if (area.empty() || opacity_byte == 0) return;
    flush();
    paint_rows(area, [&](int32_t y0, int32_t y1, uint32_t) {
        for (int32_t y = y0; y < y1; ++y) {
            // Steps by the full image width, not the clipped one, because the rows of `image` are
            // packed at that width.
            const uint8_t* src = image.data() + 4 * (uint64_t(int64_t(y) - rect.y0) * image_width +
                                                     uint64_t(int64_t(area.x0) - rect.x0));
            blend_span_rgba(row(y) + area.x0, src, size_t(area.x1 - area.x0), opacity_byte);
        }
    });
}

void Canvas::clear(uint32_t color, const std::optional<DeviceRoundedRect>& hole) {
    DeferredFill fill;
    fill.kind = DeferredFill::Kind::Clear;
    fill.rect = fill.area = frame_rect();
    fill.color = color;
    fill.hole = hole;
    // `submit_fill` would drop this empty area. With width 0, height 3 and stride 8, up to 24
    // padding pixels are filled, limited by the buffer's size.
    if (!hole && (width == 0 || height == 0)) {
        // No rows, but padding may still be there to fill.
        flush();
        fill_span(pixels, size_t(std::min<uint64_t>(pixel_count, uint64_t(height) * stride)), color);
        return;
    }
    submit_fill(fill);
}

} // namespace zand::render
