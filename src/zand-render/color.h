#pragma once
// Colours and the frame's pixel format: one 32-bit value per pixel, blue in
// bits 0-7, green 8-15, red 16-23, alpha 24-31. Every drawing operation
// writes 255 into the alpha byte; the presenter ignores it.

#include <cstdint>
#include <optional>

namespace zand::render {

// An RGBA colour, four floats from 0 to 1, straight (not premultiplied) alpha.
struct Color {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;
    bool operator==(const Color&) const = default;
};

inline constexpr uint32_t PIXEL_OPAQUE = 0xFF000000u;

// A channel clamped to 0..1 (NaN gives 0), times 255, plus 0.5, truncated.
uint32_t channel_byte(float v);
// A << 24 | R << 16 | G << 8 | B, each channel by `channel_byte`. The canvas
// opacity is not applied.
uint32_t pack_color(const Color& color);
// The colour of a shape operation: none when alpha times the opacity is not
// above 0 (nothing is drawn then), otherwise packed with that product as its
// alpha.
std::optional<uint32_t> pack_shape_color(const Color& color, float opacity);

} // namespace zand::render
