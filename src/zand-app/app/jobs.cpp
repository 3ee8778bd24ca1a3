#include "zand-app/app/jobs.h"

#include "zand-platform/background_pool.h"

namespace zand::app {

void spawn_blocking_job(platform::Job job) {
    spawn_blocking_job(std::move(job), [](std::string_view name, size_t stack, platform::Job body) {
        return platform::spawn_detached_thread(name, stack, std::move(body));
    });
}

void spawn_blocking_job(platform::Job job, const ThreadStarter& start_thread) {
    auto slot = std::make_shared<JobSlot>();
    slot->job = std::move(job);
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
