/*
 * Turns the raw pieces of an XLSX cell into the text shown for it. Styles are read first into a
 * list of cell formats, and shared strings into a compact table charged to the workbook's budget.
 * A cell's type then decides the route: booleans, shared strings and literal text are answered
 * directly, while the rest is parsed as a number and written as a percentage, a date or a general
 * number according to its style. Inline strings can be gathered from parser events by a collector
 * that applies the same rules as the tree-based shared string reader.
 */
#include "zand-preview/table/xlsx_values.h"

#include "zand-platform/ascii.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"
#include "zand-preview/table/xlsx_package.h"

#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <cmath>

namespace zand::preview {

using platform::XmlNode;

namespace {

std::string_view trim_white_space(std::string_view s) {
    auto white_at = [&](size_t at) -> size_t { // length of a white space char at `at`, or 0
        auto step = platform::utf8_decode(s, at);
        return step.valid && platform::is_white_space(step.cp) ? step.len : 0;
    };
    while (!s.empty()) {
        size_t n = white_at(0);
        if (!n) break;
        s.remove_prefix(n);
    }
    while (!s.empty()) {
        // Stepping back a whole character keeps the cut on a UTF-8 boundary when the trailing
        // white space is multi-byte.
        size_t len = platform::utf8_prev_len(s, s.size());
        if (!white_at(s.size() - len)) break;
        s.remove_suffix(len);
    }
    return s;
}

std::optional<double> parse_number(std::string_view s) {
    bool negative = false;
    // from_chars accepts no leading '+', so the sign is taken off by hand. A second sign must then
    // be refused here, or "+-5" would be read as -5.
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
        if (!s.empty() && (s[0] == '+' || s[0] == '-')) return std::nullopt;
    }
    if (s.empty()) return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    // The whole text must be used up: "12abc" is not a number.
    if (end != s.data() + s.size()) return std::nullopt;
    // Out of range keeps the parse: the value is the nearest the type holds.
    if (ec != std::errc() && ec != std::errc::result_out_of_range) return std::nullopt;
    return negative ? -value : value;
}

std::string fixed(double value, int precision) {
    // The largest double has 309 digits before the point, so 400 extra bytes leave room for them,
    // the sign and the point.
    std::string out(size_t(precision) + 400, '\0');
    auto [end, ec] = std::to_chars(out.data(), out.data() + out.size(), value, std::chars_format::fixed, precision);
    out.resize(ec == std::errc() ? size_t(end - out.data()) : 0);
    return out;
}

} // namespace

CellFormat classify_format_code(std::string_view code) {
    // Holds the lowercased first section without literals and bracketed parts, so their letters
    // cannot pass for date codes. The code 0.00" days" reduces to "0.00" plus nothing else, and
    // [Red]0% to "0%", where the 'd' of "Red" is gone.
    std::string reduced;
    for (size_t i = 0; i < code.size(); ++i) {
        char c = code[i];
        if (c == ';') break;
        if (c == '"') {
            size_t close = code.find('"', i + 1);
            // An unclosed quote or bracket swallows the rest of the code.
            i = close == std::string_view::npos ? code.size() : close;
        } else if (c == '[') {
            size_t close = code.find(']', i + 1);
            i = close == std::string_view::npos ? code.size() : close;
        } else if (c == '\\' || c == '_' || c == '*') {
            // The character that follows is skipped (a whole UTF-8 char).
            if (i + 1 < code.size()) i += platform::utf8_decode(code, i + 1).len;
        } else {
            reduced.push_back(platform::ascii_lower(c));
        }
    }
    auto has = [&](char c) { return reduced.find(c) != std::string::npos; };
    // The letter m means minutes beside h or s and months otherwise: "h:mm" is a time, "mmm" a
    // date, and "d/m h:mm" both.
    bool time = has('h') || has('s');
    bool date = has('y') || has('d') || (has('m') && !time);
    if (has('y') || has('d') || has('m') || has('h') || has('s'))
        return CellFormat{CellFormatKind::DateTime, date, time, has('s'), 0};
    if (has('%')) {
        uint64_t decimals = 0;
        size_t point = reduced.find('.');
        // Counts the zeros straight after the first point, so "0.00%" gives 2 decimals.
        if (point != std::string::npos)
            while (point + 1 + decimals < reduced.size() && reduced[point + 1 + decimals] == '0') ++decimals;
        return CellFormat{CellFormatKind::Percent, false, false, false, decimals};
    }
    return {};
}

CellFormat classify_number_format(uint32_t id, const CustomNumberFormats& custom) {
    // A code defined by the workbook wins over the built-in meaning of the same id.
    if (auto found = custom.find(id); found != custom.end()) return classify_format_code(found->second);
    auto date_time = [](bool date, bool time, bool seconds) {
        return CellFormat{CellFormatKind::DateTime, date, time, seconds, 0};
    };
    switch (id) {
    case 9: return CellFormat{CellFormatKind::Percent, false, false, false, 0};
    case 10: return CellFormat{CellFormatKind::Percent, false, false, false, 2};
    case 14: case 15: case 16: case 17: return date_time(true, false, false);
    case 18: case 20: return date_time(false, true, false);
    case 19: case 21: return date_time(false, true, true);
    case 22: return date_time(true, true, false);
    case 45: case 46: case 47: return date_time(false, true, true);
    default: break;
    }
    if ((id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return date_time(true, false, false);
    return {};
}

std::vector<CellFormat> parse_xlsx_styles(const platform::XmlDocument& styles) {
    // Custom codes are gathered before the cell formats, because classifying those looks the ids
    // up here.
    CustomNumberFormats custom;
    for (XmlNode n : styles.document_node().descendants()) {
        if (!n.is_element() || n.local_name() != "numFmt") continue;
        auto id = parse_unsigned_decimal<uint32_t>(n.attribute("numFmtId").value_or(""));
        auto code = n.attribute("formatCode");
        if (id && code) custom[*id] = std::string(*code);
    }
    std::vector<CellFormat> formats;
    XmlNode xfs = first_element_named(styles.document_node(), "cellXfs");
    if (!xfs) return formats;
    for (XmlNode xf : xfs.children()) {
        if (!xf.is_element() || xf.local_name() != "xf") continue;
        // A cell's style is an index into this list, so an xf with a missing or unreadable id
        // still takes its place, as id 0. Skipping it would shift the formats after it.
        uint32_t id = parse_unsigned_decimal<uint32_t>(xf.attribute("numFmtId").value_or("")).value_or(0);
        formats.push_back(classify_number_format(id, custom));
    }
    return formats;
}

bool SharedStrings::push_back(std::string_view text, TableBudget& budget) {
    if (text.size() > budget.text_bytes) return false;
    budget.text_bytes -= text.size();
    m_text.append(text);
    m_ends.push_back(uint32_t(m_text.size()));
    return true;
}

std::string xlsx_shared_string(XmlNode item) {
    std::string out;
    for (XmlNode n : item.descendants()) {
        if (!n.is_element() || n.local_name() != "t") continue;
        bool phonetic = false;
        // Looks at each ancestor up to the item, since phonetic text (inside rPh) is a reading aid
        // and not part of the string. Runs "Za" and "nd" outside it join to "Zand".
        for (XmlNode a = n.parent(); a && a != item; a = a.parent())
            phonetic |= a.is_element() && a.local_name() == "rPh";
        if (!phonetic) out += element_text(n);
    }
    return out;
}

SharedStrings read_shared_strings(const platform::XmlDocument& part, TableBudget& budget) {
    SharedStrings strings;
    for (XmlNode si : part.root().children()) {
        if (!si.is_element() || si.local_name() != "si") continue;
        if (!strings.push_back(xlsx_shared_string(si), budget)) {
            strings.truncated = true;
            // Stopping at the first string that does not fit keeps each stored index equal to its
            // position in the part. Cells that refer to later strings come out empty.
            break;
        }
    }
    return strings;
}

void XlsxStringCollector::reset() {
    m_frames.clear();
    m_phonetic_depth = 0;
    m_text.clear();
}

void XlsxStringCollector::start_element(std::string_view local_name) {
    // A child element ends collection in its parent for good, matching element_text, which reads
    // just the first child. For "ab", a child, then "cd", the result is "ab".
    other();
    bool phonetic = local_name == "rPh";
    // Collection is decided from the depth of rPh elements already open, so a t nested anywhere
    // below one is ignored.
    m_frames.push_back({local_name == "t" && m_phonetic_depth == 0, phonetic});
    m_phonetic_depth += phonetic;
}

void XlsxStringCollector::end_element() {
    if (m_frames.empty()) return;
    m_phonetic_depth -= m_frames.back().phonetic;
    m_frames.pop_back();
}

void XlsxStringCollector::text(std::string_view piece) {
    // Collecting stays on after a piece, so text delivered in several pieces is joined.
    if (!m_frames.empty() && m_frames.back().collecting) m_text += piece;
}

void XlsxStringCollector::other() {
    if (!m_frames.empty()) m_frames.back().collecting = false;
}

std::string format_general_number(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // Rounding to 14 places hides binary noise: 0.30000000000000004 becomes "0.30000000000000",
    // which reads back as 0.3 and prints as "0.3".
    std::string rounded = fixed(value, 14);
    double back = 0;
    std::from_chars(rounded.data(), rounded.data() + rounded.size(), back);
    // The shortest fixed form that reads back to the same value.
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, back, std::chars_format::fixed);
    return ec == std::errc() ? std::string(buffer, end) : rounded;
}

std::string format_percent(double value, uint64_t decimals) {
    decimals = std::min(decimals, MAX_PERCENT_DECIMALS);
    // value × 100 rounded to d places is value rounded to d + 2 places with
    // the point moved: exact, where multiplying first would round twice.
    std::string s = fixed(value, int(decimals + 2));
    // An infinity or NaN has no point to move, so it leaves before the digits are split.
    if (s.empty() || !std::isfinite(value)) return s + "%";
    bool negative = s[0] == '-';
    std::string digits = s.substr(negative ? 1 : 0);
    size_t point = digits.find('.');
    // For 0.1256 with 1 decimal, s is "0.126": whole becomes "0" plus "12", fraction is "6", and
    // the stripped result is "12.6%".
    std::string whole = digits.substr(0, point) + digits.substr(point + 1, 2);
    std::string fraction = digits.substr(point + 3);
    size_t first = whole.find_first_not_of('0');
    // One digit must remain before the point: 0.005 with 1 decimal gives whole "000", shown as
    // "0.5%".
    whole = first == std::string::npos ? "0" : whole.substr(std::min(first, whole.size() - 1));
    return (negative ? "-" : "") + whole + (decimals ? "." + fraction : "") + "%";
}

std::string format_serial_date(double serial, const CellFormat& format, bool date1904) {
    using namespace std::chrono;
    // Rounding to whole seconds before splitting lets a time just short of midnight carry into the
    // next day, rather than show 60 seconds.
    int64_t seconds = std::llround(serial * 86400.0);
    // Shifts a serial to days since 1970-01-01. The 1900 system counts a 29 February 1900 that
    // never existed, so serials from 60 on need one day less; 59 and 60 both give 1900-02-28.
    // Serial 45000.5 is day 45000 - 25569 = 19431, or 2023-03-15 at 12:00.
    int64_t offset = date1904 ? -24107 : serial < 60 ? -25568 : -25569;
    // Division truncates towards zero, so a negative remainder takes one more day off: -43200
    // seconds is day -1 at second 43200.
    int64_t day = seconds / 86400 - (seconds % 86400 < 0);
    int64_t second_of_day = seconds - day * 86400;
    year_month_day date{sys_days{days{day + offset}}};
    std::string date_part = fmt::format("{:04}-{:02}-{:02}", int(date.year()), unsigned(date.month()), unsigned(date.day()));
    std::string time_part = fmt::format("{:02}:{:02}", second_of_day / 3600, (second_of_day / 60) % 60);
    if (format.has_seconds) time_part += fmt::format(":{:02}", second_of_day % 60);
    if (format.has_date && format.has_time) return date_part + " " + time_part;
    if (format.has_time) return time_part;
    return date_part;
}

std::string cell_value_text(const XlsxCell& cell, const SharedStrings& strings, std::span<const CellFormat> formats,
                            bool date1904) {
    std::string_view type = cell.type.value_or("");
    if (cell.type && type == "b") {
        std::string_view v = trim_white_space(cell.value);
        return v == "0" ? "FALSE" : v == "1" ? "TRUE" : std::string(v);
    }
    if (cell.type && type == "s") {
        auto index = parse_unsigned_decimal<uint64_t>(trim_white_space(cell.value));
        // An unreadable index or one past the table gives an empty cell, not an error.
        return index && *index < strings.size() ? std::string(strings.at(size_t(*index))) : std::string();
    }
    if (cell.type && (type == "str" || type == "d" || type == "e")) return std::string(cell.value);
    if (cell.type && type == "inlineStr") return std::string(cell.inline_string.value_or(""));

    CellFormat format;
    if (cell.style)
        if (auto s = parse_unsigned_decimal<uint64_t>(*cell.style); s && *s < formats.size()) format = formats[size_t(*s)];
    auto number = parse_number(trim_white_space(cell.value));
    // Text that is no number is shown as stored, with its white space.
    if (!number) return std::string(cell.value);
    switch (format.kind) {
    case CellFormatKind::Percent: return format_percent(*number, format.decimals);
    case CellFormatKind::DateTime:
        // In the 1900 system serial 2958465 is 9999-12-31, the last day with a four-digit year.
        // Negative or larger values fall through to the general number form.
        if (*number >= 0 && *number < 2958466) return format_serial_date(*number, format, date1904);
        break;
    case CellFormatKind::General: break;
    }
    return format_general_number(*number);
}

} // namespace zand::preview
