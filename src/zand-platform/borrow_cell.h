#pragma once
// A value lent out through guards, checked at run time: any number of reads
// at once, or one change and nothing else. A record that many holders reach
// through one handle (the windows' shared record) uses it so that a change
// made while another part of the program still walks the value (a list
// rebuilt under a loop over it) stops the process at once instead of reading
// freed memory later.
//
// Concurrency: one thread only; the checks are not atomic.

#include "zand-platform/invariant.h"

#include <cstdint>
#include <utility>

namespace zand::platform {

template <class T> class BorrowCell {
  public:
    BorrowCell() = default;
    explicit BorrowCell(T value) : m_value(std::move(value)) {}
    BorrowCell(const BorrowCell&) = delete;
    BorrowCell& operator=(const BorrowCell&) = delete;

    class Ref {
      public:
        Ref(const Ref&) = delete;
        Ref& operator=(const Ref&) = delete;
        ~Ref() { --m_cell->m_readers; }
        const T& operator*() const { return m_cell->m_value; }
        const T* operator->() const { return &m_cell->m_value; }

      private:
        friend class BorrowCell;
        explicit Ref(const BorrowCell* cell) : m_cell(cell) { ++m_cell->m_readers; }
        const BorrowCell* m_cell;
    };

    class RefMut {
      public:
        RefMut(const RefMut&) = delete;
        RefMut& operator=(const RefMut&) = delete;
        ~RefMut() { m_cell->m_changing = false; }
        T& operator*() const { return m_cell->m_value; }
        T* operator->() const { return &m_cell->m_value; }

      private:
        friend class BorrowCell;
        explicit RefMut(BorrowCell* cell) : m_cell(cell) { m_cell->m_changing = true; }
        BorrowCell* m_cell;
    };

    // A read; the value must not be lent for change.
    [[nodiscard]] Ref borrow() const {
        ZAND_INVARIANT(!m_changing, "a value lent for change was borrowed again");
        return Ref(this);
    }
    // A change; the value must not be lent at all.
    [[nodiscard]] RefMut borrow_mut() {
        ZAND_INVARIANT(!m_changing, "a value lent for change was borrowed again");
        ZAND_INVARIANT(m_readers == 0, "a value lent for reading was borrowed for change");
        return RefMut(this);
    }
    // Replaces the value (a change borrowed for one statement).
    void set(T value) { *borrow_mut() = std::move(value); }

  private:
    T m_value{};
    mutable uint32_t m_readers = 0;
    bool m_changing = false;
};

} // namespace zand::platform
