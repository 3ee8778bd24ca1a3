#pragma once
// Where the single-instance socket and its lock live, and command-line
// paths made absolute before another process sees them.

#include "zand-platform/error.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace zand::platform {

// A socket address holds fewer bytes than this on every system we run on.
inline constexpr size_t MAX_SOCKET_PATH_BYTES = 104;

// "zand-app." + `suffix` ("sock" or "lock") in the user's private runtime
// folder, else in `state_folder` (created 0700); none when neither is a
// folder only this user can reach, or when the path would not fit a
// socket address.
std::optional<std::filesystem::path> runtime_dir(std::string_view suffix,
                                                 const std::optional<std::filesystem::path>& state_folder);

// Whether `folder` (links followed) is a folder owned by the effective user
// that grants group and others nothing: a place where no one else can
// plant or read a socket.
bool is_private_folder(const std::filesystem::path& folder);

// Creates `folder` with its missing parents, each with mode 0700, so that a
// folder this program makes is private from the start. Existing folders are
// left as they are.
ErrorOr<void> create_private_folders(const std::filesystem::path& folder);

// The canonical path; for a path that does not exist, its nearest existing
// ancestor made canonical with the rest below it. Never fails.
std::filesystem::path absolutize_path(const std::filesystem::path& path);

} // namespace zand::platform
