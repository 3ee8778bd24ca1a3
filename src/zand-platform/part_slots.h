#pragma once
// The part-counter convention of split computations: the caller and its
// helper threads run one shared job that takes part numbers from an atomic
// counter and stores each part's result in its own slot; after
// wait_helper_threads the caller takes the results in part order.
//
// Concurrency: run() from any number of threads at once; take_all() once,
// after every thread that ran run() has finished.

#include "zand-platform/invariant.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace zand::platform {

template <class R> class PartSlots {
  public:
    explicit PartSlots(size_t parts) : m_parts(parts), m_slots(parts) {}

    size_t parts() const { return m_parts; }

    // Computes compute(n) for every part number n taken from the counter,
    // until none is left.
    template <class F> void run(F&& compute) {
        for (;;) {
            uint64_t n = m_next_part.fetch_add(1);
            if (n >= m_parts) return;
            R result = compute(size_t(n));
            std::lock_guard lock(m_mutex);
            m_slots[size_t(n)] = std::move(result);
        }
    }

    // The results in part order. Every part was taken by a thread that
    // finished it before the wait returned, so an empty slot is a bug.
    std::vector<R> take_all() {
        std::lock_guard lock(m_mutex);
        std::vector<R> results;
        results.reserve(m_parts);
        for (std::optional<R>& slot : m_slots) {
            ZAND_INVARIANT(slot.has_value(), "分段计算结束后每一段都应有结果");
            results.push_back(std::move(*slot));
        }
        return results;
    }

  private:
    std::atomic<uint64_t> m_next_part{0};
    size_t m_parts;
    std::mutex m_mutex;
    std::vector<std::optional<R>> m_slots;
};

} // namespace zand::platform
