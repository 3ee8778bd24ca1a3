#pragma once
// The table model shared by the CSV, TSV and XLSX readers: a sheet of cell
// texts, its merged ranges, and the limits every reader keeps.
//
// A sheet holds its texts in one buffer with a 32-bit end per cell (an empty
// cell costs 4 bytes), not a string per cell: a small workbook can name a
// cell far to the right on every row, and a small CSV can hold millions of
// empty cells. Sheets are read-only once built and shared by reference.

#include <cstdint>
#include <expected>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::preview {

// Cells kept per row (column indexes 0 to 999) and rows kept per sheet.
inline constexpr uint64_t MAX_TABLE_COLUMNS = 1000;
inline constexpr uint64_t MAX_TABLE_ROWS = 100000;
// What one workbook keeps in all its sheets together, shared strings
// included; reaching either ends a sheet's rows as the row limit does.
inline constexpr uint64_t MAX_WORKBOOK_CELLS = 20000000;
inline constexpr uint64_t MAX_WORKBOOK_TEXT_BYTES = uint64_t(512) << 20;

// A rectangle of cells, 0-based, both ends inclusive.
struct CellRange {
    uint64_t first_row = 0;
    uint64_t first_col = 0;
    uint64_t last_row = 0;
    uint64_t last_col = 0;
    bool operator==(const CellRange&) const = default;
};

class TableSheetBuilder;

class TableSheet {
  public:
    TableSheet() = default;

    // Trims every row's trailing empty cells, then trailing empty rows.
    static TableSheet from_rows(std::string name, std::vector<std::vector<std::string>> rows, bool truncated);

    const std::string& name() const { return m_name; }
    std::span<const CellRange> merges() const { return m_merges; }
    // The longest row, raised to fit every merged range; 0 without rows.
    uint64_t columns() const { return m_columns; }
    // The source held more than the limits allow; this is its beginning.
    bool truncated() const { return m_truncated; }
    uint64_t row_count() const { return m_rows.size(); }
    uint64_t row_length(uint64_t row) const { return row < m_rows.size() ? m_rows[row].count : 0; }
    // The cell's text; empty beyond the rows or a row's end.
    std::string_view cell(uint64_t row, uint64_t column) const;
    // The bytes the sheet holds.
    size_t memory_bytes() const;

  private:
    friend class TableSheetBuilder;
    struct RowSpan {
        uint32_t first; // index into m_cell_ends
        uint32_t count;
    };
    std::string m_name;
    std::string m_text;
    std::vector<uint32_t> m_cell_ends; // the text of cell i is [end(i - 1), end(i))
    std::vector<RowSpan> m_rows;
    std::vector<CellRange> m_merges;
    uint64_t m_columns = 0;
    bool m_truncated = false;
};

// Either the sheets in workbook order (a CSV or TSV gives exactly one), or a
// failure text already in the user's language.
using TableWorkbook = std::expected<std::vector<TableSheet>, std::string>;

// The cells and text bytes a workbook may still take.
struct TableBudget {
    uint64_t cells = MAX_WORKBOOK_CELLS;
    uint64_t text_bytes = MAX_WORKBOOK_TEXT_BYTES;
    static TableBudget unlimited() {
        return {std::numeric_limits<uint32_t>::max() - 1, std::numeric_limits<uint32_t>::max() - 1};
    }
};

// Builds a sheet a cell and a row at a time. Cells go into the current row;
// commit_row makes it the row at an index (gaps become empty rows, a row
// already there is replaced). Additions that the budget cannot take return
// false and add nothing.
class TableSheetBuilder {
  public:
    explicit TableSheetBuilder(TableBudget& budget) : m_budget(budget) {}

    // The text of the cell being built grows by `piece`.
    bool append_text(std::string_view piece);
    // Ends the cell being built.
    bool end_cell();
    // Empty cells in the current row.
    bool add_empty_cells(uint64_t count);
    uint64_t current_row_length() const { return m_sheet.m_cell_ends.size() - m_row_first; }
    // Drops the current row's cells (and the cell being built).
    void abandon_row();
    // Makes the current row (its trailing empty cells trimmed) the row at
    // `index` and begins a new row.
    void commit_row(uint64_t index);
    uint64_t row_count() const { return m_sheet.m_rows.size(); }
    // The rows the sheet will have once trailing empty rows are trimmed.
    uint64_t trimmed_row_count() const;

    // Trailing empty rows are trimmed; `columns` is raised to fit `merges`.
    TableSheet finish(std::string name, bool truncated, std::vector<CellRange> merges = {}) &&;

  private:
    TableBudget& m_budget;
    TableSheet m_sheet;
    size_t m_row_first = 0;      // first cell of the current row
    size_t m_cell_text_start = 0; // where the cell being built began
    bool m_replaced_rows = false;
};

} // namespace zand::preview
