#pragma once
// The process-wide pool of "zand-background" worker threads, and the
// splitting of one computation into parts run by the caller and pool helpers.
//
// The pool starts no thread before its first job, grows on demand to at most
// 8 threads and lets a thread end after 10 s without work; the last one to
// end gives freed heap memory back to the system. Jobs start in the order
// they were submitted.
//
// Concurrency: submit from any thread. A latch is shared by the caller of
// start_helper_threads and its helpers; wait_helper_threads is called once,
// by that caller.

#include "zand-platform/error.h"
#include "zand-platform/thread.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace zand::platform {

inline constexpr size_t BACKGROUND_MAX_THREADS = 8;
inline constexpr size_t BACKGROUND_STACK_SIZE = 2u << 20;
inline constexpr std::chrono::seconds BACKGROUND_IDLE_TIMEOUT{10};

// Seams: the process-wide pool uses the defaults; tests shorten the idle
// timeout, tell their threads apart by name and make thread starts fail.
struct BackgroundPoolOptions {
    std::chrono::nanoseconds idle_timeout = BACKGROUND_IDLE_TIMEOUT;
    std::string thread_name = "zand-background";
    // A pool of threads that block for as long as their job needs (the
    // process runner's readers) has no limit: a job must never wait for one.
    size_t max_threads = BACKGROUND_MAX_THREADS;
    // Starts a detached thread running the job; spawn_detached_thread with
    // the name and a 2 MiB stack when empty.
    std::function<ErrorOr<void>(Job)> start_thread;
};

namespace detail {
struct BackgroundPoolState;
}

class BackgroundPool {
  public:
    explicit BackgroundPool(BackgroundPoolOptions options = {});
    // The process's pool, created on first use and never destroyed.
    static BackgroundPool& shared();

    // Queues the job and returns without waiting for it. When no thread can
    // be started and none is alive, the queued jobs run on the caller before
    // this returns, so none is lost.
    void submit(Job job);

    // Workers started and not yet ended, and those waiting for work (for tests).
    size_t alive_threads() const;
    size_t idle_threads() const;

  private:
    std::shared_ptr<detail::BackgroundPoolState> m_state;
};

// Submits to the process's pool.
void submit_background_job(Job job);

// The shared job of a split computation: called once by the caller and once
// by each helper that starts, possibly at the same time.
using HelperJob = std::shared_ptr<const std::function<void()>>;

// Completion record of one start_helper_threads call, shared by the caller
// and its helper jobs.
struct HelperLatch {
    std::mutex lock;
    std::condition_variable helper_done;
    uint64_t started = 0;
    uint64_t finished = 0;
    // Set by wait_helper_threads: a helper that starts afterwards does nothing.
    bool closed = false;
};

// Submits `count` helper jobs that each run `job` once unless the latch is
// closed when they start. With count 0 only the job's reference is released.
std::shared_ptr<HelperLatch> start_helper_threads(size_t count, HelperJob job,
                                                  BackgroundPool& pool = BackgroundPool::shared());

// Closes the latch and returns when every helper that started has finished.
// Helpers still queued run nothing later, so a caller that ran the job itself
// never waits for a thread it could not get.
void wait_helper_threads(std::shared_ptr<HelperLatch> latch);

} // namespace zand::platform
