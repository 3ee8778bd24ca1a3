#pragma once
// Writing and copying files: every byte of a buffer, and a file, a link or a
// whole folder copied to a new place.

#include "zand-platform/error.h"

#include <string>
#include <string_view>

namespace zand::platform {

// Writes every byte to the descriptor (interrupted writes repeated); the
// error names `path`.
ErrorOr<void> write_all(int fd, std::string_view bytes, const std::string& path);
// Copies a file (contents and permissions), a link (its target text) or a
// whole folder (whose destination must not exist). The first error ends it.
ErrorOr<void> copy_dir_recursive(const std::string& source, const std::string& destination);

} // namespace zand::platform
