#pragma once
// Aligned columns for delimited text (CSV, TSV): every cell starts at the
// column where that cell starts in every row, while the text stays as it is.
//
// The layout is derived from per-column statistics (the widest cell of each
// column and how many cells have that width), which a TableState keeps beside
// a snapshot of the text it describes, so that after an edit only the lines
// between the common start and the common end of the two texts are scanned
// again. A removal that may narrow a column throws the update away for a full
// scan.
//
// Positions are char offsets; columns are display cells. A TableLayout is an
// immutable value, shared by the document and the views painting with it.
// Threads: a TableLayout may be read anywhere; a TableState belongs to its
// document's thread.

#include "zand-core/rope_slice.h"
#include "zand-platform/rope.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zand::core {

// Texts above this many bytes of UTF-8 get no layout.
inline constexpr uint64_t TABLE_TEXT_LIMIT = 2097152;

struct TableLayout {
    // One display column per table column: 0 first, and each next start the
    // previous start + that column's width + 2 (the separator and one blank).
    std::vector<uint64_t> column_starts{0};
    char32_t separator = U',';

    static TableLayout from_widths(std::span<const uint64_t> widths, char32_t separator);
    // The start of the last column: what a row can reach beyond its own width.
    uint64_t last_column_start() const { return column_starts.back(); }
    bool operator==(const TableLayout&) const = default;
};

// Counts `width` for column `column`: the lists grow with zeros to hold it; a
// wider cell becomes the column's width with a count of 1, an equal one adds
// to the count.
void record_cell_width(std::vector<uint64_t>& widths, std::vector<uint64_t>& counts, uint64_t column,
                       uint64_t width);

// Whether the cell open when a scanned region ends is recorded: it is when
// the region runs to the end of the text, and not when it stops at the start
// of a line (that cell belongs to the line after the region).
enum class RegionEnd : uint8_t { TextEnd, LineStart };

// Records every cell of the text: a line break (CR and LF each) ends a cell
// and its row, the separator outside double quotes ends a cell, a double
// quote toggles quoting and counts one column, a tab reaches the next tab
// stop counted from the cell's start, printable ASCII counts 1 and ASCII
// controls 0, other chars their display width.
void scan_table_cells(std::string_view text, char32_t separator, uint64_t tab_width,
                      std::vector<uint64_t>& widths, std::vector<uint64_t>& counts,
                      RegionEnd end = RegionEnd::TextEnd);
void scan_table_cells(const RopeSlice& text, char32_t separator, uint64_t tab_width,
                      std::vector<uint64_t>& widths, std::vector<uint64_t>& counts,
                      RegionEnd end = RegionEnd::TextEnd);

enum class AffixEnd : uint8_t { Start, End };
// The number of equal bytes at the start or at the end of two texts. Leaves
// the two ropes share are skipped without reading them.
uint64_t common_affix_bytes(const platform::Rope& a, const platform::Rope& b, AffixEnd end);

// The display column before each of a line's first `max_chars` chars, then the
// column after the last one measured (one more entry than chars measured),
// with `cells` (when given) the cell index of each char. The separator
// outside quotes takes one column and the next cell starts at the larger of
// the column after it and the layout's start for that cell; a cell wider than
// its column pushes the rest of its row right. Other chars take their display
// width at their absolute column (tab stops from the line's start).
void slice_column_offsets(const TableLayout& layout, std::string_view line, uint64_t tab_width,
                          uint64_t max_chars, std::vector<uint64_t>& columns,
                          std::vector<uint64_t>* cells = nullptr);
void slice_column_offsets(const TableLayout& layout, const RopeSlice& line, uint64_t tab_width,
                          uint64_t max_chars, std::vector<uint64_t>& columns,
                          std::vector<uint64_t>* cells = nullptr);

// The column after the first `count` chars of the line through the layout:
// the last entry slice_column_offsets would give.
uint64_t table_prefix_width(const TableLayout& layout, std::string_view line, uint64_t count,
                            uint64_t tab_width);
uint64_t table_prefix_width(const TableLayout& layout, const RopeSlice& line, uint64_t count,
                            uint64_t tab_width);

// The char index a column lands on through the layout, with the half rule of
// char_at_column: past the middle of a char (or of a separator's gap) the
// index after it.
uint64_t table_char_at_column(const TableLayout& layout, uint64_t tab_width, std::string_view line,
                              uint64_t column);
uint64_t table_char_at_column(const TableLayout& layout, uint64_t tab_width, const RopeSlice& line,
                              uint64_t column);

// What a document keeps between layout builds: the text the statistics were
// computed for (a shared snapshot, no copy), the statistics, and what they
// were measured with.
struct TableState {
    platform::Rope text;
    std::vector<uint64_t> widths;
    std::vector<uint64_t> counts;
    uint64_t tab_width = 4;
    char32_t separator = U',';

    // A fresh state from a scan of the whole text.
    static TableState scan(const platform::Rope& text, char32_t separator, uint64_t tab_width);
    // Brings the state to `text` by rescanning the lines between the common
    // start and end of the two texts; false, leaving the state unusable, when
    // a removed cell held the last cell of some column's maximum width.
    bool update(const platform::Rope& text);
    // Bytes held by the statistics (the text is shared with the document).
    uint64_t memory_estimate() const;
};

// Chars the cell scans have walked on this thread, for tests that guard
// that an edit rescans only what it touched.
uint64_t table_scan_chars();

} // namespace zand::core
