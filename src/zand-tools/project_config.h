#pragma once
// A project's own formatter settings: the "format" section of
// `.zand/config.json` in the window's folder. The file may come from anyone:
// whatever it holds is read as data, bad parts are ignored with a warning on
// standard error, and nothing in it runs before the user allowed it (see
// format_approval.h).

#include "zand-config/settings.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zand::tools {

// Settings in which only the format section can be set. An empty one (a
// file that could not be used) behaves exactly like none.
struct ProjectConfig {
    config::FormatSettings format;
};

// What one read of the project file gave.
struct ProjectConfigRead {
    // None without a folder or without the file.
    std::optional<ProjectConfig> config;
    // Whole lines for standard error, each "zand: .zand/config.json：" and
    // the warning, in the order found.
    std::vector<std::string> warnings;
};

// The project file is a few hundred bytes; anything past this is not one.
inline constexpr uintmax_t PROJECT_CONFIG_LIMIT = 16 * 1024 * 1024;

// Reads `folder`/.zand/config.json: JSON with comments and a byte-order mark
// allowed, a top-level object whose only key is "format", validated like the
// user's format section. An unreadable file, one that is not a JSON object
// or one over PROJECT_CONFIG_LIMIT gives an empty configuration and one
// warning.
ProjectConfigRead read_project_config(const std::optional<std::filesystem::path>& folder);

// read_project_config with its warnings written to standard error, on every
// read: the format flow reads the file afresh for each run and save.
std::optional<ProjectConfig> load_project_config(const std::optional<std::filesystem::path>& folder);

} // namespace zand::tools
