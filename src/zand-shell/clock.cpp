/*
 * Supplies the process's current time, carries user events from other threads to the loop, and
 * reads the display scale from X resources. A sender queues its event under the queue's lock and
 * wakes the loop after releasing it. Closing a queue refuses further events, then waits for wakes
 * still running.
 */
#include "zand-shell/proxy_queue_close.h"
#include "zand-shell/shell.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

namespace zand::shell {

namespace {
// Read on every "now"; replaced only by tests, before their loops run.
std::shared_ptr<const Clock> g_clock;
std::mutex g_clock_mutex;
} // namespace

Instant monotonic_now() {
    std::shared_ptr<const Clock> clock;
    {
        std::lock_guard lock(g_clock_mutex);
        // The copy keeps the clock alive if it is replaced meanwhile, and lets `now()` run without
        // this lock held.
        clock = g_clock;
    }
    return clock ? clock->now() : std::chrono::steady_clock::now();
}

// Returns the clock that was installed before, so the caller can put it back; null stands for the
// steady clock.
std::shared_ptr<const Clock> set_process_clock(std::shared_ptr<const Clock> clock) {
    std::lock_guard lock(g_clock_mutex);
    std::swap(g_clock, clock);
    return clock;
}

namespace {

// The wakes under way, by queue. A count rises only under the queue's lock
// while the queue is open, so once a close has marked the queue closed the
// count only falls.
std::mutex g_waking_mutex;
std::condition_variable g_wake_ended;
std::map<const detail::ProxyQueue*, unsigned> g_waking;

} // namespace

bool LoopProxy::send(std::unique_ptr<UserPayload> event) const {
    std::function<void()> wake;
    {
        std::lock_guard lock(m_queue->mutex);
        if (m_queue->closed) return false;
        bool was_empty = m_queue->queue.empty();
        m_queue->queue.push_back(std::move(event));
        // Only the event that finds the queue empty wakes the loop; later ones are taken along
        // with it. The wake is counted before the queue's lock is released, so a close that
        // follows is sure to see it.
        if (was_empty && m_queue->wake) {
            wake = m_queue->wake;
            std::lock_guard waking(g_waking_mutex);
            ++g_waking[m_queue.get()];
        }
    }
    if (!wake) return true;
    wake();
    std::lock_guard waking(g_waking_mutex);
    if (--g_waking[m_queue.get()] == 0) {
        g_waking.erase(m_queue.get());
        g_wake_ended.notify_all();
    }
    return true;
}

void close_proxy_queue(detail::ProxyQueue& queue) {
    {
        std::lock_guard lock(queue.mutex);
        queue.closed = true;
        queue.queue.clear();
    }
    // Must not be called from inside this queue's own wake, which would then wait for itself.
    std::unique_lock waking(g_waking_mutex);
    g_wake_ended.wait(waking, [&] { return !g_waking.contains(&queue); });
}

double scale_from_xft_dpi(std::optional<std::string_view> resources) {
    if (!resources) return 1.0;
    std::string_view text = *resources;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.starts_with("Xft.dpi:")) continue;
        std::string value(line.substr(8));
        char* stop = nullptr;
        double dpi = std::strtod(value.c_str(), &stop);
        // The first Xft.dpi line decides, even when its value is unusable. Text without a number,
        // NaN, zero, negatives and anything above 1536 give 1.0; 144 gives 1.5.
        if (stop == value.c_str() || !(dpi > 0) || dpi > 96.0 * 16) return 1.0;
        return dpi / 96.0;
    }
    return 1.0;
}

} // namespace zand::shell
