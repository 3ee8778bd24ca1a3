#pragma once
// A temporary folder for a benchmark's generated input, removed with it.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zand::bench {

class BenchTempDir {
  public:
    BenchTempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zand-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) m_path = pattern;
    }
    ~BenchTempDir() {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    BenchTempDir(const BenchTempDir&) = delete;
    BenchTempDir& operator=(const BenchTempDir&) = delete;

    // Empty when the folder could not be made.
    const std::filesystem::path& path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

} // namespace zand::bench
