#pragma once
// Rendering an SvgDocument (or resampling a raster image) to a requested
// pixel size, and the pieces of the walk: coverage masks, paints, strokes,
// images and group compositing. Pixels stay premultiplied 8-bit words from
// the first fill to the final conversion.
//
// Any number of threads may render one document at once: the document is
// only read, and the pattern tile cache is per thread, emptied after each
// render.

#include "zand-platform/raster/raster.h"
#include "zand-preview/image/rgba_image.h"
#include "zand-preview/svg/render/svg_pixmap.h"
#include "zand-preview/svg/svg_document.h"

#include <memory>
#include <optional>
#include <span>
#include <variant>

namespace zand::preview {

// The image part of a Raster or Svg preview.
using PreviewPicture = std::variant<const RgbaImage*, const SvgDocument*>;

// Exactly max(width, 1) × max(height, 1) straight-alpha pixels.
RgbaImage render_preview_image(PreviewPicture picture, uint32_t width, uint32_t height);

// The transform that fits the document's view box into W × H (at least 1).
Transform svg_fit_transform(const SvgDocument& document, uint32_t width, uint32_t height);
// The same for an area of any size: a picture zoomed from its intrinsic size
// fits into (width × zoom, height × zoom), which whole pixels may not match.
Transform svg_fit_transform_to_area(const SvgDocument& document, float width, float height);

// The document drawn under `base` on a W × H canvas (at least 1), as straight
// RGBA; this thread's pattern tiles are released afterwards.
RgbaImage render_svg_document(const SvgDocument& document, const Transform& base, uint32_t width,
                              uint32_t height);

void render_svg_nodes(std::span<const SvgNode> nodes, SvgPixmap& target, const Transform& base);

// Premultiplied words to straight RGBA bytes.
RgbaImage unpremultiply_pixmap(const SvgPixmap& pixmap);

// Device coordinates are clamped to ±8,192 (a NaN stays NaN).
inline constexpr float MAX_DEVICE_COORDINATE = 8192.0f;
std::vector<platform::RasterSegment> transform_path_commands(const PathData& path,
                                                             const Transform& transform);

// Coverage of the style for a target of this size; a placement larger than
// max(4 × target area, 1,048,576) pixels becomes the target itself. Empty
// once the render's coverage budget is spent (below).
platform::CoverageMask render_coverage_mask(std::span<const platform::RasterSegment> device_path,
                                            const platform::RasterStyle& style, uint32_t target_width,
                                            uint32_t target_height);

void paint_coverage_mask(SvgPixmap& target, const platform::CoverageMask& mask, const SvgPaint& paint,
                         const Transform& device_transform);

void stroke_path_node(const SvgPathNode& node, const Transform& device_transform,
                      std::span<const platform::RasterSegment> device_path, SvgPixmap& target);

void draw_image_node(const SvgImageNode& node, const Transform& device_transform, SvgPixmap& target);

// The size a smooth image is shrunk to before sampling under this device
// transform, when it is.
std::optional<std::pair<uint32_t, uint32_t>>
image_preshrink_size(uint32_t width, uint32_t height, const Transform& device_transform, bool pixelated);

// Straight bytes at clamped (i, j) as premultiplied f32 on the 0..255 scale.
std::array<float, 4> sample_image_premultiplied(const RgbaImage& image, int64_t i, int64_t j);

// The coverage pixels one render may make over all its masks (layers and
// pattern tiles included): 1,024 times the picture's area, and never less
// than for a picture of 256 × 256. Without it 200,000 shapes each the size of
// the picture keep a render busy for minutes; masks past it cover nothing.
inline constexpr uint64_t RENDER_COVERAGE_PER_PIXEL = 1024;
inline constexpr uint64_t MIN_RENDER_COVERAGE_AREA = 65536;
uint64_t render_coverage_budget(uint32_t width, uint32_t height);

// Gives the calling thread's render in progress its coverage budget, lifted
// again when the scope ends; outside one, masks are not counted against any.
class RenderCoverageScope {
  public:
    RenderCoverageScope(uint32_t width, uint32_t height);
    ~RenderCoverageScope();
    RenderCoverageScope(const RenderCoverageScope&) = delete;
    RenderCoverageScope& operator=(const RenderCoverageScope&) = delete;
};

// The colour-table entry for a point in gradient space.
uint8_t gradient_entry(const SvgGradient& gradient, float px, float py);

// The longest a stroke's dash pattern may repeat along a path before the
// stroke is drawn solid.
inline constexpr double MAX_DASH_PERIODS = 1000000.0;
// Whether dashes (already scaled to device pixels) repeat at most that often
// along the device path, measured by its lines and control polygons.
bool dash_pattern_usable(std::span<const platform::RasterSegment> device_path,
                         std::span<const float> scaled_dashes);

// What rendering on the calling thread has done since the thread started:
// the limits show in these counters.
struct SvgRenderStats {
    uint64_t masks_rendered = 0;
    uint64_t largest_mask_pixels = 0;
    uint64_t dash_patterns_dropped = 0;
    uint64_t layers_created = 0;
    uint64_t masks_over_coverage_budget = 0; // left empty: the render's budget was spent
};
SvgRenderStats svg_render_stats();
SvgRenderStats& svg_render_stats_mut();

// The pattern tile cache of the calling thread.
inline constexpr size_t MAX_TILE_CACHE_BYTES = size_t(256) << 20;
struct PatternTileStats {
    uint64_t tiles_rendered = 0; // since the thread started
    size_t cached_bytes = 0;
    size_t peak_cached_bytes = 0; // since the thread started
};
PatternTileStats pattern_tile_stats();

} // namespace zand::preview
