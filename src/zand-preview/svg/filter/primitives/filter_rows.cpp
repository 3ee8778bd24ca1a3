/*
 * Splits a pass over image rows into chunks and runs them on helper threads together with the
 * calling thread. The thread count and the pool can each be overridden through process-wide
 * atomics, which are read at the start of a pass. Small passes, single rows and an unknown thread
 * count run directly on the caller. The pass counter is thread-local and is raised by the caller,
 * not by the helpers.
 */
#include "zand-platform/background_pool.h"
#include "zand-platform/thread.h"
#include "zand-preview/svg/filter/primitives/filter_primitives.h"

#include <atomic>
#include <memory>

namespace zand::preview {

namespace {

// -1: the machine's count; 0: unknown; n: n threads.
std::atomic<int64_t> g_thread_override{-1};

std::optional<size_t> filter_threads() {
    int64_t v = g_thread_override.load(std::memory_order_relaxed);
    if (v < 0) return platform::available_parallelism();
    if (v == 0) return std::nullopt;
    return size_t(v);
}

} // namespace

namespace filter_detail {
thread_local FilterRunStats run_stats;
std::atomic<platform::BackgroundPool*> pool_override{nullptr};
} // namespace filter_detail

void set_filter_pool_for_testing(platform::BackgroundPool* pool) {
    filter_detail::pool_override = pool;
}

void set_filter_thread_count_for_testing(std::optional<std::optional<size_t>> threads) {
    if (!threads)
        g_thread_override = -1;
    else
        g_thread_override = int64_t(threads->value_or(0));
}

RowSplit split_filter_rows(size_t pixels, size_t width, std::optional<size_t> threads) {
    size_t rows = pixels / std::max<size_t>(width, 1);
    if (pixels < MIN_PARALLEL_PIXELS || !threads || *threads <= 1 || rows <= 1) return {rows, 1};
    size_t count = std::min(*threads, MAX_FILTER_CHUNKS);
    // Rounding up can leave fewer chunks than threads: 9 rows of 10000 pixels with 8 threads give
    // 2 rows per chunk and 5 chunks, the last with a single row.
    size_t per_chunk = (rows + count - 1) / count;
    return {per_chunk, (rows + per_chunk - 1) / per_chunk};
}

void parallel_filter_rows(size_t width, size_t height,
                          const std::function<void(size_t chunk, size_t first_row, size_t rows)>& work) {
    RowSplit split = split_filter_rows(width * height, width, filter_threads());
    if (split.chunks <= 1) {
        work(0, 0, height);
        return;
    }
    ++filter_detail::run_stats.chunked_passes;
    // Held by shared pointer because the job keeps its own reference, so the counter stays valid
    // however long a helper holds on to the job.
    struct Shared {
        std::atomic<size_t> next{0};
        size_t chunks = 0, per_chunk = 0, height = 0;
        const std::function<void(size_t, size_t, size_t)>* work = nullptr;
    };
    auto shared = std::make_shared<Shared>();
    shared->chunks = split.chunks;
    shared->per_chunk = split.rows_per_chunk;
    shared->height = height;
    shared->work = &work;
    // A helper runs the job only before the wait below closes the latch, so
    // `work` outlives every call.
    platform::HelperJob job = std::make_shared<const std::function<void()>>([shared] {
        for (;;) {
            // The atomic increment hands each chunk number to exactly one thread. Chunks may run
            // at the same time and in any order, so work must write only to its own rows.
            size_t n = shared->next.fetch_add(1);
            if (n >= shared->chunks) return;
            size_t first = n * shared->per_chunk;
            (*shared->work)(n, first, std::min(shared->per_chunk, shared->height - first));
        }
    });
    platform::BackgroundPool* pool = filter_detail::pool_override.load();
    std::shared_ptr<platform::HelperLatch> latch =
        pool ? platform::start_helper_threads(split.chunks - 1, job, *pool)
             : platform::start_helper_threads(split.chunks - 1, job);
    (*job)();
    // The caller has finished taking chunks here, but helpers may still be inside theirs.
    // Returning earlier would end the life of work while they use it.
    platform::wait_helper_threads(std::move(latch));
}

FilterRunStats filter_run_stats() {
    return filter_detail::run_stats;
}

} // namespace zand::preview
