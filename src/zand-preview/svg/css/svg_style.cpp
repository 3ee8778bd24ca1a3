/*
 * Turns the CSS text and attributes of an SVG element into an inherited SvgStyle.
 * collect_declarations gathers name and value pairs from the element's attributes, the matching
 * sheet rules and the `style` attribute, and compute_style then applies them one after another to
 * a copy of the parent's style, so a later pair overrides an earlier one. The value parsers in
 * between return none or an empty list for input they can't read, and compute_style decides per
 * property what that means. Declarations mostly hold views, so the document and the context's
 * sheet must outlive them. The context carries the sheet, the viewport, the count of selector
 * steps and the skipped features.
 */
#include "zand-preview/svg/css/svg_style.h"

#include "zand-i18n/cached_message.h"
#include "zand-platform/ascii.h"
#include "zand-preview/svg/svg_context.h"
#include "zand-preview/svg/syntax/svg_numbers.h"

#include <algorithm>
#include <cmath>

namespace zand::preview {

using platform::XmlNode;

// Only moves the ends of the view, so the result points into the caller's text. The quotes need
// not pair up, and a text of nothing but quotes gives an empty view.
std::string_view strip_quotes(std::string_view text) {
    while (!text.empty() && (text.front() == '\'' || text.front() == '"'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == '\'' || text.back() == '"'))
        text.remove_suffix(1);
    return text;
}

// Splits on semicolons, then on the first colon of each piece. "Fill: red; ;stroke: blue" gives
// fill/red and stroke/blue: the blank piece has no colon and is dropped. Repeated names are all
// kept in order, since compute_style lets the last one win. Names and values are views into the
// text, apart from names that had to be lower-cased.
std::vector<Declaration> parse_declarations(std::string_view text) {
    std::vector<Declaration> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t semi = text.find(';', start);
        std::string_view piece =
            text.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
        // Without another semicolon, start moves one past the end. The loop condition accepts
        // start == size, so stopping at size would read an empty piece once more.
        start = semi == std::string_view::npos ? text.size() + 1 : semi + 1;
        size_t colon = piece.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view name = svg_trim(piece.substr(0, colon));
        if (name.empty()) continue;
        // Cutting at the first colon leaves later colons in the value, as in an address within
        // url().
        std::string_view value = svg_trim(piece.substr(colon + 1));
        while (value.ends_with("!important")) {
            // The suffix is 10 characters long. The trim after it exposes a further suffix to the
            // loop when the value has spaces between them.
            value.remove_suffix(10);
            value = svg_trim(value);
        }
        Declaration d;
        d.borrowed_name = name;
        // Most names are lower case already, so a string is built only when a capital letter is
        // found; Declaration::name() picks the lowered copy whenever it is not empty.
        if (std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
            d.lowered = std::string(name);
            for (char& c : d.lowered)
                c = platform::ascii_lower(c);
        }
        d.value = value;
        out.push_back(std::move(d));
    }
    return out;
}

// None means the value is unreadable, which differs from PaintNone, the explicit "none";
// compute_style answers the first with the parent's paint. "url(#grad) red" gives a PaintUrl with
// id "grad" and red as its fallback.
std::optional<PaintSpec> parse_paint_spec(std::string_view value) {
    value = svg_trim(value);
    if (value == "none") return PaintSpec{PaintNone{}};
    if (value == "currentColor") return PaintSpec{PaintCurrentColor{}};
    if (value.starts_with("url(")) {
        size_t close = value.find(')', 4);
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view reference = strip_quotes(svg_trim(value.substr(4, close - 4)));
        // Only references into the same document are taken, so a reference without a leading #
        // makes the whole value unreadable, even when a fallback follows it.
        if (!reference.starts_with('#')) return std::nullopt;
        PaintUrl url{std::string(reference.substr(1)), nullptr};
        std::string_view rest = svg_trim(value.substr(close + 1));
        // A missing or unreadable fallback becomes PaintNone, which keeps PaintUrl::fallback from
        // being null. The rest is parsed by this same function, so a fallback may be another url()
        // with its own fallback.
        PaintSpec fallback{PaintNone{}};
        if (!rest.empty())
            if (std::optional<PaintSpec> f = parse_paint_spec(rest)) fallback = std::move(*f);
        url.fallback = std::make_shared<const PaintSpec>(std::move(fallback));
        return PaintSpec{std::move(url)};
    }
    if (std::optional<SvgColor> color = parse_color(value)) return PaintSpec{*color};
    return std::nullopt;
}

// The reference is the size that relative values scale: with 16, "1.5em" gives 24, "50%" gives 8
// and "larger" gives 19.2. Besides font-size and the font shorthand, compute_style uses this for
// letter-spacing, so a change here affects spacing too.
std::optional<float> parse_font_size(std::string_view value, float reference) {
    value = svg_trim(value);
    struct Keyword {
        std::string_view name;
        float size;
    };
    static constexpr Keyword KEYWORDS[] = {{"xx-small", 9}, {"x-small", 10}, {"small", 13},   {"medium", 16},
                                           {"large", 18},   {"x-large", 24}, {"xx-large", 32}};
    for (const Keyword& k : KEYWORDS)
        if (value == k.name) return k.size;
    if (value == "smaller") return reference / 1.2f;
    if (value == "larger") return reference * 1.2f;
    // "rem" also ends with "em" and is kept out of this branch, or "2rem" would be cut to "2r"; it
    // goes on to parse_length.
    if (value.ends_with("em") && !value.ends_with("rem")) {
        std::optional<float> n = parse_plain_number(value.substr(0, value.size() - 2));
        if (!n || value.size() == 2) return std::nullopt;
        return *n * reference;
    }
    if (value.ends_with('%')) {
        std::optional<float> n = parse_plain_number(value.substr(0, value.size() - 1));
        if (!n) return std::nullopt;
        return *n / 100.0f * reference;
    }
    // Negative lengths are refused here. The letter-spacing branch of compute_style relies on
    // getting none for them and then reads the value again with parse_length.
    std::optional<float> length = parse_length(value, reference);
    if (!length || *length < 0) return std::nullopt;
    return length;
}

// The reference is the inherited weight that "bolder" and "lighter" step from. From 400 they give
// 700 and 100; from 700 they give 900 and 400. The floor of 100 also keeps the subtraction from
// going negative before the cast to an unsigned type.
std::optional<uint16_t> parse_font_weight(std::string_view value, uint16_t reference) {
    value = svg_trim(value);
    if (value == "bold") return 700;
    if (value == "normal") return 400;
    if (value == "bolder") return reference >= 600 ? 900 : uint16_t(reference + 300);
    if (value == "lighter") return uint16_t(std::max(int(reference) - 300, 100));
    std::optional<float> n = parse_plain_number(value);
    // NaN has to go before the clamp, which would pass it through to an integer cast that is
    // undefined for it.
    if (!n || std::isnan(*n)) return std::nullopt;
    // The clamp keeps the cast in range, and the cast drops the fraction: 450.7 becomes 450 and
    // 5000 becomes 1000.
    return uint16_t(std::clamp(*n, 1.0f, 1000.0f));
}

// "'Open Sans', , serif" gives "Open Sans" and "serif", in that order; empty entries are dropped.
// An empty result tells the callers to keep the families they have.
std::vector<std::string> parse_font_family_list(std::string_view value) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= value.size()) {
        size_t comma = value.find(',', start);
        std::string_view piece =
            value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        // The inner trim exposes the quotes, and the outer one removes spaces that stood inside
        // them.
        piece = svg_trim(strip_quotes(svg_trim(piece)));
        if (!piece.empty()) out.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return out;
}

// Percentages resolve against percent_reference. The list returned is either empty, meaning a
// solid line, or has an even number of entries, none negative, with a sum above zero.
std::vector<float> parse_dash_list(std::string_view value, float percent_reference) {
    std::vector<float> out;
    size_t start = 0;
    for (size_t i = 0; i <= value.size(); ++i) {
        // The index runs one past the last character so that the final entry is closed like the
        // others.
        if (i == value.size() || value[i] == ',' || value[i] == ' ') {
            // Adjacent separators, as in "4, 2", leave an empty entry that is skipped. An entry
            // parse_length can't read is left out while the others stay.
            if (i > start)
                if (std::optional<float> v = parse_length(value.substr(start, i - start), percent_reference))
                    out.push_back(*v);
            start = i + 1;
        }
    }
    float sum = 0;
    for (float v : out) {
        // One negative entry discards the whole list, not just that entry.
        if (v < 0) return {};
        sum += v;
    }
    // Written as a negation so that a NaN sum is rejected along with zero; an empty list also ends
    // here.
    if (!(sum > 0)) return {};
    // Dashes and gaps alternate, so an odd list is repeated once to make them pair up: 5, 3, 2
    // becomes 5, 3, 2, 5, 3, 2. The count is taken beforehand because the list grows inside the
    // loop.
    if (out.size() % 2 == 1) {
        size_t n = out.size();
        for (size_t i = 0; i < n; ++i)
            out.push_back(out[i]);
    }
    return out;
}

// "stroke" alone puts the stroke first, as does "markers stroke fill"; "fill stroke" and "normal"
// do not. The iterators come from the same vector, so comparing them compares positions.
bool paint_order_stroke_first(std::string_view value) {
    std::vector<std::string_view> tokens = split_white_space(value);
    auto stroke = std::find(tokens.begin(), tokens.end(), "stroke");
    auto fill = std::find(tokens.begin(), tokens.end(), "fill");
    if (stroke == tokens.end()) return false;
    return fill == tokens.end() || stroke < fill;
}

// The starting style for an element without a parent. The remaining fields have their defaults in
// SvgStyle; the two shared pointers are set here because a default-constructed one would be null.
// Both lists are built once and shared by every style that has not replaced them.
SvgStyle default_svg_style() {
    SvgStyle style;
    static const std::shared_ptr<const std::vector<std::string>> serif =
        std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"serif"});
    static const std::shared_ptr<const std::vector<float>> no_dashes =
        std::make_shared<const std::vector<float>>();
    style.font_families = serif;
    style.dashes = no_dashes;
    return style;
}

// Reads the sheet through its indexes, so selector_matches runs only for rules whose id, class or
// type key fits the element, plus the universal ones. The views in the result stay valid only as
// long as the element's document and the sheet do.
std::vector<Declaration> collect_declarations(SvgContext& context, XmlNode element) {
    const StyleSheet& sheet = context.style_sheet;
    std::vector<Declaration> out;
    // Attributes without a namespace are all taken, including ones such as id that are no style
    // property; compute_style passes over names it doesn't know.
    for (platform::XmlAttribute attr : element.attributes())
        if (attr.namespace_uri.empty()) out.push_back(Declaration{attr.local_name, {}, attr.value});
    if (!sheet.rules.empty()) {
        // The rules the element's id, classes and name index: few, unlike the
        // universal ones, which are merged with them in cascade order below.
        std::vector<uint32_t> indexed;
        auto add = [&](const auto& index, std::string_view key) {
            auto it = index.find(std::string(key));
            if (it != index.end()) indexed.insert(indexed.end(), it->second.begin(), it->second.end());
        };
        if (std::optional<std::string_view> id = element.attribute("id")) add(sheet.id_index, *id);
        if (std::optional<std::string_view> cls = element.attribute("class"))
            for (std::string_view token : split_white_space(*cls))
                add(sheet.class_index, token);
        add(sheet.type_index, element.local_name());
        // Rule numbers are positions in sheet.rules, which is in cascade order, so sorting by
        // number restores the cascade across the three indexes. Duplicates must go: class="a a"
        // looks up the same rules twice.
        std::sort(indexed.begin(), indexed.end());
        indexed.erase(std::unique(indexed.begin(), indexed.end()), indexed.end());
        uint64_t& steps = context.selector_steps;
        std::span<const uint32_t> universal = sheet.universal_rules;
        size_t u = 0, i = 0;
        // Merges two ascending lists of rule numbers: universal 0, 5 and indexed 2, 7 are tried as
        // 0, 2, 5, 7. This depends on universal_rules being ascending.
        while (u < universal.size() || i < indexed.size()) {
            bool from_universal = i == indexed.size() || (u < universal.size() && universal[u] < indexed[i]);
            uint32_t n = from_universal ? universal[u++] : indexed[i++];
            // Counts one step per candidate rule, on top of the compounds that selector_matches
            // adds to the same counter.
            ++steps;
            if (selector_matches(sheet.rules[n].compounds, element, context.siblings, steps) !=
                SelectorMatch::Matched)
                continue;
            for (const RuleDeclaration& d : sheet.rules[n].declarations)
                out.push_back(Declaration{d.name, {}, d.value});
        }
    }
    // Added last so that the element's own `style` attribute overrides attributes and sheet rules
    // alike.
    if (std::optional<std::string_view> style = element.attribute("style"))
        for (Declaration& d : parse_declarations(*style))
            out.push_back(std::move(d));
    return out;
}

namespace {

// "50%" and "0.5" both give 0.5, and values outside 0 to 1 are clamped. Unreadable text counts as
// fully opaque, while a number that parses as NaN gives 0.
float opacity_number(std::string_view value) {
    std::optional<float> n;
    if (value.ends_with('%')) {
        n = parse_plain_number(value.substr(0, value.size() - 1));
        if (n) *n /= 100.0f;
    } else {
        n = parse_plain_number(value);
    }
    float v = n.value_or(1.0f);
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

// Takes leading style and weight words, then a size, then the families. "italic bold 12px/2 Open
// Sans, serif" sets italic, weight 700, size 12 and the families "Open Sans" and "serif". Relative
// weights and sizes refer to the parent, as in the separate properties.
void apply_font_shorthand(SvgStyle& style, std::string_view value, const SvgStyle& parent) {
    std::vector<std::string_view> tokens = split_white_space(value);
    size_t i = 0;
    for (; i < tokens.size(); ++i) {
        std::string_view t = tokens[i];
        if (t == "italic" || t == "oblique") {
            style.italic = true;
        } else if (t == "normal" || t == "small-caps") {
        } else if (std::optional<uint16_t> w = parse_font_weight(t, parent.font_weight)) {
            style.font_weight = *w;
        } else {
            break;
        }
    }
    if (i == tokens.size()) return;
    std::string_view size = tokens[i];
    // Drops a line height after the slash. Without a slash, find returns npos and substr keeps the
    // whole token.
    size = size.substr(0, size.find('/'));
    if (std::optional<float> s = parse_font_size(size, parent.font_size)) style.font_size = *s;
    std::string families;
    // Splitting on white space broke up names of several words, so the tokens are joined again
    // before the list is split on commas.
    for (size_t j = i + 1; j < tokens.size(); ++j) {
        if (!families.empty()) families.push_back(' ');
        families.append(tokens[j]);
    }
    std::vector<std::string> list = parse_font_family_list(families);
    if (!list.empty())
        style.font_families = std::make_shared<const std::vector<std::string>>(std::move(list));
}

// Maps the keywords to the small codes kept in SvgStyle::baseline; keywords that share a code are
// treated alike. Any other value gives 0, the default baseline.
uint8_t baseline_of(std::string_view v) {
    if (v == "middle") return 1;
    if (v == "central") return 2;
    if (v == "hanging") return 3;
    if (v == "text-top" || v == "before-edge" || v == "text-before-edge") return 4;
    if (v == "after-edge" || v == "text-bottom" || v == "ideographic" || v == "text-after-edge") return 5;
    return 0;
}

} // namespace

// Each value is resolved against the parent or the viewport, and unknown property names fall
// through without effect. The copy shares its family and dash lists with the parent, so a branch
// replaces the pointer and never alters the list behind it.
SvgStyle compute_style(SvgContext& context, std::span<const Declaration> declarations,
                       const SvgStyle& parent) {
    SvgStyle style = parent;
    // The reference for percentages in lengths tied to neither axis, such as stroke widths and
    // dashes.
    float diagonal = context.viewport.diagonal();
    for (const Declaration& d : declarations) {
        std::string_view value = svg_trim(d.value);
        if (value == "inherit") continue;
        std::string_view name = d.name();
        if (name == "fill" || name == "stroke") {
            std::optional<PaintSpec> paint = parse_paint_spec(value);
            PaintSpec& field = name == "fill" ? style.fill : style.stroke;
            // An unreadable paint puts back the parent's value, which also undoes an earlier
            // declaration of the same property.
            field = paint ? std::move(*paint) : (name == "fill" ? parent.fill : parent.stroke);
        } else if (name == "color") {
            if (std::optional<SvgColor> c = parse_color(value)) style.color = *c;
        } else if (name == "font") {
            apply_font_shorthand(style, value, parent);
        } else if (name == "font-family") {
            std::vector<std::string> list = parse_font_family_list(value);
            if (!list.empty())
                style.font_families = std::make_shared<const std::vector<std::string>>(std::move(list));
        } else if (name == "font-size") {
            // Relative to the parent and not to style.font_size, so two declarations of "2em"
            // under a parent of 16 give 32, not 64.
            if (std::optional<float> s = parse_font_size(value, parent.font_size)) style.font_size = *s;
        } else if (name == "font-weight") {
            if (std::optional<uint16_t> w = parse_font_weight(value, parent.font_weight))
                style.font_weight = *w;
        } else if (name == "font-style") {
            style.italic = value == "italic" || value == "oblique";
        } else if (name == "letter-spacing") {
            if (value == "normal")
                style.letter_spacing = 0;
            else if (std::optional<float> s = parse_font_size(value, style.font_size))
                style.letter_spacing = *s;
            else
                style.letter_spacing = parse_length(value, diagonal).value_or(0.0f);
        } else if (name == "word-spacing") {
            style.word_spacing = value == "normal" ? 0.0f : parse_length(value, diagonal).value_or(0.0f);
        } else if (name == "text-anchor") {
            style.text_anchor = value == "middle" ? 1 : value == "end" ? 2 : 0;
        } else if (name == "alignment-baseline" || name == "dominant-baseline") {
            style.baseline = baseline_of(value);
        } else if (name == "fill-opacity") {
            style.fill_opacity = opacity_number(value);
        } else if (name == "stroke-opacity") {
            style.stroke_opacity = opacity_number(value);
        } else if (name == "stroke-width") {
            std::optional<float> w = parse_length(value, diagonal);
            // A negative or unreadable width leaves the earlier one in place; zero is accepted.
            if (w && *w >= 0) style.stroke_width = *w;
        } else if (name == "stroke-miterlimit") {
            // NaN is ignored and limits below 1 are raised to 1.
            if (std::optional<float> m = parse_plain_number(value); m && !std::isnan(*m))
                style.miter_limit = std::max(*m, 1.0f);
        } else if (name == "stroke-dasharray") {
            // An empty list is stored as an empty vector, not a null pointer, because SvgStyle
            // promises that dashes is never null.
            style.dashes = std::make_shared<const std::vector<float>>(parse_dash_list(value, diagonal));
        } else if (name == "stroke-dashoffset") {
            style.dash_offset = parse_length(value, diagonal).value_or(0.0f);
        } else if (name == "stroke-linecap") {
            style.line_cap = value == "round"    ? LineCap::Round
                             : value == "square" ? LineCap::Square
                                                 : LineCap::Butt;
        } else if (name == "stroke-linejoin") {
            style.line_join = value == "round"   ? LineJoin::Round
                              : value == "bevel" ? LineJoin::Bevel
                                                 : LineJoin::Miter;
        } else if (name == "fill-rule") {
            style.even_odd_fill = value == "evenodd";
        } else if (name == "clip-rule") {
            style.even_odd_clip = value == "evenodd";
        } else if (name == "visibility") {
            style.visible = value == "visible";
        } else if (name == "paint-order") {
            style.stroke_first = paint_order_stroke_first(value);
        } else if (name == "color-interpolation-filters") {
            style.linear_filter_color_space = value != "sRGB";
        } else if (name == "image-rendering") {
            style.pixelated = value == "pixelated" || value == "crisp-edges" || value == "optimizeSpeed";
        } else if (name == "marker" || name == "marker-start" || name == "marker-mid" ||
                   name == "marker-end") {
            // Markers, like animations below, have no field in SvgStyle: a value other than "none"
            // is only reported as a skipped feature.
            if (value != "none")
                record_skipped_feature(context, ZAND_CACHED_MESSAGE("preview-svg-missing-markers"));
        } else if (name == "animation" || name == "animation-name") {
            if (value != "none")
                record_skipped_feature(context, ZAND_CACHED_MESSAGE("preview-svg-missing-animation"));
        }
    }
    return style;
}

} // namespace zand::preview
