#include "zand-platform/process_runner.h"

#include "zand-platform/background_pool.h"
#include "zand-platform/channel.h"
#include "zand-platform/invariant.h"
#include "zand-platform/thread.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zand::platform {

namespace {

// The writer, reader and waiter threads only move bytes and wait.
constexpr size_t RUN_THREAD_STACK = 256u << 10;
constexpr size_t HUGE_PAGE = 2u << 20;

// The threads of runs: each job keeps its thread while it blocks, so there is
// no limit; a thread that finished waits for the next run's job instead of
// ending, since starting threads costs more than a whole short run.
BackgroundPool& run_threads() {
    static BackgroundPool* pool = [] {
        BackgroundPoolOptions options;
        options.thread_name = "zand-process";
        options.max_threads = SIZE_MAX;
        options.start_thread = [](Job job) -> ErrorOr<void> {
            auto started = spawn_detached_thread("zand-process", RUN_THREAD_STACK, std::move(job));
            ZAND_INVARIANT(started.has_value(), "无法为外部程序启动线程");
            return started;
        };
        return new BackgroundPool(std::move(options));
    }();
    return *pool;
}

// Large outputs fill fresh memory page by page; in huge pages that costs a
// fault per 2 MiB instead of one per 4 KiB. Only advice: the contents stay.
void advise_huge_pages(char* data, size_t size) {
    auto start = (reinterpret_cast<uintptr_t>(data) + HUGE_PAGE - 1) & ~uintptr_t(HUGE_PAGE - 1);
    auto end = (reinterpret_cast<uintptr_t>(data) + size) & ~uintptr_t(HUGE_PAGE - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

// reserve(), with the advice given before the old bytes are copied over.
void grow(std::string& out, size_t capacity) {
    std::string bigger;
    bigger.reserve(capacity);
    advise_huge_pages(bigger.data(), bigger.capacity());
    bigger.append(out);
    out.swap(bigger);
}

ssize_t read_retrying(int fd, char* buf, size_t len) {
    ssize_t n;
    do
        n = ::read(fd, buf, len);
    while (n < 0 && errno == EINTR);
    return n;
}

// Writes the whole input, stopping silently at the first error (a child that
// stopped reading gives EPIPE), then closes the pipe.
void write_input(UniqueFd fd, std::string input) {
    // SIGPIPE of a write to a closed pipe goes to the writing thread: with
    // it blocked here the write just fails, whatever the process ignores.
    // A pending one is taken back before the mask is restored.
    sigset_t pipe_signal, saved;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &saved);
    size_t done = 0;
    while (done < input.size()) {
        ssize_t n = ::write(fd.get(), input.data() + done, input.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    fd.reset();
    timespec no_wait{};
    while (::sigtimedwait(&pipe_signal, nullptr, &no_wait) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

// The waiter only observes the exit (WNOWAIT): the run reaps the child itself
// once its guard is closed, so no kill can follow the reap.
std::optional<Error> wait_for_exit(pid_t pid) {
    siginfo_t info{};
    int rc;
    do
        rc = ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) return Error::from_last_errno("waitid");
    return std::nullopt;
}

void start_run_thread(Job job) {
    run_threads().submit(std::move(job));
}

Deadline deadline_after(std::chrono::nanoseconds timeout) {
    auto now = MonotonicClock::now();
    if (timeout.count() <= 0) return now;
    if (timeout > Deadline::max() - now) return Deadline::max();
    return now + std::chrono::duration_cast<MonotonicClock::duration>(timeout);
}

std::atomic<bool> g_exit_watch_thread{false};

// Sees the child's exit without reaping it. A pidfd, polled by the run's
// own thread, saves a thread and its wake-ups per run; kernels without
// pidfds get the waiter thread (waitid with WNOWAIT).
class ExitWatch {
  public:
    enum class Seen : uint8_t { Exited, Deadline, WaiterGone };

    explicit ExitWatch(pid_t pid) {
        int fd = g_exit_watch_thread.load() ? -1 : int(::syscall(SYS_pidfd_open, pid, 0));
        if (fd >= 0) {
            m_pidfd = UniqueFd(fd);
            return;
        }
        auto [sender, receiver] = make_oneshot_channel<std::optional<Error>>();
        m_exited = std::move(receiver);
        start_run_thread(
            [pid, sender = std::move(sender)]() mutable { std::move(sender).send(wait_for_exit(pid)); });
    }

    // Waits until the child has ended or `deadline` passed; a failed wait
    // counts as the end, with its error.
    Seen wait(std::optional<Deadline> deadline, std::optional<Error>& error) {
        if (m_pidfd.valid()) {
            pollfd fd{m_pidfd.get(), POLLIN, 0};
            auto ready = poll_until({&fd, 1}, deadline);
            if (!ready) error = std::move(ready).error();
            return ready && *ready == 0 ? Seen::Deadline : Seen::Exited;
        }
        auto message = deadline ? m_exited.recv_until(*deadline) : m_exited.try_recv();
        if (!deadline && message.state == RecvState::Empty) {
            auto late = m_exited.recv();
            message = late ? Received<std::optional<Error>>{RecvState::Value, std::move(late)}
                           : Received<std::optional<Error>>{RecvState::Disconnected, std::nullopt};
        }
        if (message.state == RecvState::Empty) return Seen::Deadline;
        if (message.state == RecvState::Disconnected) return Seen::WaiterGone;
        error = std::move(*message.value);
        return Seen::Exited;
    }

  private:
    UniqueFd m_pidfd;
    Receiver<std::optional<Error>> m_exited;
};

// One output stream's collected bytes: waits PROCESS_LATE_OUTPUT_WAIT, then
// kills the group and waits max(time left, that wait) more. Nothing: the
// stream stayed open (a descendant outside the group holds it).
std::optional<std::string> collect_stream(Receiver<std::string>& stream, ProcessRunGuard& guard,
                                          Deadline deadline) {
    auto got = stream.recv_until(MonotonicClock::now() + PROCESS_LATE_OUTPUT_WAIT);
    if (got.state == RecvState::Empty) {
        guard.kill();
        auto now = MonotonicClock::now();
        auto left = deadline > now ? deadline - now : MonotonicClock::duration::zero();
        got = stream.recv_until(now + std::max<MonotonicClock::duration>(left, PROCESS_LATE_OUTPUT_WAIT));
    }
    if (got.state == RecvState::Empty) return std::nullopt;
    return got.value ? std::move(*got.value) : std::string();
}

} // namespace

void use_exit_watch_thread(bool always) {
    g_exit_watch_thread.store(always);
}

void ProcessRunGuard::kill() {
    std::lock_guard lock(m_mutex);
    if (!m_closed) signal_process_group(m_pgid, SIGKILL);
}

void ProcessRunGuard::close() {
    std::lock_guard lock(m_mutex);
    m_closed = true;
}

bool ProcessCancel::is_cancelled() const {
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

std::optional<pid_t> ProcessCancel::registered_group() const {
    std::lock_guard lock(m_mutex);
    return m_run ? std::optional<pid_t>(m_run->pgid()) : std::nullopt;
}

bool ProcessCancel::register_run(std::shared_ptr<ProcessRunGuard> guard) {
    std::lock_guard lock(m_mutex);
    if (m_cancelled) {
        guard->kill();
        return false;
    }
    m_run = std::move(guard);
    return true;
}

bool ProcessCancel::unregister_run() {
    std::lock_guard lock(m_mutex);
    m_run.reset();
    return m_cancelled;
}

void cancel_process_group(ProcessCancel& cancel) {
    std::lock_guard lock(cancel.m_mutex);
    cancel.m_cancelled = true;
    if (cancel.m_run) cancel.m_run->kill();
}

std::string read_pipe_limited(UniqueFd fd, ProcessRunGuard& guard, std::atomic<bool>& overflow,
                              size_t limit) {
    // The capacity grows fourfold from four chunks up to the limit and never
    // passes it, and the bytes are copied about a third of a time on average:
    // only the pages written count, within the output plus what the allocator
    // keeps of the freed smaller buffers.
    std::string out;
    std::unique_ptr<char[]> last_chunk;
    for (;;) {
        size_t size = out.size();
        if (size + PROCESS_READ_CHUNK <= limit) {
            if (out.capacity() < size + PROCESS_READ_CHUNK)
                grow(out, std::min(std::max(out.capacity() * 4, 4 * PROCESS_READ_CHUNK), limit));
            ssize_t got = 0;
            out.resize_and_overwrite(size + PROCESS_READ_CHUNK, [&](char* p, size_t) {
                got = read_retrying(fd.get(), p + size, PROCESS_READ_CHUNK);
                return size + size_t(std::max<ssize_t>(got, 0));
            });
            if (got <= 0) break;
            continue;
        }
        // Near the limit a chunk is read aside, so that one too many is
        // dropped without growing the output past the limit.
        if (!last_chunk) last_chunk = std::make_unique_for_overwrite<char[]>(PROCESS_READ_CHUNK);
        ssize_t got = read_retrying(fd.get(), last_chunk.get(), PROCESS_READ_CHUNK);
        if (got <= 0) break;
        if (size + size_t(got) > limit) {
            overflow.store(true);
            guard.kill();
            break;
        }
        out.append(last_chunk.get(), size_t(got));
    }
    return out;
}

ProcessResult run_process(ProcessRequest request) {
    // 1. Start the child in its own group.
    ProcessCommand& command = request.command;
    command.stdin_mode = request.input.empty() ? StdioMode::Null : StdioMode::Pipe;
    command.stdout_mode = StdioMode::Pipe;
    auto spawned = ChildProcess::spawn(command);
    if (!spawned) return std::unexpected(ProcessError{ProcessErrorKind::Spawn, std::move(spawned).error()});
    ChildProcess child = std::move(*spawned);

    // 2, 3. The deadline and the readers' overflow flag.
    Deadline deadline = deadline_after(request.timeout);
    auto overflow = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<ProcessCancel> cancel =
        request.cancel ? request.cancel : std::make_shared<ProcessCancel>();
    auto guard = std::make_shared<ProcessRunGuard>(child.pid());

    // 4. Register, or end at once when already cancelled (the guard killed it).
    if (!cancel->register_run(guard)) {
        guard->close();
        child.stdin_pipe().reset();
        child.stdout_pipe().reset();
        child.stderr_pipe().reset();
        (void)child.wait();
        return std::unexpected(ProcessError{ProcessErrorKind::Cancelled, {}});
    }

    // 5. The writer; nobody waits for it.
    if (child.stdin_pipe().valid())
        start_run_thread([fd = std::move(child.stdin_pipe()), input = std::move(request.input)]() mutable {
            write_input(std::move(fd), std::move(input));
        });

    // 6. One reader per piped output; an empty message for the others.
    auto start_reader = [&](UniqueFd& fd) {
        auto [sender, receiver] = make_oneshot_channel<std::string>();
        if (!fd.valid()) {
            std::move(sender).send(std::string());
            return std::move(receiver);
        }
        start_run_thread([fd = std::move(fd), guard, overflow, limit = request.output_limit,
                          sender = std::move(sender)]() mutable {
            std::move(sender).send(read_pipe_limited(std::move(fd), *guard, *overflow, limit));
        });
        return std::move(receiver);
    };
    Receiver<std::string> out = start_reader(child.stdout_pipe());
    Receiver<std::string> err = start_reader(child.stderr_pipe());

    // 7. The waiter.
    ExitWatch exit_watch(child.pid());

    // 8. Wait for the exit until the deadline; past it, kill and wait on.
    bool timed_out = false;
    bool collected = false;
    std::optional<Error> wait_error;
    ExitWatch::Seen seen = exit_watch.wait(deadline, wait_error);
    if (seen == ExitWatch::Seen::Deadline) {
        guard->kill();
        timed_out = true;
        seen = exit_watch.wait(std::nullopt, wait_error);
    }
    ProcessOutput output;
    if (seen == ExitWatch::Seen::Exited) {
        // 9, 10. Collect both outputs.
        std::optional<std::string> out_bytes = collect_stream(out, *guard, deadline);
        std::optional<std::string> err_bytes =
            out_bytes ? collect_stream(err, *guard, deadline) : std::nullopt;
        if (out_bytes && err_bytes) {
            output.stdout = std::move(*out_bytes);
            output.stderr = std::move(*err_bytes);
            collected = true;
        }
    }

    // 11. Unregister and close the guard; only then reap.
    bool cancelled = cancel->unregister_run();
    guard->close();
    auto reaped = child.wait();
    if (!reaped && !child.is_reaped()) {
        // The exit was never seen: stop the child ourselves, unguarded but unreaped.
        child.kill_group(SIGKILL);
        reaped = child.wait();
    }

    // 12. The first that applies.
    if (cancelled) return std::unexpected(ProcessError{ProcessErrorKind::Cancelled, {}});
    if (timed_out || !collected) return std::unexpected(ProcessError{ProcessErrorKind::Timeout, {}});
    if (overflow->load()) return std::unexpected(ProcessError{ProcessErrorKind::TooLarge, {}});
    if (wait_error) return std::unexpected(ProcessError{ProcessErrorKind::Spawn, std::move(*wait_error)});
    if (!reaped) return std::unexpected(ProcessError{ProcessErrorKind::Spawn, std::move(reaped).error()});
    output.status = *reaped;
    return output;
}

} // namespace zand::platform
