/*
 * Turns JSON text into JsonValue trees and writes them back, compact or indented. The parser is a
 * recursive descent over one JsonReader: read_value looks at the first character and picks the
 * reader for that kind, and arrays and objects call read_value again for their contents. Cursor,
 * nesting level and comments flag live in the reader shared by these helpers, which report failure
 * as false; the json_parse functions turn that into one fixed error. Writing walks the tree the
 * same way and ends in the string and number writers.
 */
#include "zand-config/json.h"

#include "zand-platform/ascii.h"
#include "zand-platform/invariant.h"
#include "zand-platform/utf8.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace zand::config {

namespace {

using platform::utf8_append;
using platform::utf8_valid_up_to;

std::unexpected<Error> fail() {
    return std::unexpected(json_parse_error());
}

bool starts_with_at(const JsonReader& r, std::string_view word) {
    // r.pos must not be past the end, or the unsigned subtraction wraps. What follows the word is
    // left to the caller: "nullx" matches "null".
    return r.input.size() - r.pos >= word.size() && r.input.compare(r.pos, word.size(), word) == 0;
}

// Reads the four hex digits of a \u escape at r.pos; advances past them.
std::optional<uint32_t> read_hex4(JsonReader& r) {
    if (r.input.size() - r.pos < 4) return std::nullopt;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        int h = platform::hex_value(r.input[r.pos + i]);
        if (h < 0) return std::nullopt;
        // Each digit shifts the earlier ones up by four bits: "00e9" goes 0, 0, 0xE, 0xE9. A bad
        // digit returns with r.pos unmoved.
        v = (v << 4) | uint32_t(h);
    }
    r.pos += 4;
    return v;
}

// At the opening quotation mark; appends the text to `out` and leaves r.pos
// past the closing one.
bool read_string(JsonReader& r, std::string& out) {
    std::string_view in = r.input;
    ++r.pos;
    for (;;) {
        // Text up to the next quotation mark or backslash is copied as one run. Both are ASCII and
        // never occur inside a multi-byte character, so a valid character is never split between
        // runs.
        size_t run = r.pos;
        while (run < in.size() && in[run] != '"' && in[run] != '\\')
            ++run;
        if (run > r.pos) {
            std::string_view bytes = in.substr(r.pos, run - r.pos);
            if (utf8_valid_up_to(bytes) != bytes.size()) return false;
            out.append(bytes);
            r.pos = run;
        }
        if (r.pos >= in.size()) return false;
        if (in[r.pos] == '"') {
            ++r.pos;
            return true;
        }
        // A backslash.
        if (++r.pos >= in.size()) return false;
        char e = in[r.pos++];
        // The one-letter escapes and the characters they stand for.
        static constexpr std::string_view SHORT_FROM = "\"\\/bfnrt", SHORT_TO = "\"\\/\b\f\n\r\t";
        // Both tables are read by the same index, so their entries must stay paired: n is at index
        // 5, where SHORT_TO has the line feed.
        if (size_t k = SHORT_FROM.find(e); k != std::string_view::npos) {
            out += SHORT_TO[k];
            continue;
        }
        if (e != 'u') return false;
        auto code = read_hex4(r);
        if (!code) return false;
        char32_t cp = *code;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate must be followed at once by a low one.
            if (!starts_with_at(r, "\\u")) return false;
            r.pos += 2;
            auto low = read_hex4(r);
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return false;
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
        }
        utf8_append(out, cp);
    }
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// At "-" or a digit.
bool read_number(JsonReader& r, double& value) {
    std::string_view in = r.input;
    size_t start = r.pos, i = r.pos;
    bool negative = false;
    if (in[i] == '-') {
        negative = true;
        ++i;
    }
    size_t int_begin = i;
    while (i < in.size() && is_digit(in[i]))
        ++i;
    size_t int_end = i, frac_begin = i, frac_end = i;
    if (i < in.size() && in[i] == '.') {
        frac_begin = ++i;
        while (i < in.size() && is_digit(in[i]))
            ++i;
        frac_end = i;
    }
    bool has_exp = false, exp_digits = false;
    bool exp_negative = false;
    int64_t exponent = 0;
    if (i < in.size() && (in[i] == 'e' || in[i] == 'E')) {
        has_exp = true;
        ++i;
        if (i < in.size() && (in[i] == '+' || in[i] == '-')) exp_negative = in[i++] == '-';
        while (i < in.size() && is_digit(in[i])) {
            exp_digits = true;
            // Saturate: only the sign of an absurd exponent matters.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (in[i] - '0');
            ++i;
        }
    }
    r.pos = i;
    if (int_end == int_begin && frac_end == frac_begin) return false;
    if (has_exp && !exp_digits) return false;

    value = 0;
    // from_chars takes the span with its minus sign and ignores the locale. When the result is out
    // of range it leaves value alone, which is why the block below works it out.
    auto [ptr, ec] = std::from_chars(in.data() + start, in.data() + i, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Beyond the double range: the decimal exponent of the first significant
        // digit says whether it overflowed (infinity) or underflowed (zero).
        int64_t lead = 0;
        bool found = false;
        for (size_t k = int_begin; k < int_end; ++k) {
            if (!found && in[k] != '0') {
                found = true;
                // Counts the digits from here to the point: the 1 in "0123" gives 3.
                lead = int64_t(int_end - k);
            }
        }
        if (!found) {
            for (size_t k = frac_begin; k < frac_end; ++k) {
                if (in[k] != '0') {
                    found = true;
                    // Minus the number of zeros between the point and the digit: "0.001" gives -2.
                    lead = -int64_t(k - frac_begin);
                    break;
                }
            }
        }
        // 1e400 has lead 1 and magnitude 401, so it becomes infinity; 1e-400 has magnitude -399,
        // so it becomes zero.
        int64_t magnitude = lead + (exp_negative ? -exponent : exponent);
        value = found && magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        if (negative) value = -value;
    } else if (ec != std::errc() || ptr != in.data() + i) {
        return false;
    }
    return true;
}

// Counts one nesting level for as long as it lives. The destructor takes the level back on every
// return from read_value, failures included, so siblings do not add up.
struct LevelGuard {
    explicit LevelGuard(JsonReader& reader) : r(reader) { ++r.level; }
    ~LevelGuard() { --r.level; }
    LevelGuard(const LevelGuard&) = delete;
    LevelGuard& operator=(const LevelGuard&) = delete;
    JsonReader& r;
};

bool read_value(JsonReader& r, JsonValue& out);

// At "["; fills `out` in place so that no finished element is moved again.
bool read_array(JsonReader& r, JsonValue& out) {
    ++r.pos;
    out = JsonValue::array();
    JsonValue::Array& items = out.as_array();
    json_skip_blank(r);
    if (r.pos < r.input.size() && r.input[r.pos] == ']') {
        ++r.pos;
        return true;
    }
    for (;;) {
        // The new element is overwritten where it stands; the reference is used up before the next
        // emplace_back can move the elements.
        if (!read_value(r, items.emplace_back())) return false;
        json_skip_blank(r);
        if (r.pos >= r.input.size()) return false;
        char c = r.input[r.pos++];
        if (c == ']') return true;
        if (c != ',') return false;
        json_skip_blank(r);
        // A comma before the bracket is let through only when lenient. Otherwise the loop goes on
        // and read_value fails on the "]"; "[,]" fails in both modes.
        if (r.lenient && r.pos < r.input.size() && r.input[r.pos] == ']') {
            ++r.pos;
            return true;
        }
    }
}

bool read_object(JsonReader& r, JsonValue& out) {
    ++r.pos;
    out = JsonValue::object();
    JsonValue::Object& members = out.as_object();
    json_skip_blank(r);
    if (r.pos < r.input.size() && r.input[r.pos] == '}') {
        ++r.pos;
        return true;
    }
    for (;;) {
        json_skip_blank(r);
        if (r.pos >= r.input.size() || r.input[r.pos] != '"') return false;
        std::string key;
        if (!read_string(r, key)) return false;
        json_skip_blank(r);
        if (r.pos >= r.input.size() || r.input[r.pos] != ':') return false;
        ++r.pos;
        // The last occurrence of a key wins: its value overwrites the slot.
        if (!read_value(r, members[std::move(key)])) return false;
        json_skip_blank(r);
        if (r.pos >= r.input.size()) return false;
        char c = r.input[r.pos++];
        if (c == '}') return true;
        if (c != ',') return false;
        json_skip_blank(r);
        if (r.lenient && r.pos < r.input.size() && r.input[r.pos] == '}') {
            ++r.pos;
            return true;
        }
    }
}

// Overwrites `out` with the value at the cursor. On failure `out` holds
// whatever was built so far; the callers drop it.
bool read_value(JsonReader& r, JsonValue& out) {
    LevelGuard guard(r);
    // Scalars count as a level too. Arrays and objects recurse through here, so this limit also
    // bounds the stack used on a long run of "[".
    if (r.level > JSON_MAX_DEPTH) return false;
    json_skip_blank(r);
    if (r.pos >= r.input.size()) return false;
    char c = r.input[r.pos];
    switch (c) {
    case 'n':
        if (!starts_with_at(r, "null")) return false;
        r.pos += 4;
        // out may hold an older value when a key is repeated, so null has to be stored as well.
        out = JsonValue();
        return true;
    case 't':
    case 'f': {
        bool b = c == 't';
        std::string_view word = b ? "true" : "false";
        if (!starts_with_at(r, word)) return false;
        r.pos += word.size();
        out = JsonValue(b);
        return true;
    }
    case '"': {
        std::string text;
        if (!read_string(r, text)) return false;
        out = JsonValue(std::move(text));
        return true;
    }
    case '[':
        return read_array(r, out);
    case '{':
        return read_object(r, out);
    default: {
        if (c != '-' && !is_digit(c)) return false;
        double number;
        if (!read_number(r, number)) return false;
        out = JsonValue(number);
        return true;
    }
    }
}

// One value with only blanks (and, when lenient, comments) around it.
bool read_whole(JsonReader& r, JsonValue& out) {
    json_skip_blank(r);
    if (!read_value(r, out)) return false;
    json_skip_blank(r);
    return r.pos == r.input.size();
}

void write_indent(std::string& out, size_t level) {
    out.append(2 * level, ' ');
}

} // namespace

Error json_parse_error() {
    return Error::from_string("invalid JSON");
}

void json_skip_blank(JsonReader& r) {
    std::string_view in = r.input;
    for (;;) {
        while (r.pos < in.size() &&
               (in[r.pos] == ' ' || in[r.pos] == '\t' || in[r.pos] == '\n' || in[r.pos] == '\r'))
            ++r.pos;
        // A strict reader stops at a slash, on which its caller then fails. The length check has
        // to come before in[r.pos + 1] is read.
        if (!r.lenient || in.size() - r.pos < 2 || in[r.pos] != '/') return;
        if (in[r.pos + 1] == '/') {
            size_t lf = in.find('\n', r.pos + 2);
            // The line feed itself is left for the blank loop; a comment on the last line runs to
            // the end of the input.
            r.pos = lf == std::string_view::npos ? in.size() : lf;
            r.comments_seen = true;
            continue;
        }
        if (in[r.pos + 1] == '*' && in.size() - r.pos >= 4) {
            size_t close = in.find("*/", r.pos + 2);
            if (close == std::string_view::npos) return; // unterminated: the parse fails here
            r.pos = close + 2;
            r.comments_seen = true;
            continue;
        }
        return;
    }
}

// Reads one value with the caller's own reader and leaves the cursor right behind it; what follows
// is not looked at.
ErrorOr<JsonValue> json_parse_value(JsonReader& r) {
    JsonValue value;
    if (!read_value(r, value)) return fail();
    return value;
}

ErrorOr<JsonDocument> json_parse(std::string_view bytes) {
    JsonReader r{.input = bytes, .lenient = true};
    // Steps over a UTF-8 byte order mark, which read_value would reject. json_parse_strict has no
    // such step, so a mark fails there.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") r.pos = 3;
    ErrorOr<JsonDocument> doc(std::in_place);
    if (!read_whole(r, doc->value)) return fail();
    doc->comments_seen = r.comments_seen;
    return doc;
}

ErrorOr<JsonValue> json_parse_strict(std::string_view bytes) {
    JsonReader r{.input = bytes};
    ErrorOr<JsonValue> value(std::in_place);
    if (!read_whole(r, *value)) return fail();
    return value;
}

// Stops behind the first value and accepts whatever follows: for "12 x" end becomes 2. end may be
// null, and is written only on success.
ErrorOr<JsonValue> json_parse_prefix(std::string_view bytes, size_t* end) {
    JsonReader r{.input = bytes};
    ErrorOr<JsonValue> value(std::in_place);
    if (!read_value(r, *value)) return fail();
    if (end) *end = r.pos;
    return value;
}

// ---- the value ----

bool JsonValue::as_bool() const {
    // The caller must know the kind: this accessor and those below treat a mismatch as a broken
    // invariant, not as an error to return.
    ZAND_INVARIANT(is_bool(), "JsonValue::as_bool on another kind");
    return std::get<bool>(m_value);
}

double JsonValue::as_number() const {
    ZAND_INVARIANT(is_number(), "JsonValue::as_number on another kind");
    return std::get<double>(m_value);
}

const std::string& JsonValue::as_string() const {
    ZAND_INVARIANT(is_string(), "JsonValue::as_string on another kind");
    return std::get<std::string>(m_value);
}

const JsonValue::Array& JsonValue::as_array() const {
    ZAND_INVARIANT(is_array(), "JsonValue::as_array on another kind");
    return std::get<Array>(m_value);
}

JsonValue::Array& JsonValue::as_array() {
    ZAND_INVARIANT(is_array(), "JsonValue::as_array on another kind");
    return std::get<Array>(m_value);
}

const JsonValue::Object& JsonValue::as_object() const {
    ZAND_INVARIANT(is_object(), "JsonValue::as_object on another kind");
    return std::get<Object>(m_value);
}

JsonValue::Object& JsonValue::as_object() {
    ZAND_INVARIANT(is_object(), "JsonValue::as_object on another kind");
    return std::get<Object>(m_value);
}

// A value that is no object gives null just like a missing key, so no kind check is needed first.
// The pointer leads into this value's own map.
const JsonValue* JsonValue::find(std::string_view key) const {
    if (!is_object()) return nullptr;
    const Object& o = std::get<Object>(m_value);
    auto it = o.find(key);
    return it == o.end() ? nullptr : &it->second;
}

// Replaces the value of a key that exists. This must already be an object: null does not turn into
// one.
void JsonValue::set(std::string key, JsonValue value) {
    as_object().insert_or_assign(std::move(key), std::move(value));
}

void JsonValue::push(JsonValue value) {
    as_array().push_back(std::move(value));
}

void JsonValue::write(std::string& out) const {
    switch (kind()) {
    case JsonKind::Null:
        out += "null";
        break;
    case JsonKind::Bool:
        out += std::get<bool>(m_value) ? "true" : "false";
        break;
    case JsonKind::Number:
        json_write_number(out, std::get<double>(m_value));
        break;
    case JsonKind::String:
        json_write_string(out, std::get<std::string>(m_value));
        break;
    case JsonKind::Array: {
        out += '[';
        bool first = true;
        for (const JsonValue& v : std::get<Array>(m_value)) {
            if (!first) out += ',';
            first = false;
            v.write(out);
        }
        out += ']';
        break;
    }
    case JsonKind::Object: {
        out += '{';
        bool first = true;
        for (const auto& [k, v] : std::get<Object>(m_value)) {
            if (!first) out += ',';
            first = false;
            json_write_string(out, k);
            out += ':';
            v.write(out);
        }
        out += '}';
        break;
    }
    }
}

// level is the depth of the closing bracket; the opening one goes where the caller left off. At
// level 1 the contents get four spaces and the closing bracket two.
void JsonValue::write_pretty(std::string& out, size_t level) const {
    if (is_array()) {
        const Array& a = std::get<Array>(m_value);
        if (a.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const JsonValue& v : a) {
            out += first ? "\n" : ",\n";
            first = false;
            write_indent(out, level + 1);
            v.write_pretty(out, level + 1);
        }
        out += '\n';
        write_indent(out, level);
        out += ']';
        return;
    }
    if (is_object()) {
        const Object& o = std::get<Object>(m_value);
        if (o.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        for (const auto& [k, v] : o) {
            out += first ? "\n" : ",\n";
            first = false;
            write_indent(out, level + 1);
            json_write_string(out, k);
            out += ": ";
            v.write_pretty(out, level + 1);
        }
        out += '\n';
        write_indent(out, level);
        out += '}';
        return;
    }
    write(out);
}

bool JsonValue::eq(const JsonValue& other) const {
    if (kind() != other.kind()) return false;
    switch (kind()) {
    case JsonKind::Null:
        return true;
    case JsonKind::Bool:
        return std::get<bool>(m_value) == std::get<bool>(other.m_value);
    case JsonKind::Number:
        // Plain double comparison: 0.0 equals -0.0, and NaN equals nothing, itself included.
        return std::get<double>(m_value) == std::get<double>(other.m_value);
    case JsonKind::String:
        return std::get<std::string>(m_value) == std::get<std::string>(other.m_value);
    case JsonKind::Array: {
        const Array& a = std::get<Array>(m_value);
        const Array& b = std::get<Array>(other.m_value);
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!a[i].eq(b[i])) return false;
        return true;
    }
    case JsonKind::Object: {
        const Object& a = std::get<Object>(m_value);
        const Object& b = std::get<Object>(other.m_value);
        if (a.size() != b.size()) return false;
        // Walking both in step needs equal key sets to iterate in the same order, as a sorted map
        // does; the size check above keeps ib from running past its end.
        for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
            if (ia->first != ib->first || !ia->second.eq(ib->second)) return false;
        return true;
    }
    }
    return false;
}

// ---- writers of scalars ----

void json_write_string(std::string& out, std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    size_t i = 0;
    while (i < text.size()) {
        // char may be signed; without the cast 0xE9 could be negative and pass for a control
        // character below.
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 up belong to multi-byte characters: a valid one is copied whole, an
        // invalid sequence becomes the replacement character.
        if (c >= 0x80) {
            auto step = platform::utf8_decode(text, i);
            if (step.valid)
                out.append(text.substr(i, step.len));
            else
                utf8_append(out, platform::REPLACEMENT_CHAR);
            i += step.len;
            continue;
        }
        ++i;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += HEX[c >> 4];
                out += HEX[c & 15];
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
}

std::string json_shortest_decimal(double value) {
    // The shortest digits that read back to the same double come from the
    // scientific form; they are then spelled out positionally. (Fixed notation
    // would print the exact binary value: 1e23 as 99999999999999991611392.)
    char buf[64];
    // value must be finite: the steps below rely on the "e", which infinity and NaN are printed
    // without.
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    ZAND_INVARIANT(ec == std::errc(), "to_chars of a double overflowed its buffer");
    std::string_view sci(buf, size_t(ptr - buf));
    std::string out;
    if (!sci.empty() && sci[0] == '-') {
        out.push_back('-');
        sci.remove_prefix(1);
    }
    size_t e_pos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e_pos))
        if (c != '.') digits.push_back(c);
    int exponent = 0;
    // from_chars accepts "-" but no "+", so the plus of "1e+23" is stepped over.
    std::from_chars(sci.data() + e_pos + 1 + (sci[e_pos + 1] == '+'), sci.data() + sci.size(), exponent);
    // digits = d1 d2 ... dn, value = 0.d1...dn * 10^(exponent + 1)
    int point = exponent + 1; // digits before the decimal point
    int n = int(digits.size());
    // 1.5e-07 has digits 15 and point -6: six zeros go in, giving 0.00000015.
    if (point <= 0) {
        out += "0.";
        out.append(size_t(-point), '0');
        out += digits;
    } else if (point >= n) {
        // 1e+23 has one digit and point 24, so 23 zeros follow it.
        out += digits;
        out.append(size_t(point - n), '0');
    } else {
        // 1.25e+01 has point 2, so the digits 125 split into 12.5.
        out.append(digits, 0, size_t(point));
        out.push_back('.');
        out.append(digits, size_t(point));
    }
    return out;
}

void json_write_number(std::string& out, double value) {
    // JSON has no spelling for infinity or NaN. read_number can produce infinity, so 1e400 read
    // and written back ends as null.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // Whole numbers below 1e15 fit int64_t exactly. The bound has to be tested before the cast,
    // which is undefined for a double out of its range. -0.0 comes out as 0.
    if (std::trunc(value) == value && std::fabs(value) < 1e15) {
        char buf[24];
        auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(value));
        out.append(buf, ptr);
        return;
    }
    out += json_shortest_decimal(value);
}

} // namespace zand::config
