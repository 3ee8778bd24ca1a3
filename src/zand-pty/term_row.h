#pragma once
// Cells and rows of a terminal screen.

#include "zand-pty/wire_types.h"

#include "zand-platform/unicode.h"

#include <cstddef>
#include <cstdint>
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

    std::vector<TermCell> cells;
    std::vector<CellExtra> extras;
    uint32_t exit_code = 0;
    uint32_t block_id = 0;
    uint8_t marks = 0;
    bool wrapped = false;

  private:
    void compact_extras();
};

} // namespace zand::pty
