// Fills and strokes into render paints: colours, gradients with their href
// chains and shared colour tables, and patterns with their content.

#include "zand-preview/svg/filter/svg_filter.h"
#include "zand-preview/svg/paint/clip_mask.h"
#include "zand-preview/svg/svg_convert.h"
#include "zand-preview/svg/svg_effects.h"
#include "zand-preview/svg/syntax/aspect_ratio.h"
#include "zand-preview/svg/syntax/svg_numbers.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace zand::preview {

using platform::XmlNode;

namespace {

// Counts the starting element too, so at most seven references are followed.
constexpr size_t MAX_HREF_CHAIN = 8;

// Lists the element and what it inherits from, nearest first. The walk ends at a missing target,
// at the length limit or at an element already listed: A pointing to B pointing back to A gives A,
// B.
std::vector<XmlNode> href_chain(const SvgContext& context, XmlNode first, bool patterns_only) {
    std::vector<XmlNode> chain{first};
    while (chain.size() < MAX_HREF_CHAIN) {
        std::optional<std::string_view> id = href_fragment(chain.back());
        if (!id) break;
        XmlNode next = find_element_by_id(context, *id);
        if (!next || std::find(chain.begin(), chain.end(), next) != chain.end()) break;
        if (patterns_only && next.local_name() != "pattern") break;
        chain.push_back(next);
    }
    return chain;
}

// The nearest element that has the attribute wins, even if its value later fails to parse; the
// caller then uses its default and does not look further along the chain.
std::optional<std::string_view> chain_attribute(std::span<const XmlNode> chain, std::string_view name) {
    for (XmlNode e : chain)
        if (std::optional<std::string_view> v = e.attribute(name)) return v;
    return std::nullopt;
}

// NaN has to be caught and the range limited before the cast, because converting an out of range
// float to a byte is undefined. 127.5 gives 128, -3 gives 0 and 300 gives 255.
uint8_t clamp_byte(float v) {
    v = round_half_away(v);
    return std::isnan(v) ? 0 : uint8_t(std::clamp(v, 0.0f, 255.0f));
}

struct Stop {
    float offset = 0;
    SvgColor color;
};

// Stops without a usable offset count as 0, and those without a colour are opaque black. `opacity`
// is folded into the stop alphas here, so the colour table built from them already carries it.
std::vector<Stop> read_stops(SvgContext& context, XmlNode holder, SvgColor current, float opacity) {
    std::vector<Stop> stops;
    float previous = 0;
    for (XmlNode child : holder.children()) {
        if (!child.is_element() || child.local_name() != "stop") continue;
        Stop stop;
        std::optional<std::string_view> offset = child.attribute("offset");
        float o = offset ? parse_fraction(*offset).value_or(0) : 0;
        o = std::isnan(o) ? 0.0f : std::clamp(o, 0.0f, 1.0f);
        // Offsets may not run backwards, because build_table relies on ascending order: 0.5
        // followed by 0.3 is read as 0.5 and 0.5.
        stop.offset = std::max(o, previous);
        previous = stop.offset;
        SvgColor color{0, 0, 0, 255};
        float stop_opacity = 1;
        for (const Declaration& d : collect_declarations(context, child)) {
            std::string_view value = svg_trim(d.value);
            if (d.name() == "stop-color") {
                if (value == "currentColor")
                    color = current;
                else if (std::optional<SvgColor> c = parse_color(value))
                    color = *c;
            } else if (d.name() == "stop-opacity") {
                float v = parse_fraction(value).value_or(1);
                stop_opacity = std::isnan(v) ? 1.0f : std::clamp(v, 0.0f, 1.0f);
            }
        }
        // The three factors are multiplied before rounding, so the alpha is rounded once: 255 *
        // 0.5 * 0.5 is 63.75 and becomes 64.
        color.a = clamp_byte(float(color.a) * stop_opacity * opacity);
        stop.color = color;
        stops.push_back(stop);
    }
    return stops;
}

// Samples the gradient at 256 evenly spaced positions from 0 to 1. `stops` must not be empty and
// its offsets must ascend.
std::shared_ptr<const GradientColorTable> build_table(const std::vector<Stop>& stops) {
    auto table = std::make_shared<GradientColorTable>();
    for (size_t i = 0; i < 256; ++i) {
        float t = float(i) / 255.0f;
        size_t j = 0;
        // Finds the first stop at or after t. With red and blue both at 0.5, a t just below 0.5
        // stops at red and a t just above passes both, so equal offsets make a hard edge.
        while (j < stops.size() && !(stops[j].offset >= t))
            ++j;
        SvgColor c;
        if (j == 0) {
            c = stops[0].color;
        } else if (j == stops.size()) {
            c = stops.back().color;
        } else {
            const Stop& s0 = stops[j - 1];
            const Stop& s1 = stops[j];
            // For black at 0 and white at 1, entry 128 has t = 0.502, which puts `a` at 0.502 and
            // each colour channel at 128.
            float a = s0.offset < s1.offset ? (t - s0.offset) / (s1.offset - s0.offset) : 1.0f;
            auto mix = [&](uint8_t c0, uint8_t c1) { return clamp_byte(float(c0) + (float(c1) - float(c0)) * a); };
            c = {mix(s0.color.r, s1.color.r), mix(s0.color.g, s1.color.g), mix(s0.color.b, s1.color.b),
                 mix(s0.color.a, s1.color.a)};
        }
        // Colours are mixed with straight alpha and premultiplied afterwards. Adding 127 rounds
        // the division to the nearest value: 100 at alpha 128 gives 12927 / 255, which is 50.
        uint32_t alpha = c.a;
        (*table)[i] = pack_rgba((c.r * alpha + 127) / 255, (c.g * alpha + 127) / 255, (c.b * alpha + 127) / 255, alpha);
    }
    return table;
}

// Keeps straight alpha, unlike the table entries, so a colour packed here can be unpacked again
// without loss.
uint32_t pack_color(SvgColor c) {
    return pack_rgba(c.r, c.g, c.b, c.a);
}

// `fraction` is the default in both unit systems: returned as it is for bounding box units, and
// multiplied by `reference` in user space. An unset x2 is thus 1 in the first case and 400 for a
// viewport 400 wide in the second.
float gradient_number_attribute(std::span<const XmlNode> chain, bool user_space, std::string_view name,
                                float fraction, float reference) {
    std::optional<std::string_view> v = chain_attribute(chain, name);
    if (!user_space) {
        if (!v) return fraction;
        return parse_fraction(*v).value_or(fraction);
    }
    if (!v) return fraction * reference;
    return parse_length(*v, reference).value_or(fraction * reference);
}

// Resolves the stops first, through the cache, and then the geometry. The gradient kind comes from
// the referenced element itself, while stops and attributes may come from further along the chain.
std::optional<SvgPaint> convert_gradient(SvgContext& context, XmlNode element, SvgColor current,
                                         const PathBounds& bounds, float opacity) {
    std::vector<XmlNode> chain = href_chain(context, element, false);
    bool radial = element.local_name() == "radialGradient";
    XmlNode holder;
    // Takes the nearest element that has stop children. Stops are not merged along the chain: one
    // stop on the nearer element replaces the whole inherited list.
    for (XmlNode e : chain) {
        for (XmlNode child : e.children())
            if (child.is_element() && child.local_name() == "stop") {
                holder = child.parent();
                break;
            }
        if (holder) break;
    }
    if (!holder) return std::nullopt;
    // These three values are the inputs that vary the table for one stop list, so gradients that
    // differ only in geometry share it. The opacity is compared by its bits, which keeps the key
    // all integers.
    std::array<uint32_t, 3> key{holder.document_index(), std::bit_cast<uint32_t>(opacity), pack_color(current)};
    auto cached = context.gradient_cache.find(key);
    if (cached == context.gradient_cache.end()) {
        std::vector<Stop> stops = read_stops(context, holder, current, opacity);
        GradientOutcome outcome;
        // A single stop is a plain colour and needs no table. If it is fully transparent, both
        // outcome fields stay empty, and that is cached too, as nothing to paint.
        if (stops.size() == 1) {
            if (stops[0].color.a > 0) outcome.solid = pack_color(stops[0].color);
        } else {
            outcome.table = build_table(stops);
        }
        cached = context.gradient_cache.emplace(key, std::move(outcome)).first;
    }
    const GradientOutcome& outcome = cached->second;
    // Returned before the geometry is read, so a one-stop gradient also paints elements whose
    // bounding box has no width or height.
    if (outcome.solid) {
        uint32_t w = *outcome.solid;
        return SvgPaint{SvgColor{uint8_t(channel(w, 0)), uint8_t(channel(w, 1)), uint8_t(channel(w, 2)),
                                 uint8_t(channel(w, 3))}};
    }
    if (!outcome.table) return std::nullopt;

    bool user_space = chain_attribute(chain, "gradientUnits") == std::optional<std::string_view>("userSpaceOnUse");
    ViewportSize vp = context.viewport;
    auto number = [&](std::string_view name, float fraction, float reference) {
        return gradient_number_attribute(chain, user_space, name, fraction, reference);
    };
    auto gradient = std::make_shared<SvgGradient>();
    gradient->radial = radial;
    if (!radial) {
        gradient->geometry = {number("x1", 0, vp.width), number("y1", 0, vp.height), number("x2", 1, vp.width),
                              number("y2", 0, vp.height), 0, 0};
    } else {
        float d = vp.diagonal();
        float cx = number("cx", 0.5f, vp.width), cy = number("cy", 0.5f, vp.height);
        // The focal point follows the centre unless it is given somewhere in the chain, so a moved
        // centre doesn't leave the focus behind at 0.5.
        float fx = chain_attribute(chain, "fx") ? number("fx", 0.5f, vp.width) : cx;
        float fy = chain_attribute(chain, "fy") ? number("fy", 0.5f, vp.height) : cy;
        gradient->geometry = {cx, cy, number("r", 0.5f, d), fx, fy, number("fr", 0, d)};
    }
    std::optional<std::string_view> transform = chain_attribute(chain, "gradientTransform");
    gradient->transform = transform ? parse_transform_list(*transform) : Transform::identity();
    // The gradient's own transform works in unit box coordinates, and the box mapping comes after
    // it. A box without area can't be scaled to, so a horizontal line gets no paint from such a
    // gradient.
    if (!user_space) {
        if (!(bounds.width > 0 && bounds.height > 0)) return std::nullopt;
        gradient->transform =
            gradient->transform.then(Transform{bounds.width, 0, 0, bounds.height, bounds.x, bounds.y});
    }
    std::optional<std::string_view> spread = chain_attribute(chain, "spreadMethod");
    gradient->spread = spread == std::optional<std::string_view>("reflect")  ? SpreadMethod::Reflect
                       : spread == std::optional<std::string_view>("repeat") ? SpreadMethod::Repeat
                                                                             : SpreadMethod::Pad;
    gradient->colors = outcome.table;
    return SvgPaint{std::shared_ptr<const SvgGradient>(std::move(gradient))};
}

// Resolves the tile rectangle in the painted element's space and converts the content into nodes
// in tile space. Any condition that leaves nothing to tile gives none.
std::optional<SvgPaint> convert_pattern(SvgContext& context, XmlNode element, const PathBounds& bounds,
                                        float opacity) {
    if (std::find(context.use_stack.begin(), context.use_stack.end(), element) != context.use_stack.end())
        return std::nullopt;
    // Patterns inside patterns stop at two levels. The depth is tested first, so a pattern refused
    // for depth uses up no budget.
    if (context.pattern_depth >= 2 || !take_effect_budget(context)) return std::nullopt;
    std::vector<XmlNode> chain = href_chain(context, element, true);
    XmlNode content;
    for (XmlNode e : chain) {
        for (XmlNode child : e.children())
            if (child.is_element()) {
                content = e;
                break;
            }
        if (content) break;
    }
    if (!content) return std::nullopt;
    bool user_units = chain_attribute(chain, "patternUnits") == std::optional<std::string_view>("userSpaceOnUse");
    bool bbox_content =
        chain_attribute(chain, "patternContentUnits") == std::optional<std::string_view>("objectBoundingBox");
    std::optional<ViewBox> view_box;
    // Unlike chain_attribute, this passes over a view box that doesn't parse and tries the next
    // element in the chain.
    for (XmlNode e : chain)
        if ((view_box = parse_view_box(e))) break;
    AspectRatio ratio = parse_aspect_ratio(chain_attribute(chain, "preserveAspectRatio"));
    std::optional<std::string_view> pattern_transform = chain_attribute(chain, "patternTransform");

    float x, y, w, h;
    // Box units are resolved to absolute values at once: with a box at x 10 and 200 wide, x = 0.1
    // gives 30 and a width of 0.25 gives 50. A missing width or height counts as 0 and is rejected
    // below.
    if (!user_units) {
        auto get = [&](std::string_view name) {
            std::optional<std::string_view> v = chain_attribute(chain, name);
            return v ? parse_fraction(*v).value_or(0) : 0.0f;
        };
        if (!(bounds.width > 0 && bounds.height > 0)) return std::nullopt;
        x = bounds.x + get("x") * bounds.width;
        y = bounds.y + get("y") * bounds.height;
        w = get("width") * bounds.width;
        h = get("height") * bounds.height;
    } else {
        auto get = [&](std::string_view name, float reference) {
            std::optional<std::string_view> v = chain_attribute(chain, name);
            return v ? parse_length(*v, reference).value_or(0) : 0.0f;
        };
        x = get("x", context.viewport.width);
        y = get("y", context.viewport.height);
        w = get("width", context.viewport.width);
        h = get("height", context.viewport.height);
    }
    if (!(w > 0) || !(h > 0)) return std::nullopt;

    Transform content_transform = Transform::identity();
    if (view_box) {
        // A view box takes precedence over patternContentUnits. Its origin is moved to the tile's:
        // for a view box starting at x = 10, scaled by 2 with no alignment offset, the shift is
        // -20, so content at 10 lands on 0.
        BoxFit f = fit_to_box(ratio, w, h, view_box->width, view_box->height);
        content_transform = {f.sx, 0, 0, f.sy, f.tx - view_box->x * f.sx, f.ty - view_box->y * f.sy};
    } else if (bbox_content) {
        // Scales without the box's offset, because the tile position is applied by the pattern's
        // transform.
        content_transform = {bounds.width, 0, 0, bounds.height, 0, 0};
    }

    auto pattern = std::make_shared<SvgPattern>();
    // The stack entry and both depths cover just the content conversion and are undone right after
    // it. An early return in between would leave them raised for the rest of the document.
    context.use_stack.push_back(element);
    ++context.pattern_depth;
    ++context.effect_content_depth;
    SvgStyle style = compute_element_style(context, content);
    convert_children(context, content, style, content_transform, pattern->nodes, 1);
    --context.pattern_depth;
    --context.effect_content_depth;
    context.use_stack.pop_back();
    if (pattern->nodes.empty()) return std::nullopt;
    pattern->tile_width = w;
    pattern->tile_height = h;
    // The tile is first moved to x,y and then transformed, so patternTransform also acts on the
    // tile's position.
    pattern->transform = Transform::translate(x, y).then(
        pattern_transform ? parse_transform_list(*pattern_transform) : Transform::identity());
    pattern->opacity = opacity;
    return SvgPaint{std::shared_ptr<const SvgPattern>(std::move(pattern))};
}

} // namespace

// Gives none when nothing should be painted. Once a gradient or pattern element is found its
// result is final, even if it is none; the fallback serves ids that lead to no such element, and
// it must be set for a url paint.
std::optional<SvgPaint> resolve_paint(SvgContext& context, const PaintSpec& spec, SvgColor current_color,
                                      const PathBounds& bounds, float opacity) {
    if (std::holds_alternative<PaintNone>(spec.value)) return std::nullopt;
    if (const PaintUrl* url = std::get_if<PaintUrl>(&spec.value)) {
        XmlNode target = find_element_by_id(context, url->id);
        std::string_view name = target ? target.local_name() : std::string_view();
        if (name == "linearGradient" || name == "radialGradient")
            return convert_gradient(context, target, current_color, bounds, opacity);
        if (name == "pattern") return convert_pattern(context, target, bounds, opacity);
        return resolve_paint(context, *url->fallback, current_color, bounds, opacity);
    }
    SvgColor color = std::holds_alternative<PaintCurrentColor>(spec.value) ? current_color
                                                                           : std::get<SvgColor>(spec.value);
    // Alpha is tested after scaling, so a colour that rounds down to 0, such as alpha 1 at opacity
    // 0.4, is dropped as well.
    color.a = clamp_byte(float(color.a) * opacity);
    if (color.a == 0) return std::nullopt;
    return SvgPaint{color};
}

} // namespace zand::preview
