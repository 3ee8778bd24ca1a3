/*
 * Turns an element and its subtree into render nodes appended to the caller's vector.
 * convert_svg_element applies the conversion limits, drops or labels elements that are not drawn,
 * reads effects and style, and sends the element to a converter by name. The converter fills a
 * local vector, which apply_element_effects then wraps in one group. Containers come back through
 * convert_children, so style and transform accumulate downwards while finished groups are
 * assembled upwards. The counters, id map and labels in SvgContext are shared by the whole
 * recursion.
 */
#include "zand-preview/svg/svg_convert.h"

#include "zand-i18n/cached_message.h"
#include "zand-preview/svg/filter/svg_filter.h"
#include "zand-preview/svg/paint/clip_mask.h"
#include "zand-preview/svg/svg_convert_parts.h"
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
// Unlike the silent names, these leave a skipped-feature label; the element they animate is still
// drawn from its static values.
constexpr std::array<std::string_view, 5> ANIMATION_NAMES{"set", "animate", "animateColor", "animateMotion",
                                                          "animateTransform"};

template <size_t N> bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

// Passes `depth` on unchanged: a caller that opens a new level adds the one itself. Text and
// comment nodes are ignored here.
void convert_children(SvgContext& context, XmlNode element, const SvgStyle& style, const Transform& transform,
                      std::vector<SvgNode>& out, uint32_t depth) {
    for (XmlNode child : element.children())
        if (child.is_element()) convert_svg_element(context, child, style, transform, out, depth);
}

namespace {

// Reached for every name the dispatch does not handle, so having no path is an ordinary outcome
// and leaves `out` untouched.
void convert_shape(SvgContext& context, XmlNode element, const SvgStyle& style, const ElementEffects& effects,
                   const Transform& transform, std::vector<SvgNode>& out) {
    std::optional<PathData> path = shape_to_path(element, context.viewport);
    if (!path || !style.visible) return;
    SvgPathNode node;
    // Measured before `transform` is applied and without the stroke width; fill and stroke paints
    // both get this same box.
    node.bounds = path_bounding_box(*path);
    // A line encloses no area, so its fill is not even resolved.
    if (element.local_name() != "line")
        if (std::optional<SvgPaint> paint =
                resolve_paint(context, style.fill, style.color, node.bounds, style.fill_opacity))
            node.fill = SvgFill{std::move(*paint), style.even_odd_fill};
    // A zero, negative or NaN width fails this comparison and gives no stroke.
    if (style.stroke_width > 0)
        if (std::optional<SvgPaint> paint =
                resolve_paint(context, style.stroke, style.color, node.bounds, style.stroke_opacity))
            node.stroke =
                SvgStroke{std::move(*paint), style.dashes,   style.stroke_width, style.miter_limit,
                          style.dash_offset, style.line_cap, style.line_join,    effects.non_scaling_stroke};
    // A shape with neither paint adds no node and does not count towards MAX_SVG_DRAWN.
    if (!node.fill && !node.stroke) return;
    ++context.drawn_count;
    node.segments = std::move(*path);
    node.transform = transform;
    node.stroke_first = style.stroke_first;
    out.push_back(SvgNode{std::move(node)});
}

} // namespace

// Takes the nodes by value and either moves them into one group or lets them go. A reference that
// finds no element of the right name is ignored, while a conversion that returns no value drops
// the whole element.
void apply_element_effects(SvgContext& context, const ElementEffects& effects, const Transform& transform,
                           std::vector<SvgNode> nodes, std::vector<SvgNode>& out) {
    // The order of the tests matters: the budget is charged only when there is a clip path, mask
    // or filter. Once it is refused, the nodes are still drawn with blend mode and opacity, but
    // without those three.
    if ((!effects.clip_path && !effects.mask && !effects.has_filter()) || !take_effect_budget(context)) {
        push_svg_group(out, effects.blend_mode, nullptr, nullptr, nullptr, std::move(nodes), effects.opacity);
        return;
    }
    // The nodes carry transforms that include the ancestors', so the inverse brings their box back
    // to the element's own coordinates. With a transform that has no inverse the box stays empty.
    std::optional<PathBounds> box;
    if (std::optional<Transform> inverse = transform.inverse()) box = nodes_bounding_box(nodes, *inverse);
    std::shared_ptr<const SvgClipPath> clip;
    if (effects.clip_path) {
        XmlNode element = find_element_by_id(context, *effects.clip_path);
        if (element && element.local_name() == "clipPath") {
            std::optional<std::shared_ptr<const SvgClipPath>> converted =
                convert_clip_path(context, element, transform, box, 0);
            // Two levels of result: an empty optional ends the element here, while a present
            // pointer is carried into the group.
            if (!converted) return;
            clip = std::move(*converted);
        }
    }
    std::shared_ptr<const SvgMask> mask;
    if (effects.mask) {
        XmlNode element = find_element_by_id(context, *effects.mask);
        if (element && element.local_name() == "mask") {
            std::optional<std::shared_ptr<const SvgMask>> converted = convert_mask(context, element, transform, box, 0);
            if (!converted) return;
            mask = std::move(*converted);
        }
    }
    std::shared_ptr<const SvgFilter> filter;
    std::optional<FilterConversion> conversion;
    if (const FilterReference* reference = std::get_if<FilterReference>(&effects.filter)) {
        XmlNode element = find_element_by_id(context, reference->id);
        if (element && element.local_name() == "filter")
            conversion = convert_filter_element(context, element, box, transform);
    } else if (const FilterFunctions* functions = std::get_if<FilterFunctions>(&effects.filter)) {
        conversion = parse_filter_functions(context, functions->text, box, transform);
    }
    // Three outcomes: FilterNone draws nothing, FilterSkipped records its label and draws the
    // nodes unfiltered, and otherwise the filter joins the group. With an unresolved reference
    // `conversion` is empty and the nodes are also drawn unfiltered.
    if (conversion) {
        if (std::holds_alternative<FilterNone>(*conversion)) return;
        if (const FilterSkipped* skipped = std::get_if<FilterSkipped>(&*conversion))
            record_skipped_feature(context, skipped->label);
        else
            filter = std::get<std::shared_ptr<const SvgFilter>>(std::move(*conversion));
    }
    push_svg_group(out, effects.blend_mode, std::move(clip), std::move(mask), std::move(filter), std::move(nodes),
                   effects.opacity);
}

void convert_svg_element(SvgContext& context, XmlNode element, const SvgStyle& parent_style,
                         const Transform& parent_transform, std::vector<SvgNode>& out, uint32_t depth) {
    // The root's children start at depth 0, so depths 0 to 24 are converted and 25 is cut off with
    // its subtree. The counters are compared with `>`, so an element met at exactly 200000 drawn
    // still goes ahead.
    if (depth >= MAX_SVG_CONTAINER_DEPTH || context.drawn_count > MAX_SVG_DRAWN ||
        context.element_count > MAX_SVG_ELEMENTS)
        return;
    // While effect_content_depth is above zero, each element also draws on the effect budget, and
    // a refusal drops it with its subtree.
    if (context.effect_content_depth > 0 && !take_effect_budget(context)) return;
    // Counted before the name tests, so silent and skipped elements use up the element limit too.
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
    // Elements without a namespace are accepted as SVG; those of a foreign one are dropped with
    // their subtree.
    if (!ns.empty() && ns != SVG_NAMESPACE) return;
    std::vector<Declaration> declarations = collect_declarations(context, element);
    ElementEffects effects = read_element_effects(declarations);
    // An undisplayed or fully transparent element ends here, before its style is computed or its
    // children are visited.
    if (!effects.display || !(effects.opacity > 0)) return;
    SvgStyle style = compute_style(context, declarations, parent_style);
    declarations.clear();
    // The element's own transform applies first, then the parent's: translate(10,0) inside
    // scale(2) takes x = 0 to 10 and then to 20.
    Transform transform = effects.transform.then(parent_transform);
    std::vector<SvgNode> nodes;
    if (name == "g" || name == "a") {
        convert_children(context, element, style, transform, nodes, depth + 1);
    } else if (name == "svg") {
        // On false not even an empty group is added.
        if (!convert_nested_svg(context, element, style, effects, transform, nodes, depth)) return;
    } else if (name == "use") {
        convert_use(context, element, style, transform, nodes, depth);
    } else if (name == "switch") {
        // At most one child of a `switch` is converted.
        if (XmlNode child = switch_child(element))
            convert_svg_element(context, child, style, transform, nodes, depth + 1);
    } else if (name == "image") {
        convert_image(context, element, style.visible, style.pixelated, transform, nodes);
    } else if (name == "text") {
        convert_text(context, element, style, effects, transform, nodes, depth);
    } else {
        convert_shape(context, element, style, effects, transform, nodes);
    }
    apply_element_effects(context, effects, transform, std::move(nodes), out);
}

} // namespace zand::preview
