#pragma once
// Comparing a rendering with a reference on premultiplied values. A pixel is
// bad when a channel differs by more than the threshold; a bad pixel is
// forgiven when some reference pixel of its 3 × 3 neighbourhood is within
// the threshold on every channel (edges anti-aliased a fraction of a pixel
// apart).

#include "zand-preview/image/rgba_image.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zand::preview {

struct ImageComparison {
    double bad_percent = 0;         // raw bad pixels
    double unforgiven_percent = 0;  // bad and not forgiven
    double mean_absolute_error = 0; // over every channel of every pixel
    RgbaImage difference;           // unforgiven pixels red, bad forgiven ones yellow
};

struct ComparisonGates {
    double max_unforgiven_percent;
    double max_bad_percent;
    double max_mean_error;
};

inline constexpr int COMPARISON_THRESHOLD = 16;
// Geometry fixtures; opacity, blend modes and icons.
inline constexpr ComparisonGates GEOMETRY_GATES{0.05, 1.0, 1.0};
inline constexpr ComparisonGates EFFECT_GATES{0.2, 2.0, 1.5};
// Embedded images and filters, compared at threshold 24: resampling and
// blur approximations differ within a few levels everywhere.
inline constexpr int LOOSE_COMPARISON_THRESHOLD = 24;
inline constexpr ComparisonGates IMAGE_GATES{0.5, 3.0, 2.0};
inline constexpr ComparisonGates FILTER_GATES{1.0, 5.0, 3.0};

// None when the sizes differ.
std::optional<ImageComparison> compare_images(const RgbaImage& ours, const RgbaImage& reference,
                                              int threshold);

bool within_gates(const ImageComparison& c, const ComparisonGates& gates);

// An error text, or empty on success.
std::string write_rgba_png(const std::string& path, const RgbaImage& image);

} // namespace zand::preview
