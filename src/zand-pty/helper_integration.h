#pragma once
// Shell integration: the scripts that make bash, zsh and fish mark their
// prompts and commands (OSC 133) and report their folder (OSC 7), written into
// the integration folder the editor names, and the per-session nonce that
// lets only the shell report a command line.

#include "zand-platform/error.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zand::pty {

enum class IntegrationShell : uint8_t { Zsh, Bash, Fish };

// The shell a program's file name (the part after its last "/") names
// exactly, if it is one with integration.
std::optional<IntegrationShell> integration_shell_named(std::string_view file_name);

struct IntegrationFile {
    std::string_view relative_path;
    std::string_view text;
};
// The shell's files, in the order they are written.
std::span<const IntegrationFile> integration_files(IntegrationShell shell);

// Writes the shell's scripts under `folder`, each only when its content
// differs from what is there (through a temporary file and a rename). The
// first failing file operation ends it with that error.
platform::ErrorOr<void> install_integration(const std::string& folder, IntegrationShell shell);

// 32 lower-case hexadecimal digits from 16 bytes of /dev/urandom.
platform::ErrorOr<std::string> session_nonce();

} // namespace zand::pty
