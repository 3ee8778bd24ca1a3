#pragma once
// A folder open for reading its entries, closed with its handle.

#include "zand-platform/error.h"

#include <dirent.h>
#include <memory>
#include <string>

namespace zand::platform {

// An open folder being read.
class OpenFolder {
  public:
    static ErrorOr<OpenFolder> open(std::string folder);
    DIR* dir() const { return m_dir.get(); }
    const std::string& path() const { return m_path; }

  private:
    struct Close {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    std::unique_ptr<DIR, Close> m_dir;
    std::string m_path;
};

} // namespace zand::platform
