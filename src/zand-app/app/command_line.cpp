/*
 * Turns the program's arguments into flags and files to open, and words the message for a usage
 * error. Arguments are taken left to right, and whatever is not an option goes through the file
 * parser, which splits a trailing line and column off the path. Positions are typed from 1 and
 * stored from 0.
 */
#include "zand-app/app/state/command_line.h"

#include "zand-i18n/format_message.h"
#include "zand-platform/utf8.h"

#include <sys/stat.h>

namespace zand::app {

namespace {

// A line or column as typed: ASCII digits only, no overflow, at least 1.
std::optional<uint64_t> parse_position(std::string_view text) {
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        uint64_t digit = uint64_t(c - '0');
        // Tests before multiplying, so the value cannot wrap: after 1844674407370955161 a 5 still
        // fits and gives UINT64_MAX, while a 6 is refused.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    // Callers subtract 1 from the result, which would wrap around on zero.
    if (value == 0) return std::nullopt;
    return value;
}

// stat follows symbolic links, so a dangling link counts as not existing.
bool path_exists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

} // namespace

OpenRequestEntry parse_file_argument(const std::string& arg) {
    OpenRequestEntry whole{.line = std::nullopt, .column = std::nullopt, .path = arg};
    // A file literally named "notes:12" opens as itself.
    if (path_exists(arg)) return whole;
    if (!platform::utf8_is_valid(arg)) return whole;

    std::string_view text = arg;
    size_t last = text.rfind(':');
    if (last == std::string_view::npos) return whole;
    std::string_view after_last = text.substr(last + 1);

    if (last > 0) {
        size_t second = text.rfind(':', last - 1);
        if (second != std::string_view::npos && second > 0) {
            auto line = parse_position(text.substr(second + 1, last - second - 1));
            auto column = parse_position(after_last);
            if (line && column)
                return {.line = *line - 1, .column = *column - 1, .path = std::string(text.substr(0, second))};
        }
    }
    auto line = parse_position(after_last);
    if (line && last > 0) return {.line = *line - 1, .column = std::nullopt, .path = std::string(text.substr(0, last))};
    return whole;
}

std::expected<CommandLine, UsageError> parse_command_line(std::span<const std::string> args) {
    CommandLine result;
    bool options = true;
    for (const std::string& arg : args) {
        // After "--", or when the bytes are not UTF-8, even an argument starting with '-' is a
        // file.
        if (options && platform::utf8_is_valid(arg)) {
            if (arg == "-") {
                result.read_stdin = true;
                continue;
            }
            if (arg == "--") {
                options = false;
                continue;
            }
            if (arg == "-w" || arg == "--wait") {
                result.wait = true;
                continue;
            }
            if (arg == "-n" || arg == "--new-instance") {
                result.new_instance = true;
                continue;
            }
            if (arg == "-h" || arg == "--help") {
                result.help = true;
                // Later arguments are not looked at, but an unknown option before this one has
                // already ended the parse.
                return result;
            }
            if (arg == "--version") {
                result.version = true;
                return result;
            }
            if (arg.starts_with('-')) return std::unexpected(UsageError{UsageError::Kind::UnknownOption, arg});
        }
        result.files.push_back(parse_file_argument(arg));
    }
    // Checked after the loop because the files may follow the flag; standard input counts as
    // something to wait for.
    if (result.wait && result.files.empty() && !result.read_stdin)
        return std::unexpected(UsageError{UsageError::Kind::WaitNeedsFile, {}});
    return result;
}

std::string usage_error_text(const UsageError& error) {
    std::string message =
        error.kind == UsageError::Kind::UnknownOption
            ? i18n::format_message_current("cmd-cli-unknown-option", i18n::MessageArgs().set("flag", error.flag))
            : i18n::format_message_current("cmd-cli-wait-needs-file");
    return message + "\n\n" + i18n::format_message_current("cmd-cli-usage") + "\n";
}

} // namespace zand::app
