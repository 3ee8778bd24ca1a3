#pragma once
// Long inputs made of one piece repeated.

#include <string>
#include <string_view>

namespace zand::preview::test {

inline std::string repeat(std::string_view piece, size_t times) {
    std::string s;
    s.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        s += piece;
    return s;
}

} // namespace zand::preview::test
