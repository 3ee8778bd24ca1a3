#pragma once
// Failures as values: every fallible operation returns ErrorOr<T>.

#include "zand-platform/invariant.h"

#include <cerrno>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace zand::platform {

// An error is a system error (errno) or a message, never both, and may say
// where it happened: the call that failed ("open", "pread") and the path it
// was given. `text()` is the bare description a user message puts into its
// $error argument; `describe()` adds the call and path for logs and for the
// messages that name them.
class Error {
  public:
    Error() = default;
    static Error from_errno(int code, std::string_view call = {}, std::string_view path = {}) {
        return Error(code, {}, call, path);
    }
    // The errno of the failed call just made.
    static Error from_last_errno(std::string_view call = {}, std::string_view path = {}) {
        return Error(errno, {}, call, path);
    }
    static Error from_string(std::string message) { return Error(0, std::move(message), {}, {}); }

    // The same error, said to have come from `call` on `path`.
    Error with_context(std::string_view call, std::string_view path = {}) && {
        m_call = call;
        m_path = path;
        return std::move(*this);
    }

    int code() const { return m_code; }
    bool is_errno() const { return m_code != 0; }
    const std::string& message() const { return m_message; }
    const std::string& call() const { return m_call; }
    const std::string& path() const { return m_path; }
    // The system's description for an errno (strerror), else the message.
    std::string text() const;
    // "call path: text", leaving out what is unknown.
    std::string describe() const;

    bool operator==(const Error&) const = default;

  private:
    Error(int code, std::string message, std::string_view call, std::string_view path)
        : m_code(code), m_message(std::move(message)), m_call(call), m_path(path) {}
    int m_code = 0;
    std::string m_message;
    std::string m_call;
    std::string m_path;
};

// A result that must be looked at: dropping one is a compile error (the build
// turns -Wunused-result into an error). A thin layer over std::expected so
// that every operation of std::expected, and std::unexpected, work as usual.
template <class T> class [[nodiscard]] ErrorOr : public std::expected<T, Error> {
  public:
    using Base = std::expected<T, Error>;
    using Base::Base;
    ErrorOr(Base base) : Base(std::move(base)) {}
};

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
