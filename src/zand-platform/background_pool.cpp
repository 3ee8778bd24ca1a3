/*
 * Runs queued jobs on detached worker threads that share one mutex-guarded state, and builds split
 * computations on top. Submitting queues a job, then wakes a waiting worker, starts another or
 * leaves the job to a busy one; a worker takes jobs until a wait times out with the queue empty.
 * Workers hold the state by shared pointer, so it outlives the pool object while they run. Helper
 * jobs check in and out through a latch, which the caller closes before waiting.
 */
#include "zand-platform/background_pool.h"

#include "zand-platform/invariant.h"

#include <deque>
#include <malloc.h>
#include <vector>

namespace zand::platform {

struct detail::BackgroundPoolState {
    BackgroundPoolOptions options;
    mutable std::mutex lock;
    std::deque<Job> queue;
    size_t alive = 0;
    size_t idle = 0;
    std::condition_variable work_ready;
};

namespace {

void worker_loop(const std::shared_ptr<detail::BackgroundPoolState>& state);

ErrorOr<void> start_worker(const std::shared_ptr<detail::BackgroundPoolState>& state) {
    Job body = [state] { worker_loop(state); };
    if (state->options.start_thread) return state->options.start_thread(std::move(body));
    return spawn_detached_thread(state->options.thread_name, BACKGROUND_STACK_SIZE, std::move(body));
}

void worker_loop(const std::shared_ptr<detail::BackgroundPoolState>& state) {
    std::unique_lock lock(state->lock);
    for (;;) {
        while (state->queue.empty()) {
            ++state->idle;
            // A wake-up without a job (spurious, or the job taken by another
            // worker) waits a whole idle timeout again.
            std::cv_status status = state->work_ready.wait_for(lock, state->options.idle_timeout);
            --state->idle;
            // A timeout can coincide with a submit that counted this worker as idle and so started
            // no thread; leaving with a job queued could strand it.
            if (status == std::cv_status::timeout && state->queue.empty()) {
                bool last = --state->alive == 0;
                lock.unlock();
                if (last) ::malloc_trim(0);
                return;
            }
        }
        Job job = std::move(state->queue.front());
        state->queue.pop_front();
        // Unlocked, so other workers proceed and the job may itself submit to this pool.
        lock.unlock();
        job();
        job = nullptr; // free the job's box before waiting again
        lock.lock();
    }
}

} // namespace

BackgroundPool::BackgroundPool(BackgroundPoolOptions options)
    : m_state(std::make_shared<detail::BackgroundPoolState>()) {
    m_state->options = std::move(options);
}

BackgroundPool& BackgroundPool::shared() {
    static BackgroundPool* pool = new BackgroundPool();
    return *pool;
}

void BackgroundPool::submit(Job job) {
    std::unique_lock lock(m_state->lock);
    m_state->queue.push_back(std::move(job));
    size_t queued = m_state->queue.size();
    // A notified worker stays counted in idle, and its job in the queue, until it wakes, so the
    // two compare fairly: with 2 idle, a third quick submit sees 3 > 2 and goes on to the thread
    // limit.
    if (queued <= m_state->idle) {
        lock.unlock();
        m_state->work_ready.notify_one();
        return;
    }
    if (m_state->alive >= m_state->options.max_threads) return; // a busy worker takes it when free
    // Counted before unlocking, so that concurrent submits cannot together pass the limit.
    ++m_state->alive;
    lock.unlock();
    if (start_worker(m_state)) return;

    // No thread: when no worker is left to take the queue, run it here.
    lock.lock();
    if (--m_state->alive != 0) return;
    std::deque<Job> jobs;
    jobs.swap(m_state->queue);
    lock.unlock();
    for (Job& queued_job : jobs) {
        queued_job();
        queued_job = nullptr;
    }
}

size_t BackgroundPool::alive_threads() const {
    std::lock_guard lock(m_state->lock);
    return m_state->alive;
}

size_t BackgroundPool::idle_threads() const {
    std::lock_guard lock(m_state->lock);
    return m_state->idle;
}

void submit_background_job(Job job) {
    BackgroundPool::shared().submit(std::move(job));
}

std::shared_ptr<HelperLatch> start_helper_threads(size_t count, HelperJob job, BackgroundPool& pool) {
    auto latch = std::make_shared<HelperLatch>();
    for (size_t i = 0; i < count; ++i) {
        pool.submit([latch, job] {
            {
                std::lock_guard lock(latch->lock);
                if (latch->closed) return;
                ++latch->started;
            }
            (*job)();
            {
                std::lock_guard lock(latch->lock);
                ++latch->finished;
            }
            latch->helper_done.notify_all();
        });
    }
    return latch;
}

void wait_helper_threads(std::shared_ptr<HelperLatch> latch) {
    if (!latch) return;
    std::unique_lock lock(latch->lock);
    latch->closed = true;
    // Once closed, started is fixed: with 4 helpers submitted and 3 started, this waits for
    // finished to reach 3, and the fourth returns at its closed check.
    latch->helper_done.wait(lock, [&] { return latch->finished >= latch->started; });
}

} // namespace zand::platform
