/*
 * Turns process signals into calls of a callback on an ordinary thread. A signal's number travels
 * as one byte through a pipe to a thread that polls it beside a second pipe, which exists to end
 * that thread. The handler finds its pipe through one process-wide descriptor, so one instance can
 * be installed at a time, and the destructor must detach the handler before the pipes close.
 */
#include "zand-shell/termination_signals.h"

#include "zand-platform/unique_fd.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace zand::shell {

using namespace platform;

namespace {

// SIGINT too: Ctrl+C in the terminal that started the program asks it to
// end as a `kill` does, keeping what was typed since the last backup.
constexpr int SIGNALS[] = {SIGTERM, SIGHUP, SIGINT};
// The write end the handler uses; -1 while no handler is installed.
std::atomic<int> g_write_fd{-1};

void on_signal(int signal) {
    // The write may change errno under the code the signal interrupted, so it is put back.
    int saved = errno;
    unsigned char byte = static_cast<unsigned char>(signal);
    int fd = g_write_fd.load(std::memory_order_relaxed);
    // Non-blocking: with the pipe full, a request is already waiting.
    if (fd >= 0) (void)::write(fd, &byte, 1);
    errno = saved;
}

ErrorOr<std::pair<UniqueFd, UniqueFd>> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return std::unexpected(Error::from_errno(errno, "pipe2"));
    return std::pair{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

} // namespace

struct TerminationSignals::State {
    UniqueFd signal_read, signal_write;
    UniqueFd stop_read, stop_write;
    std::thread watcher;
};

ErrorOr<std::unique_ptr<TerminationSignals>> TerminationSignals::install(std::function<void(int)> deliver) {
    auto state = std::make_unique<State>();
    std::tie(state->signal_read, state->signal_write) = TRY(make_pipe());
    std::tie(state->stop_read, state->stop_write) = TRY(make_pipe());
    int expected = -1;
    // Claims the slot only if it holds -1; on refusal neither thread nor handlers exist yet.
    if (!g_write_fd.compare_exchange_strong(expected, state->signal_write.get()))
        return std::unexpected(Error::from_string("the termination signals are already watched"));
    state->watcher = std::thread([signal_fd = state->signal_read.get(), stop_fd = state->stop_read.get(),
                                  deliver = std::move(deliver)] {
        for (;;) {
            pollfd fds[2] = {{signal_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // Stop is checked first, so signals still in the pipe are then dropped.
            if (fds[1].revents) return;
            unsigned char byte = 0;
            // Empties the pipe, one call per byte (SIGTERM arrives as 15); the non-blocking read
            // fails once nothing is left.
            while (::read(signal_fd, &byte, 1) == 1)
                deliver(byte);
        }
    });
    struct sigaction action {};
    action.sa_handler = on_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : SIGNALS)
        ::sigaction(signal, &action, nullptr);
    return std::unique_ptr<TerminationSignals>(new TerminationSignals(std::move(state)));
}

TerminationSignals::TerminationSignals(std::unique_ptr<State> state) : m_state(std::move(state)) {}

TerminationSignals::~TerminationSignals() {
    for (int signal : SIGNALS)
        std::signal(signal, SIG_DFL);
    g_write_fd.store(-1);
    unsigned char byte = 0;
    (void)::write(m_state->stop_write.get(), &byte, 1);
    // The thread uses descriptors that `m_state` owns, so it must end before they close; a
    // `deliver` in progress delays this.
    m_state->watcher.join();
}

} // namespace zand::shell
