#pragma once
// Waiting on descriptors against a deadline of the monotonic clock.

#include "zand-platform/error.h"

#include <chrono>
#include <optional>
#include <poll.h>
#include <span>

namespace zand::platform {

using MonotonicClock = std::chrono::steady_clock;
using Deadline = MonotonicClock::time_point;

// poll(2) over `fds` until one is ready or `deadline` passes (none: no limit).
// A signal that interrupts the wait restarts it with the time left, so the
// call never ends early. Returns the number of ready descriptors, 0 once the
// deadline has passed.
ErrorOr<int> poll_until(std::span<pollfd> fds, std::optional<Deadline> deadline);

} // namespace zand::platform
