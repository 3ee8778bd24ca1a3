#pragma once
// The folder in which remote images of Markdown previews are kept, shared by
// every window and process of one user, and its upkeep.
//
// The folder lies in the user's cache folder and is made private (0700); it
// is used only after it was seen to be a real folder of ours that nobody
// else may write to (a cache folder set to a shared place must not let
// another user plant or read images). Everything inside it is then reached
// through its descriptor.

#include "zand-app/preview/layout/image_cache_path.h"
#include "zand-platform/error.h"
#include "zand-platform/unique_fd.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace zand::app {

// Partial downloads younger than this are another download still running.
inline constexpr std::chrono::seconds IMAGE_CACHE_PARTIAL_MAX_AGE{3600};
inline constexpr std::chrono::seconds IMAGE_CACHE_FILE_MAX_AGE{2592000};
inline constexpr uint64_t IMAGE_CACHE_MAX_TOTAL_BYTES = 209715200;

// Opens the cache folder for use: it must be, without following a link, a
// folder owned by the effective user with no group or other permission
// bits. A folder that is missing is made first, with its missing
// ancestors, each 0700. The error is the message to show: an OS
// error's text when the folder cannot be made, else
// `preview-markdown-cache-folder-invalid`.
std::expected<platform::UniqueFd, std::string> open_image_cache_folder(const std::filesystem::path& folder);

// Removes from the folder partial downloads older than an hour, other files
// older than 30 days, then the oldest files until the rest take at most
// 200 MiB. Only regular files are looked at (never links or folders); ages
// come from the wall clock, and any error skips its entry.
void prune_image_cache(const std::filesystem::path& folder);
// The same through an open folder (borrowed).
void prune_image_cache(int folder_fd);

// `prune_image_cache` on the folder once per process: the first caller
// prunes, callers that arrive meanwhile wait for it, later ones return.
void prune_image_cache_once(int folder_fd);
// Lets the next `prune_image_cache_once` prune again (tests only).
void reset_image_cache_prune_for_testing();

// An OS error as the user sees it: its description and " (os error N)"; a
// message error unchanged.
std::string os_error_text(const platform::Error& error);

} // namespace zand::app
