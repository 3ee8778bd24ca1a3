#pragma once
// Markdown table rows in the source, for editing tables: cells of one line,
// the delimiter row, moving between cells with Tab, Shift+Tab and Enter
// (adding a row at the end), and inserting or removing a cell of a row.
// Offsets are bytes of UTF-8 text and always lie on char boundaries.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zand::preview {

// One cell of a row, as byte offsets into the row's line.
struct TableCell {
    uint64_t start = 0;      // after its opening pipe (or the line's first non-white-space byte)
    uint64_t end = 0;        // its closing pipe (or the end of the line's content); never below `start`
    uint64_t text_start = 0; // the cell's text without white space at either end;
    uint64_t text_end = 0;   // for a blank cell both are start + 1 (or `end` when the cell is empty)
    bool operator==(const TableCell&) const = default;
};

enum class TableMove : uint8_t { ToNextCell = 0, ToPreviousCell = 1, ToNextRow = 2 };

namespace table_navigation {
// The caret is on the delimiter row or on no row: the key is not handled here.
struct NotInTable {
    bool operator==(const NotInTable&) const = default;
};
// Select [start, end) of the table text.
struct SelectCell {
    uint64_t start = 0, end = 0;
    bool operator==(const SelectCell&) const = default;
};
// Insert `text` at `at`, then put the caret at `caret` (after the insertion).
struct InsertRow {
    uint64_t at = 0;
    std::string text;
    uint64_t caret = 0;
    bool operator==(const InsertRow&) const = default;
};
} // namespace table_navigation
using TableNavigation =
    std::variant<table_navigation::NotInTable, table_navigation::SelectCell, table_navigation::InsertRow>;

// The cells of one line (without its line break). Unescaped pipes separate
// cells ("\|" is text); outer pipes make no empty outer cells, so "| a | b |"
// and "a | b" both have two; a line of one pipe has none.
std::vector<TableCell> split_table_cells(std::string_view line);

// A row of cells like ":--", "---:" or ":-:" only.
bool is_table_delimiter_row(std::string_view line);

// Where Tab (ToNextCell), Shift+Tab (ToPreviousCell) or Enter (ToNextRow)
// takes the caret at `caret` in `table` (the source of one table). Blank
// lines and the delimiter row are passed over.
TableNavigation locate_table_cell(std::string_view table, uint64_t caret, TableMove move);

// A new last row of `cells` empty cells after the last row's line, which
// ends at `at`, with the caret in cell `column`.
TableNavigation append_table_row(uint64_t at, size_t cells, size_t column);

// Inserts `text` as cell `index` (at most the count) of a row's cell texts.
void insert_table_cell(std::vector<std::string>& cells, size_t index, std::string text);
// Removes cell `index` (below the count) and returns its text.
std::string remove_table_cell(std::vector<std::string>& cells, size_t index);

} // namespace zand::preview
