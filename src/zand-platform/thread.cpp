/*
 * Passes a name and a job to a new thread through one heap record, whose ownership moves across
 * only once creation succeeds; also counts the CPUs open to this process.
 */
#include "zand-platform/thread.h"

#include <algorithm>
#include <cstring>
#include <limits.h>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace zand::platform {

namespace {

struct ThreadStart {
    char name[16] = {};
    Job job;
};

void* thread_main(void* arg) {
    // Owned from the first line, so the record and its job are destroyed on this thread once the
    // job returns.
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
    pthread_setname_np(pthread_self(), start->name);
    start->job();
    return nullptr;
}

} // namespace

ErrorOr<void> spawn_detached_thread(std::string_view name, size_t stack_size, Job job) {
    auto start = std::make_unique<ThreadStart>();
    // Copies at most 15 bytes; the zeroed array supplies the terminator, so a 20-byte name is cut
    // to 15.
    std::memcpy(start->name, name.data(), std::min(name.size(), sizeof start->name - 1));
    start->job = std::move(job);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // pthread_attr_setstacksize rejects sizes under PTHREAD_STACK_MIN, so smaller requests are
    // raised to it.
    if (stack_size != 0) pthread_attr_setstacksize(&attr, std::max<size_t>(stack_size, PTHREAD_STACK_MIN));
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, thread_main, start.get());
    pthread_attr_destroy(&attr);
    if (rc != 0) return std::unexpected(Error::from_errno(rc, "pthread_create", name));
    start.release(); // the thread owns it now
    return {};
}

std::optional<size_t> available_parallelism() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0) return size_t(count);
    }
    // Reached when the affinity call fails, as when the kernel's mask is larger than cpu_set_t.
    long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (online > 0) return size_t(online);
    return std::nullopt;
}

} // namespace zand::platform
