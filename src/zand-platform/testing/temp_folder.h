#pragma once
// For tests of every package: a temporary folder with small file helpers,
// paths given as byte strings.

#include "zand-platform/invariant.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zand::test_support {

class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zand-tools-XXXXXX").string();
        ZAND_INVARIANT(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
        m_path = std::filesystem::canonical(pattern);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // Paths as the byte strings the tree model takes.
    const std::string& path() const { return m_path.native(); }
    std::string operator/(const std::string& name) const { return (m_path / name).native(); }

    // Writes a file (making its folders) with the given mode.
    std::filesystem::path write(const std::string& name, const std::string& content,
                                mode_t mode = 0644) const {
        std::filesystem::path p = m_path / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary | std::ios::trunc) << content;
        ::chmod(p.c_str(), mode);
        return p.native();
    }
    std::string mkdir(const std::string& name) const {
        std::filesystem::path p = m_path / name;
        std::filesystem::create_directories(p);
        return p.native();
    }

  private:
    std::filesystem::path m_path;
};

inline std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace zand::test_support
