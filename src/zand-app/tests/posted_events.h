#pragma once
// The loop's side of posting, for tests whose jobs run on the pool: every
// event posted through the proxy is collected in order, and the test waits
// for as many as it expects before handing them to its window.

#include "zand-app/app/jobs.h"
#include "zand-app/app/state/user_event.h"
#include "zand-shell/proxy_queue_close.h"
#include "zand-shell/shell.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace zand::app::test {

struct PostedEvents {
    std::shared_ptr<shell::detail::ProxyQueue> queue = std::make_shared<shell::detail::ProxyQueue>();
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::unique_ptr<UserEvent>> events;

    PostedEvents() {
        // The wake-up comes once per empty queue that gets an event; what
        // was posted meanwhile is taken along.
        queue->wake = [this] {
            std::deque<std::unique_ptr<shell::UserPayload>> taken;
            {
                std::lock_guard lock(queue->mutex);
                taken.swap(queue->queue);
            }
            std::lock_guard lock(mutex);
            for (auto& payload : taken)
                events.emplace_back(dynamic_cast<UserEvent*>(payload.release()));
            arrived.notify_all();
        };
    }
    ~PostedEvents() {
        // A job the test started may still be posting its last event: the
        // test ends with its jobs, and the queue refuses what comes later
        // once no wake is under way.
        wait_for_blocking_jobs();
        shell::close_proxy_queue(*queue);
    }
    PostedEvents(const PostedEvents&) = delete;
    PostedEvents& operator=(const PostedEvents&) = delete;

    shell::LoopProxy proxy() const { return shell::LoopProxy(queue); }
    // The events posted so far once there are at least `count`; taken.
    std::vector<std::unique_ptr<UserEvent>> wait_for(size_t count) {
        std::unique_lock lock(mutex);
        arrived.wait(lock, [&] { return events.size() >= count; });
        std::vector<std::unique_ptr<UserEvent>> taken;
        taken.swap(events);
        return taken;
    }
};

} // namespace zand::app::test
