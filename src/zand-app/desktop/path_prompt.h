#pragma once
// Paths typed into the window's own prompt where the desktop offers no file
// chooser. Main thread only.

#include <filesystem>
#include <optional>
#include <string_view>

namespace zand::app {

// The path a prompt's text names: "~" and "~/…" start in `home` (left as
// typed without one), an absolute path stands as it is, anything else starts
// in `base`; "." and ".." are taken apart lexically. None for a text of
// white space only.
std::optional<std::filesystem::path> resolve_typed_path(std::string_view typed, const std::filesystem::path& base,
                                                        const std::optional<std::filesystem::path>& home);

// The user's home folder from HOME; none when it is unset or empty.
std::optional<std::filesystem::path> home_folder();

} // namespace zand::app
