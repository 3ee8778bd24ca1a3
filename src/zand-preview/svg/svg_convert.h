#pragma once
// Element tree conversion: one XML element with its subtree into render
// nodes, under the conversion limits, with the skipped-feature labels.

#include "zand-platform/xml/xml.h"
#include "zand-preview/svg/css/svg_style.h"
#include "zand-preview/svg/svg_context.h"
#include "zand-preview/svg/svg_tree.h"

#include <optional>
#include <vector>

namespace zand::preview {

void convert_svg_element(SvgContext& context, platform::XmlNode element, const SvgStyle& parent_style,
                         const Transform& parent_transform, std::vector<SvgNode>& out, uint32_t depth);

void convert_children(SvgContext& context, platform::XmlNode element, const SvgStyle& style,
                      const Transform& transform, std::vector<SvgNode>& out, uint32_t depth);

// A fill or stroke as a render paint, or no paint.
std::optional<SvgPaint> resolve_paint(SvgContext& context, const PaintSpec& spec, SvgColor current_color,
                                      const PathBounds& bounds, float opacity);

} // namespace zand::preview
