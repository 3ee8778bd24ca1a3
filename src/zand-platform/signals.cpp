/*
 * Carries SIGCHLD from a signal handler to ordinary code through a pipe: get() publishes the write
 * end in a global, the handler writes to it, and drain() empties the read end.
 */
#include "zand-platform/signals.h"

#include "zand-platform/pipe.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <unistd.h>

namespace zand::platform {

namespace {

std::atomic<int> g_sigchld_write_fd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

void on_sigchld(int) {
    int saved = errno;
    int fd = g_sigchld_write_fd.load(std::memory_order_relaxed);
    // A full pipe already says "a child changed"; the byte is not needed.
    if (fd >= 0 && ::write(fd, "c", 1) < 0) {
    }
    errno = saved;
}

} // namespace

void ignore_sigpipe() {
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGPIPE, &sa, nullptr);
}

ErrorOr<SigchldPipe*> SigchldPipe::get() {
    static std::mutex mutex;
    static SigchldPipe* instance = nullptr;
    std::lock_guard lock(mutex);
    // Set only once everything has succeeded, so a call after a failed one tries the whole setup
    // again.
    if (instance) return instance;
    Pipe pipe = TRY(make_pipe(PipeBlocking::NonBlocking));
    // Stored before the handler is installed, so the first signal already finds a descriptor; at
    // -1 the handler skips its write.
    g_sigchld_write_fd.store(pipe.write.get());
    struct sigaction sa {};
    sa.sa_handler = on_sigchld;
    sigemptyset(&sa.sa_mask);
    // SA_NOCLDSTOP leaves out children that merely stop; SA_RESTART resumes many interrupted
    // system calls instead of failing them with EINTR.
    sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    if (::sigaction(SIGCHLD, &sa, nullptr) != 0) {
        g_sigchld_write_fd.store(-1);
        return std::unexpected(Error::from_last_errno("sigaction(SIGCHLD)"));
    }
    // Both ends live as long as the process.
    pipe.write.release();
    instance = new SigchldPipe(pipe.read.release());
    return instance;
}

void SigchldPipe::drain() const {
    char buf[256];
    while (true) {
        ssize_t n = ::read(m_read_fd, buf, sizeof buf);
        // With 300 bytes waiting, the reads take 256, then 44, and a third finds the pipe empty
        // and ends the loop.
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        return;
    }
}

} // namespace zand::platform
