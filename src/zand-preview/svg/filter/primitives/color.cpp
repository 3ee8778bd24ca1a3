/*
 * Converts filter pixels between sRGB and linear light, and applies colour matrices, transfer
 * functions and flood colours. Pixels are premultiplied on the way in and out while the maths runs
 * on straight colour, so each pixel loop divides by alpha, computes, and multiplies by the
 * resulting alpha. Space conversion interpolates in one of two lookup tables and shares its rows
 * over threads. The matrix and transfer loops do no space conversion, so their results depend on
 * the space the pixels are already in.
 */
#include "zand-preview/svg/filter/primitives/filter_primitives.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace zand::preview {

namespace {

// fmax returns the number when its other argument is NaN, so a NaN comes out as 0 instead of
// spreading through later passes.
float clamp01(float v) {
    return std::fmin(std::fmax(v, 0.0f), 1.0f);
}

ColorTable build_table(bool to_linear) {
    ColorTable table{};
    for (size_t i = 0; i < 4096; ++i) {
        float x = float(i) * (1.0f / 4096.0f);
        if (to_linear)
            table[i] = x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
        else
            table[i] = x <= 0.0031308f ? 12.92f * x : 1.055f * std::pow(std::max(x, 0.0f), 0.41666666f) - 0.055f;
    }
    // The loop stops at input 4095/4096. This extra entry stands for input 1.0 and gives entry
    // 4095 an upper neighbour to interpolate towards.
    table[4096] = to_linear ? 1.0f : 0.99999994f;
    return table;
}

} // namespace

const ColorTable& srgb_to_linear_table() {
    static const ColorTable table = build_table(true);
    return table;
}

const ColorTable& linear_to_srgb_table() {
    static const ColorTable table = build_table(false);
    return table;
}

void convert_pixels_through_table(std::span<FilterPixel> pixels, const ColorTable& table) {
    for (FilterPixel& p : pixels) {
        float a = p[3];
        // The negated test also catches a NaN alpha, which a plain a <= 0 would let through to the
        // division.
        if (!(a > 0)) {
            p = {0, 0, 0, 0};
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            float u = clamp01(p[c] / a) * 4096.0f;
            // The cap keeps k + 1 inside the table: a straight value of 1 gives u = 4096, k = 4095
            // and a fraction of 1, which lands exactly on entry 4096.
            size_t k = std::min<size_t>(size_t(u), 4095);
            float v = table[k] + (table[k + 1] - table[k]) * (u - float(k));
            p[c] = v * a;
        }
    }
}

FilterImage convert_filter_color_space(const FilterImage& image, FilterColorSpace target) {
    FilterImage out = image;
    if (image.color_space == target) return out;
    out.color_space = target;
    const ColorTable& table =
        target == FilterColorSpace::LinearRGB ? srgb_to_linear_table() : linear_to_srgb_table();
    parallel_filter_rows(out.width, out.height, [&](size_t, size_t first, size_t rows) {
        convert_pixels_through_table(std::span(out.pixels).subspan(first * out.width, rows * out.width), table);
    });
    return out;
}

void color_matrix_pixels(const ColorMatrix& m, std::span<FilterPixel> pixels) {
    for (FilterPixel& p : pixels) {
        float a = p[3];
        float r = 0, g = 0, b = 0;
        // A fully transparent pixel enters the matrix as black, not as a skipped pixel, because
        // the constant column can still give it colour and alpha.
        if (a > 0) {
            r = p[0] / a;
            g = p[1] / a;
            b = p[2] / a;
        }
        float na = clamp01(m[15] * r + m[16] * g + m[17] * b + m[18] * a + m[19]);
        float nr = clamp01(m[0] * r + m[1] * g + m[2] * b + m[3] * a + m[4]);
        float ng = clamp01(m[5] * r + m[6] * g + m[7] * b + m[8] * a + m[9]);
        float nb = clamp01(m[10] * r + m[11] * g + m[12] * b + m[13] * a + m[14]);
        p = {nr * na, ng * na, nb * na, na};
    }
}

// Values must not be empty, since n - 1 and n - 2 are unsigned. Identity matches no branch and is
// only clamped.
float transfer_value(const TransferFunction& function, float c) {
    auto index = [](float t, size_t cap) {
        float f = std::floor(t);
        size_t k = f >= 0 ? (f >= float(cap) ? cap : size_t(f)) : 0; // NaN fails f >= 0
        return std::min(k, cap);
    };
    float v = c;
    if (const auto* table = std::get_if<TransferTable>(&function)) {
        const std::vector<float>& values = table->values;
        size_t n = values.size();
        if (n == 1) {
            v = values[0];
        } else {
            // With three values, c = 0.75 gives t = 1.5 and k = 1, halfway between values[1] and
            // values[2]. At c = 1, k is held at 1 and the fraction reaches 1, giving values[2].
            float t = c * float(n - 1);
            size_t k = index(t, n - 2);
            v = values[k] + (values[k + 1] - values[k]) * (t - float(k));
        }
    } else if (const auto* discrete = std::get_if<TransferDiscrete>(&function)) {
        size_t n = discrete->values.size();
        v = discrete->values[index(c * float(n), n - 1)];
    } else if (const auto* linear = std::get_if<TransferLinear>(&function)) {
        v = linear->intercept + linear->slope * c;
    } else if (const auto* gamma = std::get_if<TransferGamma>(&function)) {
        v = gamma->offset + gamma->amplitude * std::pow(c, gamma->exponent);
    }
    return std::fmin(std::fmax(v, 0.0f), 1.0f);
}

void component_transfer_pixels(const std::array<TransferFunction, 4>& f, std::span<FilterPixel> pixels) {
    for (FilterPixel& p : pixels) {
        float a = p[3];
        float na = transfer_value(f[3], a);
        float out[3];
        for (int c = 0; c < 3; ++c)
            out[c] = transfer_value(f[size_t(c)], a > 0 ? p[size_t(c)] / a : 0.0f);
        p = {out[0] * na, out[1] * na, out[2] * na, na};
    }
}

FilterPixel flood_pixel(const FloodColor& color, FilterColorSpace space) {
    float rgb[3] = {color.r, color.g, color.b};
    if (space == FilterColorSpace::LinearRGB)
        for (float& c : rgb)
            c = c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    return {rgb[0] * color.a, rgb[1] * color.a, rgb[2] * color.a, color.a};
}

} // namespace zand::preview
