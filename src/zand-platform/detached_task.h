#pragma once
// Programs the editor starts and lets go of: a terminal, the file manager,
// the default application. A thread of their own waits for each so that no
// finished child is left unreaped. Safe from any thread.

#include "zand-platform/child_process.h"
#include "zand-platform/error.h"

namespace zand::platform {

// Starts the command and returns at once; only a failure to start is
// reported (its errno tells a missing program from other failures). The
// child's later fate is not.
ErrorOr<void> spawn_detached_task(const ProcessCommand& command);

// The waiting thread's body: closes our end of the child's standard input,
// waits for the child, disregards its status, then closes our other ends.
void wait_child_and_close(ChildProcess child);

} // namespace zand::platform
