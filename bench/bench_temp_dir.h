#pragma once
// A temporary folder for a benchmark's generated input, removed with it.

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// The file that the environment variable `env` names, else a file `name`
// made in `dir` of `text` repeated to at least `bytes`; empty when neither
// can be had.
inline std::string named_or_generated_file(const char* env, const BenchTempDir& dir, const char* name,
                                           const std::string& text, size_t bytes) {
    if (const char* path = std::getenv(env); path && *path) return path;
    if (dir.path().empty() || text.empty()) return {};
    std::string path = (dir.path() / name).string();
    std::ofstream out(path, std::ios::binary);
    for (size_t written = 0; written < bytes; written += text.size())
        out << text;
    return out ? path : std::string();
}

} // namespace zand::bench
