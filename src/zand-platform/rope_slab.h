#pragma once
// Leaf slabs: one large block of memory holding the leaves of a rope built
// from a whole text at once (a file being opened). The slab is mapped on huge
// pages where the system has them and its pages are faulted in up front, one
// range per building thread, so building a large rope is not paced by the
// kernel faulting in fresh heap a page at a time.
//
// A slab counts the bytes of its live leaves and unmaps itself when the last
// one goes, on whichever thread drops it. Blocks are not reused: a slab is
// held while any leaf built into it lives (at most the size of the text it
// was built for; edits take their new leaves from the heap).

#include <atomic>
#include <cstddef>
#include <memory>

namespace zand::platform {

// Bytes all leaf slabs map now. They live outside the heap, so a memory
// figure taken from the allocator adds these.
size_t rope_slab_bytes();

namespace rope_detail {

struct Leaf;

class LeafSlab {
  public:
    // A slab of at least `bytes`, counted as fully held by its builder; null
    // when the system gives no mapping (leaves then come from the heap).
    static LeafSlab* map(size_t bytes);
    char* begin() const { return m_begin; }
    size_t capacity() const { return m_capacity; }
    bool owns(const void* p) const {
        auto* c = static_cast<const char*>(p);
        return c >= m_begin && c < m_begin + m_capacity;
    }
    // Counts bytes held outside the slab's own room (a leaf from the heap
    // once a range ran out); only while the builder still holds some.
    void hold(size_t bytes) { m_live.fetch_add(bytes, std::memory_order_relaxed); }
    // Gives bytes back; the last give-back unmaps the slab and deletes it.
    void release(size_t bytes);

  private:
    LeafSlab(char* begin, size_t capacity, size_t mapped)
        : m_live(capacity), m_begin(begin), m_capacity(capacity), m_mapped(mapped) {}
    std::atomic<size_t> m_live;
    char* m_begin;
    size_t m_capacity;
    size_t m_mapped;
};

// Faults in the pages of [p, p + n) now; best effort.
void prefault(char* p, size_t n);

// Bytes one leaf (with its reference counts) takes in a slab.
size_t leaf_block_bytes();

// While alive on a thread, new leaves made on that thread come from the range
// [begin, end) of `slab`; on leaving it gives the unused rest back.
class SlabScope {
  public:
    SlabScope(LeafSlab* slab, char* begin, char* end);
    ~SlabScope();
    SlabScope(const SlabScope&) = delete;
    SlabScope& operator=(const SlabScope&) = delete;

    struct Range {
        LeafSlab* slab;
        char* next;
        char* end;
    };

  private:
    Range m_range;
    Range* m_outer;
};

// A new, unfilled leaf: from the thread's slab range when one is set, else
// from the heap.
std::shared_ptr<Leaf> new_leaf();

} // namespace rope_detail
} // namespace zand::platform
