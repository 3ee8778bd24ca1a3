#pragma once
// Counts every allocation of a benchmark program, so that a warm frame can
// show that it makes none. It replaces the global operator new and delete:
// include it in the program's one source file only. A program that defines
// ZAND_BENCH_COUNT_BYTES before including it also keeps the bytes held and
// their peak, to show what a task held at most.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#ifdef ZAND_BENCH_COUNT_BYTES
#include <malloc.h>
#endif

namespace zand::bench {
inline std::atomic<uint64_t> g_allocations{0};
inline std::atomic<uint64_t> g_live_bytes{0};
inline std::atomic<uint64_t> g_peak_bytes{0};

// Starts a new peak from the bytes held now.
inline void reset_peak_bytes() {
    g_peak_bytes.store(g_live_bytes.load(std::memory_order_relaxed), std::memory_order_relaxed);
}
} // namespace zand::bench

// GCC cannot see that these replace the global pair together.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
    zand::bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) {
#ifdef ZAND_BENCH_COUNT_BYTES
        size_t bytes = malloc_usable_size(p);
        uint64_t live = zand::bench::g_live_bytes.fetch_add(bytes, std::memory_order_relaxed) + bytes;
        uint64_t peak = zand::bench::g_peak_bytes.load(std::memory_order_relaxed);
        while (live > peak &&
               !zand::bench::g_peak_bytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
        }
#endif
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept {
#ifdef ZAND_BENCH_COUNT_BYTES
    if (p) zand::bench::g_live_bytes.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
#endif
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }
// The library's temporary buffers (stable sorts) take the nothrow forms:
// replaced too, so that every block is counted and freed the same way.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete(p); }
#pragma GCC diagnostic pop
