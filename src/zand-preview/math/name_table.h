#pragma once
// A constant table of control-sequence names, built at compile time as a
// small open-addressing hash table. The math parser looks up every control
// sequence of every formula at every layout pass, so a lookup is one short
// hash, a probe or two and one compare.

#include "zand-platform/hash.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zand::preview {

// The hash a NameTable lookup starts from; a name looked up in several
// tables is hashed once.
constexpr uint32_t name_table_hash(std::string_view name) {
    return platform::fnv1a32(name);
}

// `Row` has a `name` member; `SLOTS` is a power of two, at least twice the
// number of rows. A name listed twice fails the constant evaluation.
template <class Row, size_t ROWS, size_t SLOTS> class NameTable {
    static_assert((SLOTS & (SLOTS - 1)) == 0 && SLOTS >= 2 * ROWS);

  public:
    constexpr explicit NameTable(const std::array<Row, ROWS>& rows) : m_rows(rows) {
        for (size_t r = 0; r < ROWS; ++r) {
            size_t i = slot(name_table_hash(m_rows[r].name));
            while (m_slots[i] != 0) {
                if (m_rows[m_slots[i] - 1].name == m_rows[r].name) throw "a name is listed twice";
                i = (i + 1) & (SLOTS - 1);
            }
            m_slots[i] = uint16_t(r + 1);
        }
    }

    constexpr const Row* find(std::string_view name) const { return find(name, name_table_hash(name)); }
    // `hash` is name_table_hash(name).
    constexpr const Row* find(std::string_view name, uint32_t hash) const {
        for (size_t i = slot(hash);; i = (i + 1) & (SLOTS - 1)) {
            uint16_t s = m_slots[i];
            if (s == 0) return nullptr;
            if (m_rows[s - 1].name == name) return &m_rows[s - 1];
        }
    }

    constexpr std::span<const Row> rows() const { return m_rows; }

  private:
    static constexpr size_t slot(uint32_t h) { return (h ^ (h >> 15)) & (SLOTS - 1); }

    std::array<Row, ROWS> m_rows;
    std::array<uint16_t, SLOTS> m_slots{}; // row index + 1; 0 is empty
};

} // namespace zand::preview
