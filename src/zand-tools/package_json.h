#pragma once
// The names a project's "package.json" declares, as the tool choice and the
// install hints ask about them.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zand::tools {

// The names a "package.json" declares: its top-level keys and the keys of its
// "dependencies" and "devDependencies" objects.
using PackageJsonNames = std::vector<std::string>;

// Reads those names from a package.json's bytes; none when the bytes are not
// one JSON object (trailing text counts).
using PackageJsonReader = std::function<std::optional<PackageJsonNames>(std::string_view bytes)>;

// The reader built on the editor's JSON codec: strict JSON, as npm reads it.
std::optional<PackageJsonNames> read_package_json_names(std::string_view bytes);

// The reader callers get unless a test gives its own.
inline const PackageJsonReader DEFAULT_PACKAGE_JSON_READER = read_package_json_names;

} // namespace zand::tools
