/*
 * Orders names so that digit runs compare by value and letters without regard to case, which puts
 * "file2" before "file10". Both names are walked in step, and the first real difference decides.
 * Names that differ only in leading zeros or case fall back to the tie rules at the end, so only
 * identical bytes compare equal.
 */
#include "zand-editor/natural_order.h"

#include "zand-platform/ascii.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <limits>

namespace zand::editor {

using namespace zand::platform;

namespace {

using u128 = unsigned __int128;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The value of the digit run at `at` (saturating at 2^128 - 1); `at` moves past it.
u128 read_number(std::string_view s, size_t& at) {
    constexpr u128 max = std::numeric_limits<u128>::max();
    u128 value = 0;
    for (; at < s.size() && is_digit(s[at]); ++at) {
        unsigned digit = unsigned(s[at] - '0');
        // Tests for overflow before multiplying; once at the maximum, the value stays there.
        value = value > (max - digit) / 10 ? max : value * 10 + digit;
    }
    return value;
}

// The full lowercase form of one char.
std::u32string lower_form(char32_t c) {
    return utf8_to_u32(to_lower(utf8_encode(c)));
}

} // namespace

std::strong_ordering compare_names_natural(std::string_view a, std::string_view b) {
    std::strong_ordering tie = std::strong_ordering::equal;
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        // A name that runs out first sorts first, even against a recorded tie: "a01" comes before
        // "a1b".
        if (i == a.size()) return std::strong_ordering::less;
        if (j == b.size()) return std::strong_ordering::greater;
        char ca = a[i], cb = b[j];
        if (is_digit(ca) && is_digit(cb)) {
            size_t start_a = i, start_b = j;
            u128 x = read_number(a, i), y = read_number(b, j);
            if (x != y) return x < y ? std::strong_ordering::less : std::strong_ordering::greater;
            // Only the first run of unequal length counts, so "a1" precedes "a01" if nothing later
            // differs.
            if (tie == 0) tie = (i - start_a) <=> (j - start_b);
            continue;
        }
        if (static_cast<unsigned char>(ca) < 0x80 && static_cast<unsigned char>(cb) < 0x80) {
            char la = ascii_lower(ca), lb = ascii_lower(cb);
            if (la != lb) return la <=> lb;
            ++i;
            ++j;
            continue;
        }
        // Reached when either char is not ASCII; both are then decoded whole.
        Utf8Step x = utf8_decode(a, i), y = utf8_decode(b, j);
        i += x.len;
        j += y.len;
        if (x.cp == y.cp) continue;
        std::u32string fx = lower_form(x.cp), fy = lower_form(y.cp);
        auto order = std::lexicographical_compare_three_way(fx.begin(), fx.end(), fy.begin(), fy.end());
        if (order != 0) return order;
    }
    if (tie != 0) return tie;
    return a.compare(b) <=> 0;
}

} // namespace zand::editor
