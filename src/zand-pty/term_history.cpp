// HistoryRing: the scrollback in wire form, recycling the rows it drops.
#include "zand-pty/term.h"

namespace zand::pty {

void HistoryRing::push(const CellRow& row) {
    if (m_limit == 0) return;
    WireRow target;
    if (m_rows.size() >= m_limit) {
        target = std::move(m_rows.front());
        m_rows.pop_front();
        ++m_first_line;
        row.to_wire_row(target);
    } else {
        // A new row keeps no room to grow: history is most of a terminal's
        // memory. (The text gets its exact length; a recycled row keeps its
        // buffers, trimmed by to_wire_row.)
        row.to_wire_row(target);
        target.runs.shrink_to_fit();
    }
    m_rows.push_back(std::move(target));
}

void HistoryRing::push_wire(WireRow&& row) {
    if (m_limit == 0) return;
    if (m_rows.size() >= m_limit) {
        m_rows.pop_front();
        ++m_first_line;
    }
    m_rows.push_back(std::move(row));
}

void HistoryRing::clear() {
    m_first_line += m_rows.size();
    m_rows.clear();
}

WireRow HistoryRing::pop_newest() {
    WireRow r = std::move(m_rows.back());
    m_rows.pop_back();
    return r;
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
