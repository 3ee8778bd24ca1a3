/*
 * Combines two filter images with the compositing operators and shifts an image by a possibly
 * fractional offset. Compositing overwrites the destination, which also serves as the backdrop,
 * whereas the offset writes a new image because its samples come from other pixels and rows. Both
 * work on premultiplied values, so the four channels can mostly share one formula, and both hand
 * separate row ranges to parallel_filter_rows.
 */
#include "zand-preview/svg/filter/primitives/filter_primitives.h"

#include <algorithm>
#include <cmath>

namespace zand::preview {

namespace {

float nan_to_zero(float v) {
    return std::isnan(v) ? 0.0f : v;
}

} // namespace

void composite_pixels(std::span<FilterPixel> destination, std::span<const FilterPixel> source,
                      const CompositeKind& k) {
    size_t n = std::min(destination.size(), source.size());
    for (size_t i = 0; i < n; ++i) {
        const FilterPixel& a = source[i];
        FilterPixel& b = destination[i];
        float aa = a[3], ba = b[3];
        // The result is gathered apart and stored once at the end, because the formulas still read
        // b's channels while r is being filled.
        FilterPixel r;
        switch (k.op) {
        case CompositeOperator::Over:
            for (int c = 0; c < 4; ++c)
                r[c] = a[c] + b[c] * (1 - aa);
            break;
        case CompositeOperator::In:
            for (int c = 0; c < 4; ++c)
                r[c] = a[c] * ba;
            break;
        case CompositeOperator::Out:
            for (int c = 0; c < 4; ++c)
                r[c] = a[c] * (1 - ba);
            break;
        case CompositeOperator::Atop:
            for (int c = 0; c < 4; ++c)
                r[c] = a[c] * ba + b[c] * (1 - aa);
            break;
        case CompositeOperator::Xor:
            for (int c = 0; c < 4; ++c)
                r[c] = a[c] * (1 - ba) + b[c] * (1 - aa);
            break;
        case CompositeOperator::Lighter:
            for (int c = 0; c < 4; ++c)
                r[c] = std::fmin(1.0f, a[c] + b[c]);
            break;
        case CompositeOperator::Arithmetic: {
            // std::clamp passes a NaN through, so it has to be replaced afterwards.
            float alpha = nan_to_zero(std::clamp(k.k1 * aa * ba + k.k2 * aa + k.k3 * ba + k.k4, 0.0f, 1.0f));
            for (int c = 0; c < 3; ++c) {
                float v = k.k1 * a[c] * b[c] + k.k2 * a[c] + k.k3 * b[c] + k.k4;
                // Colour is capped at the new alpha to stay valid as premultiplied. With k2 = 1
                // and k3 = -1, two pixels of alpha 0.5 give alpha 0, so any colour left over
                // becomes 0 too.
                r[c] = std::isnan(v) ? 0.0f : std::min(alpha, std::max(0.0f, v));
            }
            r[3] = alpha;
            break;
        }
        default:
            r = b;
        }
        b = r;
    }
}

// Both images are sliced with the destination's width and row numbers, so the source must have the
// same dimensions.
void composite_filter_rows(FilterImage& destination, const FilterImage& source, const CompositeKind& params) {
    size_t w = destination.width;
    parallel_filter_rows(w, destination.height, [&](size_t, size_t first, size_t rows) {
        composite_pixels(std::span(destination.pixels).subspan(first * w, rows * w),
                         std::span(source.pixels).subspan(first * w, rows * w), params);
    });
}

OffsetSplit split_offset(float dx, float dy, uint32_t width, uint32_t height) {
    auto one = [](float d, uint32_t side, int64_t& whole, float& fraction) {
        // Clamping one pixel past the side still moves the whole image out of view, and keeps huge
        // or infinite offsets within what the integer conversion can hold.
        float limit = float(side) + 1.0f;
        d = std::isnan(d) ? 0.0f : std::clamp(d, -limit, limit);
        // Rounding down keeps the fraction in 0 to 1 for negative offsets as well: -1.25 becomes
        // whole -2 and fraction 0.75.
        float f = std::floor(d);
        whole = int64_t(f);
        fraction = d - f;
    };
    OffsetSplit s;
    one(dx, width, s.whole_x, s.fraction_x);
    one(dy, height, s.whole_y, s.fraction_y);
    return s;
}

FilterImage offset_filter_image(const FilterImage& image, float dx, float dy) {
    FilterImage out(image.width, image.height, image.color_space);
    OffsetSplit s = split_offset(dx, dy, image.width, image.height);
    int64_t w = image.width, h = image.height;
    auto at = [&](int64_t x, int64_t y) -> FilterPixel {
        if (x < 0 || y < 0 || x >= w || y >= h) return {0, 0, 0, 0};
        return image.pixels[size_t(y * w + x)];
    };
    float fx = s.fraction_x, fy = s.fraction_y;
    parallel_filter_rows(size_t(w), size_t(h), [&](size_t, size_t first, size_t rows) {
        for (int64_t y = int64_t(first); y < int64_t(first + rows); ++y)
            for (int64_t x = 0; x < w; ++x) {
                int64_t sx = x - s.whole_x, sy = y - s.whole_y;
                // The output is a bilinear mix of the pixel at the whole offset and its left and
                // upper neighbours. For dx = 2.25 and dy = 0, output x = 5 takes 0.75 of input 3
                // and 0.25 of input 2.
                FilterPixel p00 = at(sx, sy), p10 = at(sx - 1, sy), p01 = at(sx, sy - 1), p11 = at(sx - 1, sy - 1);
                FilterPixel& o = out.pixels[size_t(y * w + x)];
                for (int c = 0; c < 4; ++c)
                    o[c] = (1 - fy) * ((1 - fx) * p00[c] + fx * p10[c]) + fy * ((1 - fx) * p01[c] + fx * p11[c]);
            }
    });
    return out;
}

} // namespace zand::preview
