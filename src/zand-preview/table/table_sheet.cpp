/*
 * Keeps a sheet as one text buffer plus end offsets, and fills it row by row through a builder.
 * Text is appended first, then closed as a cell, and committing records which run of cells forms
 * the row. The builder charges each addition to a budget it shares by reference, and gives back
 * what it trims or abandons. Finishing trims, compacts if rows were replaced, and hands the sheet
 * over.
 */
#include "zand-preview/table/table_sheet.h"

#include <algorithm>

namespace zand::preview {

std::string_view TableSheet::cell(uint64_t row, uint64_t column) const {
    if (row >= m_rows.size() || column >= m_rows[row].count) return {};
    // Texts "ab", "" and "c" in the first row give ends 2, 2 and 3, so cell 1 is the empty range
    // [2, 2) and cell 2 is [2, 3). The view points into the sheet's buffer and must not outlive
    // it.
    size_t i = size_t(m_rows[row].first + column);
    uint32_t begin = i == 0 ? 0 : m_cell_ends[i - 1];
    return std::string_view(m_text).substr(begin, m_cell_ends[i] - begin);
}

size_t TableSheet::memory_bytes() const {
    return m_name.capacity() + m_text.capacity() + m_cell_ends.capacity() * sizeof(uint32_t) +
           m_rows.capacity() * sizeof(RowSpan) + m_merges.capacity() * sizeof(CellRange);
}

TableSheet TableSheet::from_rows(std::string name, std::vector<std::vector<std::string>> rows, bool truncated) {
    TableBudget budget = TableBudget::unlimited();
    TableSheetBuilder builder(budget);
    for (size_t r = 0; r < rows.size(); ++r) {
        for (const std::string& text : rows[r]) {
            (void)builder.append_text(text);
            (void)builder.end_cell();
        }
        builder.commit_row(r);
        // The strings just copied are destroyed here, so the source and the sheet are not both
        // held in full.
        rows[r] = {};
    }
    return std::move(builder).finish(std::move(name), truncated);
}

bool TableSheetBuilder::append_text(std::string_view piece) {
    if (piece.size() > m_budget.text_bytes) return false;
    m_budget.text_bytes -= piece.size();
    m_sheet.m_text.append(piece);
    return true;
}

bool TableSheetBuilder::end_cell() {
    if (m_budget.cells == 0) return false;
    --m_budget.cells;
    m_sheet.m_cell_ends.push_back(uint32_t(m_sheet.m_text.size()));
    m_cell_text_start = m_sheet.m_text.size();
    return true;
}

// Call this between cells: the first end added would take in text still waiting for its end_cell.
bool TableSheetBuilder::add_empty_cells(uint64_t count) {
    if (count > m_budget.cells) return false;
    m_budget.cells -= count;
    m_sheet.m_cell_ends.insert(m_sheet.m_cell_ends.end(), size_t(count), uint32_t(m_sheet.m_text.size()));
    return true;
}

void TableSheetBuilder::abandon_row() {
    // The row's text starts where the last cell before it ends, which also covers a cell not yet
    // ended.
    size_t text_start = m_row_first == 0 ? 0 : m_sheet.m_cell_ends[m_row_first - 1];
    m_budget.cells += m_sheet.m_cell_ends.size() - m_row_first;
    m_budget.text_bytes += m_sheet.m_text.size() - text_start;
    m_sheet.m_cell_ends.resize(m_row_first);
    m_sheet.m_text.resize(text_start);
    m_cell_text_start = text_start;
}

void TableSheetBuilder::commit_row(uint64_t index) {
    // A cell begun and not ended is dropped.
    m_budget.text_bytes += m_sheet.m_text.size() - m_cell_text_start;
    m_sheet.m_text.resize(m_cell_text_start);
    auto& ends = m_sheet.m_cell_ends;
    // A cell is empty when its end equals the end before it. A row "a", "", "" in an empty sheet
    // has ends 1, 1, 1: two are popped and refunded, and the row keeps one cell.
    while (ends.size() > m_row_first) {
        size_t last = ends.size() - 1;
        uint32_t start = last == 0 ? 0 : ends[last - 1];
        if (ends[last] != start) break;
        ends.pop_back();
        ++m_budget.cells;
    }
    TableSheet::RowSpan span{uint32_t(m_row_first), uint32_t(ends.size() - m_row_first)};
    auto& rows = m_sheet.m_rows;
    if (index < rows.size()) {
        // The old row's cells stay in the buffers and stay charged to the budget; the flag makes
        // finish drop them from the sheet.
        m_replaced_rows |= rows[index].count != 0;
        rows[index] = span;
    } else {
        // With 3 rows present and index 5, rows 3 and 4 are created empty before the new one is
        // pushed.
        rows.resize(size_t(index), TableSheet::RowSpan{uint32_t(m_row_first), 0});
        rows.push_back(span);
    }
    m_row_first = ends.size();
    m_cell_text_start = m_sheet.m_text.size();
}

uint64_t TableSheetBuilder::trimmed_row_count() const {
    uint64_t n = m_sheet.m_rows.size();
    while (n > 0 && m_sheet.m_rows[n - 1].count == 0) --n;
    return n;
}

TableSheet TableSheetBuilder::finish(std::string name, bool truncated, std::vector<CellRange> merges) && {
    TableSheet& s = m_sheet;
    while (!s.m_rows.empty() && s.m_rows.back().count == 0) s.m_rows.pop_back();
    if (m_replaced_rows) {
        // Replaced rows left their cells behind: keep only the rows' own.
        TableSheet packed;
        // Copying in row order rebuilds the offsets from zero, whatever order the rows were
        // committed in.
        for (const auto& row : s.m_rows) {
            TableSheet::RowSpan span{uint32_t(packed.m_cell_ends.size()), row.count};
            for (uint32_t c = 0; c < row.count; ++c) {
                size_t i = row.first + c;
                uint32_t begin = i == 0 ? 0 : s.m_cell_ends[i - 1];
                packed.m_text.append(s.m_text, begin, s.m_cell_ends[i] - begin);
                packed.m_cell_ends.push_back(uint32_t(packed.m_text.size()));
            }
            packed.m_rows.push_back(span);
        }
        s.m_text = std::move(packed.m_text);
        s.m_cell_ends = std::move(packed.m_cell_ends);
        s.m_rows = std::move(packed.m_rows);
    }
    // Growth leaves up to half of a large buffer unused; a sheet lives long.
    auto fit = [](auto& buffer) {
        if (buffer.capacity() > buffer.size() + buffer.size() / 4 + 4096) buffer.shrink_to_fit();
    };
    fit(s.m_text);
    fit(s.m_cell_ends);
    s.m_columns = 0;
    for (const auto& row : s.m_rows) s.m_columns = std::max<uint64_t>(s.m_columns, row.count);
    // Column indexes are 0-based and inclusive, so a merge ending at column 4 needs 5 columns.
    for (const CellRange& m : merges) s.m_columns = std::max(s.m_columns, m.last_col + 1);
    s.m_merges = std::move(merges);
    s.m_name = std::move(name);
    s.m_truncated = truncated;
    return std::move(s);
}

} // namespace zand::preview
