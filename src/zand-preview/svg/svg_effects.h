#pragma once
// The non-inherited properties that decide whether and how an element's
// subtree is drawn as a group, and the lookups that follow links between
// elements.

#include "zand-platform/xml/xml.h"
#include "zand-preview/svg/css/svg_style.h"
#include "zand-preview/svg/syntax/svg_transform.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zand::preview {

struct SvgContext;

inline constexpr std::string_view SVG_NAMESPACE = "http://www.w3.org/2000/svg";
inline constexpr std::string_view XLINK_NAMESPACE = "http://www.w3.org/1999/xlink";

struct FilterReference {
    std::string id;
};
struct FilterFunctions {
    std::string text;
};

struct ElementEffects {
    std::variant<std::monostate, FilterReference, FilterFunctions> filter;
    std::optional<std::string> clip_path;
    std::optional<std::string> mask;
    Transform transform;
    float opacity = 1;
    bool display = true;
    bool overflow_visible = false;
    bool non_scaling_stroke = false;
    bool mask_alpha = false;
    uint8_t blend_mode = 0;

    bool has_filter() const { return !std::holds_alternative<std::monostate>(filter); }
};

// Later declarations overwrite earlier ones.
ElementEffects read_element_effects(std::span<const Declaration> declarations);
ElementEffects element_effects_of(SvgContext& context, platform::XmlNode element);

// "url(#id)" (quotes and '#' optional); none for anything else.
std::optional<std::string> parse_url_reference(std::string_view text);

// The same-document id of the element's href (XLink first).
std::optional<std::string_view> href_fragment(platform::XmlNode element);

std::optional<std::string_view> attribute_ns(platform::XmlNode element, std::string_view namespace_uri,
                                             std::string_view local_name);

} // namespace zand::preview
