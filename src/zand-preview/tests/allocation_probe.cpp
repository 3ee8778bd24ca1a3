/*
 * Replaces the test program's global operator new so that block sizes asked for on a thread reach
 * the probes living there. The probes form a stack per thread, linked through m_outer, so they
 * must be destroyed in the reverse order of their creation.
 */
#include "allocation_probe.h"

#include <cstdlib>
#include <new>

namespace zand::preview::test {

namespace {
thread_local AllocationProbe* active = nullptr;
}

// Runs inside operator new, so it must not allocate itself. Outer probes are updated too, not just
// the innermost.
void note_allocation(size_t bytes) {
    for (AllocationProbe* p = active; p; p = p->m_outer)
        if (bytes > p->m_largest) p->m_largest = bytes;
}

AllocationProbe::AllocationProbe() : m_outer(active) { active = this; }
AllocationProbe::~AllocationProbe() { active = m_outer; }

} // namespace zand::preview::test

// The test program's operator new: malloc, noted by the active probes.
void* operator new(size_t bytes) {
    zand::preview::test::note_allocation(bytes);
    // malloc may answer a request for 0 bytes with null, which would look like exhausted memory.
    if (void* p = std::malloc(bytes ? bytes : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t bytes) { return ::operator new(bytes); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
    zand::preview::test::note_allocation(bytes);
    return std::malloc(bytes ? bytes : 1);
}
void* operator new[](size_t bytes, const std::nothrow_t& t) noexcept { return ::operator new(bytes, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
