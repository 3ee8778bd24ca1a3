#pragma once
// The render tree: what conversion makes of an SVG document and what the
// renderer walks. Everything is in final numeric form and read-only once
// built; records several nodes may share are reference-counted, so one tree
// may be rendered by several threads at once.

#include "zand-preview/image/rgba_image.h"
#include "zand-preview/svg/css/svg_style.h"
#include "zand-preview/svg/syntax/svg_path.h"
#include "zand-preview/svg/syntax/svg_transform.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace zand::preview {

// Effect records of clip paths, masks (paint/clip_mask.h) and filters
// (filter/svg_filter.h).
struct SvgClipPath;
struct SvgMask;
struct SvgFilter;

// 256 premultiplied RGBA8 words (R in the low byte); entry i is the colour
// at offset i / 255 with the paint's opacity in it.
using GradientColorTable = std::array<uint32_t, 256>;

enum class SpreadMethod : uint8_t { Pad = 0, Reflect = 1, Repeat = 2 };

struct SvgGradient {
    bool radial = false;
    // Linear: x1, y1, x2, y2, 0, 0; radial: cx, cy, r, fx, fy, fr.
    std::array<float, 6> geometry{};
    Transform transform; // gradient space to the element's user space
    std::shared_ptr<const GradientColorTable> colors;
    SpreadMethod spread = SpreadMethod::Pad;
};

struct SvgNode;

struct SvgPattern {
    std::vector<SvgNode> nodes; // their transforms lead to tile space
    float tile_width = 1;
    float tile_height = 1;
    Transform transform; // tile space to the element's user space
    float opacity = 1;
};

// Solid colours have straight alpha with the paint opacity in it.
using SvgPaint =
    std::variant<SvgColor, std::shared_ptr<const SvgGradient>, std::shared_ptr<const SvgPattern>>;

struct SvgFill {
    SvgPaint paint;
    bool even_odd = false;
};

struct SvgStroke {
    SvgPaint paint;
    std::shared_ptr<const std::vector<float>> dashes; // empty: solid
    float width = 1;                                  // > 0
    float miter_limit = 4;                            // >= 1
    float dash_offset = 0;
    LineCap line_cap = LineCap::Butt;
    LineJoin line_join = LineJoin::Miter;
    bool non_scaling = false;
};

struct PathBounds {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PathBounds&) const = default;
};

struct SvgPathNode {
    PathData segments;
    std::optional<SvgFill> fill;
    std::optional<SvgStroke> stroke;
    PathBounds bounds;
    Transform transform; // user space to document space
    bool stroke_first = false;
};

struct SvgGroupNode {
    std::vector<SvgNode> children;
    std::shared_ptr<const SvgClipPath> clip_path;
    std::shared_ptr<const SvgMask> mask;
    std::shared_ptr<const SvgFilter> filter;
    float opacity = 1;
    uint8_t blend_mode = 0;
};

struct SvgImageNode {
    std::shared_ptr<const RgbaImage> image;
    Transform transform; // image pixels to document space
    bool pixelated = false;
};

struct SvgNode {
    std::variant<SvgPathNode, SvgGroupNode, SvgImageNode> value;
};

// The only way converted children enter a node list: effect-free groups
// dissolve, a lone single-paint solid path takes the opacity into its alpha.
void push_svg_group(std::vector<SvgNode>& out, uint8_t blend_mode,
                    std::shared_ptr<const SvgClipPath> clip_path, std::shared_ptr<const SvgMask> mask,
                    std::shared_ptr<const SvgFilter> filter, std::vector<SvgNode> children, float opacity);

// The box of every point of every segment, control points included.
PathBounds path_bounding_box(const PathData& segments);

} // namespace zand::preview
