#pragma once
// Where an untitled document of a window without a folder gets its made-up
// path, and the upward walks over a document's folders that stop there.
//
// The shared temporary folder is writable by every user: a `.prettierrc.js`
// or a `node_modules/.bin/prettier` planted there or above would be loaded or
// run by the tool. So the made-up path lives in a folder of our own, and no
// walk for triggers, tools or the Rust edition goes above it.

#include "zand-platform/error.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace zand::tools {

// The process's private folder, created on the first call with mkdtemp (mode
// 0700, checked to belong to us) under XDG_RUNTIME_DIR when it is set and
// absolute, else TMPDIR when it is absolute, else /tmp. Later calls return
// the same folder; a failure is tried again on the next call. Thread-safe.
platform::ErrorOr<std::filesystem::path> private_temp_folder();

// The folder, when this process has created it (never creates it).
std::optional<std::filesystem::path> created_private_temp_folder();

// One creation under `base`, as private_temp_folder does it.
platform::ErrorOr<std::filesystem::path> create_private_temp_folder(const std::filesystem::path& base);

// The base private_temp_folder uses, for the given variables (unset: none).
std::filesystem::path private_temp_base(std::optional<std::string_view> xdg_runtime_dir,
                                        std::optional<std::string_view> tmpdir);

// `start` and each of its parents up to the root, nearest first ("/" for an
// empty start). When `start` lies inside `stop` (or is it), the walk ends at
// `stop`.
std::vector<std::filesystem::path> upward_folders(const std::filesystem::path& start,
                                                  const std::optional<std::filesystem::path>& stop);

// The walk every tool search of a document's folders takes: it stops at the
// private temporary folder.
std::vector<std::filesystem::path> upward_folders(const std::filesystem::path& start);

// The folder of a document's path; "/" when it has none.
std::filesystem::path document_folder(std::string_view file_path);

} // namespace zand::tools
