/*
 * Turns float colours into packed pixel values: each packer sends its channels through
 * channel_byte, where 0.5 becomes 127.5 + 0.5 = 128.
 */
#include "zand-render/color.h"

namespace zand::render {

uint32_t channel_byte(float v) {
    // Written so that NaN fails both tests and gives 0.
    float clamped = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    return uint32_t(clamped * 255.0f + 0.5f);
}

uint32_t pack_color(const Color& color) {
    return channel_byte(color.a) << 24 | channel_byte(color.r) << 16 | channel_byte(color.g) << 8 |
           channel_byte(color.b);
}

std::optional<uint32_t> pack_shape_color(const Color& color, float opacity) {
    float alpha = color.a * opacity;
    // Negated so that NaN is rejected too; 0.001 passes, though its byte rounds to 0.
    if (!(alpha > 0.0f)) return std::nullopt;
    return channel_byte(alpha) << 24 | channel_byte(color.r) << 16 | channel_byte(color.g) << 8 |
           channel_byte(color.b);
}

} // namespace zand::render
