// CSS filter function lists ("blur(2px) drop-shadow(…)") into the filter
// model: each function one primitive in sRGB reading the one before.

#include "zand-i18n/cached_message.h"
#include "zand-platform/ascii.h"
#include "zand-preview/svg/filter/svg_filter.h"
#include "zand-preview/svg/paint/clip_mask.h"
#include "zand-preview/svg/syntax/svg_color.h"
#include "zand-preview/svg/syntax/svg_numbers.h"

#include <cmath>

namespace zand::preview {

namespace {

// Reads a CSS filter list one function at a time, taking the name before each bracket and the
// arguments inside it, and appends one primitive per known name. Each function is charged to the
// filter budget, and blurs and shadows raise a shared margin that widens the region built around
// the bounding box at the end. A url, an exhausted budget or a list without known functions gives
// FilterSkipped, and a missing or empty box gives FilterNone. Amounts that are missing or do not
// parse count as 1.
float amount_of(std::string_view args) {
    return parse_fraction(args).value_or(1);
}

float clamp_amount(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// Returns degrees: "0.5turn" gives 180, a bare number is taken as degrees, and text that does not
// parse gives 0.
float angle_of(std::string_view args) {
    args = svg_trim(args);
    std::optional<float> n;
    if (args.ends_with("turn")) {
        n = parse_plain_number(svg_trim(args.substr(0, args.size() - 4)));
        if (n) *n *= 360.0f;
    } else if (args.ends_with("rad")) {
        n = parse_plain_number(svg_trim(args.substr(0, args.size() - 3)));
        if (n) *n *= 57.29578f;
    } else {
        while (args.ends_with("deg"))
            args.remove_suffix(3);
        n = parse_plain_number(svg_trim(args));
    }
    return n.value_or(0);
}

TransferFunction linear(float slope, float intercept) {
    return TransferLinear{slope, intercept};
}

// Lengths and colour may come in either order. The lengths count by position as dx, dy and blur
// radius, missing ones are 0, and the colour defaults to opaque black.
DropShadowKind drop_shadow_of(std::string_view args) {
    DropShadowKind k;
    k.color = {0, 0, 0, 1};
    std::vector<float> lengths;
    std::string_view rest = svg_trim(args);
    while (!rest.empty()) {
        size_t end;
        if (rest[0] == '#' || (platform::ascii_lower(rest[0]) >= 'a' && platform::ascii_lower(rest[0]) <= 'z')) {
            size_t close = rest.find(')');
            end = close != std::string_view::npos ? close + 1 : rest.find(' ');
        } else {
            end = rest.find(' ');
        }
        if (end == std::string_view::npos) end = rest.size();
        std::string_view token = rest.substr(0, end);
        // Length is tried before colour, and a token that is neither is dropped.
        if (std::optional<float> l = parse_length(token, 0)) {
            lengths.push_back(*l);
        } else if (std::optional<SvgColor> c = parse_color(token)) {
            k.color = {float(c->r) / 255.0f, float(c->g) / 255.0f, float(c->b) / 255.0f, float(c->a) / 255.0f};
        }
        rest = svg_trim_start(rest.substr(end));
    }
    k.dx = lengths.size() > 0 ? lengths[0] : 0;
    k.dy = lengths.size() > 1 ? lengths[1] : 0;
    float radius = lengths.size() > 2 ? lengths[2] : 0;
    // The radius is twice the deviation, so a blur of 4px gives 2.
    k.deviation_x = k.deviation_y = radius * 0.5f;
    return k;
}

} // namespace

FilterConversion parse_filter_functions(SvgContext& context, std::string_view text,
                                        const std::optional<PathBounds>& box, const Transform& transform) {
    if (!box || !(box->width > 0) || !(box->height > 0)) return FilterNone{};
    std::vector<SvgFilterPrimitive> primitives;
    float margin = 0;
    std::string_view rest = text;
    for (;;) {
        // Text without a bracket, such as a lone keyword, ends the scan and adds nothing.
        size_t open = rest.find('(');
        if (open == std::string_view::npos) break;
        if (!take_filter_budget(context))
            return FilterSkipped{ZAND_CACHED_MESSAGE("preview-svg-missing-too-many-effects")};
        std::string name(svg_trim(rest.substr(0, open)));
        for (char& c : name)
            c = platform::ascii_lower(c);
        size_t close = rest.find(')', open);
        // An unclosed function is dropped, while those before it stay.
        if (close == std::string_view::npos) break;
        std::string_view args = svg_trim(rest.substr(open + 1, close - open - 1));
        rest = svg_trim_start(rest.substr(close + 1));
        std::optional<FilterKind> kind;
        if (name == "blur") {
            float d = args.empty() ? 0.0f : parse_length(args, 0).value_or(0);
            kind = BlurKind{d, d};
            // A blur is given three deviations of room, so blur(4px) asks for 12. The largest
            // request in the list wins.
            margin = std::max(margin, 3 * d);
        } else if (name == "sepia") {
            // t is the share of the original colour kept: amount 1 gives the full sepia weights,
            // amount 0 the identity.
            float t = 1 - clamp_amount(amount_of(args));
            kind = ColorMatrixKind{{0.393f + 0.607f * t, 0.769f - 0.769f * t, 0.189f - 0.189f * t, 0, 0,
                                    0.349f - 0.349f * t, 0.686f + 0.314f * t, 0.168f - 0.168f * t, 0, 0,
                                    0.272f - 0.272f * t, 0.534f - 0.534f * t, 0.131f + 0.869f * t, 0, 0,
                                    0,                   0,                   0,                   1, 0}};
        } else if (name == "grayscale") {
            kind = ColorMatrixKind{saturate_matrix(1 - clamp_amount(amount_of(args)))};
        } else if (name == "saturate") {
            kind = ColorMatrixKind{saturate_matrix(amount_of(args))};
        } else if (name == "hue-rotate") {
            kind = ColorMatrixKind{hue_rotate_matrix(angle_of(args))};
        } else if (name == "invert") {
            float a = clamp_amount(amount_of(args));
            // The table runs from a to 1 - a: amount 1 swaps 0 and 1, and 0.5 flattens every value
            // to 0.5.
            TransferFunction f = TransferTable{{a, 1 - a}};
            kind = ComponentTransferKind{{f, f, f, TransferIdentity{}}};
        } else if (name == "opacity") {
            kind = ComponentTransferKind{{TransferIdentity{}, TransferIdentity{}, TransferIdentity{},
                                          TransferTable{{0, clamp_amount(amount_of(args))}}}};
        } else if (name == "contrast") {
            float c = amount_of(args);
            // The intercept keeps mid-grey fixed: with c = 2 it is -0.5, and 0.5 maps to 1 - 0.5 =
            // 0.5.
            TransferFunction f = linear(c, 0.5f - 0.5f * c);
            kind = ComponentTransferKind{{f, f, f, TransferIdentity{}}};
        } else if (name == "brightness") {
            TransferFunction f = linear(amount_of(args), 0);
            kind = ComponentTransferKind{{f, f, f, TransferIdentity{}}};
        } else if (name == "drop-shadow") {
            DropShadowKind k = drop_shadow_of(args);
            margin = std::max(margin, 3 * k.deviation_x + std::max(std::fabs(k.dx), std::fabs(k.dy)));
            kind = k;
        } else if (name == "url") {
            // Gives up the whole list, including functions already converted.
            return FilterSkipped{ZAND_CACHED_MESSAGE("preview-svg-missing-filter-effects")};
        }
        // Unknown names are passed over, though their budget has been spent.
        if (!kind) continue;
        SvgFilterPrimitive p;
        p.kind = std::move(*kind);
        p.color_space = FilterColorSpace::SRGB;
        primitives.push_back(std::move(p));
    }
    if (primitives.empty()) return FilterSkipped{ZAND_CACHED_MESSAGE("preview-svg-missing-filter-effects")};
    auto filter = std::make_shared<SvgFilter>();
    filter->primitives = std::move(primitives);
    filter->transform = transform;
    float x = box->x, y = box->y, w = box->width, h = box->height;
    // Adds one box size plus the margin on each side: x = 10, w = 20 and margin 6 give a start of
    // -16 and a width of 72.
    filter->region = {x - (w + margin), y - (h + margin), 3 * w + 2 * margin, 3 * h + 2 * margin};
    return std::shared_ptr<const SvgFilter>(std::move(filter));
}

} // namespace zand::preview
