#pragma once
// The filter model shared by `filter` elements and CSS filter function
// lists, and the filter run that applies it to a group layer.

#include "zand-platform/xml/xml.h"
#include "zand-preview/svg/render/svg_pixmap.h"
#include "zand-preview/svg/svg_context.h"
#include "zand-preview/svg/svg_tree.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zand::preview {

enum class FilterColorSpace : uint8_t { SRGB = 0, LinearRGB = 1 };

struct FilterSourceGraphic {
    bool operator==(const FilterSourceGraphic&) const = default;
};
struct FilterSourceAlpha {
    bool operator==(const FilterSourceAlpha&) const = default;
};
struct FilterPrevious {
    bool operator==(const FilterPrevious&) const = default;
};
struct FilterNamed {
    std::string name;
    bool operator==(const FilterNamed&) const = default;
};
// BackgroundImage, BackgroundAlpha, FillPaint and StrokePaint.
struct FilterTransparent {
    bool operator==(const FilterTransparent&) const = default;
};
using FilterInput =
    std::variant<FilterSourceGraphic, FilterSourceAlpha, FilterPrevious, FilterNamed, FilterTransparent>;

enum class CompositeOperator : uint32_t { Over = 0, In = 1, Out = 2, Atop = 3, Xor = 4, Lighter = 5, Arithmetic = 6 };

struct TransferIdentity {
    bool operator==(const TransferIdentity&) const = default;
};
struct TransferTable {
    std::vector<float> values; // at least one
    bool operator==(const TransferTable&) const = default;
};
struct TransferDiscrete {
    std::vector<float> values; // at least one
    bool operator==(const TransferDiscrete&) const = default;
};
struct TransferLinear {
    float slope = 1, intercept = 0;
    bool operator==(const TransferLinear&) const = default;
};
struct TransferGamma {
    float amplitude = 1, exponent = 1, offset = 0;
    bool operator==(const TransferGamma&) const = default;
};
using TransferFunction = std::variant<TransferIdentity, TransferTable, TransferDiscrete, TransferLinear, TransferGamma>;

using ColorMatrix = std::array<float, 20>; // rows R, G, B, A of (r, g, b, a, constant)

struct FloodColor {
    float r = 0, g = 0, b = 0, a = 1; // straight sRGB, a = colour alpha × opacity
    bool operator==(const FloodColor&) const = default;
};

struct BlurKind {
    float deviation_x = 0, deviation_y = 0;
};
struct OffsetKind {
    float dx = 0, dy = 0;
};
struct FloodKind {
    FloodColor color;
};
struct MergeKind {
    std::vector<FilterInput> inputs;
};
struct BlendKind {
    uint8_t mode = 0;
};
struct CompositeKind {
    CompositeOperator op = CompositeOperator::Over;
    float k1 = 0, k2 = 0, k3 = 0, k4 = 0;
};
struct ColorMatrixKind {
    ColorMatrix matrix{};
};
struct ComponentTransferKind {
    std::array<TransferFunction, 4> functions; // R, G, B, A
};
struct DropShadowKind {
    float deviation_x = 0, deviation_y = 0, dx = 0, dy = 0;
    FloodColor color;
};
struct MorphologyKind {
    bool dilate = false;
    float radius_x = 0, radius_y = 0;
};
// The variant index is the kind's fixed number (0 blur … 9 morphology).
using FilterKind = std::variant<BlurKind, OffsetKind, FloodKind, MergeKind, BlendKind, CompositeKind,
                                ColorMatrixKind, ComponentTransferKind, DropShadowKind, MorphologyKind>;

struct FilterRegion {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const FilterRegion&) const = default;
};

struct SvgFilterPrimitive {
    std::optional<std::string> result;
    FilterInput in = FilterPrevious{};
    FilterInput in2 = FilterPrevious{};
    FilterKind kind;
    std::optional<FilterRegion> subregion;
    FilterColorSpace color_space = FilterColorSpace::LinearRGB;
};

struct SvgFilter {
    std::vector<SvgFilterPrimitive> primitives;
    FilterRegion region; // in the referencing element's user space
    Transform transform; // that user space to document space
};

// Filter; None (the element is not drawn); Skipped (a label: the element is
// drawn unfiltered and the label listed).
struct FilterNone {};
struct FilterSkipped {
    std::string_view label;
};
using FilterConversion = std::variant<std::shared_ptr<const SvgFilter>, FilterNone, FilterSkipped>;

ColorMatrix identity_color_matrix();
ColorMatrix saturate_matrix(float s);
ColorMatrix hue_rotate_matrix(float degrees);
ColorMatrix luminance_to_alpha_matrix();

// The computed style of an element cascaded from the document root down.
SvgStyle compute_element_style(SvgContext& context, platform::XmlNode element);

FilterConversion convert_filter_element(SvgContext& context, platform::XmlNode filter,
                                        const std::optional<PathBounds>& box, const Transform& transform);

// A CSS filter function list ("blur(2px) drop-shadow(…)").
FilterConversion parse_filter_functions(SvgContext& context, std::string_view text,
                                        const std::optional<PathBounds>& box, const Transform& transform);

// --- The run -------------------------------------------------------------

inline constexpr uint64_t MAX_FILTER_RUN_PIXELS = 100000000;

// Premultiplied f32 pixels of the device filter region.
struct FilterImage {
    std::vector<std::array<float, 4>> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    FilterColorSpace color_space = FilterColorSpace::SRGB;

    FilterImage() = default;
    FilterImage(uint32_t w, uint32_t h, FilterColorSpace space)
        : pixels(size_t(w) * h, std::array<float, 4>{0, 0, 0, 0}), width(w), height(h), color_space(space) {}
};

// The layer filtered under the walk's base transform; the layer itself when
// the memory guard gives up.
SvgPixmap apply_svg_filter(SvgPixmap layer, const SvgFilter& filter, const Transform& base);

// What filter runs on the calling thread have done since it started.
struct FilterRunStats {
    uint64_t runs = 0;
    uint64_t runs_given_up = 0;
    uint64_t peak_stored_pixels = 0; // (stored results + 2) × region pixels
    uint64_t chunked_passes = 0;     // passes split into more than one chunk
    uint64_t stored_result_steps = 0; // named results held, summed after every primitive
};
FilterRunStats filter_run_stats();

} // namespace zand::preview
