#pragma once
// The cascade: an element's declarations in cascade order (presentation
// attributes, then matching sheet rules by specificity and order, then its
// `style` attribute), and its computed, inherited SvgStyle.

#include "zand-platform/xml/xml.h"
#include "zand-preview/svg/css/style_sheet.h"
#include "zand-preview/svg/syntax/svg_color.h"
#include "zand-preview/svg/syntax/svg_path.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zand::preview {

struct SvgContext;

// A property name and its value. Names from sheets and `style` attributes
// are lower-cased (kept in `lowered` when that changed them); presentation
// attributes keep theirs as written.
struct Declaration {
    std::string_view borrowed_name;
    std::string lowered;
    std::string_view value;
    std::string_view name() const { return lowered.empty() ? borrowed_name : std::string_view(lowered); }
};

std::vector<Declaration> parse_declarations(std::string_view text);

// Without every leading and trailing apostrophe and double quote.
std::string_view strip_quotes(std::string_view text);

enum class LineCap : uint8_t { Butt = 0, Square = 1, Round = 2 };
enum class LineJoin : uint8_t { Bevel = 0, Miter = 1, Round = 2 };

struct PaintSpec;
struct PaintNone {
    bool operator==(const PaintNone&) const = default;
};
struct PaintCurrentColor {
    bool operator==(const PaintCurrentColor&) const = default;
};
struct PaintUrl {
    std::string id;
    std::shared_ptr<const PaintSpec> fallback; // never null
};
struct PaintSpec {
    std::variant<PaintNone, SvgColor, PaintCurrentColor, PaintUrl> value;
};

std::optional<PaintSpec> parse_paint_spec(std::string_view value);
std::optional<float> parse_font_size(std::string_view value, float reference);
std::optional<uint16_t> parse_font_weight(std::string_view value, uint16_t reference);
std::vector<std::string> parse_font_family_list(std::string_view value);

struct SvgStyle {
    PaintSpec fill{SvgColor{0, 0, 0, 255}};
    PaintSpec stroke{PaintNone{}};
    std::shared_ptr<const std::vector<std::string>> font_families;
    float font_size = 16;
    float letter_spacing = 0;
    float word_spacing = 0;
    uint16_t font_weight = 400;
    uint8_t baseline = 0;
    uint8_t text_anchor = 0;
    bool italic = false;
    std::shared_ptr<const std::vector<float>> dashes; // never null
    float fill_opacity = 1;
    float stroke_opacity = 1;
    float stroke_width = 1;
    float miter_limit = 4;
    float dash_offset = 0;
    SvgColor color{0, 0, 0, 255};
    bool even_odd_fill = false;
    bool even_odd_clip = false;
    bool visible = true;
    bool stroke_first = false;
    bool linear_filter_color_space = true;
    bool pixelated = false;
    LineCap line_cap = LineCap::Butt;
    LineJoin line_join = LineJoin::Miter;
};

SvgStyle default_svg_style();

// The element's declarations in cascade order; they borrow from the element
// and the context's sheet. Counts the matching in the context's
// selector_steps.
std::vector<Declaration> collect_declarations(SvgContext& context, platform::XmlNode element);

// Applies the declarations in order to a copy of the parent's style. Records
// the marker and animation labels in the context.
SvgStyle compute_style(SvgContext& context, std::span<const Declaration> declarations,
                       const SvgStyle& parent);

// A dash list as stroke-dasharray reads it: empty for none.
std::vector<float> parse_dash_list(std::string_view value, float percent_reference);
// stroke-first from a paint-order value.
bool paint_order_stroke_first(std::string_view value);

} // namespace zand::preview
