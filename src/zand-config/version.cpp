/*
 * Orders two version strings by parsing each into core numbers and an optional pre-release part,
 * then comparing the cores first and the pre-releases only when the cores tie. Parsing never
 * rejects input: a core piece that cannot be read becomes 0. Pre-release numbers are compared as
 * digit strings, so their length has no limit.
 */
#include "zand-config/version.h"

#include "zand-config/white_space.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zand::config {

namespace {

// pre_release is a view into the parsed string, so that string must outlive this struct.
struct ParsedVersion {
    std::vector<uint64_t> core;
    // Empty and absent differ: "1.0.0-" holds an empty view, "1.0.0" holds none and ranks higher.
    std::optional<std::string_view> pre_release;
};

// An unsigned decimal with an optional "+"; anything else, or an overflow, is 0.
uint64_t core_number(std::string_view piece) {
    piece = trim_white_space(piece);
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty()) return 0;
    uint64_t n = 0;
    for (char c : piece) {
        if (c < '0' || c > '9') return 0;
        uint64_t digit = uint64_t(c - '0');
        // Tested before multiplying, as unsigned arithmetic would wrap silently. With n at
        // 1844674407370955161 a digit 5 still fits and gives UINT64_MAX; a digit 6 lowers the
        // limit to 1844674407370955160 and the result is 0.
        if (n > (UINT64_MAX - digit) / 10) return 0;
        n = n * 10 + digit;
    }
    return n;
}

ParsedVersion parse_version(std::string_view s) {
    ParsedVersion v;
    // The build metadata goes first, so a dash inside it, as in "1.0.0+a-b", does not start a
    // pre-release.
    if (size_t plus = s.find('+'); plus != std::string_view::npos) s = s.substr(0, plus);
    std::string_view core = s;
    // Only the first dash splits; later ones belong to the pre-release.
    if (size_t dash = s.find('-'); dash != std::string_view::npos) {
        core = s.substr(0, dash);
        v.pre_release = s.substr(dash + 1);
    }
    // Empty pieces count as well: "1..3" gives 1, 0, 3, and an empty core gives a single 0.
    for (;;) {
        size_t dot = core.find('.');
        v.core.push_back(core_number(core.substr(0, dot)));
        if (dot == std::string_view::npos) break;
        core.remove_prefix(dot + 1);
    }
    while (v.core.size() < 3)
        v.core.push_back(0);
    return v;
}

bool is_numeric_identifier(std::string_view id) {
    if (id.empty()) return false;
    for (char c : id)
        if (c < '0' || c > '9') return false;
    return true;
}

// Numbers of any length: without leading zeros, more digits is greater, and
// equal lengths compare digit by digit.
std::strong_ordering compare_numeric(std::string_view a, std::string_view b) {
    // For all zeros the search finds nothing and min caps it at the size, so "0" and "00" both
    // become empty and compare equal.
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
}

std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
    bool na = is_numeric_identifier(a), nb = is_numeric_identifier(b);
    if (na && nb) return compare_numeric(a, b);
    // A numeric identifier ranks below any other kind, so "alpha.1" comes before "alpha.beta".
    if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
    // Byte order with unsigned bytes; a prefix is less.
    return a.compare(b) <=> 0;
}

std::strong_ordering compare_pre_release(std::string_view a, std::string_view b) {
    for (;;) {
        size_t da = a.find('.'), db = b.find('.');
        if (auto c = compare_identifier(a.substr(0, da), b.substr(0, db)); c != 0) return c;
        bool a_ends = da == std::string_view::npos, b_ends = db == std::string_view::npos;
        // If only a ended this is false <=> true, which is less; if both ended it is equal.
        // Returning here also keeps npos + 1, which wraps to 0, out of the remove_prefix calls.
        if (a_ends || b_ends) return b_ends <=> a_ends; // the list that ended first is less
        a.remove_prefix(da + 1);
        b.remove_prefix(db + 1);
    }
}

} // namespace

std::strong_ordering compare_versions(std::string_view a, std::string_view b) {
    ParsedVersion va = parse_version(a), vb = parse_version(b);
    size_t n = std::min(va.core.size(), vb.core.size());
    for (size_t i = 0; i < n; ++i)
        if (va.core[i] != vb.core[i]) return va.core[i] <=> vb.core[i];
    if (va.core.size() != vb.core.size()) return va.core.size() <=> vb.core.size();
    if (!va.pre_release && !vb.pre_release) return std::strong_ordering::equal;
    if (!va.pre_release) return std::strong_ordering::greater;
    if (!vb.pre_release) return std::strong_ordering::less;
    return compare_pre_release(*va.pre_release, *vb.pre_release);
}

} // namespace zand::config
