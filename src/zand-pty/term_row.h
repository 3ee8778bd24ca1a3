#pragma once
// Cells and rows of a terminal screen.

#include "zand-pty/wire_types.h"

#include "zand-platform/unicode.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace zand::pty {

// Columns a char takes on the grid: C0 and C1 controls take none (they can
// only arrive as UTF-8 text here), the rest as the platform's char_width.
inline int term_char_width(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return 0;
    return platform::char_width(c);
}

// A cell colour: the same three cases as on the wire.
using TermColor = WireColor;

// One screen cell. Rarely used data (combining text, underline colour,
// hyperlink) lives in the row's extras table, so a cell stays 16 bytes: a
// 200 × 50 screen is 160 KB and a row of 200 cells fits in 50 cache lines.
struct TermCell {
    char32_t code_point = U' ';
    TermColor foreground, background;
    uint16_t flags = 0; // attr bits, WIDE and SPACER included
    uint16_t extra = 0; // 1-based index into the row's extras, 0 = none
    bool operator==(const TermCell&) const = default;

    // Blank in the sense of trailing blanks: a space on the default
    // background with no extra and no flags but the wrap gap (the foreground
    // does not show on a space).
    bool is_blank() const {
        return code_point == U' ' && background.is_default() && extra == 0 && (flags & ~attr::WRAP_GAP) == 0;
    }
};
static_assert(sizeof(TermCell) == 16, "a cell is 16 bytes; rows are scanned on every update");

// A cell as two 64-bit words, for the loops that write cells in bulk: the low
// word is the code point and the foreground, the high word the background,
// flags and extra index.
static_assert(std::endian::native == std::endian::little);
static_assert(offsetof(TermCell, foreground) == 4 && offsetof(TermCell, background) == 8 &&
              offsetof(TermCell, flags) == 12 && offsetof(TermCell, extra) == 14);
inline uint64_t cell_low(char32_t code_point, TermColor foreground) {
    return uint64_t(code_point) | uint64_t(std::bit_cast<uint32_t>(foreground)) << 32;
}
inline uint64_t cell_high(TermColor background, uint16_t flags, uint16_t extra = 0) {
    return uint64_t(std::bit_cast<uint32_t>(background)) | uint64_t(flags) << 32 | uint64_t(extra) << 48;
}
inline void store_cell(TermCell* at, uint64_t low, uint64_t high) {
    std::memcpy(reinterpret_cast<char*>(at), &low, 8);
    std::memcpy(reinterpret_cast<char*>(at) + 8, &high, 8);
}
// Sets n cells to `value`.
void fill_cells(TermCell* at, size_t n, const TermCell& value);

struct CellExtra {
    std::string combining; // UTF-8 of the zero-width chars after the base char
    TermColor underline;
    uint16_t hyperlink = 0;
};

// The attributes applied to chars as they are written.
struct TermPen {
    TermColor foreground, background, underline;
    uint16_t flags = 0; // bits 0–6 and 12–14 of the cell flags
    uint16_t hyperlink = 0;
    bool operator==(const TermPen&) const = default;
};

class CellRow {
  public:
    static constexpr size_t MAX_EXTRAS = 65'534;
    static constexpr size_t MAX_COMBINING_BYTES = 32;

    CellRow() = default;
    explicit CellRow(size_t columns, TermColor background = {}) { reset(columns, background); }

    // Writes one char at `column` with the pen; a wide char also fills its
    // spacer (callers never write a wide char into the last column). A wide
    // char cut on either side becomes blanks. Returns the extra index given.
    uint16_t put_char(size_t column, char32_t c, const TermPen& pen, bool wide);
    // Attaches a zero-width char to the cell at `column` (a spacer's base).
    void append_combining(size_t column, char32_t c);
    // Appends an extra (compacting the table first when it has grown); 0 when full.
    uint16_t add_extra(CellExtra extra);
    // That many blank cells on the given background; extras, wrap and marks cleared.
    void reset(size_t columns, TermColor background);
    // The wire form, reusing the output's buffers.
    void to_wire_row(WireRow& out) const;
    // Cells rebuilt from a wire row at the given width; text that does not fit is dropped.
    static CellRow from_wire_row(const WireRow& row, size_t columns);
    // ICH: n blanks at column, the rest shifted right and cut at the end.
    void insert_blanks(size_t column, size_t n, TermColor background);
    // DCH: n cells removed at column, blanks fill in at the end.
    void delete_cells(size_t column, size_t n, TermColor background);
    // Blanks cells [start, end) with the background, repairing wide chars cut at both edges.
    void blank(size_t start, size_t end, TermColor background);
    // When the cell at `column` is a spacer, both halves of its wide char become
    // blank (keeping their backgrounds).
    void repair_spacer(size_t column);
    // Cuts or pads the row to `columns` (a wide char cut at the edge becomes blank).
    void set_width(size_t columns);

    // Index after the last cell that is not blank (0 for a blank row).
    size_t content_end() const;
    bool is_blank_row() const { return !wrapped && content_end() == 0; }
    const CellExtra* extra_of(const TermCell& c) const {
        return c.extra != 0 && c.extra <= extras.size() ? &extras[c.extra - 1] : nullptr;
    }
    // Display text of the cells (spacers skipped, combining text kept), for tests and debugging.
    std::string text() const;
    // Code that writes `cells` directly tells the row how far it wrote:
    // the row keeps where its untouched blank cells begin, so that scanning
    // for its content and blanking it again skip them.
    void wrote(size_t end) {
        if (end > m_blank_from) m_blank_from = end;
    }

    std::vector<TermCell> cells;
    std::vector<CellExtra> extras;
    uint32_t exit_code = 0;
    uint32_t block_id = 0;
    uint8_t marks = 0;
    bool wrapped = false;

  private:
    void compact_extras();
    // Every cell from here on is TermCell{} (a reset on the default background).
    size_t m_blank_from = 0;
};

// The rows of a screen, top to bottom, held as a ring: scrolling the whole
// screen turns the ring instead of moving every row. Edits that change the
// number of rows go through linear().
class ScreenRows {
  public:
    template <class Rows, class Row> class Iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CellRow;
        using difference_type = std::ptrdiff_t;
        using pointer = Row*;
        using reference = Row&;
        Iterator() = default;
        Iterator(Rows* rows, size_t i) : m_rows(rows), m_i(i) {}
        Row& operator*() const { return (*m_rows)[m_i]; }
        Row* operator->() const { return &(*m_rows)[m_i]; }
        Iterator& operator++() {
            ++m_i;
            return *this;
        }
        Iterator operator++(int) { return {m_rows, m_i++}; }
        bool operator==(const Iterator& o) const { return m_i == o.m_i; }

      private:
        Rows* m_rows = nullptr;
        size_t m_i = 0;
    };
    using iterator = Iterator<ScreenRows, CellRow>;
    using const_iterator = Iterator<const ScreenRows, const CellRow>;

    size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    CellRow& operator[](size_t i) { return *at(m_rows.data(), m_rows.data() + m_rows.size(), i); }
    const CellRow& operator[](size_t i) const { return *at(m_rows.data(), m_rows.data() + m_rows.size(), i); }
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size()}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    void assign(size_t n, const CellRow& row) {
        m_rows.assign(n, row);
        m_first = 0;
    }
    // Rows [first, last) turned so that row `middle` comes first (as std::rotate).
    void rotate(size_t first, size_t middle, size_t last);
    // The rows as a vector, top row first.
    std::vector<CellRow>& linear();

  private:
    size_t slot(size_t i) const {
        i += m_first;
        return i >= m_rows.size() ? i - m_rows.size() : i;
    }
    // Row i found by pointers alone: every text write looks its row up, and
    // the count of rows would take a division.
    template <class Row> Row* at(Row* begin, Row* end, size_t i) const {
        Row* r = begin + (m_first + i);
        return r < end ? r : r - (end - begin);
    }
    std::vector<CellRow> m_rows;
    size_t m_first = 0; // slot of the top row
};

} // namespace zand::pty
