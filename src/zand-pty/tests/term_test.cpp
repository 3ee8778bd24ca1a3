// The terminal state model, printing and C0 controls, scrolling and erasing.
#include "term_fixture.h"

using namespace zand::pty;
using zand::pty::test::broken_invariant;
using zand::pty::test::Emu;

TEST(TermModel, NewTermAndRows) {
    // A size of zero is raised to one, so there is at least one cell for the cursor to stand on.
    Term t = Term::new_term(0, 0, 10);
    EXPECT_EQ(t.columns, 1u);
    EXPECT_EQ(t.rows, 1u);
    EXPECT_EQ(broken_invariant(t), "");

    Term u = Term::new_term(80, 24, 10);
    EXPECT_TRUE(u.full_redraw);
    EXPECT_EQ(u.modes, 0x100u);
    EXPECT_FALSE(u.tab_stops[0]);
    // Stops are at 8, 16, 24 and so on. Column 0 has none, although 0 is a multiple of 8, and is
    // checked apart above.
    for (size_t c = 1; c < 80; ++c)
        EXPECT_EQ(bool(u.tab_stops[c]), c % 8 == 0) << c;

    // Trailing blanks go; a wrapped row keeps them; a coloured blank is content.
    CellRow row(10);
    TermPen pen;
    row.put_char(0, U'a', pen, false);
    row.put_char(1, U'b', pen, false);
    WireRow w;
    row.to_wire_row(w);
    EXPECT_EQ(w.text, "ab");
    EXPECT_TRUE(w.runs.empty());
    // Now the blanks count: two letters and eight spaces fill the ten columns.
    row.wrapped = true;
    row.to_wire_row(w);
    EXPECT_EQ(w.text, "ab        ");
    CellRow coloured(6, TermColor::palette(4));
    coloured.to_wire_row(w);
    EXPECT_EQ(w.text, "      ");
    ASSERT_EQ(w.runs.size(), 1u);
    EXPECT_EQ(w.runs[0].background, TermColor::palette(4));

    // A wide char is one text char; the next run starts two columns later.
    CellRow wide(10);
    TermPen red;
    red.foreground = TermColor::palette(1);
    // The wide char takes columns 0 and 1, so x stands at column 2 although it is the second char
    // of the text. The run's start counts columns, not chars, and from_wire_row must rebuild the
    // spacer cell from that.
    wide.put_char(0, U'中', pen, true);
    wide.put_char(2, U'x', red, false);
    wide.to_wire_row(w);
    EXPECT_EQ(w.text, "中x");
    ASSERT_EQ(w.runs.size(), 2u);
    EXPECT_EQ(w.runs[1].start_column, 2u);
    EXPECT_EQ(w.runs[1].foreground, TermColor::palette(1));
    CellRow back = CellRow::from_wire_row(w, 10);
    EXPECT_EQ(back.cells, wide.cells);

    // Overwriting either half of a wide char blanks the other, keeping its background.
    CellRow broken(4);
    TermPen bg;
    bg.background = TermColor::palette(2);
    // First the right half is overwritten and the left becomes a blank. Further down the left half
    // at column 2 is overwritten, and the spacer at column 3 must lose its flag.
    broken.put_char(0, U'中', bg, true);
    broken.put_char(1, U'x', pen, false);
    EXPECT_EQ(broken.cells[0].code_point, U' ');
    EXPECT_EQ(broken.cells[0].background, TermColor::palette(2));
    EXPECT_EQ(broken.cells[0].flags, 0);
    broken.put_char(2, U'中', pen, true);
    broken.put_char(2, U'y', pen, false);
    EXPECT_EQ(broken.cells[3].flags, 0);

    // Combining text stops growing at 32 bytes.
    CellRow comb(2);
    comb.put_char(0, U'e', pen, false);
    // U+0301 takes two bytes in UTF-8, so sixteen of the forty marks fit.
    for (int i = 0; i < 40; ++i)
        comb.append_combining(0, U'\u0301');
    // A cell's extra is a one-based index into the row's table, with 0 for none, hence the minus
    // one.
    EXPECT_EQ(comb.extras[comb.cells[0].extra - 1].combining.size(), 32u);

    // Rewriting cells with hyperlinks keeps the extras table bounded.
    CellRow linked(8);
    TermPen link;
    link.hyperlink = 3;
    // Eight cells are written 125 times each. An entry added for each write and never reclaimed
    // would make 1,000, while the limit checked is twice the width. The loop below then makes sure
    // that reclaiming left each cell with its link.
    for (int i = 0; i < 1000; ++i)
        linked.put_char(size_t(i % 8), U'l', link, false);
    EXPECT_LE(linked.extras.size(), 16u);
    for (const TermCell& c : linked.cells)
        EXPECT_EQ(linked.extra_of(c)->hyperlink, 3);
}

TEST(TermModel, HistoryRingAndPercentDecoding) {
    HistoryRing none(0);
    CellRow r(4);
    // With no capacity the row is dropped and the line numbering does not advance either.
    none.push(r);
    EXPECT_EQ(none.size(), 0u);
    EXPECT_EQ(none.first_line(), 0u);
    HistoryRing ring(3);
    for (int i = 0; i < 5; ++i)
        ring.push(r);
    EXPECT_EQ(ring.size(), 3u);
    EXPECT_EQ(ring.first_line(), 2u);
    // Clearing moves the first line number on to 5, past all rows pushed so far, so old numbers
    // are not given out again.
    ring.clear();
    EXPECT_EQ(ring.first_line(), 5u);

    // An incomplete or invalid escape stays as it is, and decoding goes on behind it. A plus sign
    // is not a space, and hex digits may be of either case.
    struct Case {
        std::string in, out;
    } cases[] = {{"", ""},           {"a%20b", "a b"}, {"%2", "%2"},     {"%zz%41", "%zzA"},
                 {"100%", "100%"},  {"a+b", "a+b"},   {"%ff", "\xff"}, {"%4a%4A", "JJ"}};
    for (const Case& c : cases)
        EXPECT_EQ(percent_decode_bytes(c.in), c.out) << c.in;
}

TEST(TermPrint, WrappingWideAndCombining) {
    {
        Emu e(80, 24);
        // Filling the row does not wrap yet: the cursor waits on column 79. The row is marked as
        // wrapped when the next char really goes to the following row.
        e.feed(std::string(80, 'a'));
        EXPECT_EQ(e.cursor_column(), 79u);
        EXPECT_TRUE(e.pending_wrap());
        EXPECT_FALSE(e.screen().rows[0].wrapped);
        e.feed("b");
        EXPECT_TRUE(e.screen().rows[0].wrapped);
        EXPECT_EQ(e.row(1), "b");
        EXPECT_EQ(e.cursor_column(), 1u);
    }
    {
        Emu e(80, 24);
        e.feed("\x1b[?7l").feed(std::string(80, 'a') + "z");
        EXPECT_EQ(e.cell(0, 79).code_point, U'z');
        EXPECT_EQ(e.cursor_row(), 0u);
        // Switching autowrap back on drops the stale pending wrap.
        e.feed("\x1b[?7hq");
        EXPECT_EQ(e.cursor_row(), 0u);
        EXPECT_EQ(e.cell(0, 79).code_point, U'q');
    }
    {
        Emu e(80, 24);
        // One column is left, too narrow for the char, so it starts on the next row. The unused
        // cell is flagged, which lets readers of the row tell it from a typed space.
        e.feed(std::string(79, 'a') + "中");
        EXPECT_TRUE(e.cell(0, 79).flags & attr::WRAP_GAP);
        EXPECT_TRUE(e.screen().rows[0].wrapped);
        EXPECT_EQ(e.cell(1, 0).code_point, U'中');
        EXPECT_EQ(e.cursor_column(), 2u);
        WireRow w;
        e.screen().rows[0].to_wire_row(w);
        EXPECT_EQ(w.runs.back().flags, attr::WRAP_GAP);
    }
    {
        Emu e(80, 24);
        // Without autowrap the char moves back one column instead and takes columns 78 and 79.
        e.feed("\x1b[?7l").feed(std::string(79, 'a') + "中");
        EXPECT_EQ(e.cell(0, 78).code_point, U'中');
        EXPECT_TRUE(e.cell(0, 79).flags & attr::SPACER);
    }
    {
        Emu e(80, 24);
        e.feed(std::string(80, 'a') + "\xCC\x81"); // combining acute under the pending-wrap cursor
        EXPECT_EQ(e.row(0), std::string(79, 'a') + "a\xCC\x81");
        Emu f(80, 24);
        // There is no char to the left for the mark to join, so it is dropped.
        f.feed("\xCC\x81x");
        EXPECT_EQ(f.row(0), "x");
        Emu g(80, 24);
        // The cell just before the cursor is the spacer, but the mark has to go to the char
        // itself.
        g.feed("中\xCC\x81");
        EXPECT_EQ(g.row(0), "中\xCC\x81");
    }
    {
        Emu e(80, 24);
        // SO switches to G1, still ASCII, so the second q is plain. Once G1 is line drawing too,
        // the q's before and after SI both become lines.
        e.feed("\x1b(0q\x0eq\x1b)0q\x0fq\x1b(Bq");
        EXPECT_EQ(e.row(0), "\u2500q\u2500\u2500q");
        Emu one(1, 3);
        // A wide char can never fit into one column, so nothing is printed and the cursor stays.
        one.feed("中");
        EXPECT_EQ(one.row(0), "");
        EXPECT_EQ(one.cursor_column(), 0u);
    }
    {
        Emu e(6, 2);
        // Insert mode moves the rest of the row right from column 2, and the f falls off the end.
        e.feed("abcdef\r\x1b[3G\x1b[4hX");
        EXPECT_EQ(e.row(0), "abXcde");
    }
}

TEST(TermControls, C0Table) {
    Emu e(80, 24);
    e.feed("ab\x08\x08\x08");
    EXPECT_EQ(e.cursor_column(), 0u);
    // Column 75 is index 74, past the last stop at 72, so the tab ends in the last column.
    e.feed("\x1b[75G\t");
    EXPECT_EQ(e.cursor_column(), 79u);
    e.feed("\r\t");
    EXPECT_EQ(e.cursor_column(), 8u);
    e.feed("\x07");
    ASSERT_EQ(e.term.events.size(), 1u);
    EXPECT_EQ(e.term.events[0], TerminalEvent{TerminalEvent::Bell{}});
    // Vertical tab and form feed act like a line feed. Without mode 20 the column is kept, with it
    // a line feed also returns to column 0.
    e.feed("\n\x0b\x0c");
    EXPECT_EQ(e.cursor_row(), 3u);
    EXPECT_EQ(e.cursor_column(), 8u);
    e.feed("\x1b[20h\n");
    EXPECT_EQ(e.cursor_column(), 0u);
    // A line feed below the region on the last row stays.
    Emu f(10, 5);
    f.feed("\x1b[1;3r\x1b[5;1H\n\n");
    EXPECT_EQ(f.cursor_row(), 4u);
}

TEST(TermScroll, CountsDirtyRowsAndHistory) {
    Emu e(80, 24);
    // From the last row each line feed scrolls by one. The recorded changes are cleared first so
    // that the counts below start at zero.
    e.feed("\x1b[24;1H");
    e.term.clear_changes();
    e.feed(std::string(23, '\n'));
    EXPECT_EQ(e.term.scroll_count, 23u);
    EXPECT_EQ(e.term.history.size(), 23u);
    EXPECT_FALSE(e.term.full_redraw);
    // With 24 lines scrolled none of the old rows is left on the screen, so a full redraw replaces
    // the scroll count.
    e.feed("\n");
    EXPECT_TRUE(e.term.full_redraw);
    e.feed("\n\n");
    EXPECT_EQ(e.term.history.size(), 26u);

    Emu five(80, 24);
    five.feed("\x1b[24;1H");
    five.term.clear_changes();
    five.feed("\n\n\n\n\n");
    // The rows that moved up are covered by the scroll count, so just the five new ones, 19 to 23,
    // are dirty.
    EXPECT_EQ(five.term.scroll_count, 5u);
    for (size_t r = 0; r < 24; ++r)
        EXPECT_EQ(bool(five.term.dirty[r]), r >= 19) << r;

    // A region from row 0 that ends above the last row still feeds history.
    Emu status(80, 24);
    status.feed("\x1b[24;1Hstatus\x1b[1;21r\x1b[21;1H");
    status.term.clear_changes();
    status.feed("\n\n");
    EXPECT_EQ(status.term.history.size(), 2u);
    EXPECT_EQ(status.row(23), "status");
    // The rows below the region did not move, so this cannot be told as a scroll of the screen.
    // The region's 21 rows are marked dirty instead.
    EXPECT_EQ(status.term.scroll_count, 0u);
    for (size_t r = 0; r < 24; ++r)
        EXPECT_EQ(bool(status.term.dirty[r]), r <= 20) << r;

    Emu lower(80, 24);
    // This region starts at row 3, and what scrolls out of it is lost instead of going to history.
    lower.feed("\x1b[3;21r\x1b[21;1H\n\n");
    EXPECT_EQ(lower.term.history.size(), 0u);

    Emu alt(80, 24);
    alt.feed("\x1b[?1049h\x1b[24;1H\n\n\n");
    EXPECT_EQ(alt.term.history.size(), 0u);
}

TEST(TermEditing, LinesCellsAndErasing) {
    Emu e(10, 6);
    e.feed("\x1b[2;5r\x1b[1;1H\x1b[2L");
    EXPECT_EQ(e.cursor_column(), 0u);
    EXPECT_EQ(e.cursor_row(), 0u); // outside the region: nothing, not even a move

    Emu del(10, 2);
    // The wide char is at columns 2 and 3 and the cut takes 3 to 5, so e moves to column 3 behind
    // the blanked column 2.
    del.feed("ab中cde\x1b[1;4H\x1b[3P"); // the span starts on a spacer: its first half goes blank
    EXPECT_EQ(del.row(0), "ab e");
    Emu del2(10, 2);
    del2.feed("a中bcd\x1b[1;1H\x1b[2P"); // the span ends on the first half: its spacer is cut
    EXPECT_EQ(del2.row(0), " bcd");
    Emu ins(10, 2);
    // The insertion splits the wide char. Both halves become blanks, which with the two new cells
    // makes four between a and b.
    ins.feed("a中b\x1b[1;3H\x1b[2@");
    EXPECT_EQ(ins.row(0), "a    b");
    EXPECT_EQ(broken_invariant(ins.term), "");

    Emu el(10, 3);
    // Erasing to the end of the row breaks its link to the next row, while erasing from the start,
    // as below, keeps it.
    el.feed(std::string(10, 'x') + "y\x1b[1;10H\x1b[K");
    EXPECT_FALSE(el.screen().rows[0].wrapped);
    Emu el1(10, 3);
    el1.feed(std::string(10, 'x') + "y\x1b[1;5H\x1b[1K");
    EXPECT_TRUE(el1.screen().rows[0].wrapped);
    EXPECT_EQ(el1.row(0), "     xxxxx");

    Emu ed(10, 3);
    // Row 24 is cut to the last row, so the three line feeds scroll and leave something in history
    // for the later clear.
    ed.feed("\x1b[3;1Hxx\x1b[24;1H\n\n\n");
    ed.feed("\x1b[44m\x1b[2J");
    WireRow w;
    ed.screen().rows[0].to_wire_row(w);
    EXPECT_EQ(w.text, "          "); // coloured blanks are kept
    ed.term.clear_changes();
    ed.feed("\x1b[3J");
    EXPECT_EQ(ed.term.history.size(), 0u);
    EXPECT_TRUE(ed.term.full_redraw);
    EXPECT_TRUE(ed.term.history_reset);
    EXPECT_TRUE(ed.term.blocks_changed);

    Emu ech(10, 2);
    // The three cells are blanked in place: e and f do not move, and neither does the cursor.
    ech.feed("abcdef\x1b[1;2H\x1b[3X");
    EXPECT_EQ(ech.row(0), "a   ef");
    EXPECT_EQ(ech.cursor_column(), 1u);
}
