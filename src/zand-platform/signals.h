#pragma once
// Process-wide signal dispositions: SIGPIPE ignored (a write to a closed pipe
// fails with EPIPE instead of ending us; children get the default back), and
// SIGCHLD turned into a readable descriptor for poll loops.

#include "zand-platform/error.h"

namespace zand::platform {

// Sets SIGPIPE to be ignored. Safe to call more than once, from any thread.
void ignore_sigpipe();

// The SIGCHLD self-pipe: a handler writes one byte to a non-blocking pipe on
// every SIGCHLD, so a poll loop learns that a child changed state and then
// reaps with waitpid(WNOHANG). Installed once per process; every caller gets
// the same pipe. Safe from any thread; the handler never blocks and keeps
// errno.
class SigchldPipe {
  public:
    // Installs the handler on first use.
    static ErrorOr<SigchldPipe*> get();
    // Becomes readable after a SIGCHLD; poll it for POLLIN.
    int fd() const { return m_read_fd; }
    // Reads every byte that is waiting, so the next SIGCHLD wakes the poll
    // again. Call it before reaping, never after, or an exit can be missed.
    void drain() const;

  private:
    explicit SigchldPipe(int read_fd) : m_read_fd(read_fd) {}
    int m_read_fd;
};

} // namespace zand::platform
