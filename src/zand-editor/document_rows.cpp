/*
 * Measures the document in visual rows: which line a row shows, how many rows there are, and which
 * char lies at a row and column. Rows come from `m_rows`, which accounts for hidden lines and
 * wrapping, while the break positions inside a line are measured again when needed. The last
 * function moves a caret off a hidden line, in the direction it was travelling.
 */
#include "zand-core/display_width.h"
#include "zand-editor/document.h"
#include "zand-editor/text_columns.h"
#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::editor {

LineRow Document::line_at_visual_row(uint64_t row) const {
    LineRow at = m_rows.line_of_row(row);
    uint64_t last = m_text.len_lines() - 1;
    // A row past the end of the text becomes the last row of the last line.
    if (at.line > last) return {last, m_rows.extra_rows_of(last)};
    return at;
}

uint64_t Document::visual_row_count() const {
    if (log_tab) return log_tab->visual_row_count();
    if (diff_tab) return diff_tab->visual_row_count();
    uint64_t lines = m_text.len_lines();
    uint64_t hidden = m_rows.hidden_line_count();
    uint64_t count = lines > hidden ? lines - hidden : 0;
    if (!m_rows.row_table().empty()) {
        const RowTableEntry& last = m_rows.row_table().back();
        // The last entry alone gives the sum of extra rows: 10 lines with 3 hidden, 4 extra rows
        // before it and 2 of its own make 13.
        count += last.extra_before + last.extra_rows;
    }
    return std::max<uint64_t>(count, 1);
}

WrapBreaks Document::wrap_breaks(uint64_t line) const {
    const auto& table = m_rows.wrap_table();
    if (!table) return {};
    if (m_rows.wrap_version() != m_version) {
        // The text changed since the table was made: measure the line itself.
        if (line >= m_text.len_lines()) return {};
        return line_wrap_of(m_text, line, m_rows.wrap_width(), m_rows.wrap_tab_width());
    }
    // The table tells which lines wrap; a line without an entry has one row and needs no
    // measuring.
    auto it = std::partition_point(table->begin(), table->end(), [&](const WrapEntry& e) { return e.line < line; });
    if (it == table->end() || it->line != line) return {};
    return line_wrap_of(m_text, line, m_rows.wrap_width(), m_rows.wrap_tab_width());
}

uint64_t Document::offset_at_row_column(uint64_t row, uint64_t column, uint64_t tab_width) const {
    const size_t tab = size_t(std::max<uint64_t>(tab_width, 1));
    LineRow at = line_at_visual_row(row);
    WrapBreaks wrap = wrap_breaks(at.line);
    uint64_t k = std::min<uint64_t>(at.row, wrap.breaks.size());
    bool last_row = k == wrap.breaks.size();
    uint64_t start = k == 0 ? 0 : wrap.breaks[size_t(k - 1)];
    // Only the last row can be cut by the measuring limit, which bounds the work on a very long
    // line.
    uint64_t end =
        last_row ? std::min(m_text.line_len_chars(at.line), ROW_MEASURE_CHARS) : wrap.breaks[size_t(k)];
    uint64_t line_start = m_text.line_to_char(at.line);

    // The end of the row is the answer unless a char crosses the column; `max` covers a limit that
    // falls before the row's start.
    uint64_t pos = std::max(start, end);
    uint64_t col = k == 0 ? 0 : wrap.indent;
    uint64_t i = start;
    bool placed = false;
    platform::utf8_for_each(m_text.slice_string(line_start + start, line_start + std::max(start, end)),
                            [&](char32_t c, size_t, size_t) {
                                if (placed) return;
                                // A tab's width depends on where it starts. For one covering
                                // columns 4 to 8, column 6 is a tie and goes before it, column 7
                                // after it.
                                uint64_t right = col + core::char_display_width(c, size_t(col), tab);
                                if (right <= column) {
                                    col = right;
                                    ++i;
                                    return;
                                }
                                // The nearer edge wins; a tie (or a column left of
                                // the row's indent) goes before the char.
                                pos = column < col || right - column >= column - col ? i : i + 1;
                                placed = true;
                            });
    // The offset at a break belongs to the next row, so a click past the end of a wrapped row
    // stops one char earlier: at most 9 when the break is at 10.
    if (!last_row && end > start) pos = std::clamp(pos, start, end - 1);
    return snap_to_grapheme_boundary(m_text, m_text.offset_of(at.line, pos));
}

void Document::move_caret_out_of_fold(uint64_t previous_head) {
    uint64_t head = primary_head;
    auto range = m_rows.hidden_range_of(m_text.char_to_line(std::min(head, m_text.len_chars())));
    if (!range) return;
    std::optional<uint64_t> after, before;
    if (range->last + 1 < m_text.len_lines()) after = m_text.line_to_char(range->last + 1);
    if (range->first > 0)
        before = m_text.line_to_char(range->first - 1) + m_text.line_len_chars(range->first - 1);
    std::optional<uint64_t> moved;
    if (after && (head > previous_head || range->first == 0))
        moved = after;
    else
        moved = before;
    if (!moved) return;
    // The anchor follows only when nothing was selected; otherwise it stays and the selection is
    // resized.
    if (primary_anchor == head) primary_anchor = *moved;
    primary_head = *moved;
}

} // namespace zand::editor
