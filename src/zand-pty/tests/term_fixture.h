/*
 * Drives a Term the way its real input does, as bytes through a VtParser, and reads the active
 * screen back for assertions. Parser and Term live together for the whole test, so a sequence cut
 * between two feeds continues where it stopped. The invariant check covers both screens and the
 * history limit, whichever screen is active. It compares sizes first, then walks the cells, and
 * stops at the first mismatch, so an empty string means that all its checks passed.
 */
#pragma once
// A Term fed through its own VtParser, with helpers to read it back.
#include "zand-pty/term.h"
#include "zand-pty/vt_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zand::pty::test {

struct Emu {
    VtParser parser;
    Term term;
    Emu(size_t columns = 80, size_t rows = 24, size_t scrollback = 1000)
        : term(Term::new_term(columns, rows, scrollback)) {}
    Emu& feed(std::string_view bytes) {
        parser.advance(term, bytes);
        return *this;
    }
    const TermScreen& screen() const { return term.active_screen(); }
    // A screen row's text without trailing blanks, as the editor gets it.
    std::string row(size_t r) const {
        // A wrapped row keeps its trailing blanks, so its text can run to the full width.
        WireRow w;
        screen().rows[r].to_wire_row(w);
        return w.text;
    }
    const TermCell& cell(size_t r, size_t c) const { return screen().rows[r].cells[c]; }
    size_t cursor_row() const { return screen().cursor_row; }
    size_t cursor_column() const { return screen().cursor_column; }
    bool pending_wrap() const { return screen().pending_wrap; }
    // Leaves the Term's buffer empty, so the next call returns only newer replies.
    std::string take_replies() { return std::exchange(term.replies, std::string()); }
};

// Checks the invariants every operation keeps; returns a description of the
// first broken one, or an empty string.
inline std::string broken_invariant(const Term& t) {
    if (t.columns == 0 || t.rows == 0) return "empty size";
    if (t.dirty.size() != t.rows) return "dirty vector size";
    if (t.tab_stops.size() != t.columns) return "tab stop vector size";
    // scroll_bottom is exclusive: it may equal rows, and the region holds at least one row.
    if (!(t.scroll_top < t.scroll_bottom && t.scroll_bottom <= t.rows)) return "scroll region";
    if (t.history.size() > t.history.limit()) return "history over its limit";
    for (const TermScreen* s : {&t.primary, &t.alternate}) {
        if (s->rows.size() != t.rows) return "row count";
        // Also holds with a wrap pending: the cursor then waits on the last column, not one past
        // it.
        if (s->cursor_row >= t.rows || s->cursor_column >= t.columns) return "cursor outside the screen";
        if (s->keyboard_flags.size() > Term::MAX_KEYBOARD_FLAGS) return "keyboard stack";
        for (size_t r = 0; r < s->rows.size(); ++r) {
            const CellRow& row = s->rows[r];
            if (row.cells.size() != t.columns) return "cells in row " + std::to_string(r);
            if (row.extras.size() > CellRow::MAX_EXTRAS) return "extras";
            for (size_t c = 0; c < row.cells.size(); ++c) {
                uint16_t f = row.cells[c].flags;
                bool wide = f & attr::WIDE, spacer = f & attr::SPACER;
                if (wide && (c + 1 >= row.cells.size() || !(row.cells[c + 1].flags & attr::SPACER)))
                    return "lone wide cell at " + std::to_string(r) + "," + std::to_string(c);
                if (spacer && (c == 0 || !(row.cells[c - 1].flags & attr::WIDE)))
                    return "lone spacer at " + std::to_string(r) + "," + std::to_string(c);
                // extra counts from 1 and 0 means none, so with two extras the values 0, 1 and 2
                // are valid.
                if (row.cells[c].extra > row.extras.size()) return "dangling extra";
            }
            // The row keeps where its blank tail begins; every write must move it.
            size_t end = row.cells.size();
            while (end > 0 && row.cells[end - 1].is_blank())
                --end;
            if (row.content_end() != end) return "content end of row " + std::to_string(r);
        }
    }
    return {};
}

} // namespace zand::pty::test
