// Resize and reflow, and bytes from anywhere reaching a Term.
#include "term_fixture.h"

#include <random>

using namespace zand::pty;
using zand::pty::test::broken_invariant;
using zand::pty::test::Emu;

namespace {

// Every logical line of history and screen (rows joined by their wrapped
// flags), trailing blanks dropped.
std::vector<std::string> logical_lines(const Term& t) {
    // cur is carried from the history into the screen, because a line may start in one and end in
    // the other.
    std::vector<std::string> lines;
    std::string cur;
    auto add = [&](const WireRow& w) {
        cur += w.text;
        // A wrap gap is the last cell of its row, not text.
        if (w.wrapped && !w.runs.empty() && (w.runs.back().flags & attr::WRAP_GAP)) cur.pop_back();
        // Spaces are trimmed only where the line ends; at the end of a wrapped row they lie in the
        // middle of the line and count as text.
        if (!w.wrapped) {
            while (!cur.empty() && cur.back() == ' ')
                cur.pop_back();
            lines.push_back(cur);
            cur.clear();
        }
    };
    for (size_t i = 0; i < t.history.size(); ++i)
        add(t.history[i]);
    for (const CellRow& r : t.primary.rows) {
        WireRow w;
        r.to_wire_row(w);
        add(w);
    }
    // A last row that is still marked wrapped leaves its line open, and its text must not be lost.
    // Empty lines at the end are then dropped, since their number depends on the screen's height.
    if (!cur.empty()) lines.push_back(cur);
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

// Columns come before rows, and the pixel sizes are left at 0.
TerminalSize size_of(size_t columns, size_t rows) {
    return {uint16_t(columns), uint16_t(rows), 0, 0};
}

} // namespace

TEST(TermResize, HeightChangesAnchorTheBottom) {
    // A resize to the same cell size stores the new pixel size but asks for no redraw.
    Emu same(80, 24);
    same.term.clear_changes();
    same.term.resize({80, 24, 640, 480});
    EXPECT_FALSE(same.term.full_redraw);
    EXPECT_EQ(same.term.pixel_width, 640);

    auto filled = [] {
        auto e = std::make_unique<Emu>(80, 24, 1000);
        // No line break follows the last line, so 124 lines leave the cursor on the bottom row of
        // 24 and exactly 100 rows in the history.
        for (int i = 0; i < 124; ++i)
            e->feed((i ? "\r\n" : "") + std::string("line ") + std::to_string(i));
        return e;
    };
    auto e = filled();
    ASSERT_EQ(e->term.history.size(), 100u);
    ASSERT_EQ(e->cursor_row(), 23u);
    e->term.resize(size_of(80, 10));
    EXPECT_EQ(e->term.history.size(), 114u);
    EXPECT_EQ(e->cursor_row(), 9u);
    EXPECT_EQ(e->row(9), "line 123");
    EXPECT_EQ(e->row(0), "line 114");
    EXPECT_FALSE(e->term.history_reset);

    auto g = filled();
    // Growing by 16 rows takes them back from the history: 100 - 16 = 84, and the cursor moves
    // down from row 23 to 39.
    g->term.resize(size_of(80, 40));
    EXPECT_EQ(g->term.history.size(), 84u);
    EXPECT_EQ(g->cursor_row(), 39u);
    EXPECT_EQ(g->row(0), "line 84");

    // With only empty rows below the cursor, shrinking drops those instead of pushing the prompt
    // into the history, and growing finds no history to pull back.
    Emu fresh(80, 24);
    fresh.feed("$ ");
    fresh.term.resize(size_of(80, 10));
    EXPECT_EQ(fresh.row(0), "$");
    fresh.term.resize(size_of(80, 30));
    EXPECT_EQ(fresh.row(0), "$");
    EXPECT_EQ(fresh.cursor_row(), 0u);

    // Cursor on row 5, rows below empty: 4 rows come back from history.
    auto h = filled();
    // CUP counts from 1, so this is row 5. Rows 0 to 5 fill six of the ten new rows, which leaves
    // room for four.
    h->feed("\x1b[6;1H\x1b[J");
    h->term.resize(size_of(80, 10));
    EXPECT_EQ(h->cursor_row(), 9u);
    EXPECT_EQ(h->term.history.size(), 96u);
}

TEST(TermResize, ReflowRewrapsLinesAndCursor) {
    Emu e(80, 24);
    // The cursor sits 100 cells into the line. At 100 columns that is row 1, column 0; at 40
    // columns it is 2 * 40 + 20, so row 2, column 20.
    e.feed(std::string(80, 'a') + std::string(20, 'b'));
    e.term.resize(size_of(100, 24));
    EXPECT_EQ(e.row(0), std::string(80, 'a') + std::string(20, 'b'));
    // The row is exactly full and the cursor had no pending wrap: it follows
    // onto a new empty row.
    EXPECT_TRUE(e.screen().rows[0].wrapped);
    EXPECT_EQ(e.cursor_row(), 1u);
    EXPECT_EQ(e.cursor_column(), 0u);
    EXPECT_TRUE(e.term.history_reset);
    e.term.resize(size_of(40, 24));
    EXPECT_EQ(e.row(0), std::string(40, 'a'));
    EXPECT_EQ(e.row(1), std::string(40, 'a'));
    EXPECT_EQ(e.row(2), std::string(20, 'b'));
    EXPECT_EQ(e.cursor_row(), 2u);
    EXPECT_EQ(e.cursor_column(), 20u);

    // A pending wrap also stands for a position after the 80th cell. At 100 columns that cell
    // exists, so the cursor moves to column 80 and the flag is cleared. At 40 columns the text
    // ends exactly at a row's edge, so the cursor stays on the last cell and the wrap stays
    // pending.
    Emu pw(80, 24);
    pw.feed(std::string(80, 'x'));
    ASSERT_TRUE(pw.pending_wrap());
    pw.term.resize(size_of(100, 24));
    EXPECT_EQ(pw.cursor_column(), 80u);
    EXPECT_FALSE(pw.pending_wrap());
    Emu pn(80, 24);
    pn.feed(std::string(80, 'x'));
    pn.term.resize(size_of(40, 24));
    EXPECT_EQ(pn.cursor_row(), 1u);
    EXPECT_EQ(pn.cursor_column(), 39u);
    EXPECT_TRUE(pn.pending_wrap());

    Emu exact(80, 24);
    exact.feed(std::string(40, 'y'));
    exact.term.resize(size_of(40, 24));
    EXPECT_EQ(exact.row(0), std::string(40, 'y'));
    EXPECT_TRUE(exact.screen().rows[0].wrapped);
    EXPECT_EQ(exact.cursor_row(), 1u);
    EXPECT_EQ(exact.cursor_column(), 0u);

    // The wide char takes columns 8 and 9. At 9 columns only one cell is left after the letters,
    // so it moves to the next row whole and the spare cell is flagged as a gap.
    Emu wide(10, 4);
    wide.feed("abcdefgh中");
    wide.term.resize(size_of(9, 4));
    EXPECT_TRUE(wide.cell(0, 8).flags & attr::WRAP_GAP);
    EXPECT_EQ(wide.cell(1, 0).code_point, U'中');
    EXPECT_EQ(broken_invariant(wide.term), "");

    // The stop at column 8 is cleared by hand and must stay cleared, while the columns added by
    // the resize get the default stops, one every eight.
    Emu tabs(16, 2);
    tabs.feed("\x1b[1;9H\x1b[g");
    tabs.term.resize(size_of(40, 2));
    EXPECT_FALSE(tabs.term.tab_stops[8]);
    EXPECT_TRUE(tabs.term.tab_stops[16]);
    EXPECT_TRUE(tabs.term.tab_stops[32]);

    // The alternate screen is cut, not rewrapped: the 40 chars lost at the narrow width don't
    // return when it widens.
    Emu alt(80, 4);
    alt.feed("\x1b[?1049h" + std::string(80, 'z'));
    alt.term.resize(size_of(40, 4));
    alt.term.resize(size_of(80, 4));
    EXPECT_EQ(alt.row(0), std::string(40, 'z'));

    // A history row that fits stays as it is; a wrapped one is rewrapped.
    Emu hist(20, 2, 100);
    hist.feed("short\r\n" + std::string(30, 'w') + "\r\nlast\r\n");
    hist.term.resize(size_of(10, 2));
    std::vector<std::string> want = {"short", std::string(30, 'w'), "last"};
    EXPECT_EQ(logical_lines(hist.term), want);
}

TEST(TermResize, PromptRedrawErasesTheOldPrompt) {
    // The prompt starts on row 10. Its first line is 47 chars, so at 40 columns it fills rows 10
    // and 11 and "> " lands on row 12.
    auto at_prompt = [](bool announce, bool command_started) {
        auto e = std::make_unique<Emu>(40, 24);
        e->feed("\x1b[11;1H");
        e->feed(announce ? "\x1b]133;A;redraw=1\x07" : "\x1b]133;A\x07");
        e->feed("prompt " + std::string(40, 'p') + "\r\n> ");
        if (command_started) e->feed("\x1b]133;C\x07");
        e->term.resize(size_of(60, 24));
        return e;
    };
    auto erased = at_prompt(true, false);
    for (size_t r = 10; r < 24; ++r)
        EXPECT_EQ(erased->row(r), "") << r;
    // The prompt's text goes but its mark stays on the first row. At 60 columns the 47 chars would
    // fit on one row and pull the cursor up to row 11; it stays on 12 because the blanked rows
    // have nothing left to join.
    EXPECT_EQ(erased->screen().rows[10].marks, mark::A);
    EXPECT_EQ(erased->cursor_row(), 12u);
    // Without redraw=1, or once 133;C has reported that the command started, the prompt is
    // ordinary text and is rewrapped onto a single row.
    auto kept = at_prompt(false, false);
    EXPECT_EQ(kept->row(10), "prompt " + std::string(40, 'p'));
    auto started = at_prompt(true, true);
    EXPECT_EQ(started->row(10), "prompt " + std::string(40, 'p'));
}

TEST(TermResize, RandomResizesKeepInvariants) {
    std::mt19937 rng(124);
    const char* pieces[] = {"word ", "中文", "\xF0\x9F\x98\x80", "\r\n", "\x1b[1;31m", "\x1b[0m", "e\xCC\x81",
                            "\x1b]8;;http://x\x07", "\x1b]8;;\x07", "\x1b[?1049h", "\x1b[?1049l", "\x1b[5A",
                            "\x1b[K", "\t", "\x1b[2;3r", "\x1b[r", "\x1b" "7", "\x1b" "8", "\x1b]133;A;redraw=1\x07"};
    for (int round = 0; round < 30; ++round) {
        // Sizes go down to one column and one row, where a wide char has no room, and the
        // scrollback may be 0.
        Emu e(1 + rng() % 60, 1 + rng() % 20, rng() % 50);
        for (int step = 0; step < 60; ++step) {
            for (int k = 0; k < 20; ++k)
                e.feed(pieces[rng() % std::size(pieces)]);
            e.term.resize(size_of(1 + rng() % 60, 1 + rng() % 20));
            ASSERT_EQ(broken_invariant(e.term), "") << "round " << round << " step " << step;
            // broken_invariant doesn't look at the saved cursor, yet a later ESC 8 restores it, so
            // a resize must keep it inside the new screen.
            if (e.term.primary.saved) {
                EXPECT_LT(e.term.primary.saved->row, e.term.rows);
                EXPECT_LT(e.term.primary.saved->column, e.term.columns);
            }
        }
    }
}

TEST(TermResize, WideAndBackKeepsTheText) {
    Emu e(80, 24, 40000);
    std::mt19937 rng(80);
    // A line is at most about 210 cells, three rows at 80 columns, so 10000 lines stay under the
    // 40000-row scrollback and none is dropped. The number in front makes a lost or swapped line
    // show up, and the wide chars bring in wrap gaps.
    for (int i = 0; i < 10000; ++i) {
        std::string line = std::to_string(i) + ":";
        size_t n = rng() % 200;
        for (size_t k = 0; k < n; ++k)
            line += char('a' + rng() % 26);
        if (i % 7 == 0) line += "中文字";
        e.feed(line + "\r\n");
    }
    // One row per line would leave only 10001 - 24 = 9977 rows here, so this also shows that lines
    // did wrap.
    ASSERT_GE(e.term.history.size(), 10000u);
    std::vector<std::string> before = logical_lines(e.term);
    e.term.resize(size_of(120, 24));
    EXPECT_EQ(logical_lines(e.term), before);
    e.term.resize(size_of(80, 24));
    EXPECT_EQ(logical_lines(e.term), before);
    EXPECT_EQ(broken_invariant(e.term), "");
}

TEST(TermFuzz, AnyBytesReachTheTerm) {
    // Fixed-seed streams of sequence fragments and random bytes; under ASan
    // this proves no stray access, and the bounds keep memory in check.
    std::mt19937 rng(2026);
    const char* pieces[] = {"\x1b[", "\x1b]", "\x1bP", "\x1b", "\x07", ";", ":", "?", ">", "$", " ", "!", "1", "9",
                            "65535", "999999", "m", "H", "J", "K", "L", "M", "P", "@", "X", "b", "r", "h", "l", "q",
                            "u", "t", "n", "c", "\x1b\\", "\r\n", "中", "\xCC\x81", "\xF0\x9F", "\xFF", "0;",
                            "4;1;?", "52;c;aGk=", "8;;u", "133;A", "133;C;nonce=x", "7;file://h/%41", "\x18", "\x0e",
                            "\x1b#8", "\x1b" "c", "\x1b(0", "1049", "1047", "47", "2026"};
    size_t total_replies = 0;
    for (int round = 0; round < 40; ++round) {
        Emu e(1 + rng() % 100, 1 + rng() % 40, rng() % 200);
        e.term.palette = std::array<Rgb, 19>{};
        for (int chunk = 0; chunk < 200; ++chunk) {
            std::string s;
            for (int k = 0; k < 40; ++k) {
                // One piece in four is a raw byte of any value. The rest are fragments, so that
                // complete sequences form often enough to get past the parser.
                if (rng() % 4 == 0)
                    s.push_back(char(rng()));
                else
                    s += pieces[rng() % std::size(pieces)];
            }
            e.feed(s);
            // Replies and events are drained after each chunk, or they would pile up over the 200
            // chunks of a round.
            total_replies += e.take_replies().size();
            e.term.events.clear();
            if (chunk % 50 == 0) e.term.resize(size_of(1 + rng() % 100, 1 + rng() % 40));
        }
        ASSERT_EQ(broken_invariant(e.term), "") << "round " << round;
        // Checks capacity, the memory really held, rather than size; a string that grows by
        // doubling can reserve up to about twice its limit.
        EXPECT_LE(e.term.dcs_data.capacity(), 2 * Term::MAX_DCS_DATA);
        EXPECT_LE(e.term.hyperlink_bytes, Term::MAX_HYPERLINK_BYTES);
    }
    // Shows that some fragments did join into queries the Term answered; without it the test could
    // pass on input that was all ignored.
    EXPECT_GT(total_replies, 0u);
}
