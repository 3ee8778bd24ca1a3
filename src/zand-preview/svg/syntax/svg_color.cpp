/*
 * Reads CSS colour text into straight-alpha bytes. parse_color trims the text and branches on its
 * form: hexadecimal digits after a hash, a bare name looked up in the sorted table, or a function
 * whose arguments are cut into pieces. Function components pass through the shared number scanner
 * and are rounded and clamped to bytes, with HSL converted to RGB on the way. Text that fits none
 * of the forms gives nullopt, leaving the choice of a fallback to the caller.
 */
#include "zand-preview/svg/syntax/svg_color.h"

#include "zand-platform/ascii.h"
#include "zand-preview/svg/syntax/svg_numbers.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace zand::preview {

// CSS Color Module Level 4 named colours.
const std::array<NamedColor, 148> NAMED_COLORS{{
    {"aliceblue", 0xf0f8ff},
    {"antiquewhite", 0xfaebd7},
    {"aqua", 0x00ffff},
    {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff},
    {"beige", 0xf5f5dc},
    {"bisque", 0xffe4c4},
    {"black", 0x000000},
    {"blanchedalmond", 0xffebcd},
    {"blue", 0x0000ff},
    {"blueviolet", 0x8a2be2},
    {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887},
    {"cadetblue", 0x5f9ea0},
    {"chartreuse", 0x7fff00},
    {"chocolate", 0xd2691e},
    {"coral", 0xff7f50},
    {"cornflowerblue", 0x6495ed},
    {"cornsilk", 0xfff8dc},
    {"crimson", 0xdc143c},
    {"cyan", 0x00ffff},
    {"darkblue", 0x00008b},
    {"darkcyan", 0x008b8b},
    {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xa9a9a9},
    {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b},
    {"darkolivegreen", 0x556b2f},
    {"darkorange", 0xff8c00},
    {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000},
    {"darksalmon", 0xe9967a},
    {"darkseagreen", 0x8fbc8f},
    {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f},
    {"darkslategrey", 0x2f4f4f},
    {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493},
    {"deepskyblue", 0x00bfff},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1e90ff},
    {"firebrick", 0xb22222},
    {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff},
    {"gainsboro", 0xdcdcdc},
    {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700},
    {"goldenrod", 0xdaa520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xadff2f},
    {"grey", 0x808080},
    {"honeydew", 0xf0fff0},
    {"hotpink", 0xff69b4},
    {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082},
    {"ivory", 0xfffff0},
    {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5},
    {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd},
    {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080},
    {"lightcyan", 0xe0ffff},
    {"lightgoldenrodyellow", 0xfafad2},
    {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90},
    {"lightgrey", 0xd3d3d3},
    {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a},
    {"lightseagreen", 0x20b2aa},
    {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0},
    {"lime", 0x00ff00},
    {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6},
    {"magenta", 0xff00ff},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd},
    {"mediumorchid", 0xba55d3},
    {"mediumpurple", 0x9370db},
    {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a},
    {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xf5fffa},
    {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5},
    {"navajowhite", 0xffdead},
    {"navy", 0x000080},
    {"oldlace", 0xfdf5e6},
    {"olive", 0x808000},
    {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500},
    {"orangered", 0xff4500},
    {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa},
    {"palegreen", 0x98fb98},
    {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093},
    {"papayawhip", 0xffefd5},
    {"peachpuff", 0xffdab9},
    {"peru", 0xcd853f},
    {"pink", 0xffc0cb},
    {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6},
    {"purple", 0x800080},
    {"rebeccapurple", 0x663399},
    {"red", 0xff0000},
    {"rosybrown", 0xbc8f8f},
    {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513},
    {"salmon", 0xfa8072},
    {"sandybrown", 0xf4a460},
    {"seagreen", 0x2e8b57},
    {"seashell", 0xfff5ee},
    {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0},
    {"skyblue", 0x87ceeb},
    {"slateblue", 0x6a5acd},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f},
    {"steelblue", 0x4682b4},
    {"tan", 0xd2b48c},
    {"teal", 0x008080},
    {"thistle", 0xd8bfd8},
    {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0},
    {"violet", 0xee82ee},
    {"wheat", 0xf5deb3},
    {"white", 0xffffff},
    {"whitesmoke", 0xf5f5f5},
    {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
}};

namespace {

// Saturates instead of wrapping: 300 gives 255 and -5 gives 0. The upper limit is applied before
// the cast, since converting an out-of-range float to uint8_t is undefined.
uint8_t clamp_round_byte(float v) {
    if (!(v > 0)) return 0; // NaN too
    return uint8_t(std::min(255.0f, round_half_away(v)));
}

// A piece as a number, with the number syntax of lengths and lists.
std::optional<float> piece_number(std::string_view piece) {
    NumberToken token = scan_number_token(piece);
    // The number must fill the whole piece, so "12px" is refused and not read as 12.
    if (!token.value || token.length != piece.size()) return std::nullopt;
    return token.value;
}

// A percentage is scaled by 2.55, so "20%" gives 51, while a plain number is already on the 0 to
// 255 scale. Both saturate.
std::optional<uint8_t> parse_rgb_component(std::string_view piece) {
    if (!piece.empty() && piece.back() == '%') {
        std::optional<float> v = piece_number(piece.substr(0, piece.size() - 1));
        if (!v) return std::nullopt;
        return clamp_round_byte(*v * 2.55f);
    }
    std::optional<float> v = piece_number(piece);
    if (!v) return std::nullopt;
    return clamp_round_byte(*v);
}

// Makes the sign optional and drops repeats, so "50", "50%" and "50%%" all leave "50".
std::string_view trim_percent_suffix(std::string_view piece) {
    while (!piece.empty() && piece.back() == '%')
        piece.remove_suffix(1);
    return piece;
}

// Takes the digits after the hash. The digit count selects the form: 3 or 4 short digits, 6 or 8
// full ones, the longer of each pair carrying alpha.
std::optional<SvgColor> parse_hex(std::string_view digits) {
    for (char c : digits)
        if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    int values[8];
    // Must come before the loop, which writes one entry of values per digit.
    if (digits.size() > 8) return std::nullopt;
    for (size_t i = 0; i < digits.size(); ++i) {
        values[i] = platform::hex_value(digits[i]);
        if (values[i] < 0) return std::nullopt;
    }
    // Multiplying by 17 repeats the digit: a is 10, and 170 is 0xaa.
    auto doubled = [&](size_t i) { return uint8_t(values[i] * 17); };
    // Joins two digits, so "f0" gives 15 * 16 + 0 = 240.
    auto pair = [&](size_t i) { return uint8_t(values[2 * i] * 16 + values[2 * i + 1]); };
    switch (digits.size()) {
    case 3:
        return SvgColor{doubled(0), doubled(1), doubled(2), 255};
    case 4:
        return SvgColor{doubled(0), doubled(1), doubled(2), doubled(3)};
    case 6:
        return SvgColor{pair(0), pair(1), pair(2), 255};
    case 8:
        return SvgColor{pair(0), pair(1), pair(2), pair(3)};
    // Covers the empty string and the lengths 1, 2, 5 and 7.
    default:
        return std::nullopt;
    }
}

} // namespace

// Finds the two strongest channels from the 60 degree sector of the hue, then adds the same amount
// to all three to reach the lightness. For h = 120, s = 1, l = 0.5, chroma is 1, x is 0 and m is
// 0. Sector 2 then puts chroma in green, which gives 0, 255, 0.
std::array<uint8_t, 3> hsl_to_rgb(float h, float s, float l) {
    h = std::fmod(h, 360.0f);
    // fmod keeps the sign of its input, so -120 stays -120 and becomes 240 here.
    if (h < 0) h += 360.0f;
    float hp = h / 60.0f;
    s = std::clamp(s, 0.0f, 1.0f);
    l = std::clamp(l, 0.0f, 1.0f);
    // Chroma is largest at half lightness and falls to 0 at black and white, where hue no longer
    // matters.
    float chroma = (1 - std::fabs(2 * l - 1)) * s;
    float x = chroma * (1 - std::fabs(std::fmod(hp, 2.0f) - 1));
    float m = l - chroma / 2;
    float r = 0, g = 0, b = 0;
    switch (int(hp)) {
    case 0:
        r = chroma, g = x;
        break;
    case 1:
        r = x, g = chroma;
        break;
    case 2:
        g = chroma, b = x;
        break;
    case 3:
        g = x, b = chroma;
        break;
    case 4:
        r = x, b = chroma;
        break;
    // Takes sector 5, and also 6, which arises when a tiny negative hue rounds up to 360. There x
    // is 0, so the result still matches hue 0.
    default:
        r = chroma, b = x;
        break;
    }
    return {clamp_round_byte((r + m) * 255), clamp_round_byte((g + m) * 255),
            clamp_round_byte((b + m) * 255)};
}

// Matching ignores ASCII case and surrounding white space.
std::optional<SvgColor> parse_color(std::string_view text) {
    text = svg_trim(text);
    if (text.empty()) return std::nullopt;
    if (text[0] == '#') return parse_hex(text.substr(1));
    // The name and pieces below are views into this copy, so it must outlive them and not change
    // once they are taken.
    std::string lower(text);
    for (char& c : lower)
        c = platform::ascii_lower(c);
    size_t open = lower.find('(');
    if (open == std::string::npos) {
        // Handled apart from the table, whose entries carry no alpha.
        if (lower == "transparent") return SvgColor{0, 0, 0, 0};
        auto it = std::lower_bound(NAMED_COLORS.begin(), NAMED_COLORS.end(), std::string_view(lower),
                                   [](const NamedColor& e, std::string_view n) { return e.name < n; });
        // lower_bound returns the first name not less than the text, which may be a different
        // name, so equality has to be checked.
        if (it == NAMED_COLORS.end() || it->name != lower) return std::nullopt;
        return SvgColor{uint8_t(it->rgb >> 16), uint8_t(it->rgb >> 8), uint8_t(it->rgb), 255};
    }
    // Text after the closing bracket is refused. The size test keeps the length computed for args
    // from wrapping below zero.
    if (lower.back() != ')' || lower.size() < open + 2) return std::nullopt;
    std::string_view all(lower);
    std::string_view name = svg_trim(all.substr(0, open));
    std::string_view args = all.substr(open + 1, all.size() - open - 2);
    std::vector<std::string_view> pieces;
    size_t start = 0;
    // Runs one step past the end so that the last piece is closed like the others. Runs of
    // separators yield no empty pieces: "255, 0, 0 / 50%" gives four.
    for (size_t i = 0; i <= args.size(); ++i) {
        if (i == args.size() || args[i] == ' ' || args[i] == ',' || args[i] == '/') {
            if (i > start) pieces.push_back(args.substr(start, i - start));
            start = i + 1;
        }
    }
    // Three components are required. A fourth is the alpha for each function name, with or without
    // the final a, and later pieces are ignored.
    if (pieces.size() < 3) return std::nullopt;
    uint8_t alpha = 255;
    if (pieces.size() > 3) {
        std::string_view piece = svg_trim(pieces[3]);
        std::optional<float> a;
        if (!piece.empty() && piece.back() == '%') {
            a = parse_plain_number(piece.substr(0, piece.size() - 1));
            if (a) *a /= 100.0f;
        } else {
            a = parse_plain_number(piece);
        }
        // An unreadable alpha counts as opaque and does not reject the colour. parse_plain_number
        // also accepts nan and infinities, so NaN is made transparent and the rest clamped before
        // scaling.
        float value = a ? *a : 1.0f;
        value = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
        alpha = clamp_round_byte(value * 255.0f);
    }
    if (name == "rgb" || name == "rgba") {
        // Each component is read by itself, so percentages and plain numbers may be mixed.
        std::optional<uint8_t> r = parse_rgb_component(pieces[0]);
        std::optional<uint8_t> g = parse_rgb_component(pieces[1]);
        std::optional<uint8_t> b = parse_rgb_component(pieces[2]);
        if (!r || !g || !b) return std::nullopt;
        return SvgColor{*r, *g, *b, alpha};
    }
    if (name == "hsl" || name == "hsla") {
        std::string_view hue = pieces[0];
        // Only the deg suffix is removed. Another angle unit stays in the text and makes
        // piece_number fail.
        while (hue.ends_with("deg"))
            hue.remove_suffix(3);
        std::optional<float> h = piece_number(hue);
        std::optional<float> s = piece_number(trim_percent_suffix(pieces[1]));
        std::optional<float> l = piece_number(trim_percent_suffix(pieces[2]));
        if (!h || !s || !l) return std::nullopt;
        // Saturation and lightness are percentages with or without the sign, so 50 becomes 0.5.
        // hsl_to_rgb clamps them to 0 to 1.
        std::array<uint8_t, 3> rgb = hsl_to_rgb(*h, *s / 100.0f, *l / 100.0f);
        return SvgColor{rgb[0], rgb[1], rgb[2], alpha};
    }
    return std::nullopt;
}

} // namespace zand::preview
