#pragma once
// Test input written as byte values.
#include <initializer_list>
#include <string>

namespace zand::platform::test {

inline std::string bytes_of(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(char(v));
    return s;
}

} // namespace zand::platform::test
