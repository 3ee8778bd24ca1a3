/*
 * Compares two images of equal size pixel by pixel and condenses the result into two percentages,
 * a mean error and a picture of the differences. compare_images does the measuring; within_gates
 * then holds the figures against limits chosen by the caller.
 */
#include "zand-preview/tools/image_compare.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace zand::preview {

namespace {

// Adding 127 rounds to the nearest value: 200 at alpha 128 gives 25727 / 255 = 100. With alpha 0
// every colour becomes 0, so colours that can't be seen never count as different.
std::array<int, 4> premultiplied(const uint8_t* p) {
    int a = p[3];
    return {(p[0] * a + 127) / 255, (p[1] * a + 127) / 255, (p[2] * a + 127) / 255, a};
}

bool within(const std::array<int, 4>& a, const std::array<int, 4>& b, int threshold) {
    for (int c = 0; c < 4; ++c)
        if (std::abs(a[c] - b[c]) > threshold) return false;
    return true;
}

} // namespace

std::optional<ImageComparison> compare_images(const RgbaImage& ours, const RgbaImage& reference,
                                              int threshold) {
    if (ours.width != reference.width || ours.height != reference.height) return std::nullopt;
    ImageComparison result;
    uint32_t w = ours.width, h = ours.height;
    result.difference = RgbaImage{std::vector<uint8_t>(size_t(w) * h * 4, 0), w, h};
    uint64_t bad = 0, unforgiven = 0, error_sum = 0;
    auto at = [&](const RgbaImage& image, uint32_t x, uint32_t y) {
        return premultiplied(image.pixels.data() + (size_t(y) * w + x) * 4);
    };
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            std::array<int, 4> o = at(ours, x, y), r = at(reference, x, y);
            for (int c = 0; c < 4; ++c)
                error_sum += uint64_t(std::abs(o[c] - r[c]));
            uint8_t* d = result.difference.pixels.data() + (size_t(y) * w + x) * 4;
            // The error sum is taken before this, so small differences still raise the mean.
            if (within(o, r, threshold)) continue;
            ++bad;
            bool forgiven = false;
            for (int dy = -1; dy <= 1 && !forgiven; ++dy)
                for (int dx = -1; dx <= 1 && !forgiven; ++dx) {
                    // Signed 64-bit, so that x = 0 with dx = -1 gives -1 and not a huge unsigned
                    // value.
                    int64_t nx = int64_t(x) + dx, ny = int64_t(y) + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    forgiven = within(o, at(reference, uint32_t(nx), uint32_t(ny)), threshold);
                }
            if (!forgiven) ++unforgiven;
            d[0] = 255;
            d[1] = forgiven ? 255 : 0;
            d[3] = 255;
        }
    }
    // At least 1, so empty images give 0 and not NaN.
    double pixels = double(std::max<uint64_t>(uint64_t(w) * h, 1));
    result.bad_percent = 100.0 * double(bad) / pixels;
    result.unforgiven_percent = 100.0 * double(unforgiven) / pixels;
    result.mean_absolute_error = double(error_sum) / (pixels * 4);
    return result;
}

bool within_gates(const ImageComparison& c, const ComparisonGates& gates) {
    return c.unforgiven_percent <= gates.max_unforgiven_percent && c.bad_percent <= gates.max_bad_percent &&
           c.mean_absolute_error <= gates.max_mean_error;
}

} // namespace zand::preview
