#pragma once
// The separable blend modes shared by group mix-blend-mode and feBlend, and
// the per-pixel blend on premultiplied colours.

#include <array>
#include <cstdint>
#include <string_view>

namespace zand::preview {

enum class BlendMode : uint8_t {
    Normal = 0,
    Multiply = 1,
    Screen = 2,
    Overlay = 3,
    Darken = 4,
    Lighten = 5,
    ColorDodge = 6,
    ColorBurn = 7,
    HardLight = 8,
    SoftLight = 9,
    Difference = 10,
    Exclusion = 11,
};

// The trimmed keyword compared exactly; anything else (the non-separable
// modes included) is Normal.
BlendMode parse_blend_mode(std::string_view keyword);

using PremultipliedPixel = std::array<float, 4>; // r, g, b, a in 0..1

// Source S over backdrop B with the mode's mixing function; any other mode
// value acts as Normal.
PremultipliedPixel blend_pixel(const PremultipliedPixel& s, const PremultipliedPixel& b, uint8_t mode);

} // namespace zand::preview
