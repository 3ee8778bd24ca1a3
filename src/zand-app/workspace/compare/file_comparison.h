#pragma once
// Comparing two files side by side: reading each side. Main thread only.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace zand::app {

// A side is read whole on the main thread, so it has a limit (a file of
// exactly this size is compared).
inline constexpr uint64_t MAX_COMPARED_BYTES = uint64_t(16) << 20;
// A NUL byte among the first this many bytes marks a binary file.
inline constexpr size_t BINARY_PROBE_BYTES = 8192;

// The name a comparison gives a file: its last component when that is a
// normal name, else the whole path.
std::string compare_display_name(const std::filesystem::path& path);

// One side's text, decoded as the editor decodes a file it opens, or the
// message telling why it can't be compared (unreadable, too large, binary).
std::expected<std::string, std::string> read_compare_text(const std::filesystem::path& path);

} // namespace zand::app
