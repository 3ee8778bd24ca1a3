/*
 * Turns blend mode keywords into modes and blends one premultiplied source pixel over a backdrop
 * pixel. The blend formulas work on straight colour one channel at a time, and blend_pixel weights
 * their result by the overlap of the two alphas.
 */
#include "zand-preview/svg/paint/blend_mode.h"

#include "zand-preview/svg/syntax/svg_numbers.h"

#include <algorithm>
#include <cmath>

namespace zand::preview {

BlendMode parse_blend_mode(std::string_view keyword) {
    // The position in this list is cast directly to BlendMode, so the order must match the enum's
    // values. An unknown keyword falls back to Normal.
    static constexpr std::string_view NAMES[] = {"normal",     "multiply",   "screen",      "overlay",
                                                 "darken",     "lighten",    "color-dodge", "color-burn",
                                                 "hard-light", "soft-light", "difference",  "exclusion"};
    keyword = svg_trim(keyword);
    for (size_t i = 0; i < std::size(NAMES); ++i)
        if (keyword == NAMES[i]) return BlendMode(i);
    return BlendMode::Normal;
}

namespace {

// min and max that prefer the number over a NaN.
float fmin_number(float a, float b) {
    return std::fmin(a, b);
}
float fmax_number(float a, float b) {
    return std::fmax(a, b);
}

float mix(float cb, float cs, uint8_t mode) {
    switch (BlendMode(mode)) {
    case BlendMode::Multiply:
        return cs * cb;
    case BlendMode::Screen:
        return cs + cb - cs * cb;
    case BlendMode::Overlay:
        return cb <= 0.5f ? 2 * cs * cb : cs + (2 * cb - 1) - (2 * cb - 1) * cs;
    case BlendMode::Darken:
        return fmin_number(cs, cb);
    case BlendMode::Lighten:
        return fmax_number(cs, cb);
    case BlendMode::ColorDodge:
        // The order of the tests matters: a black backdrop stays black even under a full source,
        // and a source of 1 never reaches the division by 1 - cs.
        return cb == 0 ? 0 : (cs >= 1 ? 1 : fmin_number(1, cb / (1 - cs)));
    case BlendMode::ColorBurn:
        return cb >= 1 ? 1 : (cs <= 0 ? 0 : 1 - fmin_number(1, (1 - cb) / cs));
    case BlendMode::HardLight:
        return cs <= 0.5f ? 2 * cs * cb : (2 * cs - 1) + cb - (2 * cs - 1) * cb;
    case BlendMode::SoftLight: {
        if (cs <= 0.5f) return cb - (1 - 2 * cs) * cb * (1 - cb);
        // The two curves meet at cb = 0.25, where both give 0.5.
        float d = cb <= 0.25f ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
        return cb + (2 * cs - 1) * (d - cb);
    }
    case BlendMode::Difference:
        return std::fabs(cs - cb);
    case BlendMode::Exclusion:
        return cs + cb - 2 * cs * cb;
    default:
        return cs;
    }
}

} // namespace

PremultipliedPixel blend_pixel(const PremultipliedPixel& s, const PremultipliedPixel& b, uint8_t mode) {
    float sa = s[3], ba = b[3];
    PremultipliedPixel out;
    for (int c = 0; c < 3; ++c) {
        float cs = sa > 0 ? s[c] / sa : 0;
        float cb = ba > 0 ? b[c] / ba : 0;
        // Each pixel shows alone where the other is transparent, and the blended colour fills the
        // overlap. Multiplying source 0.25 at alpha 0.5 onto an opaque 0.8 gives 0 + 0.4 + 0.5 *
        // 0.4 = 0.6.
        out[c] = s[c] * (1 - ba) + b[c] * (1 - sa) + sa * ba * mix(cb, cs, mode);
    }
    out[3] = sa + ba - sa * ba;
    return out;
}

} // namespace zand::preview
