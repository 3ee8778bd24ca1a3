#pragma once
// ASCII case folding, for names, extensions, tags and keywords that compare
// without regard to ASCII case; every other char or byte stays as it is.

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

} // namespace zand::platform
