#include "zand-app/app/jobs.h"

#include "zand-platform/background_pool.h"

#include <condition_variable>
#include <mutex>

namespace zand::app {

void spawn_blocking_job(platform::Job job) {
    spawn_blocking_job(std::move(job), [](std::string_view name, size_t stack, platform::Job body) {
        return platform::spawn_detached_thread(name, stack, std::move(body));
    });
}

namespace {

std::mutex g_blocking_mutex;
std::condition_variable g_blocking_over;
size_t g_blocking_running = 0;

// Counts a blocking job from its start until its body, with everything it
// holds, is gone.
struct RunningBlockingJob {
    RunningBlockingJob() {
        std::lock_guard lock(g_blocking_mutex);
        ++g_blocking_running;
    }
    ~RunningBlockingJob() {
        std::lock_guard lock(g_blocking_mutex);
        if (--g_blocking_running == 0) g_blocking_over.notify_all();
    }
    RunningBlockingJob(const RunningBlockingJob&) = delete;
    RunningBlockingJob& operator=(const RunningBlockingJob&) = delete;
};

} // namespace

void wait_for_blocking_jobs() {
    std::unique_lock lock(g_blocking_mutex);
    g_blocking_over.wait(lock, [] { return g_blocking_running == 0; });
}

void spawn_blocking_job(platform::Job job, const ThreadStarter& start_thread) {
    auto slot = std::make_shared<JobSlot>();
    slot->job = [job = std::move(job), running = std::make_unique<RunningBlockingJob>()]() mutable {
        job();
        // What the job holds (a loop's proxy among it) goes before it
        // counts as over.
        job = nullptr;
        running.reset();
    };
    auto started = start_thread(BLOCKING_THREAD_NAME, BLOCKING_STACK_SIZE, [slot] {
        if (auto taken = slot->take()) (*taken)();
    });
    if (started) return;
    // The failed start dropped the thread's body; the job is still ours.
    if (auto taken = slot->take()) platform::submit_background_job(std::move(*taken));
}

void submit_stat_paths_job(platform::Job job) {
    platform::submit_background_job(std::move(job));
}

void submit_diff_pool_job(platform::Job job) {
    platform::submit_background_job(std::move(job));
}

} // namespace zand::app
