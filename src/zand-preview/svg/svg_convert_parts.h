#pragma once
// The element converters that convert_svg_element dispatches to: references
// (`use`, `symbol`, nested `svg`, `switch`), images and text, and the
// finishing that wraps an element's nodes with its effects.

#include "zand-preview/svg/svg_convert.h"
#include "zand-preview/svg/svg_effects.h"

#include <string>
#include <vector>

namespace zand::preview {

void convert_use(SvgContext& context, platform::XmlNode use, const SvgStyle& style, const Transform& transform,
                 std::vector<SvgNode>& out, uint32_t depth);

void convert_viewport(SvgContext& context, platform::XmlNode element, const SvgStyle& style, bool overflow_visible,
                      const Transform& transform, float x, float y, float width, float height,
                      std::vector<SvgNode>& out, uint32_t depth);

// False when the nested `svg` has no area (nothing at all is drawn).
bool convert_nested_svg(SvgContext& context, platform::XmlNode svg, const SvgStyle& style,
                        const ElementEffects& effects, const Transform& transform, std::vector<SvgNode>& out,
                        uint32_t depth);

platform::XmlNode switch_child(platform::XmlNode element);

// The element's effects (clip path, mask, filter, opacity, blend mode)
// around its nodes, appended to `out`.
void apply_element_effects(SvgContext& context, const ElementEffects& effects, const Transform& transform,
                           std::vector<SvgNode> nodes, std::vector<SvgNode>& out);

std::string percent_decode_reference(std::string_view text);
// Both base64 alphabets, white space skipped, '=' ends; none on any other byte.
std::optional<std::string> decode_base64(std::string_view text);

void convert_image(SvgContext& context, platform::XmlNode element, bool visible, bool pixelated,
                   const Transform& transform, std::vector<SvgNode>& out);

// The attribute's lengths split at tab, line feed, space and comma; items
// that do not parse are left out.
std::vector<float> parse_length_list(platform::XmlNode element, std::string_view name, float reference);

void convert_text(SvgContext& context, platform::XmlNode element, const SvgStyle& style,
                  const ElementEffects& effects, const Transform& transform, std::vector<SvgNode>& out,
                  uint32_t depth);

} // namespace zand::preview
