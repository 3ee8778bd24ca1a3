#pragma once
// Paths of a history as the tab shows them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zand::app {

// Relative to the repository root when the path lies under it (compared by
// components), else the whole path; invalid UTF-8 replaced with U+FFFD.
std::string repository_relative_path(std::string_view path, const std::optional<std::filesystem::path>& root);

} // namespace zand::app
