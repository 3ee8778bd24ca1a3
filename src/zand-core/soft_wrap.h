#pragma once
// Soft wrap: where a long line breaks into visual rows for a column limit,
// with line-breaking rules for mixed Latin and East Asian text, and the
// column of a char on its row.

#include "zand-core/rope_slice.h"

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace zand::core {

struct LineWrap {
    // Char indices where continuation rows start: ascending, each in
    // (0, char count). Empty when the line fits on one row.
    std::vector<size_t> breaks;
    // Column at which every continuation row starts.
    size_t indent = 0;

    size_t row_count() const { return breaks.size() + 1; }
    bool operator==(const LineWrap&) const = default;
};
// The name the document's visual-row code uses for it.
using WrapBreaks = LineWrap;

// Wraps one line (its chars without the line break) at `width_limit` columns
// (0 counts as 1).
LineWrap wrap_line_breaks(std::span<const char32_t> chars, size_t width_limit, size_t tab_width);

// The display column of char `char_index` on its visual row, the
// continuation indent included. A row start past the end of the line is a bug
// (a wrap used with another line's text).
size_t visual_column_in_row(std::string_view line, const LineWrap& wrap, size_t char_index, size_t tab_width);
size_t visual_column_in_row(const RopeSlice& line, const LineWrap& wrap, size_t char_index, size_t tab_width);

// Whether a row may end between `prev` and `next`.
bool wrap_break_allowed(char32_t prev, char32_t next);
bool is_cjk_char(char32_t c);

namespace detail {
struct RowStart {
    size_t start;  // char index where the row of a char starts
    size_t column; // its first column
};
RowStart row_start_of(const LineWrap& wrap, size_t char_index);
void check_row_start(size_t row_start, size_t line_chars);
} // namespace detail

} // namespace zand::core
