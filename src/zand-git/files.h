#pragma once
// Reading the files a repository keeps without git: only regular files are
// read (a FIFO planted as ".git" or ".gitignore" would block the reader
// forever), and only up to a limit.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace zand::git {

// ".git", "commondir": a line each; git refuses larger ones too.
inline constexpr size_t GIT_SMALL_FILE_LIMIT = 1 << 20;
// Ignore files and exclude lists.
inline constexpr size_t GIT_IGNORE_FILE_LIMIT = 64 << 20;

// The bytes of a regular file (links followed) of at most `limit` bytes;
// nothing when it is missing, unreadable, not a regular file or larger.
std::optional<std::string> read_git_file(const std::string& path, size_t limit = GIT_SMALL_FILE_LIMIT);

// FNV-1a 64 continued over the bytes of a regular file, read in blocks;
// `hash` unchanged when it cannot be read.
uint64_t hash_regular_file(const std::string& path, uint64_t hash);

} // namespace zand::git
