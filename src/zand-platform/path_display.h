#pragma once
// Short forms of file paths for titles, labels and messages.

#include <filesystem>
#include <optional>
#include <string>

namespace zand::platform {

// The last component when it is a plain name (a trailing slash does not
// count), else the whole path; invalid UTF-8 replaced with U+FFFD.
std::string path_file_name_lossy(const std::filesystem::path& path);

// Relative to `folder` when the path lies inside it, else "~/"-relative when
// it lies inside $HOME, else the whole path; compared component by
// component; invalid UTF-8 replaced with U+FFFD.
std::string path_for_display(const std::filesystem::path& path,
                             const std::optional<std::filesystem::path>& folder = std::nullopt);

} // namespace zand::platform
