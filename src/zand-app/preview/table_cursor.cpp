// The table preview's input side: the cell cursor and selection moved by
// keys, presses, drags and select-all, the wheel's scrolling, and the rule
// that keeps the cursor's cell in view. Everything reads the grid from the
// layout the painter left at the last frame.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/kit/hit_rect.h"
#include "zand-app/kit/scroll_list_hit.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/preview/state/table_cursor_state.h"
#include "zand-editor/document.h"
#include "zand-preview/table/table_copy.h"
#include "zand-preview/table/table_sheet.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

namespace zand::app {

namespace {

using shell::NamedKey;

// Gives null when the document has no table preview, when its source is not a loaded table, or
// when the loaded workbook pointer is empty. A non-null result can still hold a failure, so
// shown_sheet also tests has_value() before it reads any sheet.
const preview::TableWorkbook* loaded_workbook(const editor::Document& doc) {
    if (!doc.table_preview) return nullptr;
    const auto* loaded = std::get_if<editor::TableLoaded>(&doc.table_preview->source);
    if (!loaded || !loaded->workbook) return nullptr;
    return static_cast<const preview::TableWorkbook*>(loaded->workbook.get());
}

// The table shown alone in the editor area, not beside its text.
bool shows_table_alone(const editor::Document& doc) {
    return loaded_workbook(doc) && !doc.preview_split;
}

// The active tab's document while its table is on screen: alone in the
// editor area, or in the split pane beside its text.
const editor::Document* table_document(const App& app) {
    const editor::Document* doc = app.active_document();
    if (!doc || !loaded_workbook(*doc)) return nullptr;
    // In split view the table counts as on screen only once its pane has a width above zero.
    if (doc->preview_split && !(app.layout.split_preview.width > 0)) return nullptr;
    return doc;
}

// The const overload does the lookup. Without std::as_const the call would resolve to this same
// function and recurse without end. Casting the const away is sound because the caller already
// holds a mutable App.
editor::Document* table_document(App& app) {
    return const_cast<editor::Document*>(table_document(std::as_const(app)));
}

// The shown sheet; an empty one when the index is past the workbook's
// sheets or the workbook is a failure text.
const preview::TableSheet& shown_sheet(const editor::Document& doc) {
    // Static, because the function returns a reference that must outlive the call.
    static const preview::TableSheet empty;
    const preview::TableWorkbook* workbook = loaded_workbook(doc);
    // The view is read before the workbook is tested, so the document must have a table_preview.
    // Callers ensure this through table_document or table_preview_active.
    uint64_t index = doc.table_preview->view.sheet;
    if (!workbook || !workbook->has_value() || index >= (*workbook)->size()) return empty;
    return (**workbook)[index];
}

// The merged range holding a cell, or the cell alone.
preview::CellRange cell_block(const preview::TableSheet& sheet, uint64_t row, uint64_t column) {
    // Both ends of a merged range are inclusive, and the first range that holds the cell wins.
    for (const preview::CellRange& m : sheet.merges())
        if (row >= m.first_row && row <= m.last_row && column >= m.first_col && column <= m.last_col)
            return m;
    return {row, column, row, column};
}

ScrollGrid grid_of(const TableLayout& layout, const preview::TableSheet& sheet) {
    return {sheet.row_count(), sheet.columns(), layout.row_height, layout.column_edges,
            layout.body,       layout.top_band, layout.left_band};
}

// A negative maximum would be a painter's fault; it scrolls nowhere rather
// than ending the process.
float clamp_scroll(float value, float max) {
    return std::clamp(value, 0.0f, std::max(max, 0.0f));
}

// The least scroll along one axis that shows [start, end) in a view `size`
// long.
float scroll_to_show(float scroll, double start, double end, float size) {
    // The start is tested first, so it takes precedence when the span is longer than the view.
    // With scroll 0 and size 200, a span 180 to 220 scrolls to 20, just enough to show its end. A
    // span 100 to 400 cannot fit and scrolls to 100, its start, instead of 200.
    if (double(scroll) > start) return float(start);
    if (end > double(scroll) + size) return float(std::min(start, end - size));
    return scroll;
}

} // namespace

// Stricter than table_document: the editor must have the focus and the table must not share the
// area with its text. Keys and copying ask this, while the wheel, drags and select-all also work
// on a table in the split pane.
bool App::table_preview_active() const {
    const editor::Document* doc = active_document();
    return focus == Focus::Editor && doc && shows_table_alone(*doc);
}

bool App::table_pane_hit(float x, float y) const {
    return table_document(*this) && table_cursor.layout && rect_holds(table_cursor.layout->pane, x, y);
}

// The pair is row, then column. Empty when no table is on screen, before the first painted layout,
// over the detail box, or where the hit is not a cell.
std::optional<std::pair<uint64_t, uint64_t>> App::table_preview_cell_at(float x, float y) const {
    const editor::Document* doc = table_document(*this);
    if (!doc || !table_cursor.layout) return std::nullopt;
    const TableLayout& table_layout = *table_cursor.layout;
    // The detail box lies over the grid.
    if (rect_holds(table_layout.detail, x, y)) return std::nullopt;
    const editor::TableViewState& view = doc->table_preview->view;
    ScrollListHit hit = scroll_list_hit_test(grid_of(table_layout, shown_sheet(*doc)), false, x, y,
                                             view.scroll_x, view.scroll_y);
    if (hit.kind != ScrollListHitKind::Cell) return std::nullopt;
    return std::pair{hit.index, hit.column};
}

// The fallback {0, 0} is also a valid anchor, so the result does not tell whether a table is
// shown.
std::pair<uint64_t, uint64_t> App::table_selection_anchor() const {
    const editor::Document* doc = table_document(*this);
    if (!doc) return {0, 0};
    return {doc->table_preview->view.anchor_row, doc->table_preview->view.anchor_column};
}

// The key, drag and select-all paths all move the cursor through here. Cells are stored without a
// check against the sheet's size, so callers bound the target first. With `scroll` false the view
// stays where it is.
void App::set_table_selection(uint64_t anchor_row, uint64_t anchor_column, uint64_t row, uint64_t column,
                              bool scroll) {
    editor::Document* doc = table_document(*this);
    if (!doc) return;
    editor::TableViewState& view = doc->table_preview->view;
    // A single-cell selection inside a merged range snaps to the range's first cell: with rows 2
    // to 4 and columns 1 to 2 merged, cell (3, 2) becomes (2, 1). Anchor and cursor move together
    // and so stay equal, which Escape relies on. A wider selection keeps its cells as given and is
    // grown to whole merges only when copied.
    if (anchor_row == row && anchor_column == column) {
        preview::CellRange block = cell_block(shown_sheet(*doc), row, column);
        anchor_row = row = block.first_row;
        anchor_column = column = block.first_col;
    }
    float scroll_x = view.scroll_x, scroll_y = view.scroll_y;
    if (scroll && table_cursor.layout) {
        const TableLayout& table_layout = *table_cursor.layout;
        const std::vector<float>& edges = table_layout.column_edges;
        // A column needs both of its edges: three columns have four edges, so column 2 passes and
        // column 3 does not. The first test also keeps `column + 1` from wrapping to 0. For a
        // column outside the painted grid neither axis scrolls.
        if (column < edges.size() && column + 1 < edges.size()) {
            scroll_x = scroll_to_show(scroll_x, edges[column], edges[column + 1], table_layout.view_width);
            // Computed in double, because a float stops holding every whole number above
            // 16,777,216 and far rows would drift.
            double top = double(row) * table_layout.row_height;
            scroll_y = scroll_to_show(scroll_y, top, top + table_layout.row_height, table_layout.view_height);
            scroll_x = clamp_scroll(scroll_x, table_layout.max_scroll_x);
            scroll_y = clamp_scroll(scroll_y, table_layout.max_scroll_y);
        }
    }
    // Must run before the cursor is overwritten below. Only a move to another cell rewinds the
    // detail box and brings a dismissed one back; a change of the anchor alone leaves it as it is.
    if (row != view.cursor_row || column != view.cursor_column) {
        view.detail_scroll = 0;
        view.detail_dismissed = false;
    }
    view.anchor_row = anchor_row;
    view.anchor_column = anchor_column;
    view.cursor_row = row;
    view.cursor_column = column;
    view.scroll_x = scroll_x;
    view.scroll_y = scroll_y;
    needs_redraw = true;
}

std::optional<std::string> App::table_selection_text() const {
    if (!table_preview_active()) return std::nullopt;
    const editor::Document& doc = *active_document();
    const preview::TableSheet& sheet = shown_sheet(doc);
    if (sheet.row_count() == 0 || sheet.columns() == 0) return std::nullopt;
    const editor::TableViewState& view = doc.table_preview->view;
    // The cursor may lie above or left of the anchor, so each axis is sorted: anchor (5, 3) and
    // cursor (2, 4) give rows 2 to 5 and columns 3 to 4.
    preview::CellRange selection{std::min(view.anchor_row, view.cursor_row),
                                 std::min(view.anchor_column, view.cursor_column),
                                 std::max(view.anchor_row, view.cursor_row),
                                 std::max(view.anchor_column, view.cursor_column)};
    return preview::table_selection_to_tsv(sheet, preview::expand_selection_to_merges(sheet.merges(), selection));
}

void App::table_select_all() {
    const editor::Document* doc = table_document(*this);
    if (!doc) return;
    const preview::TableSheet& sheet = shown_sheet(*doc);
    // An empty sheet must stop here, since the unsigned `row_count() - 1` would wrap to a huge
    // index.
    if (sheet.row_count() == 0 || sheet.columns() == 0) return;
    set_table_selection(0, 0, sheet.row_count() - 1, sheet.columns() - 1, false);
}

void App::table_preview_drag(float x, float y) {
    const editor::Document* doc = table_document(*this);
    if (!doc || !table_cursor.layout) return;
    const editor::TableViewState& view = doc->table_preview->view;
    ScrollListHit hit = scroll_list_hit_test(grid_of(*table_cursor.layout, shown_sheet(*doc)), true, x, y,
                                             view.scroll_x, view.scroll_y);
    // Off the cells the selection stays as the last hit left it.
    if (hit.kind != ScrollListHitKind::Cell) return;
    set_table_selection(view.anchor_row, view.anchor_column, hit.index, hit.column, false);
}

// Each event scrolls one thing: the detail box when the pointer is over it, else the axis with the
// larger delta, with a tie going to the vertical. Positive deltas scroll back towards the start.
void App::table_preview_wheel(float dx, float dy, float x, float y) {
    editor::Document* doc = table_document(*this);
    if (doc && table_cursor.layout) {
        const TableLayout& table_layout = *table_cursor.layout;
        editor::TableViewState& view = doc->table_preview->view;
        if (rect_holds(table_layout.detail, x, y))
            view.detail_scroll = clamp_scroll(view.detail_scroll - dy, table_layout.detail_max_scroll);
        else if (std::abs(dx) > std::abs(dy))
            view.scroll_x = clamp_scroll(view.scroll_x - dx, table_layout.max_scroll_x);
        else
            view.scroll_y = clamp_scroll(view.scroll_y - dy, table_layout.max_scroll_y);
    }
    needs_redraw = true;
}

// True means the key was used up here; false leaves it to the caller.
bool App::table_preview_key(shell::KeyEvent::Kind kind, shell::NamedKey named, bool ctrl) {
    if (kind != shell::KeyEvent::Kind::Named || !table_preview_active()) return false;
    const editor::Document* doc = active_document();
    const preview::TableSheet& sheet = shown_sheet(*doc);
    const uint64_t rows = sheet.row_count(), columns = sheet.columns();
    // Also protects the `rows - 1` and `columns - 1` below from wrapping.
    if (rows == 0 || columns == 0) return false;
    // A copy, which is why Escape goes back to the document to set its flag.
    const editor::TableViewState view = doc->table_preview->view;
    const bool shift = input_state.modifiers.shift;

    if (named == NamedKey::Escape) {
        // Escape works in two steps: a wider selection first collapses onto the cursor, and only a
        // single-cell one dismisses the detail box.
        if (view.anchor_row == view.cursor_row && view.anchor_column == view.cursor_column) {
            active_document()->table_preview->view.detail_dismissed = true;
            needs_redraw = true;
        } else {
            set_table_selection(view.cursor_row, view.cursor_column, view.cursor_row, view.cursor_column,
                                true);
        }
        return true;
    }

    const uint64_t row = view.cursor_row, column = view.cursor_column;
    // Steps leave from the edges of the merged block. With rows 2 to 4 merged, down goes to 5 and
    // up to 1; a plain step from 2 to 3 would snap back to 2 and the cursor would be stuck.
    const preview::CellRange block = cell_block(sheet, row, column);
    const uint64_t above = block.first_row > 0 ? block.first_row - 1 : 0;
    const uint64_t below = std::min(block.last_row + 1, rows - 1);
    const uint64_t left_of = block.first_col > 0 ? block.first_col - 1 : 0;
    const uint64_t right_of = std::min(block.last_col + 1, columns - 1);
    uint64_t page = 1;
    if (table_cursor.layout) {
        const TableLayout& table_layout = *table_cursor.layout;
        // A page is one row less than fits, so one row stays in sight: height 500 with rows of 20
        // fits 25 and moves 24. The divisor is at least 1 to avoid dividing by zero, and the cap
        // at `rows` keeps the integer conversion in range. Without a layout, or when two rows or
        // fewer fit, a page is one row.
        double fit =
            std::floor(double(table_layout.view_height) / std::max(double(table_layout.row_height), 1.0));
        if (fit - 1 > 1) page = uint64_t(std::min(fit - 1, double(rows)));
    }

    std::pair<uint64_t, uint64_t> to;
    bool collapse = false;
    switch (named) {
    // For Enter and Tab, shift reverses the direction instead of extending the selection, hence
    // `collapse`. Both stop at the sheet's border and do not wrap to the next row or column.
    case NamedKey::Enter:
        to = {shift ? above : below, column};
        collapse = true;
        break;
    case NamedKey::Tab:
        to = {row, shift ? left_of : right_of};
        collapse = true;
        break;
    case NamedKey::ArrowDown:
        to = {ctrl ? rows - 1 : below, column};
        break;
    case NamedKey::ArrowUp:
        to = {ctrl ? 0 : above, column};
        break;
    case NamedKey::ArrowLeft:
        to = {row, ctrl ? 0 : left_of};
        break;
    case NamedKey::ArrowRight:
        to = {row, ctrl ? columns - 1 : right_of};
        break;
    case NamedKey::Home:
        to = {row, 0};
        break;
    case NamedKey::End:
        to = {row, columns - 1};
        break;
    case NamedKey::PageUp:
        // Compared before subtracting, as the rows are unsigned: row 10 with a page of 24 goes to
        // 0.
        to = {row > page ? row - page : 0, column};
        break;
    case NamedKey::PageDown:
        to = {std::min(row + page, rows - 1), column};
        break;
    default:
        return false;
    }
    // Shift keeps the anchor and moves only the cursor; otherwise both go to the target. Either
    // way the view scrolls to show the cursor's cell.
    if (shift && !collapse)
        set_table_selection(view.anchor_row, view.anchor_column, to.first, to.second, true);
    else
        set_table_selection(to.first, to.second, to.first, to.second, true);
    return true;
}

} // namespace zand::app
