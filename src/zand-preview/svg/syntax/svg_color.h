#pragma once
// CSS colour values: hexadecimal forms, the 148 named colours, transparent,
// and rgb(), rgba(), hsl(), hsla() in the comma and space-and-slash forms.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zand::preview {

// sRGB with straight alpha; a = 255 is opaque.
struct SvgColor {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const SvgColor&) const = default;
};

struct NamedColor {
    std::string_view name;
    uint32_t rgb; // 0xRRGGBB
};

// Sorted by name for a binary search.
extern const std::array<NamedColor, 148> NAMED_COLORS;

std::optional<SvgColor> parse_color(std::string_view text);

// h in degrees, s and l as fractions: (r, g, b) bytes.
std::array<uint8_t, 3> hsl_to_rgb(float h, float s, float l);

} // namespace zand::preview
