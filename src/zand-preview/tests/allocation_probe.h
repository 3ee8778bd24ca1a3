#pragma once
// Watches the allocations of the calling thread while it lives: the largest
// single block asked for, to show that a refused input reserved nothing big.

#include <cstddef>

namespace zand::preview::test {

class AllocationProbe {
  public:
    AllocationProbe();
    ~AllocationProbe();
    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;
    size_t largest() const { return m_largest; }

  private:
    friend void note_allocation(size_t bytes);
    size_t m_largest = 0;
    AllocationProbe* m_outer;
};

} // namespace zand::preview::test
