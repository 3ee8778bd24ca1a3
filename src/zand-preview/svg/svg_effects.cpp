/*
 * Reads the properties that wrap an element as a group, and resolves links between elements.
 * read_element_effects folds a declaration list into one ElementEffects, keeping clip path, mask
 * and filter as ids or text. Those are looked up later through find_element_by_id, when the
 * element's box and transform are known. The lookups and labels work on the SvgContext shared by
 * the conversion.
 */
#include "zand-preview/svg/svg_effects.h"

#include "zand-preview/svg/paint/blend_mode.h"
#include "zand-preview/svg/svg_context.h"
#include "zand-preview/svg/syntax/svg_numbers.h"

#include <algorithm>
#include <cmath>

namespace zand::preview {

using platform::XmlNode;

std::optional<std::string> parse_url_reference(std::string_view text) {
    text = svg_trim(text);
    if (!text.starts_with("url(")) return std::nullopt;
    // The first ')' ends the reference and whatever follows is ignored.
    size_t close = text.find(')', 4);
    if (close == std::string_view::npos) return std::nullopt;
    // Quotes come off before the '#', so url("#clip") gives "clip". An empty url() gives an empty
    // id, not none.
    std::string_view id = strip_quotes(svg_trim(text.substr(4, close - 4)));
    if (id.starts_with('#')) id.remove_prefix(1);
    return std::string(id);
}

// One pass in list order; names not listed here are ignored. The result owns its strings, so the
// declarations may be released afterwards.
ElementEffects read_element_effects(std::span<const Declaration> declarations) {
    ElementEffects effects;
    for (const Declaration& d : declarations) {
        std::string_view name = d.name();
        std::string_view value = svg_trim(d.value);
        if (name == "filter") {
            if (value.empty() || value == "none") {
                effects.filter = std::monostate{};
            } else if (value.starts_with("url(")) {
                // An unclosed url( counts as no filter and also clears one set earlier.
                std::optional<std::string> id = parse_url_reference(value);
                if (id)
                    effects.filter = FilterReference{std::move(*id)};
                else
                    effects.filter = std::monostate{};
            } else {
                // Kept as text because parsing the functions needs the element's box and
                // transform.
                effects.filter = FilterFunctions{std::string(value)};
            }
        } else if (name == "clip-path") {
            // Anything but a url(), such as "none", resets an earlier reference; the mask works
            // the same way.
            effects.clip_path = parse_url_reference(d.value);
        } else if (name == "mask") {
            effects.mask = parse_url_reference(d.value);
        } else if (name == "transform") {
            effects.transform = parse_transform_list(d.value);
        } else if (name == "opacity") {
            float v = parse_fraction(value).value_or(1.0f);
            // std::clamp would let NaN through, so it is mapped to 0. Unparsable text counts as 1,
            // while 1.5 becomes 1 and -1 becomes 0.
            effects.opacity = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
        } else if (name == "display") {
            effects.display = value != "none";
        } else if (name == "overflow") {
            effects.overflow_visible = value == "auto" || value == "visible";
        } else if (name == "vector-effect") {
            effects.non_scaling_stroke = value == "non-scaling-stroke";
        } else if (name == "mask-type") {
            effects.mask_alpha = value == "alpha";
        } else if (name == "mix-blend-mode") {
            effects.blend_mode = uint8_t(parse_blend_mode(value));
        }
    }
    return effects;
}

ElementEffects element_effects_of(SvgContext& context, XmlNode element) {
    std::vector<Declaration> declarations = collect_declarations(context, element);
    return read_element_effects(declarations);
}

std::optional<std::string_view> attribute_ns(XmlNode element, std::string_view namespace_uri,
                                             std::string_view local_name) {
    if (namespace_uri.empty()) return element.attribute(local_name);
    return element.attribute(namespace_uri, local_name);
}

// Only links inside the document count: "#a" gives "a", "other.svg#a" gives none. An XLink href
// that is present wins even when it is no fragment; the plain one is then not tried. The result
// views the attribute's text.
std::optional<std::string_view> href_fragment(XmlNode element) {
    std::optional<std::string_view> href = element.attribute(XLINK_NAMESPACE, "href");
    if (!href) href = element.attribute("href");
    if (!href) return std::nullopt;
    std::string_view value = svg_trim(*href);
    if (value.empty() || value[0] != '#') return std::nullopt;
    return value.substr(1);
}

void record_skipped_feature(SvgContext& context, std::string_view label) {
    if (std::find(context.missing.begin(), context.missing.end(), label) == context.missing.end())
        context.missing.push_back(label);
}

XmlNode find_element_by_id(const SvgContext& context, std::string_view id) {
    auto it = context.ids.find(id);
    // An unknown id gives an empty node, which callers test as false.
    return it == context.ids.end() ? XmlNode() : it->second;
}

} // namespace zand::preview
