#pragma once
// Counts every allocation of a benchmark program, so that a warm frame can
// show that it makes none. It replaces the global operator new and delete:
// include it in the program's one source file only.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace zand::bench {
inline std::atomic<uint64_t> g_allocations{0};
}

// GCC cannot see that these replace the global pair together.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
    zand::bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
