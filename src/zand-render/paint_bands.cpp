#include "zand-render/paint_bands.h"

#include "zand-platform/thread.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace zand::render {

namespace {

// Bands per thread: more than one, so that a thread that started late or
// got slower rows takes fewer of them.
constexpr uint32_t BANDS_PER_THREAD = 4;
constexpr size_t HELPER_STACK_SIZE = 256u << 10;

// One operation: its bands are claimed in order by whoever comes next.
struct BandTask {
    platform::FunctionRef<void(int32_t, int32_t, uint32_t)> paint;
    int32_t y0 = 0;
    int64_t rows = 0;
    uint32_t bands = 0;
    std::atomic<uint32_t> next{0};

    void run(uint32_t slot) {
        for (uint32_t b = next.fetch_add(1, std::memory_order_relaxed); b < bands;
             b = next.fetch_add(1, std::memory_order_relaxed)) {
            // Band b covers rows [b·rows/bands, (b+1)·rows/bands).
            int32_t from = int32_t(y0 + rows * b / bands);
            int32_t to = int32_t(y0 + rows * (b + 1) / bands);
            paint(from, to, slot);
        }
    }
};

// The helpers, started on first need and kept for the life of the process
// (never destroyed, so no helper outlives what it waits on).
class BandHelpers {
  public:
    static BandHelpers& shared() {
        static BandHelpers* helpers = new BandHelpers;
        return *helpers;
    }

    void run(BandTask& task, uint32_t helpers_wanted) {
        std::lock_guard turn(m_turn);
        helpers_wanted = std::min(helpers_wanted, start_helpers(helpers_wanted));
        {
            std::lock_guard lock(m_mutex);
            m_task = &task;
            ++m_generation;
            m_wanted = helpers_wanted;
            m_joined = 0;
        }
        if (helpers_wanted > 0) m_work.notify_all();
        task.run(0);
        std::unique_lock lock(m_mutex);
        // Helpers that wake from now on find the task closed; those that
        // joined may still be painting their last band.
        m_wanted = m_joined;
        m_done.wait(lock, [&] { return m_running == 0; });
        m_task = nullptr;
    }

  private:
    // Starts helpers until `count` are alive; returns how many are.
    uint32_t start_helpers(uint32_t count) {
        while (m_started < count) {
            auto started =
                platform::spawn_detached_thread("zand-paint", HELPER_STACK_SIZE, [this] { serve(); });
            if (!started) break;
            ++m_started;
        }
        return m_started;
    }

    void serve() {
        uint64_t seen = 0;
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_work.wait(lock, [&] { return m_task && m_generation != seen && m_joined < m_wanted; });
            seen = m_generation;
            const uint32_t slot = ++m_joined;
            ++m_running;
            BandTask* task = m_task;
            lock.unlock();
            task->run(slot);
            lock.lock();
            if (--m_running == 0) m_done.notify_one();
        }
    }

    // Held by one caller for the whole of its operation.
    std::mutex m_turn;
    uint32_t m_started = 0;

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    BandTask* m_task = nullptr;
    uint64_t m_generation = 0;
    // Helpers the current task may take, those that joined it and those
    // still painting.
    uint32_t m_wanted = 0;
    uint32_t m_joined = 0;
    uint32_t m_running = 0;
};

} // namespace

uint32_t default_paint_threads() {
    static const uint32_t threads = [] {
        size_t cpus = platform::available_parallelism().value_or(1);
        return uint32_t(std::clamp<size_t>(cpus, 1, PAINT_BANDS_DEFAULT_THREADS));
    }();
    return threads;
}

void paint_row_bands(const PaintBands& bands, int32_t y0_dev, int32_t y1_dev, int64_t row_pixels,
                     platform::FunctionRef<void(int32_t, int32_t, uint32_t)> paint, int32_t max_band_rows) {
    if (y1_dev <= y0_dev) return;
    const int64_t rows = int64_t(y1_dev) - y0_dev;
    const int64_t shortest = max_band_rows > 0 ? (rows + max_band_rows - 1) / max_band_rows : 1;
    const uint32_t threads = std::min(bands.threads, PAINT_BANDS_MAX_THREADS);
    if (threads <= 1 || rows < 2 || row_pixels <= 0 || rows * row_pixels < bands.min_pixels) {
        // On the caller, in bands no taller than asked for.
        for (int64_t b = 0; b < shortest; ++b)
            paint(int32_t(y0_dev + rows * b / shortest), int32_t(y0_dev + rows * (b + 1) / shortest), 0);
        return;
    }
    const int64_t count = std::min<int64_t>(rows, std::max<int64_t>(threads * BANDS_PER_THREAD, shortest));
    BandTask task{paint, y0_dev, rows, uint32_t(count)};
    BandHelpers::shared().run(task, std::min(threads, task.bands) - 1);
}

} // namespace zand::render
