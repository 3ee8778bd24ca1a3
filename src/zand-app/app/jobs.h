#pragma once
// Starting the window's jobs. Git runs, formatters and downloads can take
// long or hang, so each gets a "zand-blocking" thread of its own; everything
// else shares the worker pool. A job owns what it works on and ends by
// posting one event to its window; nobody waits for it.
//
// Threads: start from the main thread; jobs run anywhere.

#include "zand-app/app/state/user_event.h"
#include "zand-platform/channel.h"
#include "zand-platform/error.h"
#include "zand-platform/main_wake.h"
#include "zand-platform/thread.h"
#include "zand-shell/shell.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace zand::app {

inline constexpr std::string_view BLOCKING_THREAD_NAME = "zand-blocking";
inline constexpr size_t BLOCKING_STACK_SIZE = 2u << 20;

// The job of a dedicated thread, held by the spawner and the new thread:
// whoever takes it first runs it.
struct JobSlot {
    std::mutex mutex;
    std::optional<platform::Job> job;
    std::optional<platform::Job> take() {
        std::lock_guard lock(mutex);
        std::optional<platform::Job> taken = std::move(job);
        job.reset();
        return taken;
    }
};

// Starts a detached thread (name, stack size, body); the body is dropped
// unrun when it fails.
using ThreadStarter = std::function<platform::ErrorOr<void>(std::string_view, size_t, platform::Job)>;

// Runs the job on a new "zand-blocking" thread with a 2 MiB stack, or on the
// worker pool when no thread can be started; never reports a failure.
void spawn_blocking_job(platform::Job job);
// The same with another way to start threads (tests make it fail).
void spawn_blocking_job(platform::Job job, const ThreadStarter& start_thread);

// Returns once no blocking job runs: what ends the owner of a loop that
// jobs post to (a test) waits here first.
void wait_for_blocking_jobs();

// A disk check of paths (and its re-checks) on the pool.
void submit_stat_paths_job(platform::Job job);
// A comparison tab's rebuild on the pool.
void submit_diff_pool_job(platform::Job job);

// The body of a job that reports on a window channel: the work, the send
// (a window that has gone has dropped its receiver: ignored), then the
// payload-free event, dropped when the loop has ended.
template <class T, class Work>
platform::Job channel_job(shell::LoopProxy proxy, EventTarget target, platform::Sender<T> sender,
                          UserEvent::Body done, Work work) {
    return [proxy = std::move(proxy), target, sender = std::move(sender), done = std::move(done),
            work = std::move(work)]() mutable {
        (void)sender.send(work());
        (void)post(proxy, target, std::move(done));
    };
}

// A waker for a long search: each call posts one `E` to the window. Copies
// share the closure and may be called from any threads at once.
template <class E>
requires std::is_empty_v<E> platform::MainWake progress_waker(shell::LoopProxy proxy, EventTarget target) {
    return platform::MainWake([proxy = std::move(proxy), target] { (void)post(proxy, target, E{}); });
}

} // namespace zand::app
