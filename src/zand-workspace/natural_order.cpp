/*
 * Walks two names in step and returns at the first real difference, choosing at each position
 * between digit runs, plain ASCII and decoded UTF-8. Differences that count only when nothing else
 * does, such as leading zeros or case, wait until both names are used up. Paths go through the
 * same comparison one component at a time.
 */
#include "zand-workspace/natural_order.h"

#include "zand-platform/ascii.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::workspace {

using namespace zand::platform;

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// 2^128 - 1, where digit runs stop growing.
constexpr std::string_view MAX_NUMBER = "340282366920938463463374607431768211455";

// A run of ASCII digits, compared by its value without computing it: the
// digits after the leading zeros, and whether the value reaches the cap.
struct DigitRun {
    std::string_view digits;
    // Counts the leading zeros too, for the tie between runs such as "7" and "007".
    size_t length;
    bool capped;
};

DigitRun read_run(std::string_view s, size_t& at) {
    size_t start = at;
    while (at < s.size() && is_digit(s[at]))
        ++at;
    std::string_view run = s.substr(start, at - start);
    size_t first = run.find_first_not_of('0');
    std::string_view digits = first == std::string_view::npos ? std::string_view() : run.substr(first);
    // Of two numbers with equally many digits the text order is the value order, so no arithmetic
    // is needed and nothing can overflow.
    bool capped = digits.size() > MAX_NUMBER.size() || (digits.size() == MAX_NUMBER.size() && digits >= MAX_NUMBER);
    return {digits, run.size(), capped};
}

std::strong_ordering compare_values(const DigitRun& a, const DigitRun& b) {
    if (a.capped || b.capped) return a.capped <=> b.capped;
    // Without leading zeros, more digits mean a larger value: "10" follows "9".
    if (a.digits.size() != b.digits.size()) return a.digits.size() <=> b.digits.size();
    return a.digits.compare(b.digits) <=> 0;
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
        if (i == a.size()) return std::strong_ordering::less;
        if (j == b.size()) return std::strong_ordering::greater;
        char ca = a[i], cb = b[j];
        if (is_digit(ca) && is_digit(cb)) {
            DigitRun x = read_run(a, i), y = read_run(b, j);
            if (auto order = compare_values(x, y); order != 0) return order;
            // Only the first such difference is kept; read_run has already moved both indices past
            // the runs.
            if (tie == 0) tie = x.length <=> y.length;
            continue;
        }
        if (static_cast<unsigned char>(ca) < 0x80 && static_cast<unsigned char>(cb) < 0x80) {
            char la = ascii_lower(ca), lb = ascii_lower(cb);
            if (la != lb) return la <=> lb;
            ++i;
            ++j;
            continue;
        }
        // Reached when at least one side is not ASCII, so both are decoded and advance by their
        // own byte lengths.
        Utf8Step x = utf8_decode(a, i), y = utf8_decode(b, j);
        i += x.len;
        j += y.len;
        if (x.cp == y.cp) continue;
        std::u32string fx = lower_form(x.cp), fy = lower_form(y.cp);
        auto order = std::lexicographical_compare_three_way(fx.begin(), fx.end(), fy.begin(), fy.end());
        if (order != 0) return order;
    }
    if (tie != 0) return tie;
    // Names that differ only in case end here: "A" comes before "a".
    return a.compare(b) <=> 0;
}

std::strong_ordering compare_labels_natural(std::string_view a, std::string_view b) {
    for (;;) {
        size_t sa = a.find('/'), sb = b.find('/');
        // Without a slash the find result is npos, and substr then takes the whole rest as the
        // last component.
        std::strong_ordering c = compare_names_natural(a.substr(0, sa), b.substr(0, sb));
        if (c != 0) return c;
        const bool more_a = sa != std::string_view::npos, more_b = sb != std::string_view::npos;
        if (!more_a || !more_b)
            return more_a == more_b ? std::strong_ordering::equal
                   : more_a         ? std::strong_ordering::greater
                                    : std::strong_ordering::less;
        a.remove_prefix(sa + 1);
        b.remove_prefix(sb + 1);
    }
}

} // namespace zand::workspace
