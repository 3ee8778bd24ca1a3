#pragma once
// Reading a file whole, as the settings and state readers need it.

#include "zand-platform/error.h"

#include <filesystem>
#include <string>

namespace zand::config {

// The file's bytes. Opened with open_regular_file, so a FIFO or a device is
// refused rather than waited on; interrupted calls are repeated. A missing
// file is the error ENOENT, which callers may treat as "no file".
platform::ErrorOr<std::string> read_whole_file(const std::filesystem::path& path);

} // namespace zand::config
