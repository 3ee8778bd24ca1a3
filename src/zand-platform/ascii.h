#pragma once
// ASCII helpers: case folding, for names, extensions, tags and keywords that
// compare without regard to ASCII case (every other char or byte stays as it
// is), white space and hexadecimal digits.

#include <cstddef>
#include <string_view>

namespace zand::platform {

// For char, char32_t and the other char types.
template <class C> constexpr C ascii_lower(C c) {
    return c >= C('A') && c <= C('Z') ? C(c + ('a' - 'A')) : c;
}

constexpr bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

// The ASCII part of White_Space: tab, line feed, vertical tab, form feed,
// carriage return and space (a fast path before the full Unicode test).
template <class C> constexpr bool is_ascii_white_space(C c) {
    return c == C(' ') || (c >= C('\t') && c <= C('\r'));
}

// The value of an ASCII hexadecimal digit of either case; -1 for any other
// char or byte. For char, char32_t and the other char types.
template <class C> constexpr int hex_value(C c) {
    if (c >= C('0') && c <= C('9')) return int(c - C('0'));
    if (c >= C('a') && c <= C('f')) return int(c - C('a')) + 10;
    if (c >= C('A') && c <= C('F')) return int(c - C('A')) + 10;
    return -1;
}

} // namespace zand::platform
