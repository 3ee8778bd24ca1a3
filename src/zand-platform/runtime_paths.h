#pragma once
// Where the single-instance socket and its lock live, and command-line
// paths made absolute before another process sees them.

#include <filesystem>
#include <optional>
#include <string_view>

namespace zand::platform {

// "zand-app." + `suffix` ("sock" or "lock") in the user's private runtime
// folder, else in `state_folder` (created 0700); none when neither is a
// folder only this user can reach, or when the path would not fit a
// socket address.
std::optional<std::filesystem::path> runtime_dir(std::string_view suffix,
                                                 const std::optional<std::filesystem::path>& state_folder);

// The canonical path; for a path that does not exist, its nearest existing
// ancestor made canonical with the rest below it. Never fails.
std::filesystem::path absolutize_path(const std::filesystem::path& path);

} // namespace zand::platform
