// HistoryRing: the scrollback in wire form, recycling the rows it drops.
#include "zand-pty/term.h"

#include <algorithm>
#include <utility>

namespace zand::pty {

WireRow& HistoryRing::next_slot() {
    if (m_rows.size() < m_limit) {
        // Grown to the limit and no further: a full ring holds no spare slots.
        if (m_rows.size() == m_rows.capacity())
            m_rows.reserve(std::min(m_limit, std::max<size_t>(16, 2 * m_rows.capacity())));
        return m_rows.emplace_back();
    }
    WireRow& oldest = m_rows[m_oldest];
    m_oldest = m_oldest + 1 == m_rows.size() ? 0 : m_oldest + 1;
    ++m_first_line;
    // The rows recycled next were written a whole history ago and have left
    // the caches: fetch the slot after next and the next one's text while
    // this row is converted, so that the next pushes do not wait on memory.
    size_t after = m_oldest + 1 == m_rows.size() ? 0 : m_oldest + 1;
    __builtin_prefetch(&m_rows[after], 1);
    __builtin_prefetch(reinterpret_cast<const char*>(&m_rows[after]) + 64, 1);
    __builtin_prefetch(m_rows[m_oldest].text.data(), 1);
    __builtin_prefetch(m_rows[m_oldest].text.data() + 64, 1);
    return oldest;
}

void HistoryRing::push(const CellRow& row) {
    if (m_limit == 0) return;
    bool fresh = m_rows.size() < m_limit;
    WireRow& target = next_slot();
    row.to_wire_row(target);
    // A new row keeps no room to grow: history is most of a terminal's
    // memory. (The text gets its exact length; a recycled row keeps its
    // buffers, trimmed by to_wire_row.)
    if (fresh) target.runs.shrink_to_fit();
}

void HistoryRing::push_wire(WireRow&& row) {
    if (m_limit == 0) return;
    next_slot() = std::move(row);
}

void HistoryRing::clear() {
    m_first_line += m_rows.size();
    std::vector<WireRow>().swap(m_rows);
    m_oldest = 0;
}

WireRow HistoryRing::pop_newest() {
    if (m_oldest != 0) { // the newest row in the last slot
        std::rotate(m_rows.begin(), m_rows.begin() + ptrdiff_t(m_oldest), m_rows.end());
        m_oldest = 0;
    }
    WireRow r = std::move(m_rows.back());
    m_rows.pop_back();
    return r;
}

std::vector<WireRow> HistoryRing::take_rows() {
    std::rotate(m_rows.begin(), m_rows.begin() + ptrdiff_t(m_oldest), m_rows.end());
    m_oldest = 0;
    return std::exchange(m_rows, {});
}

size_t HistoryRing::heap_bytes() const {
    size_t n = 0;
    for (const WireRow& r : m_rows) {
        if (r.text.capacity() > 15) n += r.text.capacity() + 1; // beyond the small-string buffer
        n += r.runs.capacity() * sizeof(StyleRun);
    }
    return n;
}

} // namespace zand::pty
