/*
 * Clipping and masking run in two stages: clip path and mask elements become shape and node
 * records whose transforms lead to document space, and these are later rasterised into byte grids
 * that scale a layer's pixels. Conversion relies on state in the context: the use stack breaks
 * reference cycles, so each push needs its matching pop, and the effect budget bounds the work.
 * Rendering takes the finished records plus a base transform from document space to the pixel
 * grid. A nested clip or mask stays a linked record and is multiplied in last.
 */
#include "zand-preview/svg/paint/clip_mask.h"

#include "zand-i18n/cached_message.h"
#include "zand-preview/svg/filter/svg_filter.h"
#include "zand-preview/svg/render/svg_render.h"
#include "zand-preview/svg/svg_convert.h"
#include "zand-preview/svg/svg_effects.h"
#include "zand-preview/svg/syntax/svg_numbers.h"

#include <algorithm>
#include <cmath>

namespace zand::preview {

using platform::XmlNode;

namespace {

// The counter stops at limit + 1, so repeated refusals can't wrap it round to an admitting value.
// With a limit of 300, the 300th call raises it to 300 and passes, the 301st raises it to 301 and
// is refused, and later calls leave it there.
bool take_budget(SvgContext& context, uint32_t& uses, uint32_t limit) {
    if (uses <= limit) ++uses;
    if (uses <= limit) return true;
    record_skipped_feature(context, ZAND_CACHED_MESSAGE("preview-svg-missing-too-many-effects"));
    return false;
}

bool on_stack(const SvgContext& context, XmlNode element) {
    return std::find(context.use_stack.begin(), context.use_stack.end(), element) != context.use_stack.end();
}

// The box starts inverted, with minimum above maximum, so the first point added sets all four
// sides. While `any` is false the sides are still infinite and must not be read.
struct Box {
    float min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
    bool any = false;
    void add(const Transform& m, float x, float y) {
        float px, py;
        m.apply(x, y, px, py);
        // A point with one NaN coordinate is dropped whole, so `any` stays false when no point
        // could be placed.
        if (std::isnan(px) || std::isnan(py)) return;
        min_x = std::min(min_x, px);
        max_x = std::max(max_x, px);
        min_y = std::min(min_y, py);
        max_y = std::max(max_y, py);
        any = true;
    }
    // All four corners are mapped because a rotation or skew can make any of them the extreme one.
    void add_rect(const Transform& m, float x, float y, float w, float h) {
        add(m, x, y);
        add(m, x + w, y);
        add(m, x, y + h);
        add(m, x + w, y + h);
    }
};

// Transforms of nodes inside a group are not relative to that group, so the recursion hands
// `transform` down unchanged. An image counts with its full pixel size, because its own transform
// starts from pixel units.
void box_of(std::span<const SvgNode> nodes, const Transform& transform, Box& box) {
    for (const SvgNode& node : nodes) {
        if (const SvgPathNode* path = std::get_if<SvgPathNode>(&node.value)) {
            const PathBounds& b = path->bounds;
            box.add_rect(path->transform.then(transform), b.x, b.y, b.width, b.height);
        } else if (const SvgImageNode* image = std::get_if<SvgImageNode>(&node.value)) {
            box.add_rect(image->transform.then(transform), 0, 0, float(image->image->width),
                         float(image->image->height));
        } else {
            box_of(std::get<SvgGroupNode>(node.value).children, transform, box);
        }
    }
}

// Maps the unit square onto the box: for a box at 10,20 sized 100 by 50, the point 0.5,0.5 lands
// on 60,45.
Transform box_transform(const PathBounds& b) {
    return Transform{b.width, 0, 0, b.height, b.x, b.y};
}

// Bounding box units need two positive sides to scale by. The box of a horizontal line has height
// 0 and is refused, and a NaN side fails the comparison too.
bool usable(const std::optional<PathBounds>& box) {
    return box && box->width > 0 && box->height > 0;
}

std::optional<float> fraction_attribute(XmlNode element, std::string_view name) {
    std::optional<std::string_view> v = element.attribute(name);
    return v ? parse_fraction(*v) : std::nullopt;
}

// Appends the outline of one child to `shapes`, with `k` mapping the child's parent space to
// document space. A `use` recurses into its target with its own style as the parent style, so
// inherited properties such as the clip rule reach the target.
void add_clip_child(SvgContext& context, XmlNode child, const SvgStyle& parent_style, const Transform& k,
                    std::vector<SvgClipShape>& shapes, uint32_t use_depth) {
    // Charged before any style work, and again for each target a `use` expands, so a small
    // document whose references multiply still hits the limit.
    if (!take_effect_budget(context)) return;
    std::vector<Declaration> declarations = collect_declarations(context, child);
    ElementEffects effects = read_element_effects(declarations);
    if (!effects.display) return;
    SvgStyle style = compute_style(context, declarations, parent_style);
    if (!style.visible) return;
    std::string_view name = child.local_name();
    if (name == "use") {
        if (use_depth >= 24) return;
        std::optional<std::string_view> id = href_fragment(child);
        XmlNode target = id ? find_element_by_id(context, *id) : XmlNode();
        if (!target || on_stack(context, target)) return;
        // The x,y offset applies first, inside the `use` element's own transform, and `k` applies
        // last. Swapping the first two would leave the offset unscaled and unrotated.
        Transform t = Transform::translate(length_attribute(child, "x", context.viewport.width),
                                           length_attribute(child, "y", context.viewport.height))
                          .then(effects.transform)
                          .then(k);
        // The target stays on the stack while it is expanded, so a `use` that leads back to it is
        // caught by the on_stack test above.
        context.use_stack.push_back(target);
        add_clip_child(context, target, style, t, shapes, use_depth + 1);
        context.use_stack.pop_back();
        return;
    }
    if (name == "text") {
        record_skipped_feature(context, ZAND_CACHED_MESSAGE("preview-svg-missing-clip-text"));
        return;
    }
    std::optional<PathData> path = shape_to_path(child, context.viewport);
    if (!path) return;
    shapes.push_back(SvgClipShape{std::move(*path), effects.transform.then(k), style.even_odd_clip});
}

} // namespace

bool take_effect_budget(SvgContext& context) {
    return take_budget(context, context.effect_uses, MAX_EFFECT_USES);
}

bool take_filter_budget(SvgContext& context) {
    return take_budget(context, context.filter_uses, MAX_FILTER_USES);
}

// A flat result, such as one from a single horizontal line, is still returned with a zero side;
// code that scales by the box has to test for that.
std::optional<PathBounds> nodes_bounding_box(std::span<const SvgNode> nodes, const Transform& transform) {
    Box box;
    box_of(nodes, transform, box);
    if (!box.any) return std::nullopt;
    return PathBounds{box.min_x, box.min_y, box.max_x - box.min_x, box.max_y - box.min_y};
}

// The corners are stored untransformed and mapped at render time, so under a rotation the clip is
// the turned rectangle and not its upright bounding box.
std::shared_ptr<const SvgClipPath> viewport_clip_path(float x, float y, float width, float height,
                                                      const Transform& transform) {
    auto clip = std::make_shared<SvgClipPath>();
    clip->shapes.push_back(SvgClipShape{{PathSegment::move_to(x, y), PathSegment::line_to(x + width, y),
                                         PathSegment::line_to(x + width, y + height),
                                         PathSegment::line_to(x, y + height), PathSegment::close()},
                                        transform,
                                        false});
    return clip;
}

std::optional<std::shared_ptr<const SvgClipPath>> convert_clip_path(SvgContext& context, XmlNode element,
                                                                    const Transform& ctm,
                                                                    const std::optional<PathBounds>& box,
                                                                    uint32_t depth) {
    // An empty clip path rasterises to zero coverage everywhere, so a clip path that refers to
    // itself hides what it clips.
    if (depth > 4 || on_stack(context, element)) return std::make_shared<const SvgClipPath>();
    Transform b = Transform::identity();
    if (element.attribute("clipPathUnits") == std::optional<std::string_view>("objectBoundingBox")) {
        if (!usable(box)) return std::nullopt;
        b = box_transform(*box);
    }
    // There is no return between this push and the pop at the end. Any exit added in between has
    // to pop as well, or the element would look like a cycle to later references.
    context.use_stack.push_back(element);
    ElementEffects effects = element_effects_of(context, element);
    // The clip path's own transform acts before the box scaling, so with objectBoundingBox units a
    // translation by 0.5 moves the shapes by half the box.
    Transform k = effects.transform.then(b).then(ctm);
    SvgStyle style = compute_element_style(context, element);
    auto clip = std::make_shared<SvgClipPath>();
    for (XmlNode child : element.children())
        if (child.is_element()) add_clip_child(context, child, style, k, clip->shapes, 0);
    if (effects.clip_path) {
        XmlNode nested = find_element_by_id(context, *effects.clip_path);
        if (nested && nested.local_name() == "clipPath") {
            std::optional<std::shared_ptr<const SvgClipPath>> inner =
                convert_clip_path(context, nested, ctm, box, depth + 1);
            if (inner) clip->nested = std::move(*inner);
        }
    }
    context.use_stack.pop_back();
    return std::shared_ptr<const SvgClipPath>(std::move(clip));
}

// Builds the region rectangle, the content nodes and the optional nested mask. Unlike a clip path,
// a cycle or excess depth gives none here, so a mask that names itself simply loses the nested
// part.
std::optional<std::shared_ptr<const SvgMask>> convert_mask(SvgContext& context, XmlNode element,
                                                           const Transform& ctm,
                                                           const std::optional<PathBounds>& box, uint32_t depth) {
    if (depth > 4 || on_stack(context, element)) return std::nullopt;
    bool user_units = element.attribute("maskUnits") == std::optional<std::string_view>("userSpaceOnUse");
    Transform b = Transform::identity();
    float x, y, w, h;
    ViewportSize vp = context.viewport;
    if (user_units) {
        // Missing and unparsable lengths both fall back to a share of the viewport. At a viewport
        // width of 400, x becomes -40 and the width 480, a margin of one tenth on either side.
        auto get = [&](std::string_view name, float reference, float fallback) {
            std::optional<std::string_view> v = element.attribute(name);
            std::optional<float> l = v ? parse_length(*v, reference) : std::nullopt;
            return l.value_or(fallback * reference);
        };
        x = get("x", vp.width, -0.1f);
        y = get("y", vp.height, -0.1f);
        w = get("width", vp.width, 1.2f);
        h = get("height", vp.height, 1.2f);
    } else {
        if (!usable(box)) return std::nullopt;
        b = box_transform(*box);
        x = fraction_attribute(element, "x").value_or(-0.1f);
        y = fraction_attribute(element, "y").value_or(-0.1f);
        w = fraction_attribute(element, "width").value_or(1.2f);
        h = fraction_attribute(element, "height").value_or(1.2f);
    }
    auto mask = std::make_shared<SvgMask>();
    // A region without positive size becomes an empty clip path, which keeps `region` non-null and
    // makes the whole mask zero.
    mask->region = w > 0 && h > 0 ? viewport_clip_path(x, y, w, h, b.then(ctm)) : std::make_shared<const SvgClipPath>();
    context.use_stack.push_back(element);
    bool content_box = element.attribute("maskContentUnits") == std::optional<std::string_view>("objectBoundingBox");
    // Content units are chosen independently of the region's units, so a mask with a user space
    // region can get here without a usable box. Its nodes then stay empty and the mask hides
    // everything.
    if (!content_box || usable(box)) {
        Transform d = content_box ? box_transform(*box) : Transform::identity();
        SvgStyle style = compute_element_style(context, element);
        // The depth is raised just for converting the content and must be lowered again before
        // anything else is converted.
        ++context.effect_content_depth;
        convert_children(context, element, style, d.then(ctm), mask->nodes, 1);
        --context.effect_content_depth;
    }
    ElementEffects effects = element_effects_of(context, element);
    if (effects.mask) {
        XmlNode nested = find_element_by_id(context, *effects.mask);
        if (nested && nested.local_name() == "mask") {
            std::optional<std::shared_ptr<const SvgMask>> inner = convert_mask(context, nested, ctm, box, depth + 1);
            if (inner) mask->nested = std::move(*inner);
        }
    }
    context.use_stack.pop_back();
    mask->luminance = !effects.mask_alpha;
    return std::shared_ptr<const SvgMask>(std::move(mask));
}

// Rasterises the shapes one by one and joins them into a single grid, rows from the top. With no
// shapes the grid stays zero, which hides everything.
Coverage build_clip_coverage(const SvgClipPath& clip, const Transform& base, uint32_t width, uint32_t height) {
    Coverage coverage(size_t(width) * height, 0);
    for (const SvgClipShape& shape : clip.shapes) {
        std::vector<platform::RasterSegment> device = transform_path_commands(shape.segments, shape.transform.then(base));
        platform::RasterStyle style;
        style.rule = shape.even_odd ? platform::RasterFillRule::EvenOdd : platform::RasterFillRule::NonZero;
        platform::CoverageMask mask = render_coverage_mask(device, style, width, height);
        const platform::MaskPlacement& p = mask.placement;
        for (uint32_t j = 0; j < p.height; ++j) {
            // The mask may start left of or above the grid, so positions are computed in signed 64
            // bits and pixels that fall outside are skipped.
            int64_t y = int64_t(p.top) + j;
            if (y < 0 || y >= int64_t(height)) continue;
            for (uint32_t i = 0; i < p.width; ++i) {
                int64_t x = int64_t(p.left) + i;
                if (x < 0 || x >= int64_t(width)) continue;
                uint32_t m = mask.coverage[size_t(j) * p.width + i];
                uint8_t& c = coverage[size_t(y) * width + size_t(x)];
                // Joins as a union, c + m - c*m/255, so overlapping edges add up without passing
                // full coverage: 128 and 128 give about 192, and 255 with anything stays 255.
                c = uint8_t(std::min<uint32_t>(255, m + c - mul8(c, m)));
            }
        }
    }
    // Multiplying intersects the two clips, as a pixel keeps full coverage only where both have
    // it. Both grids are built at the same size, so one index serves both.
    if (clip.nested) {
        Coverage inner = build_clip_coverage(*clip.nested, base, width, height);
        for (size_t i = 0; i < coverage.size(); ++i)
            coverage[i] = uint8_t(mul8(coverage[i], inner[i]));
    }
    return coverage;
}

// Draws the content into its own pixmap, turns each painted pixel into one byte and scales that by
// the region. Pixels outside the content's dirty rectangle keep 0, so what the mask does not paint
// is hidden.
Coverage build_mask_coverage(const SvgMask& mask, const Transform& base, uint32_t width, uint32_t height) {
    SvgPixmap content(width, height);
    render_svg_nodes(mask.nodes, content, base);
    Coverage region = build_clip_coverage(*mask.region, base, width, height);
    Coverage coverage(size_t(width) * height, 0);
    const render::DeviceRect& d = content.dirty;
    for (int32_t y = std::max(d.y0, 0); y < std::min<int32_t>(d.y1, int32_t(height)); ++y)
        for (int32_t x = std::max(d.x0, 0); x < std::min<int32_t>(d.x1, int32_t(width)); ++x) {
            size_t i = size_t(y) * width + size_t(x);
            uint32_t word = content.pixels[i];
            uint32_t v;
            if (mask.luminance) {
                // The weights add up to 1, so white gives 255 and pure green gives 182. Channels
                // are premultiplied, so transparency already lowers the result: half transparent
                // white counts as about 128 without looking at alpha.
                float l = round_half_away(0.2125f * float(channel(word, 0)) + 0.7154f * float(channel(word, 1)) +
                                          0.0721f * float(channel(word, 2)));
                v = std::min<uint32_t>(255, uint32_t(l));
            } else {
                v = channel(word, 3);
            }
            coverage[i] = uint8_t(mul8(v, region[i]));
        }
    if (mask.nested) {
        Coverage inner = build_mask_coverage(*mask.nested, base, width, height);
        for (size_t i = 0; i < coverage.size(); ++i)
            coverage[i] = uint8_t(mul8(coverage[i], inner[i]));
    }
    return coverage;
}

// The coverage must have the layer's own width and height, since both are indexed with the layer's
// row length. Colour and alpha are scaled together, which keeps the pixels premultiplied.
void multiply_layer_by_coverage(SvgPixmap& layer, const Coverage& coverage) {
    const render::DeviceRect& d = layer.dirty;
    for (int32_t y = std::max(d.y0, 0); y < std::min<int32_t>(d.y1, int32_t(layer.height)); ++y)
        for (int32_t x = std::max(d.x0, 0); x < std::min<int32_t>(d.x1, int32_t(layer.width)); ++x) {
            size_t i = size_t(y) * layer.width + size_t(x);
            uint32_t m = coverage[i];
            if (m == 255) continue;
            uint32_t w = layer.pixels[i];
            layer.pixels[i] = pack_rgba(mul8(channel(w, 0), m), mul8(channel(w, 1), m), mul8(channel(w, 2), m),
                                        mul8(channel(w, 3), m));
        }
}

} // namespace zand::preview
