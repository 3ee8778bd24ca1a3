#pragma once
// The end of a loop's proxy queue. A send wakes the loop outside the
// queue's lock (a wake may take it to drain the queue), so closing must
// also wait for the wakes that sends already under way are making.
//
// Threads: any; sends may run on other threads meanwhile.

#include "zand-shell/shell.h"

namespace zand::shell {

// Refuses every later send and drops what waits, then waits until no wake
// of this queue runs: once it returns, no sender touches what the wake
// reaches (a loop that is gone, a test's collector).
void close_proxy_queue(detail::ProxyQueue& queue);

} // namespace zand::shell
