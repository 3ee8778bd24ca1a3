#include "zand-platform/unique_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zand::platform {

void UniqueFd::reset(int fd) {
    // close() is not retried on EINTR: on Linux the descriptor is gone either way.
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
}

ErrorOr<UniqueFd> UniqueFd::open(const char* path, int flags, unsigned mode) {
    int fd;
    do
        fd = ::open(path, flags | O_CLOEXEC, mode_t(mode));
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(Error::from_last_errno("open", path));
    return UniqueFd(fd);
}

ErrorOr<UniqueFd> UniqueFd::duplicate() const {
    int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) return std::unexpected(Error::from_last_errno("fcntl(F_DUPFD_CLOEXEC)"));
    return UniqueFd(fd);
}

} // namespace zand::platform
