/*
 * Splits and scans the text of SVG attributes into numbers, lengths and view boxes.
 * scan_number_token is the common base: it reads one number from the start and reports how much it
 * used, and the callers decide whether the remainder is a unit, the next list item or an error.
 * Scanning and conversion are separate, so range errors are settled in one place. The attribute
 * helpers at the end add defaults, so callers get a plain float even for absent or malformed
 * values.
 */
#include "zand-preview/svg/syntax/svg_numbers.h"

#include "zand-config/white_space.h"
#include "zand-platform/ascii.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace zand::preview {

using platform::XmlNode;

std::string_view svg_trim(std::string_view text) {
    return config::trim_white_space(text);
}

// Works by code point, so white space outside ASCII is removed too. An invalid sequence ends the
// trimming.
std::string_view svg_trim_start(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        platform::Utf8Step step = platform::utf8_decode(text, i);
        if (!step.valid || !platform::is_white_space(step.cp)) break;
        i += step.len;
    }
    return text.substr(i);
}

// The tokens are views into text and live only as long as it does. Invalid UTF-8 is kept as part
// of a token.
std::vector<std::string_view> split_white_space(std::string_view text) {
    std::vector<std::string_view> tokens;
    size_t i = 0, start = 0;
    while (i < text.size()) {
        platform::Utf8Step step = platform::utf8_decode(text, i);
        if (step.valid && platform::is_white_space(step.cp)) {
            if (i > start) tokens.push_back(text.substr(start, i - start));
            start = i + step.len;
        }
        i += step.len;
    }
    if (i > start) tokens.push_back(text.substr(start, i - start));
    return tokens;
}

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Whether an out-of-range decimal text is beyond the largest value (rather
// than below the smallest): a positive exponent, or without one a non-zero
// digit before the point.
bool overflows(std::string_view digits) {
    size_t e = digits.find_first_of("eE");
    // Reading e + 1 relies on scan_number_token, which includes an exponent only if at least one
    // digit follows it.
    if (e != std::string_view::npos) return digits[e + 1] != '-';
    for (char c : digits) {
        if (c == '.') return false;
        if (c != '0') return true;
    }
    return false;
}

// Converts an unsigned decimal text (digits, '.', exponent) correctly rounded
// to f32; beyond the range gives infinity, below it zero.
float convert_decimal(std::string_view digits, bool negative) {
    float value = 0;
    auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars reports the same error for too large and too small and leaves value unset. The
    // wider double tells them apart: 1e39 is above 1 and becomes infinity, 1e-60 becomes 0. Text
    // beyond double as well, such as 1e400, goes to overflows.
    if (result.ec == std::errc::result_out_of_range) {
        double wide = 0;
        auto wide_result = std::from_chars(digits.data(), digits.data() + digits.size(), wide);
        bool huge = wide_result.ec == std::errc() ? std::fabs(wide) > 1.0 : overflows(digits);
        value = huge ? std::numeric_limits<float>::infinity() : 0.0f;
    }
    return negative ? -value : value;
}

} // namespace

// Reads an optional sign, digits with at most one point, and an optional exponent. Text after the
// number is left to the caller, and without any digit the token has no value.
NumberToken scan_number_token(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    size_t body = i;
    bool dot = false;
    bool digit = false;
    while (i < text.size()) {
        if (is_digit(text[i])) {
            digit = true;
        } else if (text[i] == '.' && !dot) {
            // A second point ends the number, so "1.5.5" yields 1.5 and leaves ".5".
            dot = true;
        } else {
            break;
        }
        ++i;
    }
    if (digit && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        // The exponent is taken only when digits follow, so "2em" yields 2 and leaves "em" as the
        // unit.
        if (j < text.size() && is_digit(text[j])) {
            while (j < text.size() && is_digit(text[j]))
                ++j;
            i = j;
        }
    }
    NumberToken token{i, std::nullopt};
    if (!digit) return token;
    std::string_view digits = text.substr(body, i - body);
    // from_chars takes no sign on the mantissa: it was read above.
    token.value = convert_decimal(digits, negative);
    return token;
}

// Numbers need no separator where a sign or point starts the next one: "10-5" gives 10 and -5.
std::vector<float> parse_number_list(std::string_view text) {
    std::vector<float> out;
    size_t i = 0;
    while (i < text.size()) {
        if (is_number_separator(text[i])) {
            ++i;
            continue;
        }
        NumberToken token = scan_number_token(text.substr(i));
        if (token.value) {
            out.push_back(*token.value);
            i += token.length;
        } else {
            // Skips one whole character that starts no number, so stray text is passed over and
            // the list continues.
            i += platform::utf8_decode(text, i).len;
        }
    }
    return out;
}

namespace {

struct UnitFactor {
    std::string_view unit;
    float factor;
};
// Factors to pixels at 96 per inch: 96 / 72 for pt and 96 / 25.4 for mm. The font-relative units
// use a fixed 16 pixel font and ignore the element's own size. The empty unit lets bare numbers
// through.
constexpr std::array<UnitFactor, 10> UNIT_FACTORS{{
    {"", 1.0f},
    {"px", 1.0f},
    {"pt", 1.3333334f},
    {"pc", 16.0f},
    {"mm", 3.7795277f},
    {"cm", 37.795277f},
    {"in", 96.0f},
    {"em", 16.0f},
    {"ex", 8.0f},
    {"rem", 16.0f},
}};

} // namespace

// "50%" against a reference of 200 gives 100. Units match in lower case only, and an unknown one
// rejects the whole length.
std::optional<float> parse_length(std::string_view text, float percent_reference) {
    text = svg_trim(text);
    NumberToken token = scan_number_token(text);
    if (!token.value) return std::nullopt;
    std::string_view unit = svg_trim(text.substr(token.length));
    float factor = 0;
    if (unit == "%") {
        factor = percent_reference / 100.0f;
    } else {
        bool found = false;
        for (const UnitFactor& u : UNIT_FACTORS)
            if (u.unit == unit) {
                factor = u.factor;
                found = true;
                break;
            }
        if (!found) return std::nullopt;
    }
    float value = *token.value * factor;
    // Catches numbers that were infinite already and those that overflowed when scaled.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// "25%" gives 0.25, while "25" stays 25. The result is not clamped, so callers must limit the
// range themselves.
std::optional<float> parse_fraction(std::string_view text) {
    text = svg_trim(text);
    if (!text.ends_with('%')) return parse_plain_number(text);
    std::optional<float> n = parse_plain_number(svg_trim(text.substr(0, text.size() - 1)));
    if (n) *n /= 100.0f;
    return n;
}

std::optional<float> parse_plain_number(std::string_view text) {
    text = svg_trim(text);
    if (text.empty()) return std::nullopt;
    std::string_view rest = text;
    bool negative = false;
    // The sign is removed only for comparing the words below. The scan further down starts from
    // the full text and reads the sign itself.
    if (rest[0] == '+' || rest[0] == '-') {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    if (platform::equals_ignoring_ascii_case(rest, "inf") ||
        platform::equals_ignoring_ascii_case(rest, "infinity"))
        return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    if (platform::equals_ignoring_ascii_case(rest, "nan")) return std::numeric_limits<float>::quiet_NaN();
    NumberToken token = scan_number_token(text);
    if (!token.value || token.length != text.size()) return std::nullopt;
    return token.value;
}

std::optional<ViewBox> parse_view_box_text(std::string_view text) {
    std::vector<float> numbers = parse_number_list(text);
    // Exactly four numbers are needed. The positive size matters to fit_to_box, which divides by
    // it.
    if (numbers.size() != 4 || !(numbers[2] > 0) || !(numbers[3] > 0)) return std::nullopt;
    return ViewBox{numbers[0], numbers[1], numbers[2], numbers[3]};
}

std::optional<ViewBox> parse_view_box(XmlNode element) {
    std::optional<std::string_view> value = element.attribute("viewBox");
    if (!value) return std::nullopt;
    return parse_view_box_text(*value);
}

// An absent attribute and a malformed one both give 0.
float length_attribute(XmlNode element, std::string_view name, float percent_reference) {
    std::optional<std::string_view> value = element.attribute(name);
    if (!value) return 0;
    return parse_length(*value, percent_reference).value_or(0.0f);
}

// fallback is also the percentage reference, so "50%" with a fallback of 400 gives 200. The other
// element is asked only if the first lacks the attribute, not if its value is malformed, and it
// may be null.
float length_attribute_or(XmlNode element, XmlNode other, std::string_view name, float fallback) {
    std::optional<std::string_view> value = element.attribute(name);
    if (!value && other) value = other.attribute(name);
    if (!value) return fallback;
    return parse_length(*value, fallback).value_or(fallback);
}

} // namespace zand::preview
