#include "zand-shell/shell.h"

#include <atomic>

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
        clock = g_clock;
    }
    return clock ? clock->now() : std::chrono::steady_clock::now();
}

std::shared_ptr<const Clock> set_process_clock(std::shared_ptr<const Clock> clock) {
    std::lock_guard lock(g_clock_mutex);
    std::swap(g_clock, clock);
    return clock;
}

bool LoopProxy::send(std::unique_ptr<UserPayload> event) const {
    std::function<void()> wake;
    {
        std::lock_guard lock(m_queue->mutex);
        if (m_queue->closed) return false;
        bool was_empty = m_queue->queue.empty();
        m_queue->queue.push_back(std::move(event));
        if (was_empty) wake = m_queue->wake;
    }
    if (wake) wake();
    return true;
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
        if (stop == value.c_str() || !(dpi > 0) || dpi > 96.0 * 16) return 1.0;
        return dpi / 96.0;
    }
    return 1.0;
}

} // namespace zand::shell
