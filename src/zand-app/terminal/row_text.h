#pragma once
// The text of one terminal row as display cells, the word class of
// double-click selection, and the duration shown for a finished command.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zand::app {

// The cells a char of a row takes: 0 for controls (which the width tables
// count as 1) and for combining marks, which belong to the char before.
uint8_t terminal_char_width(char32_t c);

// A row's chars of non-zero display width (controls and combining marks are
// left out) with each one's start column, and the row's total width.
struct RowChars {
    std::vector<char32_t> chars;
    std::vector<uint64_t> columns;
    uint64_t width = 0;
    // The start column of char `i`; the total width for i == chars.size().
    uint64_t column_of(size_t i) const { return i < columns.size() ? columns[i] : width; }
};
RowChars row_chars_with_columns(std::string_view text);

struct RowCell {
    uint64_t column = 0;
    uint8_t width = 1;
    char32_t ch = 0;
    bool operator==(const RowCell&) const = default;
};
// The same walk as cells.
std::vector<RowCell> row_cells(std::string_view text);
// The same into `out` (emptied first), whose room is reused.
void row_cells_into(std::string_view text, std::vector<RowCell>& out);

// Unicode letters and digits, and # % + - . / : = @ _ ~ (a path with its
// line and column, an option with its value).
bool is_terminal_word_char(char32_t c);

// "12.3 s" below a minute, "1 min 1 s" below an hour, else "1 h 1 min".
// Not translated.
std::string format_command_duration(uint32_t milliseconds);

} // namespace zand::app
