#pragma once
// Running an external program to completion: its own process group, optional
// input, both outputs collected up to a limit each (64 MiB unless the run
// asks for less), a deadline, and
// cancellation from another thread. Whenever a run stops a child it kills the
// whole group, so helpers the program started go with it; a run never returns
// while its child is unreaped.
//
// Blocking: call it on a worker thread, never on the main thread.

#include "zand-platform/child_process.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zand::platform {

// Per stream, by default: standard output and standard error may each hold
// this much.
inline constexpr size_t PROCESS_OUTPUT_LIMIT = 67108864;
// Size of each read of a child's output.
inline constexpr size_t PROCESS_READ_CHUNK = 65536;
// How long a run waits for an output stream to end after the child exited
// before it kills the group (a descendant may still hold the pipe).
inline constexpr std::chrono::milliseconds PROCESS_LATE_OUTPUT_WAIT{200};

// Every kill of one run goes through its guard. The run closes the guard
// before it reaps the child; a kill after that (a reader overflowing after
// the run returned, a late cancellation) does nothing, because an emptied
// group's id may by then belong to an unrelated group. Thread-safe.
class ProcessRunGuard {
  public:
    explicit ProcessRunGuard(pid_t pgid) : m_pgid(pgid) {}
    // SIGKILL to the whole group unless closed.
    void kill();
    void close();
    pid_t pgid() const { return m_pgid; }

  private:
    std::mutex m_mutex;
    const pid_t m_pgid;
    bool m_closed = false;
};

// The handle through which another thread cancels a run: the registered run
// (its group) and a cancelled flag that, once set, stays set. One handle may
// serve several consecutive runs; once cancelled, every later run on it ends
// as cancelled. Thread-safe: every method may run concurrently.
class ProcessCancel {
  public:
    bool is_cancelled() const;
    // The process group of the run registered now, if any.
    std::optional<pid_t> registered_group() const;

    // The runner's side. Registers a run unless the handle is cancelled (then
    // the run is killed through its guard at once and false returned).
    bool register_run(std::shared_ptr<ProcessRunGuard> guard);
    // Unregisters the run; whether the handle was cancelled.
    bool unregister_run();

  private:
    friend void cancel_process_group(ProcessCancel& cancel);
    mutable std::mutex m_mutex;
    std::shared_ptr<ProcessRunGuard> m_run;
    bool m_cancelled = false;
};

// The same record under the name the text core's callers use.
using CancelToken = ProcessCancel;

// Sets the cancelled flag and, while a run is registered, kills its whole
// group. A failed kill is ignored.
void cancel_process_group(ProcessCancel& cancel);
// Jobs without a child read it between chunks of work to end early.
inline bool is_cancelled(const ProcessCancel& cancel) {
    return cancel.is_cancelled();
}

struct ProcessRequest {
    // Program, arguments, folder, environment and standard error (piped, null
    // or inherited); standard input and output are the runner's.
    ProcessCommand command;
    // Written to standard input, which is null when this is empty.
    std::string input;
    std::chrono::nanoseconds timeout{std::chrono::seconds(30)};
    // Per stream: an output passing it ends the run as TooLarge.
    size_t output_limit = PROCESS_OUTPUT_LIMIT;
    // A fresh handle is made when none is given.
    std::shared_ptr<ProcessCancel> cancel;
};

struct ProcessOutput {
    // The wait status (exit code in bits 8-15 when the low 7 bits are 0,
    // else the terminating signal there).
    int status = 0;
    std::string stdout;
    // Empty unless standard error was piped.
    std::string stderr;
};

enum class ProcessErrorKind : uint8_t {
    // The program could not be started, or waiting for it failed.
    Spawn,
    Timeout,
    // An output stream passed the request's output limit.
    TooLarge,
    Cancelled,
};

struct ProcessError {
    ProcessErrorKind kind;
    // The system error of Spawn.
    Error error;
};

using ProcessResult = std::expected<ProcessOutput, ProcessError>;

// A non-zero exit status is not an error of the runner.
[[nodiscard]] ProcessResult run_process(ProcessRequest request);

// A seam for tests: watch every child's exit with a waiter thread, as on
// kernels without pidfds.
void use_exit_watch_thread(bool always);

// Reads `fd` to its end in PROCESS_READ_CHUNK reads. A chunk that would take
// the total past `limit` is dropped, `overflow` set and the group killed
// through `guard`; reading stops there. Read errors end reading, keeping what
// was read.
std::string read_pipe_limited(UniqueFd fd, ProcessRunGuard& guard, std::atomic<bool>& overflow,
                              size_t limit = PROCESS_OUTPUT_LIMIT);

} // namespace zand::platform
