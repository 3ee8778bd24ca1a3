// Edits of the Markdown table under the caret: rows and columns inserted
// and deleted, alignment, the whole table removed, and Tab and Enter
// walking its cells. Each edit is one undo step.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/input/context_menu/menu_entries.h"
#include "zand-app/preview/state/preview_hits.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/preview/source_edits.h"
#include "zand-config/white_space.h"
#include "zand-editor/document.h"
#include "zand-preview/markdown/markdown_table_cells.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zand::app {

namespace {

using preview::TableCell;

enum class TableOp : uint8_t {
    RowAbove,
    Row,
    ColumnLeft,
    Column,
    Left,
    Center,
    Right,
    None,
    DeleteRow,
    DeleteColumn,
    Delete,
};

constexpr std::array<std::pair<std::string_view, TableOp>, 11> TABLE_OPS = {{
    {"row-above", TableOp::RowAbove},
    {"row", TableOp::Row},
    {"column-left", TableOp::ColumnLeft},
    {"column", TableOp::Column},
    {"left", TableOp::Left},
    {"center", TableOp::Center},
    {"right", TableOp::Right},
    {"none", TableOp::None},
    {"delete-row", TableOp::DeleteRow},
    {"delete-column", TableOp::DeleteColumn},
    {"delete", TableOp::Delete},
}};

std::optional<TableOp> table_op(std::string_view id) {
    for (const auto& [name, op] : TABLE_OPS)
        if (name == id) return op;
    return std::nullopt;
}

// The source of the table block under the caret.
struct TableSource {
    uint64_t start = 0;
    std::string text;
    uint64_t caret = 0; // a byte offset in the document
};

std::optional<TableSource> table_at_caret(const App& app) {
    std::optional<MarkdownCaretBlock> block = app.markdown_block_at_caret();
    if (!block || !block->table) return std::nullopt;
    const platform::Rope& rope = *app.active_document()->text().rope();
    const uint64_t end = std::min<uint64_t>(block->block_end, rope.len_bytes());
    const uint64_t start = std::min(block->block_start, end);
    return TableSource{start, rope.slice_bytes(start, end), block->caret};
}

// The run of spaces, tabs and line breaks at `at` in the document.
std::string white_space_after(const App& app, uint64_t at) {
    const platform::Rope& rope = *app.active_document()->text().rope();
    const uint64_t len = rope.len_bytes();
    std::string run;
    while (at < len) {
        const std::string chunk = rope.slice_bytes(at, std::min<uint64_t>(len, at + 256));
        const size_t n = chunk.find_first_not_of(" \t\r\n");
        run.append(chunk, 0, n);
        if (n != std::string::npos) break;
        at += chunk.size();
    }
    return run;
}

bool blank(std::string_view line) {
    return config::trim_white_space(line).empty();
}

// Where the caret goes after an edit: a row, a cell of it and an offset
// into that cell's content.
struct CellTarget {
    size_t row = 0;
    size_t cell = 0;
    uint64_t offset = 0;
};

// "|" and `cells` empty cells.
std::string empty_row(size_t cells) {
    std::string row = "|";
    for (size_t i = 0; i < cells; ++i)
        row += "  |";
    return row;
}

// Inserts an empty cell (`filler` in the delimiter row) as cell `i` of
// `row`; gives where the new cell starts (rows without cells stay).
std::optional<size_t> insert_column(std::string& row, size_t i, std::string_view filler) {
    const std::vector<TableCell> cells = preview::split_table_cells(row);
    if (cells.empty()) return std::nullopt;
    const std::string cell = std::string(filler) + "|";
    if (i < cells.size()) {
        const bool leading_pipe = config::trim_white_space(row).front() == '|';
        const size_t at = size_t(cells[i].start);
        if (i > 0 || leading_pipe) {
            row.insert(at, cell);
            return at;
        }
        row.insert(at, "|" + cell);
        return at + 1;
    }
    const size_t end = size_t(cells.back().end);
    if (end < row.size() && row[end] == '|')
        row.insert(end + 1, cell);
    else
        row.insert(end, "|" + std::string(filler));
    return end + 1;
}

// Removes cell `j` of `row` with one pipe: the one after it, else the one
// before it. Rows with fewer cells stay.
void delete_column(std::string& row, size_t j) {
    const std::vector<TableCell> cells = preview::split_table_cells(row);
    if (j >= cells.size()) return;
    const TableCell& cell = cells[j];
    if (cell.end < row.size() && row[cell.end] == '|') {
        row.erase(size_t(cell.start), size_t(cell.end - cell.start) + 1);
        return;
    }
    // Only a pipe goes with it: the byte before a first cell may be part
    // of a multi-byte space.
    uint64_t from = cell.start;
    if (from > 0 && row[from - 1] == '|') --from;
    row.erase(size_t(from), size_t(cell.end - from));
}

// Sets the alignment marker of delimiter cell `j`; false without one.
bool align_column(std::string& delimiter, size_t j, TableOp op) {
    const std::vector<TableCell> cells = preview::split_table_cells(delimiter);
    if (j >= cells.size()) return false;
    const TableCell& cell = cells[j];
    const std::string_view inside = std::string_view(delimiter).substr(cell.start, cell.end - cell.start);
    const size_t dashes = std::max<size_t>(3, size_t(std::count(inside.begin(), inside.end(), '-')));
    std::string marker;
    if (op == TableOp::Left || op == TableOp::Center) marker += ':';
    marker.append(dashes, '-');
    if (op == TableOp::Center || op == TableOp::Right) marker += ':';
    delimiter.replace(size_t(cell.text_start), size_t(cell.text_end - cell.text_start), marker);
    return true;
}

} // namespace

bool App::edit_markdown_table(std::string_view action) {
    std::optional<TableSource> table = table_at_caret(*this);
    if (!table) return false;
    const std::optional<TableOp> op = table_op(action);
    if (!op) return false;
    const std::string_view text = table->text;
    const uint64_t column = table->caret > table->start ? table->caret - table->start : 0;

    if (*op == TableOp::Delete) {
        // The lines go with their line breaks; spaces after them stay. The
        // block ends with its last row, so the breaks after it are read on.
        std::string removed = table->text + white_space_after(*this, table->start + text.size());
        std::string_view rest = std::string_view(removed).substr(config::trim_end_white_space(removed).size());
        while (!rest.empty() && rest.front() == '\n')
            rest.remove_prefix(1);
        return replace_markdown_range(table->start, removed, rest, 0);
    }

    // The rows: the leading lines up to the first blank one.
    std::vector<std::string> rows;
    std::vector<uint64_t> starts;
    for (size_t pos = 0;;) {
        const size_t nl = text.find('\n', pos);
        const size_t end = nl == std::string_view::npos ? text.size() : nl;
        const std::string_view line = text.substr(pos, end - pos);
        if (blank(line)) break;
        rows.emplace_back(line);
        starts.push_back(pos);
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    if (rows.empty()) return false;
    const uint64_t rows_end = starts.back() + rows.back().size();

    size_t k = rows.size(), n = rows.size();
    for (size_t r = 0; r < rows.size(); ++r) {
        if (k == rows.size() && starts[r] <= column && column <= starts[r] + rows[r].size()) k = r;
        if (n == rows.size() && preview::is_table_delimiter_row(rows[r])) n = r;
    }
    if (k == rows.size() || n == rows.size() || k == n) return false;

    const std::vector<TableCell> cells = preview::split_table_cells(rows[k]);
    if (cells.empty()) return false;
    const uint64_t in_row = column - starts[k];
    size_t j = cells.size() - 1;
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].end >= in_row) {
            j = i;
            break;
        }
    const TableCell& caret_cell = cells[j];
    const uint64_t o = std::min(caret_cell.text_end - caret_cell.text_start,
                                in_row > caret_cell.text_start ? in_row - caret_cell.text_start : 0);

    CellTarget target{k, j, 0};
    std::optional<size_t> new_cell; // the caret's offset in row k after a column insertion
    switch (*op) {
    case TableOp::RowAbove:
    case TableOp::Row: {
        if (*op == TableOp::RowAbove && k == 0) return false;
        const size_t at = *op == TableOp::RowAbove ? k : k == 0 ? n + 1 : k + 1;
        const size_t m = std::max(preview::split_table_cells(rows[n]).size(), cells.size());
        rows.insert(rows.begin() + std::ptrdiff_t(at), empty_row(m));
        target.row = at;
        break;
    }
    case TableOp::ColumnLeft:
    case TableOp::Column: {
        const size_t i = *op == TableOp::ColumnLeft ? j : j + 1;
        for (size_t r = 0; r < rows.size(); ++r) {
            std::optional<size_t> at = insert_column(rows[r], i, r == n ? "---" : "  ");
            // A new last cell without a pipe after it is no cell to the
            // splitter: the caret goes between its two spaces directly.
            if (r == k) new_cell = *at + 1;
        }
        target.cell = i;
        break;
    }
    case TableOp::DeleteRow: {
        if (k == 0) return false;
        rows.erase(rows.begin() + std::ptrdiff_t(k));
        const size_t delimiter = n > k ? n - 1 : n;
        target.row = k < rows.size() ? k : k - 1;
        if (target.row == delimiter) target.row = 0;
        break;
    }
    case TableOp::DeleteColumn:
        if (cells.size() == 1) return false;
        for (std::string& row : rows)
            delete_column(row, j);
        target.cell = std::min(j, cells.size() - 2);
        break;
    case TableOp::Left:
    case TableOp::Center:
    case TableOp::Right:
    case TableOp::None:
        if (!align_column(rows[n], j, *op)) return false;
        target.offset = o;
        break;
    case TableOp::Delete:
        return false;
    }

    // Joined without a line break after the last row: the text after the
    // rows (the break, blank lines) is not part of the replaced span, so
    // what follows the table stays apart from it.
    std::string joined;
    uint64_t caret = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r) joined += '\n';
        if (r == target.row) caret = joined.size();
        joined += rows[r];
    }
    if (new_cell) {
        caret += *new_cell;
    } else {
        const std::vector<TableCell> landing = preview::split_table_cells(rows[target.row]);
        // The row that takes the caret lacks its cell: nothing is changed.
        if (target.cell >= landing.size()) return false;
        const TableCell& cell = landing[target.cell];
        caret += cell.text_start + std::min(cell.text_end - cell.text_start, target.offset);
    }
    return replace_markdown_range(table->start, text.substr(0, rows_end), joined, caret);
}

bool App::markdown_table_tab(preview::TableMove direction) {
    if (uint8_t(direction) > uint8_t(preview::TableMove::ToNextRow)) return false;
    std::optional<TableSource> table = table_at_caret(*this);
    if (!table || table->caret < table->start || table->caret > table->start + table->text.size()) return false;
    const preview::TableNavigation move =
        preview::locate_table_cell(table->text, table->caret - table->start, direction);

    int64_t shift = 0;
    uint64_t from = 0, to = 0;
    if (const auto* cell = std::get_if<preview::table_navigation::SelectCell>(&move)) {
        from = cell->start;
        to = cell->end;
    } else if (const auto* row = std::get_if<preview::table_navigation::InsertRow>(&move)) {
        const uint64_t before = active_document()->text().rope()->len_bytes();
        const uint64_t at = table->start + row->at;
        if (!replace_source_bytes(*this, at, at, row->text)) return false;
        // What the edit added beyond the text (an indentation, say) moves
        // the target along.
        const uint64_t after = active_document()->text().rope()->len_bytes();
        shift = int64_t(after) - int64_t(before) - int64_t(row->text.size());
        from = to = row->caret;
        note_preview_edit(*this);
    } else {
        return false;
    }

    editor::Document& doc = *active_document();
    const platform::Rope& rope = *doc.text().rope();
    auto to_char = [&](uint64_t offset) {
        const int64_t byte = std::clamp<int64_t>(int64_t(table->start + offset) + shift, 0, int64_t(rope.len_bytes()));
        return uint64_t(rope.byte_to_char(size_t(byte)));
    };
    doc.commit_pending_selection();
    doc.set_selection(to_char(from), to_char(to));
    previews->markdown_preview.caret_goal.reset();
    needs_redraw = true;
    return true;
}

std::optional<std::vector<MenuEntry>> App::table_menu_items() const {
    std::optional<MarkdownCaretBlock> block = markdown_block_at_caret();
    if (!block || !block->table) return std::nullopt;
    auto item = [](std::string_view id) { return MenuEntry::item(MenuAction::table_edit(id)); };
    return std::vector<MenuEntry>{
        item("row-above"),     item("row"),    item("column-left"), item("column"),
        MenuEntry::separator(), item("left"),  item("center"),      item("right"),
        MenuEntry::separator(), item("delete-row"), item("delete-column"), item("delete"),
    };
}

} // namespace zand::app
