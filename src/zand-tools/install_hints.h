#pragma once
// How to install the tools the presets run: package-manager commands per
// tool, only ever shown to the user, never run.

#include "zand-tools/package_json.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::tools {

struct InstallCommand {
    std::string_view manager;
    std::string_view command;
};

struct InstallHint {
    enum class Kind : uint8_t { NpmPackage = 0, PythonPackage = 1, SystemTool = 2 };
    Kind kind = Kind::SystemTool;
    // The package of kinds NpmPackage and PythonPackage; empty otherwise.
    std::string_view package;
    // The program's name, as it is called.
    std::string_view tool;
    std::span<const InstallCommand> commands;
    std::string_view docs_url;
    // A message id; empty when the row has no note.
    std::string_view note;
};

inline constexpr size_t INSTALL_HINT_COUNT = 15;
extern const std::array<InstallHint, INSTALL_HINT_COUNT> INSTALL_HINTS;

// Whether a row's tool name equals `tool` byte for byte.
bool has_install_hint(std::string_view tool);
// The row of `tool`, if any.
const InstallHint* install_hint_for(std::string_view tool);

// Appends nothing for no lines; otherwise the indentation, the heading and a
// line break, then each line indented by four more spaces.
void write_install_hint_lines(std::string& out, std::string_view indent, std::string_view heading,
                              std::span<const std::string> lines);

} // namespace zand::tools

namespace zand::tools {

class ToolEnvironment;

// `folder` as a shell word: unchanged when it holds only ASCII letters,
// digits and / . _ - ~ +, else in single quotes with each ' written '\''.
std::string shell_quoted_folder(std::string_view folder);

// The text of the install hint for the tools of `tools_wanted` that the table
// knows, in their order: which are missing, per tool the project's own way
// (from `folder` upwards: its pyproject.toml or package.json), the commands of
// the package managers found on PATH and the others, the note and the link.
// None when the table knows none of them. Never waits: a manager whose
// lookup is pending counts as not found.
std::optional<std::string>
install_hint_text(std::span<const std::string> tools_wanted, const std::optional<std::string>& folder,
                  ToolEnvironment& tools,
                  const PackageJsonReader& read_package_json = DEFAULT_PACKAGE_JSON_READER);

} // namespace zand::tools
