#pragma once
// What zand-pty says on standard error, and its small file helpers.

#include "zand-platform/error.h"

#include <string>
#include <string_view>

namespace zand::pty {

// A system error as the helper shows it: its description and
// " (os error {number})"; any other error: its message.
std::string os_error_text(const platform::Error& error);

// Writes "zand-pty: " + text + a line feed to standard error in one write.
void print_diagnostic(std::string_view text);

// The whole content of a file (interrupted reads repeated).
platform::ErrorOr<std::string> read_file_bytes(const std::string& path);

// Writes all of `bytes` to a descriptor, repeating interrupted and short
// writes; a write of 0 bytes fails with "failed to write whole buffer".
platform::ErrorOr<void> write_all(int fd, std::string_view bytes);

} // namespace zand::pty
