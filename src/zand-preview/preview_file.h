#pragma once
// Reading a file whole for a preview, within a size limit, through one
// descriptor: opened without blocking, its own metadata checked, then read.
// Between a check of the path and a second open another program could put a
// FIFO in the file's place, and reading that would hold the job thread for
// good; a FIFO opened here is seen as what it is and never read.

#include "zand-platform/error.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <variant>

namespace zand::preview {

enum class PreviewFileRefusal : uint8_t { NotRegularFile, TooLarge };

// A refusal, or the operating system's error.
using PreviewFileError = std::variant<PreviewFileRefusal, platform::Error>;

// The file's bytes, when it is a regular file (symbolic links followed) of
// at most `max_bytes`. When the open itself fails, the path's metadata
// decides as before: a socket or an unreadable folder is still not a
// regular file, an unreadable file over the limit still too large; only
// then is the open's error given.
std::expected<std::string, PreviewFileError> read_preview_file(const std::filesystem::path& path,
                                                               uint64_t max_bytes);

} // namespace zand::preview
