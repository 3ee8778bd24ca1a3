/*
 * Waits with ppoll, which takes a duration, so the absolute deadline is converted afresh on every
 * pass.
 */
#include "zand-platform/poll.h"

#include <cerrno>
#include <ctime>

namespace zand::platform {

ErrorOr<int> poll_until(std::span<pollfd> fds, std::optional<Deadline> deadline) {
    for (;;) {
        timespec left{};
        timespec* timeout = nullptr;
        if (deadline) {
            auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(*deadline - MonotonicClock::now());
            // A passed deadline becomes a zero wait that still checks once; ppoll rejects negative
            // times.
            if (ns.count() < 0) ns = std::chrono::nanoseconds(0);
            // 1.5 s left splits into 1 and 500000000.
            left.tv_sec = time_t(ns.count() / 1000000000);
            left.tv_nsec = long(ns.count() % 1000000000);
            timeout = &left;
        }
        int n = ::ppoll(fds.data(), nfds_t(fds.size()), timeout, nullptr);
        if (n >= 0) return n;
        if (errno != EINTR) return std::unexpected(Error::from_last_errno("ppoll"));
    }
}

} // namespace zand::platform
