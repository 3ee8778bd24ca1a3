#pragma once
// The lexical layer of SVG attribute values: number tokens, number lists,
// lengths with units, view boxes and plain numbers. All values are f32 user
// units (CSS pixels); a unit is applied when parsed and not kept. Nothing
// here fails loudly: an unusable value is invalid and each caller picks its
// fallback.

#include "zand-platform/xml/xml.h"

#include <optional>
#include <string_view>
#include <vector>

namespace zand::preview {

// The number token at the start of `text`: an optional sign, digits with at
// most one '.', and an exponent only when digits follow it. Returns the token
// length (0 when nothing matched) and its value when it converts (an infinity
// when it is beyond the f32 range).
struct NumberToken {
    size_t length = 0;
    std::optional<float> value;
};
NumberToken scan_number_token(std::string_view text);

// Separators of number lists and path data: tab, LF, FF, CR, space and ','.
constexpr bool is_number_separator(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == ',';
}

// Every number of the text in order; characters that start no number are
// passed over one (UTF-8) character at a time.
std::vector<float> parse_number_list(std::string_view text);

// A number with an optional unit in user units; `percent_reference` is what
// 100% means. Invalid (none) on a bad number, an unknown unit or a value that
// is not finite. em and rem count 16, ex 8, whatever the font.
std::optional<float> parse_length(std::string_view text, float percent_reference);

// A whole trimmed text as a number, words inf, infinity and nan accepted in
// any case (attributes such as opacities).
std::optional<float> parse_plain_number(std::string_view text);

struct ViewBox {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    bool operator==(const ViewBox&) const = default;
};

// Exactly four numbers with positive width and height.
std::optional<ViewBox> parse_view_box_text(std::string_view text);
std::optional<ViewBox> parse_view_box(platform::XmlNode element);

// The attribute (no namespace) as a length; absent or invalid gives 0.
float length_attribute(platform::XmlNode element, std::string_view name, float percent_reference);
// The attribute of `element`, else of `other`; absent on both or invalid
// gives `fallback`, which is also the percentage reference.
float length_attribute_or(platform::XmlNode element, platform::XmlNode other, std::string_view name,
                          float fallback);

// A trimmed "N%" as N / 100, else a plain number (opacities, offsets and
// bounding-box fractions).
std::optional<float> parse_fraction(std::string_view text);

// Unicode White_Space trimming, as every SVG value is trimmed.
std::string_view svg_trim(std::string_view text);
std::string_view svg_trim_start(std::string_view text);
// The non-empty pieces between Unicode white space.
std::vector<std::string_view> split_white_space(std::string_view text);

// Rounds half away from zero.
inline float round_half_away(float v) {
    return __builtin_roundf(v);
}

} // namespace zand::preview
