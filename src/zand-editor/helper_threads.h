#pragma once
// A small stand-in for the shared background pool: starts named
// `zand-background` threads that each run one shared job, and waits for them.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

namespace zand::editor {

// Completion record of one start_helper_threads call. Shared between the
// caller and every task; the last owner frees it.
struct HelperCompletion {
    std::mutex mutex;
    std::condition_variable finished_cv;
    size_t started = 0;
    size_t finished = 0;
};

using HelperJob = std::shared_ptr<const std::function<void()>>;

// Starts `count` tasks that each run `job` once, then mark themselves finished.
// With count 0 only the reference to the job is released. A task that cannot
// get a thread of its own runs on the caller, so the job always runs `count`
// times.
std::shared_ptr<HelperCompletion> start_helper_threads(size_t count, HelperJob job);

// Returns when every task of the record has finished, then releases it.
void wait_helper_threads(std::shared_ptr<HelperCompletion> completion);

} // namespace zand::editor
