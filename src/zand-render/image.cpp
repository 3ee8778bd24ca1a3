// Decoded pictures, already scaled to device pixels by their panes, placed
// 1:1 under the canvas opacity. No filtering happens here.

#include "zand-render/canvas.h"

#include <cmath>

namespace zand::render {

void Canvas::draw_image(uint32_t width_dev, uint32_t height_dev, std::span<const uint8_t> image,
                        const Rect& clip_rect, float x, float y) {
    double rounded = std::round(double(opacity) * 255.0);
    // Saturating to 0..255: the opacity is at most 1, and NaN gives 0.
    uint32_t opacity_byte = rounded > 0 ? (rounded < 255 ? uint32_t(rounded) : 255u) : 0u;
    if (opacity_byte == 0) return;
    if (image.size() < uint64_t(width_dev) * height_dev * 4) return;
    int32_t x0 = round_saturate(x * scale), y0 = round_saturate(y * scale);
    DeviceRect rect{x0, y0, saturate_i32(double(x0) + width_dev), saturate_i32(double(y0) + height_dev)};
    blit_rgba(rect, image, opacity_byte, device_clip(clip_rect));
}

} // namespace zand::render
