#pragma once
// Clip paths and masks: the records a group carries, their conversion from
// `clipPath` and `mask` elements, their 8-bit coverage at render time, the
// object bounding box their units refer to, and the effect and filter
// budgets that bound how much effect work one document may cause.

#include "zand-platform/xml/xml.h"
#include "zand-preview/svg/render/svg_pixmap.h"
#include "zand-preview/svg/svg_context.h"
#include "zand-preview/svg/svg_tree.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zand::preview {

struct SvgClipShape {
    PathData segments;   // in the shape's own coordinates
    Transform transform; // to document space
    bool even_odd = false;
};

// Empty shapes hide everything the clip path clips.
struct SvgClipPath {
    std::vector<SvgClipShape> shapes;
    std::shared_ptr<const SvgClipPath> nested; // intersected
};

struct SvgMask {
    std::vector<SvgNode> nodes;                // transforms lead to document space
    std::shared_ptr<const SvgClipPath> region; // never null
    std::shared_ptr<const SvgMask> nested;
    bool luminance = true;
};

inline constexpr uint32_t MAX_EFFECT_USES = 3000;
inline constexpr uint32_t MAX_FILTER_USES = 300;

// True while the document's budget admits one more use; a refusal lists
// "too many clips, masks, patterns and filters" once.
bool take_effect_budget(SvgContext& context);
bool take_filter_budget(SvgContext& context);

// The box of the nodes' local boxes mapped by (node transform, then
// `transform`); none when no node has one.
std::optional<PathBounds> nodes_bounding_box(std::span<const SvgNode> nodes, const Transform& transform);

// A rectangle (non-zero rule) under `transform`.
std::shared_ptr<const SvgClipPath> viewport_clip_path(float x, float y, float width, float height,
                                                      const Transform& transform);

// None: the referencing element is not drawn. Cycles and depth above 4 give
// an empty clip path (hides everything).
std::optional<std::shared_ptr<const SvgClipPath>>
convert_clip_path(SvgContext& context, platform::XmlNode clip_path, const Transform& ctm,
                  const std::optional<PathBounds>& box, uint32_t depth);

// None: the referencing element is not drawn (a nested mask is dropped).
std::optional<std::shared_ptr<const SvgMask>> convert_mask(SvgContext& context, platform::XmlNode mask,
                                                           const Transform& ctm,
                                                           const std::optional<PathBounds>& box,
                                                           uint32_t depth);

using Coverage = std::vector<uint8_t>; // width × height bytes, 255 keeps

Coverage build_clip_coverage(const SvgClipPath& clip, const Transform& base, uint32_t width, uint32_t height);
Coverage build_mask_coverage(const SvgMask& mask, const Transform& base, uint32_t width, uint32_t height);
// Inside the layer's dirty rectangle each channel is scaled by its byte.
void multiply_layer_by_coverage(SvgPixmap& layer, const Coverage& coverage);

} // namespace zand::preview
