/*
 * Reads values out of raw HTML text with small scanners that keep no state between calls.
 * html_attribute finds a value inside a tag's text and passes it through decode_html_entities,
 * while the width, height, list start and srcset readers do no decoding of their own. Widths go
 * through a float parser, heights and list starts through an integer parser that checks for
 * overflow. Input that doesn't fit gives nullopt or a default ImageWidth, except in decoding,
 * which keeps the text as written. TagWords splits lazily, and its words are views into the
 * caller's text, which must outlive them.
 */
#include "zand-preview/markdown/html_text.h"

#include "zand-preview/markdown/markdown_chars.h"

#include "zand-config/white_space.h"
#include "zand-platform/ascii.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace zand::preview {
namespace {

// Steps back one whole UTF-8 char, not one byte, so a multi-byte white space char counts too. The
// start of the text has nothing before it and gives false.
bool white_space_before(std::string_view s, size_t pos) {
    if (pos == 0) return false;
    size_t len = platform::utf8_prev_len(s, pos);
    return white_space_len(s, pos - len) == len;
}

struct NamedReference {
    std::string_view name;
    std::string_view text;
};
// The texts are UTF-8 bytes, appended as they stand. A name added here can have at most 9 bytes,
// as the decoder's 10-byte window must also hold the ";".
constexpr NamedReference NAMED_REFERENCES[] = {
    {"amp", "&"},
    {"lt", "<"},
    {"gt", ">"},
    {"quot", "\""},
    {"apos", "'"},
    {"nbsp", "\xC2\xA0"},
    {"copy", "\xC2\xA9"},
    {"reg", "\xC2\xAE"},
    {"hellip", "\xE2\x80\xA6"},
    {"mdash", "\xE2\x80\x94"},
    {"ndash", "\xE2\x80\x93"},
};

// The char of a numeric reference's name ("#65", "#x41", "#+65"); none for
// anything else, for surrogates, values past U+10FFFF and U+0000.
std::optional<char32_t> numeric_reference(std::string_view name) {
    if (name.size() < 2 || name[0] != '#') return std::nullopt;
    size_t pos = 1;
    int base = 10;
    if (name[pos] == 'x' || name[pos] == 'X') {
        base = 16;
        ++pos;
    }
    if (pos < name.size() && name[pos] == '+') ++pos;
    // "#x" and "#+" get this far without a digit.
    if (pos == name.size()) return std::nullopt;
    uint64_t value = 0;
    for (; pos < name.size(); ++pos) {
        int digit = base == 16 ? platform::hex_value(name[pos])
                               : (name[pos] >= '0' && name[pos] <= '9' ? name[pos] - '0' : -1);
        if (digit < 0) return std::nullopt;
        value = value * uint64_t(base) + uint64_t(digit);
        // Checked after each digit, so value is below 2^32 before the next multiplication and the
        // 64-bit sum can't wrap, however many digits follow.
        if (value > UINT32_MAX) return std::nullopt;
    }
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return char32_t(value);
}

// A decimal number as a 32-bit float: an optional sign, digits with an
// optional fraction (at least one digit) and an optional exponent; the
// whole text or nothing.
std::optional<float> parse_float32(std::string_view s) {
    size_t pos = 0;
    bool negative = false;
    // The sign is taken off here and put back at the end, because std::from_chars refuses a
    // leading "+".
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) negative = s[pos++] == '-';
    size_t number_start = pos, digits = 0;
    auto is_digit = [&](size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
    while (is_digit(pos)) {
        ++pos;
        ++digits;
    }
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        while (is_digit(pos)) {
            ++pos;
            ++digits;
        }
    }
    // ".5" and "5." pass, "." and "e5" don't.
    if (digits == 0) return std::nullopt;
    if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
        ++pos;
        if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) ++pos;
        if (!is_digit(pos)) return std::nullopt;
        while (is_digit(pos))
            ++pos;
    }
    // The scan must reach the end of the text, so "12abc" is refused, and "inf" and "nan", which
    // std::from_chars would accept, have already failed for want of digits.
    if (pos != s.size()) return std::nullopt;
    std::string_view number = s.substr(number_start);
    float value = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a float: infinity or zero, as the
        // number's own size says.
        double d = 0;
        std::from_chars(number.data(), number.data() + number.size(), d);
        value = std::fabs(d) >= 1 || std::isinf(d) ? INFINITY : 0.0f;
    } else if (ec != std::errc() || end != number.data() + number.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// Removes every trailing "px".
std::string_view strip_px(std::string_view s) {
    while (s.ends_with("px"))
        s.remove_suffix(2);
    return s;
}

// Digits with an optional leading "+", at least one, no overflow.
template <class T> std::optional<T> parse_unsigned(std::string_view s) {
    if (s.starts_with('+')) s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    T value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        T digit = T(c - '0');
        // Tests before multiplying, so nothing wraps. For 32 bits, with value 429496729, a next
        // digit 5 gives a limit of 429496729 and passes; a 6 gives 429496728 and is refused.
        if (value > (std::numeric_limits<T>::max() - digit) / 10) return std::nullopt;
        value = T(value * 10 + digit);
    }
    return value;
}

} // namespace

// One pass whose output is never read again, so "&amp;lt;" becomes "&lt;" and not "<".
std::string decode_html_entities(std::string_view text) {
    // A reference is at most 11 bytes, "&" and ";" included.
    constexpr size_t MAX_AFTER_AMPERSAND = 10;
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        std::string_view window = text.substr(amp + 1, MAX_AFTER_AMPERSAND);
        size_t semi = window.find(';');
        if (semi != std::string_view::npos) {
            std::string_view name = window.substr(0, semi);
            bool done = false;
            for (const NamedReference& r : NAMED_REFERENCES)
                if (r.name == name) {
                    out.append(r.text);
                    done = true;
                    break;
                }
            if (!done) {
                if (auto c = numeric_reference(name)) {
                    platform::utf8_append(out, *c);
                    done = true;
                }
            }
            if (done) {
                // Continues after the ";": for "&lt;" at 0, semi is 2 and i becomes 4.
                i = amp + 1 + semi + 1;
                continue;
            }
        }
        // Only the "&" is given up, so a reference starting right behind it is still found:
        // "&&lt;" gives "&<".
        out.push_back('&');
        i = amp + 1;
    }
    return out;
}

std::optional<std::string> html_attribute(std::string_view tag_text, std::string_view name) {
    // An empty name would match at the same place forever, as from would not advance.
    if (name.empty()) return std::nullopt;
    // ASCII lowering keeps every byte's position, so offsets found in this copy also hold in
    // tag_text, from which the value is taken with its case intact.
    std::string lower(tag_text);
    for (char& c : lower)
        c = platform::ascii_lower(c);
    size_t from = 0;
    while (true) {
        size_t at = lower.find(name, from);
        if (at == std::string::npos) return std::nullopt;
        from = at + name.size();
        // Keeps `src` from matching the end of `data-src`; the search then goes on behind that
        // match.
        if (at == 0 || !white_space_before(tag_text, at)) continue;
        size_t eq = skip_white_space(tag_text, from);
        if (eq >= tag_text.size() || tag_text[eq] != '=') continue;
        size_t v = skip_white_space(tag_text, eq + 1);
        std::string_view value;
        if (v < tag_text.size() && (tag_text[v] == '"' || tag_text[v] == '\'')) {
            size_t close = tag_text.find(tag_text[v], v + 1);
            // A quote that is never closed lets the value run to the end of the tag.
            if (close == std::string_view::npos) close = tag_text.size();
            value = tag_text.substr(v + 1, close - v - 1);
        } else {
            size_t end = v;
            // A quote ends an unquoted value too, as no value may hold one
            // unquoted: «alt='x src=y' src='z'» gives "y" for `src`.
            while (end < tag_text.size() && tag_text[end] != '/' && tag_text[end] != '"' &&
                   tag_text[end] != '\'' && white_space_len(tag_text, end) == 0)
                end += platform::utf8_decode(tag_text, end).len;
            value = tag_text.substr(v, end - v);
        }
        return decode_html_entities(value);
    }
}

ImageWidth parse_html_width(std::string_view value) {
    std::string_view v = config::trim_white_space(value);
    if (v.ends_with('%')) {
        v.remove_suffix(1);
        auto f = parse_float32(config::trim_white_space(v));
        // Written as a negated comparison so that a NaN would be refused along with zero and
        // negative numbers.
        if (!f || !(*f > 0)) return {};
        // Capped before scaling, so the result is at most 10,000: "33.333%" gives 3,333 and "150%"
        // gives 10,000.
        float hundredths = std::round(std::min(*f, 100.0f) * 100.0f);
        return ImageWidth{ImageWidth::Kind::Percent, uint32_t(hundredths)};
    }
    // Trimmed again after the unit is gone, so "200 px" reads as 200.
    auto f = parse_float32(config::trim_white_space(strip_px(v)));
    // Tested before rounding: "0.9" gives no width rather than 1 pixel.
    if (!f || !(*f >= 1)) return {};
    float rounded = std::round(*f);
    // Converting a float of 2^32 or more to uint32_t is undefined, so such widths, infinity
    // included, become UINT32_MAX.
    uint32_t px = rounded >= 4294967296.0f ? UINT32_MAX : uint32_t(rounded);
    return ImageWidth{ImageWidth::Kind::Pixels, px};
}

std::optional<uint32_t> parse_html_height(std::string_view value) {
    return parse_unsigned<uint32_t>(strip_px(value));
}

// Commas and spaces both separate, and empty pieces are skipped: ", a.png 2x" gives "a.png", and a
// text of separators alone gives none.
std::optional<std::string> first_srcset_url(std::string_view srcset) {
    size_t pos = 0;
    while (pos < srcset.size()) {
        size_t end = srcset.find_first_of(", ", pos);
        if (end == std::string_view::npos) end = srcset.size();
        if (end > pos) return std::string(srcset.substr(pos, end - pos));
        pos = end + 1;
    }
    return std::nullopt;
}

// "+7" gives 7; a minus sign or a number past the 64-bit range gives none.
std::optional<uint64_t> parse_list_start(std::string_view value) {
    return parse_unsigned<uint64_t>(config::trim_white_space(value));
}

TagWords::iterator::iterator(std::string_view text, size_t pos) : m_text(text) {
    find_word(pos);
}

// Skips separators from `from`, then takes the word up to the next one. With no word left, m_start
// is the text's size, which is where end() stands; comparing starts alone therefore ends a loop
// even after trailing separators, as in "br /".
void TagWords::iterator::find_word(size_t from) {
    size_t pos = from;
    while (pos < m_text.size()) {
        if (m_text[pos] == '/') {
            ++pos;
        } else if (size_t len = white_space_len(m_text, pos)) {
            pos += len;
        } else {
            break;
        }
    }
    m_start = pos;
    m_end = pos;
    while (m_end < m_text.size() && m_text[m_end] != '/' && white_space_len(m_text, m_end) == 0)
        m_end += platform::utf8_decode(m_text, m_end).len;
}

TagWords::iterator& TagWords::iterator::operator++() {
    find_word(m_end);
    return *this;
}

// The first word is the element name, so a tag named "open" doesn't count by itself.
bool has_bare_open_attribute(std::string_view tag_text) {
    bool first = true;
    for (std::string_view word : split_tag_words(tag_text)) {
        if (!first && platform::equals_ignoring_ascii_case(word, "open")) return true;
        first = false;
    }
    return false;
}

} // namespace zand::preview
