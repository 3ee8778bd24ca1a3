#pragma once
// Paths as documents compare them, and the language kinship of a path.

#include "zand-syntax/language.h"

#include <filesystem>

namespace zand::editor {

// The canonical form of a path, also for a file not created yet: the path
// resolved as realpath does; else its existing parent resolved and joined
// with its name; else the path unchanged. Never fails.
std::filesystem::path canonicalize_lenient(const std::filesystem::path& path);

// Whether the language of the path's file name is related to `language`.
bool path_language_related(const syntax::Language& language, const std::filesystem::path& path);

} // namespace zand::editor
