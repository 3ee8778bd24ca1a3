/*
 * Turns the source of one Markdown table into cell offsets and works out where a key takes the
 * caret. split_table_cells handles a single line and gives offsets within it; locate_table_cell
 * runs it over the table's lines, collects the rows a caret can go to, finds the caret among them
 * and picks a neighbouring cell or, past the last row, hands over to append_table_row. The table
 * text itself is not edited: the result only describes a selection or an insertion. The two
 * functions at the end instead change a row already held as separate strings.
 */
#include "zand-preview/markdown/markdown_table_cells.h"

#include "zand-preview/markdown/markdown_chars.h"

#include "zand-config/white_space.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::preview {
namespace {

using namespace table_navigation;

// The byte range of `s` without white space at either end; an all-blank
// text gives an empty range at its end.
std::pair<size_t, size_t> content_range(std::string_view s) {
    std::string_view t = config::trim_white_space(s);
    // The start is a pointer difference, so the trimmed view must point into `s`. An empty view is
    // handled apart, without relying on where its pointer lies.
    size_t start = t.empty() ? s.size() : size_t(t.data() - s.data());
    return {start, start + t.size()};
}

bool is_delimiter_cell(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && text[i] == ':') ++i;
    size_t dashes = i;
    while (i < text.size() && text[i] == '-')
        ++i;
    // At least one dash is required, so ":" and an empty cell are refused.
    if (i == dashes) return false;
    if (i < text.size() && text[i] == ':') ++i;
    return i == text.size();
}

// `start` and `end` are offsets into the whole table, while the cells keep offsets into their
// line; select() adds `start` to get from one to the other.
struct Row {
    uint64_t start = 0;
    uint64_t end = 0; // of the line, before its line feed
    std::vector<TableCell> cells;
};

TableNavigation select(const Row& row, size_t column) {
    const TableCell& cell = row.cells[column];
    return SelectCell{row.start + cell.text_start, row.start + cell.text_end};
}

} // namespace

std::vector<TableCell> split_table_cells(std::string_view line) {
    std::vector<size_t> pipes;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\')
            ++i; // escapes the byte after it
        else if (line[i] == '|')
            pipes.push_back(i);
    }
    auto [content_start, content_end] = content_range(line);
    struct Boundary {
        size_t pos;
        bool pipe;
    };
    std::vector<Boundary> bounds;
    bounds.reserve(pipes.size() + 2);
    // Cells lie between neighbouring boundaries. The content's ends become boundaries only where
    // no outer pipe stands: "| a | b |" has its pipes at 0, 4 and 8 and needs no more, while "a |
    // b" has one pipe at 2 and gains 0 and 5. Both give two cells, and a lone pipe is one boundary
    // and gives none.
    if (pipes.empty() || pipes.front() != content_start) bounds.push_back({content_start, false});
    for (size_t p : pipes)
        bounds.push_back({p, true});
    if (pipes.empty() || pipes.back() + 1 != content_end) bounds.push_back({content_end, false});

    std::vector<TableCell> cells;
    for (size_t k = 0; k + 1 < bounds.size(); ++k) {
        TableCell c;
        c.start = bounds[k].pipe ? bounds[k].pos + 1 : bounds[k].pos;
        c.end = std::max<uint64_t>(bounds[k + 1].pos, c.start);
        std::string_view inner = line.substr(size_t(c.start), size_t(c.end - c.start));
        std::string_view text = config::trim_white_space(inner);
        if (text.empty()) {
            // A caret put into a blank cell sits after its first space.
            uint64_t after_first = inner.empty() ? c.end : c.start + platform::utf8_decode(inner, 0).len;
            c.text_start = c.text_end = after_first;
        } else {
            c.text_start = c.start + uint64_t(text.data() - inner.data());
            c.text_end = c.text_start + text.size();
        }
        cells.push_back(c);
    }
    return cells;
}

bool is_table_delimiter_row(std::string_view line) {
    std::vector<TableCell> cells = split_table_cells(line);
    // Without this check a lone pipe, which has no cells, would pass the loop and count as a
    // delimiter row.
    if (cells.empty()) return false;
    for (const TableCell& c : cells)
        if (!is_delimiter_cell(line.substr(size_t(c.text_start), size_t(c.text_end - c.text_start))))
            return false;
    return true;
}

TableNavigation locate_table_cell(std::string_view table, uint64_t caret, TableMove move) {
    std::vector<Row> rows;
    size_t caret_row = SIZE_MAX, caret_cell = 0;
    size_t pos = 0;
    while (true) {
        size_t nl = table.find('\n', pos);
        size_t end = nl == std::string_view::npos ? table.size() : nl;
        std::string_view line = table.substr(pos, end - pos);
        // `end` is included so that a caret behind the last char still belongs to the line; the
        // next line starts one byte later, so no caret matches two lines.
        bool caret_here = pos <= caret && caret <= end;
        if (is_table_delimiter_row(line)) {
            if (caret_here) return NotInTable{};
        } else if (!is_blank(line)) {
            // A line without cells (a lone pipe) is no row to move to.
            std::vector<TableCell> cells = split_table_cells(line);
            if (!cells.empty()) {
                if (caret_here && caret_row == SIZE_MAX) {
                    caret_row = rows.size();
                    uint64_t at = caret - pos;
                    // A caret right before a pipe belongs to the cell that the pipe closes: in "|
                    // a | b |" offset 4 is in the first cell and 5 in the second. Behind the last
                    // pipe, at 9, no cell matches and the last one is taken.
                    auto it = std::find_if(cells.begin(), cells.end(),
                                           [&](const TableCell& c) { return c.end >= at; });
                    caret_cell = it == cells.end() ? cells.size() - 1 : size_t(it - cells.begin());
                }
                rows.push_back(Row{pos, end, std::move(cells)});
            }
        }
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    if (caret_row == SIZE_MAX) return NotInTable{};
    const size_t r = caret_row, c = caret_cell;
    const Row& row = rows[r];
    const bool last_row = r + 1 == rows.size();
    switch (move) {
    case TableMove::ToNextCell:
        if (c + 1 < row.cells.size()) return select(row, c + 1);
        // Rows without cells were never stored, so cell 0 here, and the `size() - 1` in the other
        // moves, are valid.
        if (!last_row) return select(rows[r + 1], 0);
        return append_table_row(row.end, row.cells.size(), 0);
    case TableMove::ToPreviousCell:
        if (c > 0) return select(row, c - 1);
        if (r > 0) return select(rows[r - 1], rows[r - 1].cells.size() - 1);
        return select(row, 0);
    case TableMove::ToNextRow:
        if (!last_row) return select(rows[r + 1], std::min(c, rows[r + 1].cells.size() - 1));
        return append_table_row(row.end, row.cells.size(), c);
    }
    return NotInTable{};
}

// For two cells the text is "\n|  |  |". The line feed, pipe and first space put column 0 at `at`
// + 3, and each further cell adds three bytes, so column 1 is at `at` + 6. A column past the end
// is taken as the last one, and zero cells still make a row of one.
TableNavigation append_table_row(uint64_t at, size_t cells, size_t column) {
    size_t n = std::max<size_t>(cells, 1);
    std::string text = "\n|";
    for (size_t i = 0; i < n; ++i)
        text += "  |";
    // Between the two spaces of the new row's cell `column`.
    uint64_t caret = at + 3 + 3 * std::min(column, n - 1);
    return InsertRow{at, std::move(text), caret};
}

void insert_table_cell(std::vector<std::string>& cells, size_t index, std::string text) {
    cells.insert(cells.begin() + std::ptrdiff_t(std::min(index, cells.size())), std::move(text));
}

std::string remove_table_cell(std::vector<std::string>& cells, size_t index) {
    // An index out of range leaves the row as it is and returns an empty string, just as removing
    // an empty cell does.
    if (index >= cells.size()) return {};
    std::string text = std::move(cells[index]);
    cells.erase(cells.begin() + std::ptrdiff_t(index));
    return text;
}

} // namespace zand::preview
