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

// The whole content of a regular file (interrupted reads repeated).
platform::ErrorOr<std::string> read_file_bytes(const std::string& path);

} // namespace zand::pty
