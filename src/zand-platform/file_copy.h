#pragma once
// Copying files: a file, a link or a whole folder copied to a new place.

#include "zand-platform/error.h"

#include <string>

namespace zand::platform {

// Copies a file (contents and permissions), a link (its target text) or a
// whole folder (whose destination must not exist). The first error ends it.
ErrorOr<void> copy_dir_recursive(const std::string& source, const std::string& destination);

// The same copy, but nothing that exists is ever replaced or written
// through: every entry is created exclusively (a file with O_EXCL, a link by
// symlink, a folder by mkdir), so a name another program takes meanwhile is
// left alone. False, with nothing created, when the destination exists.
ErrorOr<bool> copy_to_new_path(const std::string& source, const std::string& destination);

} // namespace zand::platform
