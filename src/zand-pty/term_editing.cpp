// Term: scrolling the region, erasing, inserting and deleting lines.
#include "zand-pty/term.h"

#include <algorithm>

namespace zand::pty {

// Scrolls, inserts, deletes and erases rows of the active screen, and records what has to be
// redrawn. A scroll works on the half-open region from scroll_top to scroll_bottom: it blanks the
// rows that leave and rotates them to the other end, so row buffers are reused. Inserting lines
// borrows the downward scroll over a narrowed region, while deleting does its own rotation.
// Changes are reported through dirty, scroll_count and full_redraw, with history_reset and
// blocks_changed set when the history is cleared.
void Term::scroll_up(size_t n) {
    if (scroll_top >= scroll_bottom) return;
    n = std::min(n, scroll_bottom - scroll_top);
    if (n == 0) return;
    TermScreen& s = active_screen();
    // Rows enter the history only from the primary screen and only when the region starts at its
    // top; the push must come before the reset that blanks the row.
    bool to_history = scroll_top == 0 && !alternate_active;
    for (size_t i = 0; i < n; ++i) {
        CellRow& row = s.rows[scroll_top + i];
        if (to_history) history.push(row);
        row.reset(columns, pen.background);
    }
    s.rows.rotate(scroll_top, scroll_top + n, scroll_bottom);
    if (scroll_top == 0 && scroll_bottom == rows) {
        if (full_redraw) return;
        // The flags move with their rows and the count adds up over scrolls: with 24 rows and a
        // count of 20, n = 3 gives 23, but n = 5 would give 25, so everything is redrawn.
        if (n < dirty.size() && scroll_count + n < dirty.size()) {
            // The editor moves its rows by the count; only the exposed rows are new.
            std::copy(dirty.begin() + ptrdiff_t(n), dirty.end(), dirty.begin());
            std::fill(dirty.end() - ptrdiff_t(n), dirty.end(), 1);
            scroll_count += n;
        } else {
            full_redraw = true;
        }
        return;
    }
    std::fill(dirty.begin() + ptrdiff_t(scroll_top), dirty.begin() + ptrdiff_t(scroll_bottom), 1);
}

void Term::scroll_down(size_t n) {
    if (scroll_top >= scroll_bottom) return;
    n = std::min(n, scroll_bottom - scroll_top);
    if (n == 0) return;
    TermScreen& s = active_screen();
    for (size_t r = scroll_bottom - n; r < scroll_bottom; ++r)
        s.rows[r].reset(columns, pen.background);
    s.rows.rotate(scroll_top, scroll_bottom - n, scroll_bottom);
    std::fill(dirty.begin() + ptrdiff_t(scroll_top), dirty.begin() + ptrdiff_t(scroll_bottom), 1);
}

void Term::insert_lines(size_t n) {
    TermScreen& s = active_screen();
    if (s.cursor_row < scroll_top || s.cursor_row >= scroll_bottom) return;
    size_t top = scroll_top;
    // scroll_down() blanks and clamps from scroll_top, so lowering it to the cursor's row for the
    // call keeps the rows above in place.
    scroll_top = s.cursor_row;
    scroll_down(n);
    scroll_top = top;
    s.cursor_column = 0;
    s.pending_wrap = false;
}

void Term::delete_lines(size_t n) {
    TermScreen& s = active_screen();
    size_t row = s.cursor_row;
    if (row < scroll_top || row >= scroll_bottom) return;
    n = std::min(n, scroll_bottom - row);
    for (size_t i = 0; i < n; ++i)
        s.rows[row + i].reset(columns, pen.background);
    // Going through scroll_up() instead would push the deleted rows to the history when the cursor
    // is on row 0 of the primary screen.
    s.rows.rotate(row, row + n, scroll_bottom);
    std::fill(dirty.begin() + ptrdiff_t(row), dirty.begin() + ptrdiff_t(scroll_bottom), 1);
    s.cursor_column = 0;
    s.pending_wrap = false;
}

void Term::erase_cells(size_t row, size_t start, size_t end) {
    CellRow& r = active_screen().rows[row];
    r.blank(start, std::min(end, columns), pen.background);
    // With its last column erased the row no longer runs on into the next, and a reflow must not
    // join them.
    if (end >= columns) r.wrapped = false;
    mark_dirty(row);
}

void Term::erase_in_display(unsigned kind) {
    TermScreen& s = active_screen();
    switch (kind) {
    case 0:
        erase_cells(s.cursor_row, s.cursor_column, columns);
        for (size_t r = s.cursor_row + 1; r < rows; ++r) {
            s.rows[r].reset(columns, pen.background);
            mark_dirty(r);
        }
        break;
    case 1: {
        for (size_t r = 0; r < s.cursor_row; ++r) {
            s.rows[r].reset(columns, pen.background);
            mark_dirty(r);
        }
        CellRow& row = s.rows[s.cursor_row];
        // The cursor's own cell is erased too. blank() keeps the row's marks and block id, unlike
        // the reset() of the rows above.
        row.blank(0, s.cursor_column + 1, pen.background);
        if (s.cursor_column + 1 >= columns) row.wrapped = false;
        mark_dirty(s.cursor_row);
        break;
    }
    case 2:
        for (size_t r = 0; r < rows; ++r) {
            s.rows[r].reset(columns, pen.background);
            mark_dirty(r);
        }
        break;
    case 3:
        history.clear();
        blocks_changed = true;
        full_redraw = true;
        history_reset = true;
        break;
    default: break;
    }
    s.pending_wrap = false;
}

void Term::erase_in_line(unsigned kind) {
    TermScreen& s = active_screen();
    CellRow& row = s.rows[s.cursor_row];
    switch (kind) {
    case 0: erase_cells(s.cursor_row, s.cursor_column, columns); break;
    case 1:
        row.blank(0, s.cursor_column + 1, pen.background);
        if (s.cursor_column + 1 >= columns) row.wrapped = false;
        break;
    case 2:
        row.blank(0, columns, pen.background);
        row.wrapped = false;
        break;
    default: s.pending_wrap = false; return;
    }
    mark_dirty(s.cursor_row);
    s.pending_wrap = false;
}

void Term::clear_to_cursor_row() {
    TermScreen& s = active_screen();
    CellRow kept = std::move(s.rows[s.cursor_row]);
    // This also gives the moved-from row its cells back.
    for (CellRow& row : s.rows)
        row.reset(columns, TermColor{});
    s.rows[0] = std::move(kept);
    s.cursor_row = 0;
    history.clear();
    blocks_changed = true;
    full_redraw = true;
    history_reset = true;
}

} // namespace zand::pty
