#include "zand-preview/svg/svg_convert.h"

#include "zand-i18n/cached_message.h"
#include "zand-preview/svg/svg_effects.h"
#include "zand-preview/svg/syntax/svg_numbers.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zand::preview {

using platform::XmlNode;

namespace {

// Elements used only by reference, or never drawn.
constexpr std::array<std::string_view, 21> SILENT_NAMES{
    "defs",    "stop",     "desc",     "mask",      "font",          "view",           "style",
    "title",   "glyph",    "symbol",   "marker",    "filter",        "script",         "cursor",
    "pattern", "metadata", "clipPath", "font-face", "missing-glyph", "linearGradient", "radialGradient",
};
constexpr std::array<std::string_view, 5> ANIMATION_NAMES{"set", "animate", "animateColor", "animateMotion",
                                                          "animateTransform"};

template <size_t N> bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

std::optional<SvgPaint> resolve_paint(SvgContext& context, const PaintSpec& spec, SvgColor current_color,
                                      const PathBounds& bounds, float opacity) {
    if (std::holds_alternative<PaintNone>(spec.value)) return std::nullopt;
    if (const PaintUrl* url = std::get_if<PaintUrl>(&spec.value)) {
        XmlNode target = find_element_by_id(context, url->id);
        std::string_view name = target ? target.local_name() : std::string_view();
        // Gradients and patterns are not converted yet: they give no paint.
        if (name == "linearGradient" || name == "radialGradient" || name == "pattern") return std::nullopt;
        return resolve_paint(context, *url->fallback, current_color, bounds, opacity);
    }
    SvgColor color = std::holds_alternative<PaintCurrentColor>(spec.value) ? current_color
                                                                           : std::get<SvgColor>(spec.value);
    float alpha = round_half_away(float(color.a) * opacity);
    color.a = std::isnan(alpha) ? 0 : uint8_t(std::clamp(alpha, 0.0f, 255.0f));
    if (color.a == 0) return std::nullopt;
    return SvgPaint{color};
}

void convert_children(SvgContext& context, XmlNode element, const SvgStyle& style, const Transform& transform,
                      std::vector<SvgNode>& out, uint32_t depth) {
    for (XmlNode child : element.children())
        if (child.is_element()) convert_svg_element(context, child, style, transform, out, depth);
}

namespace {

void convert_shape(SvgContext& context, XmlNode element, const SvgStyle& style, const ElementEffects& effects,
                   const Transform& transform, std::vector<SvgNode>& out) {
    std::optional<PathData> path = shape_to_path(element, context.viewport);
    if (!path || !style.visible) return;
    SvgPathNode node;
    node.bounds = path_bounding_box(*path);
    if (element.local_name() != "line")
        if (std::optional<SvgPaint> paint =
                resolve_paint(context, style.fill, style.color, node.bounds, style.fill_opacity))
            node.fill = SvgFill{std::move(*paint), style.even_odd_fill};
    if (style.stroke_width > 0)
        if (std::optional<SvgPaint> paint =
                resolve_paint(context, style.stroke, style.color, node.bounds, style.stroke_opacity))
            node.stroke =
                SvgStroke{std::move(*paint), style.dashes,   style.stroke_width, style.miter_limit,
                          style.dash_offset, style.line_cap, style.line_join,    effects.non_scaling_stroke};
    if (!node.fill && !node.stroke) return;
    ++context.drawn_count;
    node.segments = std::move(*path);
    node.transform = transform;
    node.stroke_first = style.stroke_first;
    out.push_back(SvgNode{std::move(node)});
}

} // namespace

void convert_svg_element(SvgContext& context, XmlNode element, const SvgStyle& parent_style,
                         const Transform& parent_transform, std::vector<SvgNode>& out, uint32_t depth) {
    if (depth >= MAX_SVG_CONTAINER_DEPTH || context.drawn_count > MAX_SVG_DRAWN ||
        context.element_count > MAX_SVG_ELEMENTS)
        return;
    // Mask and pattern content take from the effect budget; neither is
    // converted yet, so the depth stays 0.
    ++context.element_count;
    std::string_view name = element.local_name();
    if (listed(SILENT_NAMES, name)) return;
    if (listed(ANIMATION_NAMES, name)) {
        record_skipped_feature(context, ZAND_CACHED_MESSAGE("preview-svg-missing-animation"));
        return;
    }
    if (name == "foreignObject") {
        record_skipped_feature(context, ZAND_CACHED_MESSAGE("preview-svg-missing-foreign-object"));
        return;
    }
    std::string_view ns = element.namespace_uri();
    if (!ns.empty() && ns != SVG_NAMESPACE) return;
    std::vector<Declaration> declarations = collect_declarations(context.style_sheet, element);
    ElementEffects effects = read_element_effects(declarations);
    if (!effects.display || !(effects.opacity > 0)) return;
    SvgStyle style = compute_style(context, declarations, parent_style);
    declarations.clear();
    Transform transform = effects.transform.then(parent_transform);
    std::vector<SvgNode> nodes;
    if (name == "g" || name == "a") {
        convert_children(context, element, style, transform, nodes, depth + 1);
    } else if (name == "svg" || name == "use" || name == "switch" || name == "image" || name == "text") {
        // Not converted yet.
    } else {
        convert_shape(context, element, style, effects, transform, nodes);
    }
    // Clip paths, masks and filters are not converted yet: the content is
    // drawn without them.
    push_svg_group(out, effects.blend_mode, nullptr, nullptr, nullptr, std::move(nodes), effects.opacity);
}

} // namespace zand::preview
