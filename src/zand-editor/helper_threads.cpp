/*
 * Runs one shared job on several detached threads and lets a caller block until all of them are
 * done. The expected count is set before the first thread starts, each task raises the finished
 * count under the mutex, and the wait compares the two.
 */
#include "zand-editor/helper_threads.h"

#include <pthread.h>
#include <system_error>
#include <thread>

namespace zand::editor {

namespace {

void mark_finished(HelperCompletion& completion) {
    std::lock_guard lock(completion.mutex);
    ++completion.finished;
    completion.finished_cv.notify_all();
}

} // namespace

std::shared_ptr<HelperCompletion> start_helper_threads(size_t count, HelperJob job) {
    auto completion = std::make_shared<HelperCompletion>();
    completion->started = count;
    for (size_t i = 0; i < count; ++i) {
        auto task = [completion, job] {
            (*job)();
            mark_finished(*completion);
        };
        // The thread gets a copy of the task, so the original is still whole for the catch block.
        try {
            std::thread thread([task] {
                pthread_setname_np(pthread_self(), "zand-background");
                task();
            });
            thread.detach();
        } catch (const std::system_error&) {
            // No thread to be had: the work still has to be done.
            task();
        }
    }
    return completion;
}

void wait_helper_threads(std::shared_ptr<HelperCompletion> completion) {
    if (!completion) return;
    std::unique_lock lock(completion->mutex);
    // The condition also covers tasks that finished before the wait began, and count 0, where 0
    // equals 0.
    completion->finished_cv.wait(lock, [&] { return completion->finished == completion->started; });
}

} // namespace zand::editor
