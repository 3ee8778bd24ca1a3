// Leaf slabs: mapping, pre-faulting, and the allocator that puts a leaf and
// its reference counts in one block of a slab.
#include "zand-platform/rope_slab.h"

#include "zand-platform/rope_node.h"

#include <new>
#include <sys/mman.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace zand::platform {

namespace {

std::atomic<size_t> g_slab_bytes{0};

constexpr size_t PAGE = 4096;
constexpr size_t HUGE_PAGE = size_t(2) << 20;
// Below this a slab stays on small pages: rounding up to a huge page would
// waste too large a share of it.
constexpr size_t HUGE_SLAB_MIN = 4 * HUGE_PAGE;

constexpr size_t round_up(size_t n, size_t to) {
    return (n + to - 1) / to * to;
}

} // namespace

size_t rope_slab_bytes() {
    return g_slab_bytes.load(std::memory_order_relaxed);
}

namespace rope_detail {

namespace {

thread_local SlabScope::Range* t_range = nullptr;
// The block size the last probe allocation asked for (see leaf_block_bytes).
thread_local size_t t_probe_bytes = 0;

// Keeps every block on a 16-byte boundary.
constexpr size_t block_round(size_t n) {
    return round_up(n, 16);
}

// Puts the control block of a shared leaf in the thread's slab range. A null
// slab only measures: the block comes from the heap and its size is noted.
template <class T> struct SlabAlloc {
    using value_type = T;
    LeafSlab* slab;
    explicit SlabAlloc(LeafSlab* s) noexcept : slab(s) {}
    template <class U> SlabAlloc(const SlabAlloc<U>& o) noexcept : slab(o.slab) {}

    T* allocate(size_t n) {
        static_assert(alignof(T) <= 16);
        size_t bytes = block_round(n * sizeof(T));
        if (!slab) {
            t_probe_bytes = bytes;
            return static_cast<T*>(::operator new(bytes));
        }
        SlabScope::Range* r = t_range;
        if (r && r->slab == slab && size_t(r->end - r->next) >= bytes) {
            T* p = reinterpret_cast<T*>(r->next);
            r->next += bytes;
            return p;
        }
        slab->hold(bytes);
        return static_cast<T*>(::operator new(bytes));
    }
    void deallocate(T* p, size_t n) noexcept {
        size_t bytes = block_round(n * sizeof(T));
        if (!slab || !slab->owns(p)) ::operator delete(p);
        if (slab) slab->release(bytes);
    }
    template <class U> bool operator==(const SlabAlloc<U>& o) const noexcept { return slab == o.slab; }
};

} // namespace

LeafSlab* LeafSlab::map(size_t bytes) {
    if (bytes == 0) return nullptr;
    bool huge = bytes >= HUGE_SLAB_MIN;
    size_t size = round_up(bytes, huge ? HUGE_PAGE : PAGE);
    // Over-map by a huge page so the slab can start on a huge-page boundary.
    size_t over = huge ? HUGE_PAGE : 0;
    void* raw = mmap(nullptr, size + over, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    char* base = static_cast<char*>(raw);
    if (huge) {
        char* aligned = reinterpret_cast<char*>(round_up(reinterpret_cast<uintptr_t>(base), HUGE_PAGE));
        if (aligned > base) munmap(base, size_t(aligned - base));
        char* tail = aligned + size;
        char* raw_end = base + size + over;
        if (raw_end > tail) munmap(tail, size_t(raw_end - tail));
        base = aligned;
        // Best effort: without huge pages the slab still works on small ones.
        madvise(base, size, MADV_HUGEPAGE);
    }
    auto* slab = new (std::nothrow) LeafSlab(base, size, size);
    if (!slab) {
        munmap(base, size);
        return nullptr;
    }
    g_slab_bytes.fetch_add(size, std::memory_order_relaxed);
    return slab;
}

void LeafSlab::release(size_t bytes) {
    if (bytes == 0) return;
    if (m_live.fetch_sub(bytes, std::memory_order_acq_rel) != bytes) return;
    munmap(m_begin, m_mapped);
    g_slab_bytes.fetch_sub(m_mapped, std::memory_order_relaxed);
    delete this;
}

void prefault(char* p, size_t n) {
    if (n == 0) return;
    auto lo = reinterpret_cast<uintptr_t>(p) / PAGE * PAGE;
    auto hi = round_up(reinterpret_cast<uintptr_t>(p) + n, PAGE);
    // Older kernels lack it: the pages then fault in as they are written.
    madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_POPULATE_WRITE);
}

size_t leaf_block_bytes() {
    static const size_t bytes = [] {
        t_probe_bytes = 0;
        { auto probe = std::allocate_shared<Leaf>(SlabAlloc<Leaf>(nullptr)); }
        return t_probe_bytes;
    }();
    return bytes;
}

SlabScope::SlabScope(LeafSlab* slab, char* begin, char* end) : m_range{slab, begin, end}, m_outer(t_range) {
    t_range = &m_range;
}

SlabScope::~SlabScope() {
    t_range = m_outer;
    if (m_range.end > m_range.next) m_range.slab->release(size_t(m_range.end - m_range.next));
}

std::shared_ptr<Leaf> new_leaf() {
    if (SlabScope::Range* r = t_range) return std::allocate_shared<Leaf>(SlabAlloc<Leaf>(r->slab));
    return std::make_shared<Leaf>();
}

} // namespace rope_detail
} // namespace zand::platform
