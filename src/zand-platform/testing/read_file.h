#pragma once
// For tests of every package: a file's bytes as they are on disk; empty
// when it cannot be read.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zand::test_support {

inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace zand::test_support
