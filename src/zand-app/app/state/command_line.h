#pragma once
// The program's command line: file and folder arguments with an optional
// line and column, and four switches.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zand::app {

// One file of the command line or of a hand-off request.
struct OpenRequestEntry {
    // Zero-based: the number typed minus one.
    std::optional<uint64_t> line;
    // Zero-based, in characters.
    std::optional<uint64_t> column;
    // As typed: any bytes, not made absolute.
    std::string path;

    bool operator==(const OpenRequestEntry&) const = default;
};

struct CommandLine {
    std::vector<OpenRequestEntry> files;
    bool wait = false;
    bool read_stdin = false;
    bool new_instance = false;
    bool help = false;
    bool version = false;

    bool operator==(const CommandLine&) const = default;
};

// Why the command line cannot be used; both end the process with status 2.
struct UsageError {
    enum class Kind : uint8_t { UnknownOption, WaitNeedsFile };
    Kind kind;
    // The unrecognised option; empty for the other kind.
    std::string flag;
};

// Takes the arguments after the program's name, as raw bytes. `--help` and
// `--version` stop the parsing and are left to the caller; an unknown option is reported as
// soon as it is met.
std::expected<CommandLine, UsageError> parse_command_line(std::span<const std::string> args);

// An existing path is taken whole; then "path:L:C", then "path:L".
OpenRequestEntry parse_file_argument(const std::string& arg);

// The whole text a usage error prints on standard error: the message, an
// empty line, the usage and a newline.
std::string usage_error_text(const UsageError& error);

} // namespace zand::app
