// Term: resizing, with the primary screen and its history rewrapped to a new
// width (reflow) and the bottom of the content anchored on a height change.
#include "zand-pty/term.h"

#include "zand-platform/utf8.h"

#include <algorithm>
#include <variant>

namespace zand::pty {

namespace {

// A line of the reflow's output: a history row carried over unchanged, or a
// row rewrapped at the new width.
using OutLine = std::variant<WireRow, CellRow>;

size_t display_width(std::string_view text) {
    size_t w = 0;
    platform::utf8_for_each(text, [&](char32_t c, size_t, size_t) { w += size_t(term_char_width(c)); });
    return w;
}

// The column counts a pending wrap as one more, so it can equal the row's width: 80 for a cursor
// waiting at column 79 of 80.
struct CursorIn {
    size_t row = 0;    // row within the logical line
    size_t column = 0; // effective column
};
struct CursorOut {
    size_t line = 0; // index in the whole output list
    size_t column = 0;
};

// Rewraps one logical line (rows joined by their wrapped flags) at `width`,
// appending the new rows to `out`; reports where the cursor lands.
void reflow_line(std::vector<CellRow>& line, std::optional<CursorIn> cursor, bool pending_wrap, size_t width,
                 std::vector<OutLine>& out, std::optional<CursorOut>& cursor_out) {
    // Shell-integration data goes onto the first new row only.
    uint8_t marks = 0;
    // The last row with mark D decides the exit code. The first row's block id wins unless it is
    // 0; then the first row with mark A supplies it.
    uint32_t exit_code = line.front().exit_code, block_id = line.front().block_id;
    for (const CellRow& r : line) {
        marks |= r.marks;
        if (r.marks & mark::D) exit_code = r.exit_code;
    }
    if (block_id == 0)
        for (const CellRow& r : line)
            if (r.marks & mark::A) {
                block_id = r.block_id;
                break;
            }

    // Flatten: wrap gaps left out, the last row cut after its content (but
    // not before the cursor).
    struct Flat {
        const TermCell* cell;
        const CellExtra* extra;
    };
    // Points into the rows of `line`, which must stay unchanged until the copy below is done. The
    // extra is looked up here because its index counts only within its own row.
    std::vector<Flat> flat;
    std::optional<size_t> cursor_at;
    for (size_t i = 0; i < line.size(); ++i) {
        const CellRow& r = line[i];
        size_t n = r.cells.size();
        bool has_cursor = cursor && cursor->row == i;
        if (i + 1 == line.size()) n = std::min(n, std::max(r.content_end(), has_cursor ? cursor->column : 0));
        for (size_t c = 0; c < n; ++c) {
            // Taken before the gap is skipped, so a cursor on a wrap gap moves to the next cell
            // that is kept.
            if (has_cursor && c == cursor->column) cursor_at = flat.size();
            if (r.cells[c].flags & attr::WRAP_GAP) continue;
            flat.push_back({&r.cells[c], r.extra_of(r.cells[c])});
        }
        if (has_cursor && !cursor_at) cursor_at = flat.size();
    }

    // An index, since `out` may reallocate as rows are added. The row being filled is not in `out`
    // yet, so out.size() is the index it will get.
    size_t line_start = out.size();
    CellRow cur(width);
    size_t fill = 0;
    auto finish_row = [&](bool wrapped) {
        cur.wrapped = wrapped;
        out.emplace_back(std::move(cur));
        cur = CellRow(width);
        fill = 0;
    };
    for (size_t k = 0; k < flat.size(); ++k) {
        const TermCell& cell = *flat[k].cell;
        if (cell.flags & attr::SPACER) {
            // The wide char has already advanced fill by 2: written at columns 4 and 5 it leaves
            // 6, and a cursor on its second half goes to 5.
            if (cursor_at == k) cursor_out = CursorOut{out.size(), fill > 0 ? fill - 1 : 0};
            continue; // the wide char writes its spacer again
        }
        size_t w = (cell.flags & attr::WIDE) ? 2 : 1;
        if (w > width) {
            if (cursor_at == k) cursor_out = CursorOut{out.size(), fill};
            continue;
        }
        // A wide char with one column left, say fill 79 of 80, leaves a gap cell there, which the
        // next reflow drops again.
        if (fill + w > width) {
            if (fill < width) {
                cur.cells[fill] = TermCell{U' ', {}, {}, attr::WRAP_GAP, 0};
                cur.wrote(fill + 1);
            }
            finish_row(true);
        }
        if (cursor_at == k) cursor_out = CursorOut{out.size(), fill};
        TermCell copy = cell;
        copy.extra = flat[k].extra ? cur.add_extra(*flat[k].extra) : 0;
        cur.cells[fill] = copy;
        if (w == 2)
            cur.cells[fill + 1] = TermCell{U' ', cell.foreground, cell.background,
                                           uint16_t((cell.flags & ~attr::WIDE) | attr::SPACER), 0};
        fill += w;
        cur.wrote(fill);
    }
    // The cursor is behind the last cell. With 40 cells at width 40 it opens a new row at column
    // 0, but if a wrap was pending it stays at column 40, which resize() turns into column 39 with
    // the wrap still pending.
    if (cursor_at && *cursor_at >= flat.size()) {
        if (pending_wrap || fill < width) {
            cursor_out = CursorOut{out.size(), std::min(width, fill)};
        } else {
            finish_row(true);
            cursor_out = CursorOut{out.size(), 0};
        }
    }
    // Runs even for an empty line, so there is at least one new row to take the marks.
    finish_row(false);
    CellRow& head_row = std::get<CellRow>(out[line_start]);
    head_row.marks = marks;
    head_row.exit_code = exit_code;
    head_row.block_id = block_id;
}

} // namespace

// Refits the primary screen together with its history, then the alternate one. `columns` and
// `rows` keep their old values until the end, because the steps before, reflow_resize() included,
// still read rows at the old width.
void Term::resize(TerminalSize size) {
    pixel_width = size.pixel_width;
    pixel_height = size.pixel_height;
    size_t new_columns = std::max<size_t>(size.columns, 1);
    size_t new_rows = std::max<size_t>(size.rows, 1);
    if (new_columns == columns && new_rows == rows) return;
    TermScreen& p = primary;

    // A shell that redraws its prompt on resize gets the old one erased first,
    // so that no rewrapped copy of it stays behind.
    if (new_columns != columns && !alternate_active && at_prompt && prompt_redraw) {
        // Searches upwards from the cursor for the row with mark A and empties it and all rows
        // below. reset() wipes the marks as well, so they are put back; with no such row nothing
        // is erased.
        for (size_t r = p.cursor_row + 1; r-- > 0;) {
            if (!(p.rows[r].marks & mark::A)) continue;
            uint8_t marks = p.rows[r].marks;
            uint32_t exit_code = p.rows[r].exit_code, block_id = p.rows[r].block_id;
            for (size_t i = r; i < rows; ++i)
                p.rows[i].reset(columns, TermColor{});
            p.rows[r].marks = marks;
            p.rows[r].exit_code = exit_code;
            p.rows[r].block_id = block_id;
            if (r > 0) p.rows[r - 1].wrapped = false;
            p.pending_wrap = false;
            // Kept below the new width, so the blanks up to the cursor cannot fill a row and wrap
            // it.
            p.cursor_column = std::min(p.cursor_column, new_columns - 1);
            blocks_changed = true;
            break;
        }
    }

    // Blank rows below both the cursor and the last written row are cut, or they would count as
    // content and push real rows into the history.
    size_t kept = p.cursor_row + 1;
    for (size_t r = rows; r > kept; --r)
        if (!p.rows[r - 1].is_blank_row()) {
            kept = r;
            break;
        }
    p.rows.linear().resize(kept);
    size_t effective = p.cursor_column + (p.pending_wrap ? 1 : 0);
    SavedCursor before{pen, p.cursor_row, p.cursor_column, p.pending_wrap, g0, g1, origin_mode, shift_out};

    if (new_columns == columns) {
        size_t h = history.size(), r = p.cursor_row;
        // Rows are numbered through history and screen together. Going from 24 full rows to 10
        // with 100 in the history and the cursor on row 23, bottom_first is 124 - 10 = 114: 14
        // rows go to the history and the cursor lands on 123 - 114 = 9. The min keeps the cursor's
        // row on the screen; a `first` below h fetches rows back.
        size_t bottom_first = h + kept > new_rows ? h + kept - new_rows : 0;
        size_t first = std::min(h + r, bottom_first);
        std::vector<CellRow> rows_out;
        if (first < h) {
            std::vector<CellRow> back;
            for (size_t i = 0; i < h - first; ++i)
                back.push_back(CellRow::from_wire_row(history.pop_newest(), columns));
            std::reverse(back.begin(), back.end());
            rows_out = std::move(back);
            for (CellRow& row : p.rows)
                rows_out.push_back(std::move(row));
        } else {
            size_t to_history = first - h;
            for (size_t i = 0; i < to_history; ++i)
                history.push(p.rows[i]);
            for (size_t i = to_history; i < p.rows.size(); ++i)
                rows_out.push_back(std::move(p.rows[i]));
        }
        rows_out.resize(std::min(rows_out.size(), new_rows));
        while (rows_out.size() < new_rows)
            rows_out.emplace_back(columns);
        p.rows.linear() = std::move(rows_out);
        p.cursor_row = h + r - first;
    } else {
        reflow_resize(new_columns, new_rows, kept, p.cursor_row, effective, p.pending_wrap);
        effective = p.cursor_column; // reflow_resize leaves the effective column there
    }

    blocks_changed = true;
    bool old_pending = before.pending_wrap;
    p.cursor_column = std::min(effective, new_columns - 1);
    // A wrap stays pending only while the cursor is still at the edge: when a single full row of
    // 80 goes to 100 columns, column 80 is an ordinary one.
    p.pending_wrap = old_pending && effective >= new_columns;

    if (p.saved) {
        SavedCursor& s = *p.saved;
        // A saved cursor equal to the live one follows it exactly. Any other moves by the same
        // number of rows, signed because it can pass the top: a move of -14 takes row 5 to -9,
        // held at 0.
        if (s.row == before.row && s.column == before.column && s.pending_wrap == before.pending_wrap) {
            s.row = p.cursor_row;
            s.column = p.cursor_column;
            s.pending_wrap = p.pending_wrap;
        } else {
            ptrdiff_t moved = ptrdiff_t(p.cursor_row) - ptrdiff_t(before.row);
            ptrdiff_t row = ptrdiff_t(s.row) + moved;
            s.row = std::min<size_t>(size_t(std::max<ptrdiff_t>(row, 0)), new_rows - 1);
            s.column = std::min(s.column, new_columns - 1);
            s.pending_wrap = false;
        }
    }

    // The alternate screen is only cut or padded.
    TermScreen& a = alternate;
    std::vector<CellRow>& alternate_rows = a.rows.linear();
    for (CellRow& row : alternate_rows)
        row.set_width(new_columns);
    alternate_rows.resize(std::min(alternate_rows.size(), new_rows));
    while (alternate_rows.size() < new_rows)
        alternate_rows.emplace_back(new_columns);
    a.cursor_row = std::min(a.cursor_row, new_rows - 1);
    a.cursor_column = std::min(a.cursor_column, new_columns - 1);
    a.pending_wrap = false;

    std::vector<uint8_t> old_stops = std::move(tab_stops);
    bool columns_changed = new_columns != columns;
    columns = new_columns;
    rows = new_rows;
    scroll_top = 0;
    scroll_bottom = rows;
    reset_tab_stops();
    std::copy_n(old_stops.begin(), std::min(old_stops.size(), tab_stops.size()), tab_stops.begin());
    // scroll_up() shifts these flags and limits its count by their number, so there must be one
    // for each new row.
    dirty.assign(rows, 0);
    scroll_count = 0;
    history_reset = columns_changed;
    full_redraw = true;
}

// Takes the history out, rebuilds the logical lines at the new width in one list, oldest first,
// then splits that list between history and screen. Expects the rows already cut to `kept`, and
// leaves the effective column in p.cursor_column for resize() to clamp.
void Term::reflow_resize(size_t new_columns, size_t new_rows, size_t kept, size_t cursor_row, size_t cursor_column,
                         bool pending_wrap) {
    TermScreen& p = primary;
    std::vector<WireRow> old_history = history.take_rows();
    std::vector<OutLine> out;
    std::optional<CursorOut> cursor_out;
    std::vector<CellRow> line;
    auto flush = [&](std::optional<CursorIn> cursor) {
        reflow_line(line, cursor, pending_wrap, new_columns, out, cursor_out);
        line.clear();
    };
    for (WireRow& h : old_history) {
        // Only a row that is a whole logical line may pass through; the tail of a wrapped line has
        // its flag unset too, but then `line` is not empty.
        if (line.empty() && !h.wrapped && display_width(h.text) <= new_columns) {
            out.emplace_back(std::move(h)); // fits as it is: no need to expand it
            continue;
        }
        line.push_back(CellRow::from_wire_row(h, columns));
        if (!h.wrapped) flush(std::nullopt);
    }
    old_history.clear();
    std::optional<CursorIn> cursor;
    // `line` is not flushed between the loops: a line begun in the history may go on at the top of
    // the screen, and the cursor's row counts from its start.
    for (size_t i = 0; i < kept; ++i) {
        line.push_back(std::move(p.rows[i]));
        if (i == cursor_row) cursor = CursorIn{line.size() - 1, cursor_column};
        if (!line.back().wrapped) {
            flush(cursor);
            cursor.reset();
        }
    }
    if (!line.empty()) flush(cursor);

    size_t count = out.size();
    size_t m = cursor_out ? cursor_out->line : (count > 0 ? count - 1 : 0);
    size_t column = cursor_out ? std::min(cursor_out->column, new_columns) : 0;
    // The screen shows the end of the list but never starts below the cursor: with 130 rows, a
    // height of 24 and the cursor on row 129, `first` is 106; with the cursor on row 100 it is
    // 100.
    size_t first = std::min(m, count > new_rows ? count - new_rows : 0);
    if (m >= first + new_rows) first = m - new_rows + 1;
    for (size_t i = 0; i < first; ++i) {
        if (auto* w = std::get_if<WireRow>(&out[i])) {
            history.push_wire(std::move(*w));
        } else {
            WireRow wire;
            std::get<CellRow>(out[i]).to_wire_row(wire);
            history.push_wire(std::move(wire));
        }
    }
    std::vector<CellRow>& screen = p.rows.linear();
    screen.clear();
    for (size_t i = first; i < count && screen.size() < new_rows; ++i) {
        if (auto* w = std::get_if<WireRow>(&out[i]))
            screen.push_back(CellRow::from_wire_row(*w, new_columns));
        else
            screen.push_back(std::move(std::get<CellRow>(out[i])));
    }
    while (screen.size() < new_rows)
        screen.emplace_back(new_columns);
    p.cursor_row = m - first;
    p.cursor_column = column;
}

} // namespace zand::pty
