#pragma once
// The temporary folder of the tests, and whole-file reads and writes in it.

#include "zand-platform/testing/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zand::config::testing {

using zand::test_support::TempDir;

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace zand::config::testing
