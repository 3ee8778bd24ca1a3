// `filter` elements and their primitive children into the filter model.

#include "zand-i18n/cached_message.h"
#include "zand-preview/svg/filter/svg_filter.h"
#include "zand-preview/svg/paint/blend_mode.h"
#include "zand-preview/svg/paint/clip_mask.h"
#include "zand-preview/svg/syntax/svg_color.h"
#include "zand-preview/svg/syntax/svg_numbers.h"

#include <array>
#include <cmath>

namespace zand::preview {

using platform::XmlNode;

// Converts a filter element into an SvgFilter that can be run later. The filter region is settled
// first, from the bounding box or the viewport; then each child element is charged to the filter
// budget, styled with the filter element's computed style as its parent, and turned into a
// primitive with inputs, result name, subregion and colour space. Sizes given as fractions of the
// bounding box become user units here, while the transform is only stored for the run. Nothing to
// run gives FilterNone; an exhausted budget or an unsupported child gives FilterSkipped with a
// message. The colour matrices are four rows of five, one row per output channel.
ColorMatrix identity_color_matrix() {
    return {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
}

// At s = 1 this is the identity, and at s = 0 all three colour rows hold the same luminance
// weights, which gives grey. Each colour row sums to 1 for every s, so grey input stays as it is.
// s is not clamped here.
ColorMatrix saturate_matrix(float s) {
    return {0.213f + 0.787f * s, 0.715f - 0.715f * s, 0.072f - 0.072f * s, 0, 0,
            0.213f - 0.213f * s, 0.715f + 0.285f * s, 0.072f - 0.072f * s, 0, 0,
            0.213f - 0.213f * s, 0.715f - 0.715f * s, 0.072f + 0.928f * s, 0, 0,
            0,                   0,                   0,                   1, 0};
}

// At 0 degrees the cosine is 1 and the sine 0, which leaves the identity. The cosine and sine
// terms each cancel out across a row, so the colour rows sum to 1 at every angle and greys do not
// shift.
ColorMatrix hue_rotate_matrix(float degrees) {
    float h = degrees * 0.017453292f;
    float c = std::cos(h), s = std::sin(h);
    return {0.213f + 0.787f * c - 0.213f * s, 0.715f - 0.715f * c - 0.715f * s, 0.072f - 0.072f * c + 0.928f * s, 0, 0,
            0.213f - 0.213f * c + 0.143f * s, 0.715f + 0.285f * c + 0.140f * s, 0.072f - 0.072f * c - 0.283f * s, 0, 0,
            0.213f - 0.213f * c - 0.787f * s, 0.715f - 0.715f * c + 0.715f * s, 0.072f + 0.928f * c + 0.072f * s, 0, 0,
            0,                                0,                                0,                                1, 0};
}

// Colour comes out as zero and alpha as the weighted sum of red, green and blue. The weights add
// up to 1, so opaque white gives alpha 1 and black gives 0.
ColorMatrix luminance_to_alpha_matrix() {
    return {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.2125f, 0.7154f, 0.0721f, 0, 0};
}

// Computes the style from the element's own ancestors, not from the element that uses the filter.
// It walks the whole chain on each call, so callers should keep the result.
SvgStyle compute_element_style(SvgContext& context, XmlNode element) {
    std::vector<XmlNode> path;
    for (XmlNode n = element; n && n.is_element(); n = n.parent())
        path.push_back(n);
    SvgStyle style = default_svg_style();
    // The path was gathered from the element upward; going through it backwards gives each element
    // the finished style of its parent.
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        std::vector<Declaration> declarations = collect_declarations(context, *it);
        style = compute_style(context, declarations, style);
    }
    return style;
}

namespace {

// "N%" as N / 100, else a plain number.
std::optional<float> finite_number(XmlNode element, std::string_view name) {
    std::optional<std::string_view> v = element.attribute(name);
    if (!v) return std::nullopt;
    std::optional<float> n = parse_plain_number(svg_trim(*v));
    // An infinite or NaN number counts as absent, so the caller's default applies.
    if (!n || !std::isfinite(*n)) return std::nullopt;
    return n;
}

std::vector<float> number_list(XmlNode element, std::string_view name) {
    std::optional<std::string_view> v = element.attribute(name);
    return v ? parse_number_list(*v) : std::vector<float>{};
}

// "3" gives (3, 3) and "3 5" gives (3, 5); further values are ignored, and an empty list gives the
// fallback twice.
std::pair<float, float> pair_of(const std::vector<float>& values, float fallback) {
    if (values.empty()) return {fallback, fallback};
    if (values.size() == 1) return {values[0], values[0]};
    return {values[0], values[1]};
}

// Keywords are case-sensitive. Any other text becomes a name that is not checked here; the run
// resolves it and falls back to the previous result if it is not stored.
FilterInput parse_filter_input(std::optional<std::string_view> value) {
    if (!value) return FilterPrevious{};
    std::string_view v = svg_trim(*value);
    if (v.empty()) return FilterPrevious{};
    if (v == "SourceGraphic") return FilterSourceGraphic{};
    if (v == "SourceAlpha") return FilterSourceAlpha{};
    if (v == "BackgroundImage" || v == "BackgroundAlpha" || v == "FillPaint" || v == "StrokePaint")
        return FilterTransparent{};
    return FilterNamed{std::string(v)};
}

// flood-color and flood-opacity from the child's last declarations.
FloodColor flood_of(std::span<const Declaration> declarations, const SvgStyle& style) {
    const Declaration* color = nullptr;
    const Declaration* opacity = nullptr;
    // Only the last declaration of each property is parsed, so an invalid last one yields the
    // default and not an earlier valid value.
    for (const Declaration& d : declarations) {
        if (d.name() == "flood-color") color = &d;
        if (d.name() == "flood-opacity") opacity = &d;
    }
    SvgColor c{0, 0, 0, 255};
    if (color) {
        std::string_view v = svg_trim(color->value);
        if (v == "currentColor")
            c = style.color;
        else if (std::optional<SvgColor> parsed = parse_color(v))
            c = *parsed;
    }
    float o = 1;
    if (opacity) {
        std::optional<float> n = parse_fraction(opacity->value);
        o = n ? std::clamp(*n, 0.0f, 1.0f) : 1.0f;
        // clamp passes NaN through, so it has to be caught after clamping.
        if (std::isnan(o)) o = 1;
    }
    // Opacity multiplies the colour's own alpha: 128 with opacity 0.5 gives about 0.25. The colour
    // channels are not premultiplied here.
    return {float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, float(c.a) / 255.0f * o};
}

// An unknown or missing type, or a table without values, leaves the channel unchanged. The
// defaults for linear and gamma amount to the identity as well.
TransferFunction transfer_of(XmlNode func) {
    std::optional<std::string_view> type = func.attribute("type");
    std::vector<float> values = number_list(func, "tableValues");
    std::string_view t = type.value_or("");
    if (t == "table" && !values.empty()) return TransferTable{std::move(values)};
    if (t == "discrete" && !values.empty()) return TransferDiscrete{std::move(values)};
    if (t == "linear")
        return TransferLinear{finite_number(func, "slope").value_or(1), finite_number(func, "intercept").value_or(0)};
    if (t == "gamma")
        return TransferGamma{finite_number(func, "amplitude").value_or(1), finite_number(func, "exponent").value_or(1),
                             finite_number(func, "offset").value_or(0)};
    return TransferIdentity{};
}

// One of these children makes the whole filter skipped, whereas a child with an unknown name is
// merely passed over.
constexpr std::array<std::string_view, 7> UNSUPPORTED{"feTile",           "feImage",           "feTurbulence",
                                                      "feConvolveMatrix", "feDisplacementMap", "feDiffuseLighting",
                                                      "feSpecularLighting"};

} // namespace

// The region and box checks come before the children, so a filter that fails them takes nothing
// from the budget.
FilterConversion convert_filter_element(SvgContext& context, XmlNode filter, const std::optional<PathBounds>& box_in,
                                        const Transform& transform) {
    std::optional<PathBounds> box = box_in;
    // Written as a negation so that NaN sizes fail too. A box without area, such as that of a
    // horizontal line, counts as no box.
    if (box && !(box->width > 0 && box->height > 0)) box.reset();
    bool user_units = filter.attribute("filterUnits") == std::optional<std::string_view>("userSpaceOnUse");
    ViewportSize vp = context.viewport;
    FilterRegion region;
    if (!user_units) {
        if (!box) return FilterNone{};
        const PathBounds bounds = *box;
        auto get = [&](std::string_view name, float fallback) {
            std::optional<std::string_view> v = filter.attribute(name);
            std::optional<float> f = v ? parse_fraction(*v) : std::nullopt;
            return f.value_or(fallback);
        };
        // With a box at x = 100 of width 50, the defaults give x = 95 and width 60, a tenth of the
        // box extra on each side.
        region = {bounds.x + get("x", -0.1f) * bounds.width, bounds.y + get("y", -0.1f) * bounds.height,
                  get("width", 1.2f) * bounds.width, get("height", 1.2f) * bounds.height};
    } else {
        // Here the defaults are fractions of the viewport: a width of 200 gives x = -20 and width
        // 240.
        auto get = [&](std::string_view name, float reference, float fallback) {
            std::optional<std::string_view> v = filter.attribute(name);
            std::optional<float> f = v ? parse_length(*v, reference) : std::nullopt;
            return f.value_or(fallback * reference);
        };
        region = {get("x", vp.width, -0.1f), get("y", vp.height, -0.1f), get("width", vp.width, 1.2f),
                  get("height", vp.height, 1.2f)};
    }
    if (!(region.width > 0) || !(region.height > 0)) return FilterNone{};
    bool bbox_primitives =
        filter.attribute("primitiveUnits") == std::optional<std::string_view>("objectBoundingBox");
    // A region in user units can get this far without a box, but fractional primitive sizes cannot
    // be resolved without one.
    if (bbox_primitives && !box) return FilterNone{};
    // The fallback box never affects a result, because b only counts under bbox_primitives, which
    // has just required a real box.
    PathBounds b = box.value_or(PathBounds{0, 0, 1, 1});
    // Factors from primitive units to user units: with a box of width 50, a dx of 0.1 becomes 5.
    float sx = bbox_primitives ? b.width : 1.0f, sy = bbox_primitives ? b.height : 1.0f;

    SvgStyle filter_style = compute_element_style(context, filter);
    auto result = std::make_shared<SvgFilter>();
    result->region = region;
    result->transform = transform;
    for (XmlNode child : filter.children()) {
        if (!child.is_element()) continue;
        // Charged for each child element, including those whose names are ignored below.
        if (!take_filter_budget(context))
            return FilterSkipped{ZAND_CACHED_MESSAGE("preview-svg-missing-too-many-effects")};
        std::vector<Declaration> declarations = collect_declarations(context, child);
        SvgStyle style = compute_style(context, declarations, filter_style);
        std::string_view name = child.local_name();
        if (std::find(UNSUPPORTED.begin(), UNSUPPORTED.end(), name) != UNSUPPORTED.end())
            return FilterSkipped{ZAND_CACHED_MESSAGE("preview-svg-missing-filter-effects")};
        SvgFilterPrimitive p;
        if (name == "feGaussianBlur") {
            auto [x, y] = pair_of(number_list(child, "stdDeviation"), 0);
            p.kind = BlurKind{x * sx, y * sy};
        } else if (name == "feOffset") {
            p.kind = OffsetKind{finite_number(child, "dx").value_or(0) * sx, finite_number(child, "dy").value_or(0) * sy};
        } else if (name == "feFlood") {
            p.kind = FloodKind{flood_of(declarations, style)};
        } else if (name == "feMerge") {
            MergeKind merge;
            // Children other than feMergeNode are ignored. A node without an in attribute reads
            // the previous result.
            for (XmlNode node : child.children())
                if (node.is_element() && node.local_name() == "feMergeNode")
                    merge.inputs.push_back(parse_filter_input(node.attribute("in")));
            p.kind = std::move(merge);
        } else if (name == "feBlend") {
            p.kind = BlendKind{uint8_t(parse_blend_mode(child.attribute("mode").value_or("normal")))};
        } else if (name == "feComposite") {
            std::string_view op = child.attribute("operator").value_or("over");
            CompositeKind k;
            // The index is cast to CompositeOperator, so this order must match the enum. An
            // unknown operator leaves the default of k.
            static constexpr std::array<std::string_view, 7> OPS{"over", "in", "out", "atop", "xor", "lighter", "arithmetic"};
            for (size_t i = 0; i < OPS.size(); ++i)
                if (op == OPS[i]) k.op = CompositeOperator(i);
            if (k.op == CompositeOperator::Arithmetic) {
                k.k1 = finite_number(child, "k1").value_or(0);
                k.k2 = finite_number(child, "k2").value_or(0);
                k.k3 = finite_number(child, "k3").value_or(0);
                k.k4 = finite_number(child, "k4").value_or(0);
            }
            p.kind = k;
        } else if (name == "feColorMatrix") {
            std::vector<float> values = number_list(child, "values");
            std::string_view type = child.attribute("type").value_or("matrix");
            ColorMatrixKind k{identity_color_matrix()};
            if (type == "saturate") {
                k.matrix = saturate_matrix(values.empty() ? 1.0f : values[0]);
            } else if (type == "hueRotate") {
                k.matrix = hue_rotate_matrix(values.empty() ? 0.0f : values[0]);
            } else if (type == "luminanceToAlpha") {
                k.matrix = luminance_to_alpha_matrix();
            } else if (values.size() == 20) {
                std::copy(values.begin(), values.end(), k.matrix.begin());
            }
            p.kind = k;
        } else if (name == "feComponentTransfer") {
            ComponentTransferKind k;
            for (XmlNode func : child.children()) {
                if (!func.is_element()) continue;
                std::string_view fn = func.local_name();
                int channel = fn == "feFuncR" ? 0 : fn == "feFuncG" ? 1 : fn == "feFuncB" ? 2 : fn == "feFuncA" ? 3 : -1;
                // A later function for the same channel replaces the earlier one, and channels
                // without an element keep their default.
                if (channel >= 0) k.functions[size_t(channel)] = transfer_of(func);
            }
            p.kind = std::move(k);
        } else if (name == "feDropShadow") {
            // Missing deviations and offsets default to 2 here, unlike feGaussianBlur and
            // feOffset, where they default to 0.
            auto [x, y] = pair_of(number_list(child, "stdDeviation"), 2);
            p.kind = DropShadowKind{x * sx, y * sy, finite_number(child, "dx").value_or(2) * sx,
                                    finite_number(child, "dy").value_or(2) * sy, flood_of(declarations, style)};
        } else if (name == "feMorphology") {
            auto [x, y] = pair_of(number_list(child, "radius"), 0);
            p.kind = MorphologyKind{child.attribute("operator") == std::optional<std::string_view>("dilate"), x * sx,
                                    y * sy};
        } else {
            // Adds no primitive, so the next child's implicit input is the last one that was
            // recognised.
            continue;
        }
        // One attribute is enough to create a subregion; the fields not given keep the values of
        // the filter region.
        if (child.attribute("x") || child.attribute("y") || child.attribute("width") || child.attribute("height")) {
            FilterRegion sub = region;
            auto read = [&](std::string_view attribute, float& field, float origin, float size, float reference) {
                std::optional<std::string_view> v = child.attribute(attribute);
                if (!v) return;
                if (bbox_primitives) {
                    // With a box at 100 of width 50, x = 0.2 gives 110, while width = 0.5 gives 25
                    // because sizes pass an origin of 0. A value that fails to parse leaves the
                    // field alone.
                    if (std::optional<float> f = parse_fraction(*v)) field = origin + *f * size;
                } else if (std::optional<float> l = parse_length(*v, reference)) {
                    field = *l;
                }
            };
            read("x", sub.x, b.x, b.width, vp.width);
            read("y", sub.y, b.y, b.height, vp.height);
            read("width", sub.width, 0, b.width, vp.width);
            read("height", sub.height, 0, b.height, vp.height);
            p.subregion = sub;
        }
        p.in = parse_filter_input(child.attribute("in"));
        p.in2 = parse_filter_input(child.attribute("in2"));
        if (std::optional<std::string_view> r = child.attribute("result")) p.result = std::string(*r);
        // Taken from the child's computed style, so it can differ between primitives; the run
        // converts inputs where they differ.
        p.color_space = style.linear_filter_color_space ? FilterColorSpace::LinearRGB : FilterColorSpace::SRGB;
        result->primitives.push_back(std::move(p));
    }
    if (result->primitives.empty()) return FilterNone{};
    return std::shared_ptr<const SvgFilter>(std::move(result));
}

} // namespace zand::preview
