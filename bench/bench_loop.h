/*
 * Carries events from a shell proxy queue to a benchmark thread that blocks until one arrives. The
 * queue's wake callback empties the queue into a second deque and signals, and next() takes events
 * from that deque in the order they came. The queue is shared with whoever posts to it, while the
 * deque, its mutex and the condition variable belong to the Loop.
 */
#pragma once
// A window's event loop for benchmarks: the events its jobs post, waited for
// on the benchmark's thread.

#include "zand-app/app/state/user_event.h"
#include "zand-shell/shell.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace zand::bench {

struct Loop {
    std::shared_ptr<shell::detail::ProxyQueue> queue = std::make_shared<shell::detail::ProxyQueue>();
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::unique_ptr<app::UserEvent>> events;

    Loop() {
        queue->wake = [this] {
            std::deque<std::unique_ptr<shell::UserPayload>> taken;
            {
                // Taken only for the swap and released before the Loop's own mutex is locked, so
                // this callback never holds both. The caller of `wake` must not hold the queue's
                // mutex, which is not recursive.
                std::lock_guard lock(queue->mutex);
                taken.swap(queue->queue);
            }
            std::lock_guard lock(mutex);
            for (auto& payload : taken)
                events.emplace_back(dynamic_cast<app::UserEvent*>(payload.release()));
            arrived.notify_all();
        };
    }
    ~Loop() {
        // The callback captures `this` and the shared queue can outlive the Loop, so the callback
        // has to be removed here.
        std::lock_guard lock(queue->mutex);
        queue->closed = true;
        queue->wake = nullptr;
    }
    std::unique_ptr<app::UserEvent> next() {
        std::unique_lock lock(mutex);
        // Waits with no time limit: call next() only when an event is queued or a job will still
        // post one.
        arrived.wait(lock, [&] { return !events.empty(); });
        std::unique_ptr<app::UserEvent> event = std::move(events.front());
        events.pop_front();
        return event;
    }
};

} // namespace zand::bench
