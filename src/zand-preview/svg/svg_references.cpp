// `use` and `symbol`, nested viewports and `switch`.

#include "zand-preview/svg/paint/clip_mask.h"
#include "zand-preview/svg/svg_convert_parts.h"
#include "zand-preview/svg/syntax/aspect_ratio.h"
#include "zand-preview/svg/syntax/svg_numbers.h"

#include <algorithm>
#include <cmath>

namespace zand::preview {

using platform::XmlNode;

namespace {

// Walks up the parent links from element, so it is true for element itself and for each enclosing
// node. A null candidate is never matched, because the loop stops at the null parent of the root.
bool is_ancestor_or_self(XmlNode candidate, XmlNode element) {
    for (XmlNode n = element; n; n = n.parent())
        if (n == candidate) return true;
    return false;
}

} // namespace

// Converts the referenced element as if it stood in the place of the use. An unresolved or
// recursive reference adds nothing to out and reports no error.
void convert_use(SvgContext& context, XmlNode use, const SvgStyle& style, const Transform& transform,
                 std::vector<SvgNode>& out, uint32_t depth) {
    std::optional<std::string_view> id = href_fragment(use);
    XmlNode target = id ? find_element_by_id(context, *id) : XmlNode();
    if (!target) return;
    // Two guards against endless recursion. The stack catches loops through other uses, such as A
    // using B whose content uses A again. The ancestor test catches a use placed inside its own
    // target, which was reached by normal traversal and so is not on the stack.
    if (std::find(context.use_stack.begin(), context.use_stack.end(), target) != context.use_stack.end() ||
        is_ancestor_or_self(target, use))
        return;
    ViewportSize vp = context.viewport;
    // The offset applies before the outer transform: x="10" under a scale of 2 moves the target by
    // 20.
    Transform placed = Transform::translate(length_attribute(use, "x", vp.width), length_attribute(use, "y", vp.height))
                           .then(transform);
    // Must be matched by the pop at the end, so nothing in between may return early.
    context.use_stack.push_back(target);
    if (target.local_name() != "symbol") {
        convert_svg_element(context, target, style, placed, out, depth + 1);
    } else {
        // The use's own size wins over the symbol's. If neither has the attribute, or the chosen
        // one is unreadable, the size is that of the current viewport.
        float width = length_attribute_or(use, target, "width", vp.width);
        float height = length_attribute_or(use, target, "height", vp.height);
        std::vector<Declaration> declarations = collect_declarations(context, target);
        ElementEffects effects = read_element_effects(declarations);
        // An empty size or a hidden symbol draws nothing, yet still has to reach the pop below.
        if (width > 0 && height > 0 && effects.display) {
            SvgStyle symbol_style = compute_style(context, declarations, style);
            Transform symbol_transform = effects.transform.then(placed);
            std::vector<SvgNode> nodes;
            // The origin is 0, 0 because placed already holds the x and y of the use.
            convert_viewport(context, target, symbol_style, effects.overflow_visible, symbol_transform, 0, 0, width,
                             height, nodes, depth);
            apply_element_effects(context, effects, symbol_transform, std::move(nodes), out);
        }
    }
    context.use_stack.pop_back();
}

// Maps the content of element into the rectangle x, y, width, height, given in the coordinates
// that transform starts from. The children become one group, which push_svg_group dissolves when
// there is no clip.
void convert_viewport(SvgContext& context, XmlNode element, const SvgStyle& style, bool overflow_visible,
                      const Transform& transform, float x, float y, float width, float height,
                      std::vector<SvgNode>& out, uint32_t depth) {
    Transform viewport_transform = Transform::translate(x, y);
    ViewportSize reference{width, height};
    if (std::optional<ViewBox> vb = parse_view_box(element)) {
        BoxFit f = fit_to_box(parse_aspect_ratio(element.attribute("preserveAspectRatio")), width, height,
                              vb->width, vb->height);
        // Scales first, then shifts so that the view box corner lands on the aligned corner of the
        // rectangle. With viewBox "10 10 50 50" in a 100 × 100 box at 0, 0 the scale is 2 and the
        // offset is 0 + 0 - 10 * 2 = -20, so the point 10, 10 maps to 0, 0.
        viewport_transform = {f.sx, 0, 0, f.sy, x + f.tx - vb->x * f.sx, y + f.ty - vb->y * f.sy};
        reference = {vb->width, vb->height};
    }
    ViewportSize saved = context.viewport;
    // Percentages in the children resolve against this size, in view box units if there is a view
    // box. The old value must come back afterwards, or later siblings would resolve against the
    // wrong viewport.
    context.viewport = reference;
    std::vector<SvgNode> nodes;
    convert_children(context, element, style, viewport_transform.then(transform), nodes, depth + 1);
    context.viewport = saved;
    std::shared_ptr<const SvgClipPath> clip;
    // The rectangle lies outside the view box mapping, so the clip takes transform alone and not
    // viewport_transform.
    if (!overflow_visible) clip = viewport_clip_path(x, y, width, height, transform);
    push_svg_group(out, 0, std::move(clip), nullptr, nullptr, std::move(nodes), 1);
}

// Returns false, with out untouched, if the element has no positive area. The position and size
// percentages use the outer viewport, which is still current here.
bool convert_nested_svg(SvgContext& context, XmlNode svg, const SvgStyle& style, const ElementEffects& effects,
                        const Transform& transform, std::vector<SvgNode>& out, uint32_t depth) {
    ViewportSize vp = context.viewport;
    float x = length_attribute(svg, "x", vp.width), y = length_attribute(svg, "y", vp.height);
    float width = length_attribute_or(svg, XmlNode(), "width", vp.width);
    float height = length_attribute_or(svg, XmlNode(), "height", vp.height);
    // Written as negated comparisons so that NaN is refused as well.
    if (!(width > 0) || !(height > 0)) return false;
    convert_viewport(context, svg, style, effects.overflow_visible, transform, x, y, width, height, out, depth);
    return true;
}

// Picks the first child element whose conditions pass, or a null node if there is none. A
// non-empty requiredExtensions rules a child out, while requiredFeatures does so whatever its
// value.
XmlNode switch_child(XmlNode element) {
    for (XmlNode child : element.children()) {
        if (!child.is_element()) continue;
        std::optional<std::string_view> extensions = child.attribute("requiredExtensions");
        if (extensions && !extensions->empty()) continue;
        if (child.attribute("requiredFeatures")) continue;
        return child;
    }
    return XmlNode();
}

} // namespace zand::preview
