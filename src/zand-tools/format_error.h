#pragma once
// The failure of choosing, preparing or running a formatter or fixer.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace zand::tools {

enum class FormatErrorKind : uint8_t {
    Message = 0,
    NotConfigured = 1,
    ToolNotFound = 2,
    NoneInstalled = 3,
    Failed = 4,
    ToolFailed = 5,
    Cancelled = 6,
};

struct FormatError {
    FormatErrorKind kind = FormatErrorKind::Message;
    // Already formatted in the user's language (empty for Cancelled).
    std::string message;
    // ToolNotFound: whether install help exists, and then the tool's name.
    bool install_help = false;
    std::string tool;
    // NoneInstalled: the candidates' program words.
    std::vector<std::string> candidates;
    // ToolFailed: what the tool printed.
    std::string transcript;

    static FormatError with_message(FormatErrorKind kind, std::string message) {
        FormatError error;
        error.kind = kind;
        error.message = std::move(message);
        return error;
    }
    // The `$error` of notices: the message, or "format-cancelled".
    std::string text() const;
    bool operator==(const FormatError&) const = default;
};

template <class T> using FormatResult = std::expected<T, FormatError>;

} // namespace zand::tools
