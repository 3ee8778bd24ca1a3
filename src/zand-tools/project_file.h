#pragma once
// Reading the small files of a project that decide which tool runs and how.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zand::tools {

// Files a tool decision reads are small; a bigger one is not one of them.
inline constexpr uintmax_t PROJECT_FILE_LIMIT = 16 * 1024 * 1024;

// Whether `path` (links followed) is a regular file.
bool is_regular_file_at(const std::filesystem::path& path);

// The bytes of a regular file (links followed) of at most PROJECT_FILE_LIMIT
// bytes; none when it is missing, not regular, too big or unreadable.
std::optional<std::string> read_project_file(const std::filesystem::path& path);

// The text without the blanks around it.
std::string_view trim_blank(std::string_view text, std::string_view blanks = " \t\r\n\f\v");

} // namespace zand::tools
