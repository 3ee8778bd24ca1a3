#pragma once
// The user's trash in the XDG layout: a trash folder holds `files`, which
// receives the moved entries, and `info`, one ".trashinfo" record per entry,
// from which the desktop's file manager restores them.
//
// No shared state: both functions may run on any thread at once; the
// exclusive creation of a record reserves its name before the entry moves.

#include "zand-platform/error.h"

#include <filesystem>

namespace zand::platform {

// Moves the entry (a file, a folder, or a symbolic link itself) into the
// trash that suits it: the home trash ($XDG_DATA_HOME/Trash, else
// $HOME/.local/share/Trash) when it lies on the entry's file system, else
// ".Trash-<uid>" in the top folder of the entry's file system. Without a
// usable XDG_DATA_HOME or HOME the trash is refused.
ErrorOr<void> trash_path(const std::filesystem::path& path);

// Moves the entry at the absolute `path` into `trash`/files under its own
// name or the first free numbered one ("notes 2.txt"), after writing its
// record into `trash`/info; returns where it went. A top-directory trash
// and its `files` and `info` are used only as private folders of this user
// (made 0700 when missing, never through a link); a home trash is made
// with its missing parents.
ErrorOr<std::filesystem::path> move_to_trash(const std::filesystem::path& trash,
                                             const std::filesystem::path& path, bool top_directory);

} // namespace zand::platform
