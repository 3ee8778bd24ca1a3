#pragma once
// Failures as values: every fallible operation returns ErrorOr<T>.

#include "zand-platform/invariant.h"

#include <cerrno>
#include <expected>
#include <string>
#include <utility>

namespace zand::platform {

// An error is a system error (errno) or a message, never both. `text()` is what
// a caller puts into a user message's $error argument.
class Error {
  public:
    Error() = default;
    static Error from_errno(int code) { return Error(code, {}); }
    // The errno of the failed call just made.
    static Error from_last_errno() { return Error(errno, {}); }
    static Error from_string(std::string message) { return Error(0, std::move(message)); }

    int code() const { return m_code; }
    bool is_errno() const { return m_code != 0; }
    const std::string& message() const { return m_message; }
    // The system's description for an errno (strerror), else the message.
    std::string text() const;

    bool operator==(const Error&) const = default;

  private:
    Error(int code, std::string message) : m_code(code), m_message(std::move(message)) {}
    int m_code = 0;
    std::string m_message;
};

template <class T> using ErrorOr = std::expected<T, Error>;

} // namespace zand::platform

// Each expansion names its temporary uniquely, so TRY and MUST nest without
// one shadowing another.
#define ZAND_CONCAT_(a, b) a##b
#define ZAND_CONCAT(a, b) ZAND_CONCAT_(a, b)

// Passes an error up; yields the value otherwise. Works for ErrorOr<void> too.
#define TRY(expr) ZAND_TRY_(expr, ZAND_CONCAT(_zand_try_result_, __COUNTER__))
#define ZAND_TRY_(expr, result)                                                                              \
    ({                                                                                                       \
        auto&& result = (expr);                                                                              \
        if (!result) return std::unexpected(std::move(result).error());                                      \
        std::move(result).value();                                                                           \
    })

// For results whose failure would be a bug.
#define MUST(expr) ZAND_MUST_(expr, #expr, ZAND_CONCAT(_zand_must_result_, __COUNTER__))
#define ZAND_MUST_(expr, text, result)                                                                       \
    ({                                                                                                       \
        auto&& result = (expr);                                                                              \
        ZAND_INVARIANT(result.has_value(), "MUST() on a failed result: " text);                              \
        std::move(result).value();                                                                           \
    })
