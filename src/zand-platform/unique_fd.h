#pragma once
// An owned file descriptor, closed when it goes.

#include "zand-platform/error.h"

#include <utility>

namespace zand::platform {

class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1);
    // open(2) with O_CLOEXEC added, retried on EINTR.
    static ErrorOr<UniqueFd> open(const char* path, int flags, unsigned mode = 0);

    // A close-on-exec duplicate numbered 3 or above (never a standard stream).
    ErrorOr<UniqueFd> duplicate() const;

  private:
    int m_fd = -1;
};

} // namespace zand::platform
