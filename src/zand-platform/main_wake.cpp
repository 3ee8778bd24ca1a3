/*
 * Carries wake-ups through an eventfd counter: however many writes come before a drain, one read
 * returns their sum and clears it.
 */
#include "zand-platform/main_wake.h"

#include <cerrno>
#include <sys/eventfd.h>
#include <unistd.h>

namespace zand::platform {

ErrorOr<EventFdWake> EventFdWake::create() {
    int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) return std::unexpected(Error::from_last_errno("eventfd"));
    return EventFdWake(std::make_shared<UniqueFd>(fd));
}

MainWake EventFdWake::waker() const {
    return MainWake([fd = m_fd] {
        uint64_t one = 1;
        // EAGAIN means the counter is full: the loop is already due to wake.
        while (::write(fd->get(), &one, sizeof one) < 0 && errno == EINTR) {
        }
    });
}

uint64_t EventFdWake::drain() const {
    uint64_t count = 0;
    // The descriptor is non-blocking, so a zero counter fails with EAGAIN and gives 0 instead of
    // stalling the loop.
    while (::read(m_fd->get(), &count, sizeof count) < 0) {
        if (errno != EINTR) return 0;
    }
    return count;
}

} // namespace zand::platform
