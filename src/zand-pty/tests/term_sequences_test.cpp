// CSI dispatch and SGR, ESC, DCS and OSC handling, shell-integration marks.
#include "term_fixture.h"

using namespace zand::pty;
using zand::pty::test::Emu;

namespace {

// Slots 0 to 2 hold foreground, background and cursor, and slots 3 to 18 the sixteen ANSI colours.
// The OSC test depends on this order: OSC 10 must answer slot 0, OSC 11 slot 1, and OSC 4 index 5
// slot 8.
std::array<Rgb, 19> test_palette() {
    std::array<Rgb, 19> p{};
    p[0] = {0xAB, 0xCD, 0xEF}; // foreground
    p[1] = {0x10, 0x20, 0x30}; // background
    p[2] = {1, 2, 3};          // cursor
    // ANSI colour i is the grey (i, i, i), so a reply shows which entry was read: index 5 comes
    // back as rgb:0505/0505/0505.
    for (uint8_t i = 0; i < 16; ++i)
        p[3 + i] = {i, i, i};
    return p;
}

} // namespace

TEST(TermCsi, CursorMotionAndRegion) {
    Emu e(80, 24);
    // A count of 0 means 1. Row 10 is index 9, and the move up by one ends at index 8.
    e.feed("\x1b[10;1H\x1b[0A");
    EXPECT_EQ(e.cursor_row(), 8u);
    // Setting the region homes the cursor, so the test moves it to row 5 (index 4) afterwards.
    // That is the region's first row, where moving up must do nothing.
    e.feed("\x1b[5;10r\x1b[5;1H\x1b[A");
    EXPECT_EQ(e.cursor_row(), 4u); // the region's top stops it
    e.feed("\x1b[3;1H\x1b[99A");
    EXPECT_EQ(e.cursor_row(), 0u); // above the region nothing stops it
    e.feed("\x1b[5;5r\x1b[2;3H");
    EXPECT_EQ(e.term.scroll_top, 4u); // 5;5 is ignored
    // Without parameters the region is the whole screen again. scroll_bottom is exclusive, 24 for
    // rows 0 to 23, and the cursor goes home from the row 1 that the previous feed left it on.
    e.feed("\x1b[r");
    EXPECT_EQ(e.term.scroll_top, 0u);
    EXPECT_EQ(e.term.scroll_bottom, 24u);
    EXPECT_EQ(e.cursor_row(), 0u);

    Emu o(80, 24);
    // In origin mode positions count from the region's top, both when set and when reported. 1;1
    // is screen row index 4, yet the report says 1;1.
    o.feed("\x1b[5;10r\x1b[?6h\x1b[1;1H\x1b[6n");
    EXPECT_EQ(o.cursor_row(), 4u);
    EXPECT_EQ(o.take_replies(), "\x1b[1;1R");
    // Row 20 lies beyond the region, so the cursor stops on its last row, index 9. The report
    // counts from index 4: 9 - 4 + 1 = 6.
    o.feed("\x1b[20H\x1b[6n");
    EXPECT_EQ(o.cursor_row(), 9u);
    EXPECT_EQ(o.take_replies(), "\x1b[6;1R");

    Emu last(80, 24);
    // Reports are one-based, and the private form ?6n gets its reply with the question mark too.
    last.feed("\x1b[24;80H\x1b[6n\x1b[?6n");
    EXPECT_EQ(last.take_replies(), "\x1b[24;80R\x1b[?24;80R");

    Emu big(80, 24);
    big.feed("\x1b[65535;65535H");
    EXPECT_EQ(big.cursor_row(), 23u);
    EXPECT_EQ(big.cursor_column(), 79u);
    // Huge counts go through the relative moves, the absolute moves and the tab moves in both
    // directions. No exact position is expected here, just that the cursor and the rest of the
    // state stay consistent.
    big.feed("\x1b[65535B\x1b[65535C\x1b[65535D\x1b[65535E\x1b[65535F\x1b[65535G\x1b[65535d\x1b[65535I\x1b[65535Z");
    EXPECT_EQ(zand::pty::test::broken_invariant(big.term), "");
}

TEST(TermCsi, Reports) {
    Emu e(100, 30);
    // The last two numbers are the pixel width and height. They give cells of 800 / 100 = 8 by 600
    // / 30 = 20 pixels, which the 16t reply states height first: 6;20;8.
    e.term.resize({100, 30, 800, 600});
    // In the mode reports 1 means set, 2 reset and 0 not recognised. Mode 1048 thus answers 0,
    // while 47 answers 1 when the alternate screen was entered through 1049. A query without a
    // number is answered as mode 0.
    struct Case {
        std::string in, reply;
    } cases[] = {
        {"\x1b[c", "\x1b[?62;22c"},
        {"\x1b[0c", "\x1b[?62;22c"},
        {"\x1b[1c", ""},
        {"\x1b[>c", "\x1b[>1;10;0c"},
        {"\x1b[>1c", ""},
        {"\x1b[>q", "\x1bP>|zand 0.1.452\x1b\\"},
        {"\x1b[>0q", "\x1bP>|zand 0.1.452\x1b\\"},
        {"\x1b[5n", "\x1b[0n"},
        {"\x1b[n", ""},
        {"\x1b[14t", "\x1b[4;600;800t"},
        {"\x1b[16t", "\x1b[6;20;8t"},
        {"\x1b[18t", "\x1b[8;30;100t"},
        {"\x1b[?2004$p", "\x1b[?2004;2$y"},
        {"\x1b[?2004h\x1b[?2004$p", "\x1b[?2004;1$y"},
        {"\x1b[?1048$p", "\x1b[?1048;0$y"},
        {"\x1b[?7$p", "\x1b[?7;1$y"},
        {"\x1b[?$p", "\x1b[?0;0$y"},
        {"\x1b[?1049h\x1b[?47$p\x1b[?1049l", "\x1b[?47;1$y"},
        {"\x1b[20$p\x1b[4h\x1b[4$p\x1b[4l\x1b[9$p", "\x1b[20;2$y\x1b[4;1$y\x1b[9;0$y"},
        {"\x1b[?u", "\x1b[?0u"},
    };
    // One emulator runs through all cases, so modes carry over. The case that expects ?2004 to be
    // reset must stay ahead of the one that sets it. Cases with an empty reply check that nothing
    // at all is sent.
    for (const Case& c : cases) {
        e.feed(c.in);
        EXPECT_EQ(e.take_replies(), c.reply) << testing::PrintToString(c.in);
    }
}

TEST(TermCsi, KeyboardFlagStacks) {
    Emu e(80, 24);
    e.feed("\x1b[>u\x1b[?u");
    EXPECT_EQ(e.take_replies(), "\x1b[?0u");
    // Of the pushed value 31 just bit 0 is kept, so the query answers 1.
    e.feed("\x1b[>31u\x1b[?u");
    EXPECT_EQ(e.take_replies(), "\x1b[?1u");
    // Two entries are on the stack already, and seventeen more would make 19. The size must stop
    // at 16.
    for (int i = 0; i < 17; ++i)
        e.feed("\x1b[>1u");
    EXPECT_EQ(e.screen().keyboard_flags.size(), 16u);
    // Popping more entries than there are empties the stack instead of failing.
    e.feed("\x1b[<100u");
    EXPECT_TRUE(e.screen().keyboard_flags.empty());
    // Mode 3 clears the given bits. On an empty stack this still creates an entry, with value 0.
    e.feed("\x1b[=1;3u");
    EXPECT_EQ(e.screen().keyboard_flags, std::vector<uint8_t>{0});
    // Mode 2 adds the given bits to the top entry: 0 becomes 1, and the stack does not grow.
    e.feed("\x1b[=1;2u");
    EXPECT_EQ(e.screen().keyboard_flags, std::vector<uint8_t>{1});
    e.feed("\x1b[?1049h");
    EXPECT_TRUE(e.screen().keyboard_flags.empty()); // each screen has its own stack
    e.feed("\x1b[?1049l");
    EXPECT_EQ(e.screen().keyboard_flags, std::vector<uint8_t>{1});
}

TEST(TermCsi, SgrTable) {
    struct Case {
        std::string in;
        TermPen pen;
    };
    auto pen = [](TermColor fg, TermColor bg, TermColor ul, uint16_t flags) { return TermPen{fg, bg, ul, flags, 0}; };
    // Colour values above 255 are cut to 255, and an incomplete colour such as 38;5 changes
    // nothing. The underline style sits from bit 12 up: style 3 is 0x3000, and the unknown style 9
    // falls back to single, 0x1000. SGR 21 is style 2, so the long attribute list gives 0x2000
    // plus seven low bits, 0x207F. Bright colours start at palette index 8, which makes 93 index
    // 11 and 104 index 12.
    Case cases[] = {
        {"\x1b[38;2;300;0;0m", pen(TermColor::rgb(255, 0, 0), {}, {}, 0)},
        {"\x1b[38:2::10:20:30m", pen(TermColor::rgb(10, 20, 30), {}, {}, 0)},
        {"\x1b[38:2:10:20:30m", pen(TermColor::rgb(10, 20, 30), {}, {}, 0)},
        {"\x1b[38;5m", pen({}, {}, {}, 0)},
        {"\x1b[38;5;300;1m", pen(TermColor::palette(255), {}, {}, attr::BOLD)},
        {"\x1b[48:5:17m\x1b[58;5;3m", pen({}, TermColor::palette(17), TermColor::palette(3), 0)},
        {"\x1b[4:3m", pen({}, {}, {}, 0x3000)},
        {"\x1b[4:9m", pen({}, {}, {}, 0x1000)},
        {"\x1b[4m\x1b[4:0m", pen({}, {}, {}, 0)},
        {"\x1b[1;2;3;5;7;8;9;21m", pen({}, {}, {}, 0x207F)},
        {"\x1b[1;2;22m", pen({}, {}, {}, 0)},
        {"\x1b[31;42;93;104m", pen(TermColor::palette(11), TermColor::palette(12), {}, 0)},
        {"\x1b[31;39;41;49;58:5:1;59m", pen({}, {}, {}, 0)},
        {"\x1b[1;31m\x1b[m", pen({}, {}, {}, 0)},
        {"\x1b[53;60;73m", pen({}, {}, {}, 0)},
    };
    for (const Case& c : cases) {
        // A new emulator for each case, since the expected value is the whole pen and attributes
        // left by an earlier case would show up in it.
        Emu e;
        e.feed(c.in);
        EXPECT_EQ(e.term.pen, c.pen) << testing::PrintToString(c.in);
    }
    // SGR 0 keeps a hyperlink; DECSTR removes it.
    Emu e;
    // The link has to be open before SGR 0 arrives, otherwise the first check would prove nothing
    // about what SGR 0 leaves alone.
    e.feed("\x1b]8;;http://a\x07\x1b[0m");
    EXPECT_NE(e.term.pen.hyperlink, 0);
    e.feed("\x1b[!p");
    EXPECT_EQ(e.term.pen.hyperlink, 0);
}

TEST(TermCsi, ScreensAndModes) {
    Emu e(20, 5);
    // Entering the alternate screen takes the cursor position along: the seven letters of the word
    // leave it at column 7 on both screens.
    e.feed("primary\x1b[?1049h");
    EXPECT_TRUE(e.term.alternate_active);
    EXPECT_EQ(e.cursor_column(), 7u);
    e.feed("alt\x1b[?1049h");
    EXPECT_EQ(e.row(0), ""); // set again on the alternate screen: cleared
    // The x stays behind on the alternate screen for the check of mode 47 below. Leaving through
    // 1049 restores the primary cursor, column 7, although it was moved home in between.
    e.feed("\x1b[1;1Hx\x1b[?1049l");
    EXPECT_EQ(e.row(0), "primary");
    EXPECT_EQ(e.cursor_column(), 7u);
    e.feed("\x1b[?47h");
    EXPECT_EQ(e.row(0), "x"); // 47 does not clear: old contents reappear
    e.feed("\x1b[?47l\x1b[?5h");
    EXPECT_TRUE(e.term.modes & mode::REVERSE_VIDEO);
    // With reverse video from above, nine modes are now set and 0x04FF has nine bits. Bit 0x100,
    // which a new terminal starts with, is missing because ?1007l cleared it.
    e.feed("\x1b[?1;66;2004;1004;1000;1002;1003;1006h\x1b[?1007l");
    EXPECT_EQ(e.term.modes, 0x04FFu);
    // These three modes are kept in fields of their own, which is why they come after the
    // comparison of the whole mode word.
    e.feed("\x1b[?12h\x1b[?25l\x1b[?2026h");
    EXPECT_TRUE(e.term.cursor_blink);
    EXPECT_FALSE(e.term.cursor_visible);
    EXPECT_TRUE(e.term.synchronized_output);
    // Each entry is the parameter, the shape and whether it blinks. The unknown 9 comes last on
    // purpose of order: the shape is 2 by then, so the expected 0 shows that an unknown value
    // falls back to a steady shape 0 and does not keep the old one.
    for (auto [ps, shape, blink] : {std::tuple{0, 0, true}, {2, 0, false}, {3, 1, true}, {4, 1, false},
                                    {5, 2, true}, {6, 2, false}, {9, 0, false}}) {
        e.feed("\x1b[" + std::to_string(ps) + " q");
        EXPECT_EQ(e.term.cursor_shape, shape) << ps;
        EXPECT_EQ(e.term.cursor_blink, blink) << ps;
    }

    Emu tabs(80, 2);
    // Column 9 is index 8, the first default tab stop. With that stop removed, a tab from column 0
    // runs on to 16.
    tabs.feed("\x1b[1;9H\x1b[g\x1b[1;1H\t");
    EXPECT_EQ(tabs.cursor_column(), 16u);
    // With no stops left a tab goes to the last column.
    tabs.feed("\x1b[3g\r\t");
    EXPECT_EQ(tabs.cursor_column(), 79u);
    // The one stop left is at index 4. From index 19 the first step back lands on it, and the
    // second finds no stop and ends at column 0.
    tabs.feed("\x1b[1;5H\x1bH\x1b[1;20H\x1b[2Z");
    EXPECT_EQ(tabs.cursor_column(), 0u);
}

// REP writes the last printed char again into at most the cells left on the
// cursor's line: a count of any size costs no more than a line of text.
TEST(TermCsi, RepFillsAtMostTheCellsLeftOnTheLine) {
    struct Case {
        std::string_view name;
        std::string bytes;
        std::array<std::string, 3> rows;
        size_t cursor_row, cursor_column;
    };
    // The grid is ten columns wide. After "abc" seven cells are left, so counts of 7 and 100 both
    // write seven chars and leave the cursor on column 9 with a wrap pending. After "abc" and one
    // wide char five cells are left: two more wide chars fit, and the last cell stays blank. With
    // a wrap already pending no cell is left and nothing is written.
    const Case cases[] = {
        {"nothing printed yet", "\x1b[5b", {"", "", ""}, 0, 0},
        {"the default count", "ab\x1b[b", {"abb", "", ""}, 0, 3},
        {"a small repeat", "ab\x1b[3b", {"abbbb", "", ""}, 0, 5},
        {"exactly to the end", "abc\x1b[7b", {"abcccccccc", "", ""}, 0, 9},
        {"a huge count", "x\x1b[1000000b", {"xxxxxxxxxx", "", ""}, 0, 9},
        {"past the end, then text wraps as usual", "abc\x1b[100bZ", {"abcccccccc", "Z", ""}, 1, 1},
        {"at a pending wrap", "0123456789\x1b[5b", {"0123456789", "", ""}, 0, 9},
        {"wide chars that fit", "ab\xE4\xB8\xAD\x1b[5b", {"ab中中中中", "", ""}, 0, 9},
        {"wide chars, one cell over", "abc\xE4\xB8\xAD\x1b[5b", {"abc中中中", "", ""}, 0, 9},
        {"autowrap off", "\x1b[?7labc\x1b[100bZ", {"abcccccccZ", "", ""}, 0, 9},
    };
    for (const Case& c : cases) {
        Emu e(10, 3);
        e.feed(c.bytes);
        for (size_t r = 0; r < 3; ++r)
            EXPECT_EQ(e.row(r), c.rows[r]) << c.name << ", row " << r;
        // No row may be scrolled off, however large the count was.
        EXPECT_EQ(e.term.history.size(), 0u) << c.name;
        EXPECT_EQ(e.cursor_row(), c.cursor_row) << c.name;
        EXPECT_EQ(e.cursor_column(), c.cursor_column) << c.name;
        EXPECT_EQ(zand::pty::test::broken_invariant(e.term), "") << c.name;
    }
}

TEST(TermEsc, CharsetsCursorIndexAndReset) {
    Emu e(10, 5);
    // Designating either A or B must take G0 back from line drawing, so both letters print as a
    // plain q.
    e.feed("\x1b(0\x1b(Aq\x1b(0\x1b(Bq");
    EXPECT_EQ(e.row(0), "qq");
    Emu r(10, 5);
    // Nothing was saved before, so the restore gives the defaults: home position, plain pen and
    // ASCII in G0. The literal is split before the 8 because a C++ hex escape takes in all hex
    // digits that follow it.
    r.feed("\x1b[1m\x1b(0\x1b[3;4H\x1b" "8");
    EXPECT_EQ(r.cursor_row(), 0u);
    EXPECT_EQ(r.term.pen, TermPen{});
    EXPECT_EQ(r.term.g0, 0);
    Emu s(10, 5);
    s.feed("\x1b[2;3H\x1b" "7\x1b[?1049h\x1b[4;4H\x1b" "8");
    EXPECT_EQ(s.cursor_row(), 0u); // the alternate screen's own (empty) slot
    // IND below a region that ends above the last row moves down and stops.
    Emu ind(10, 5);
    // The cursor starts at index 3, below the region. The first index moves it to the last row, 4,
    // and the other two change nothing and scroll nothing.
    ind.feed("\x1b[1;2r\x1b[4;1H\x1b" "D\x1b" "D\x1b" "D");
    EXPECT_EQ(ind.cursor_row(), 4u);
    EXPECT_EQ(ind.term.history.size(), 0u);
    Emu ri(10, 5);
    // Reverse index on the top row scrolls the screen down, which moves the text to row 1.
    ri.feed("top\x1bM");
    EXPECT_EQ(ri.row(1), "top");
    Emu nel(10, 5);
    nel.feed("ab\x1b" "E");
    EXPECT_EQ(nel.cursor_row(), 1u);
    EXPECT_EQ(nel.cursor_column(), 0u);
    Emu aln(4, 2);
    aln.feed("\x1b[1;1r\x1b#8");
    EXPECT_EQ(aln.row(1), "EEEE");
    EXPECT_EQ(aln.term.scroll_bottom, 2u);
    Emu ris(10, 3, 100);
    // Row 5 is cut to the last of the three rows, so each of the three line feeds pushes one row
    // into history. The reset then restores modes, cursor, shape and pen but keeps the history and
    // the working folder.
    ris.feed("\x1b]7;file://h/tmp\x07\x1b[?2004h\x1b[5;7H\x1b[4 q\x1b[1mx\n\n\n\x1b" "c");
    EXPECT_EQ(ris.term.modes, 0x100u);
    EXPECT_EQ(ris.cursor_row(), 0u);
    EXPECT_EQ(ris.term.cursor_shape, 0);
    EXPECT_EQ(ris.term.pen, TermPen{});
    EXPECT_EQ(ris.term.history.size(), 3u); // history stays
    EXPECT_EQ(*ris.term.working_folder, "/tmp");
    EXPECT_EQ(ris.row(0), "");
}

TEST(TermDcs, XtGetTcapAndDecRqss) {
    // The emulator is shared, so cursor style and pen last from case to case. The final reply
    // repeats the pen that the case before it set.
    Emu e(80, 24);
    struct Case {
        std::string in, reply;
    } cases[] = {
        {"\x1bP+q544e\x1b\\", "\x1bP0+r544e\x1b\\"},
        {"\x1bP+q544\x1b\\", "\x1bP0+r\x1b\\"},
        {"\x1bP+q544e;6b\x1b\\", "\x1bP0+r544e\x1b\\\x1bP0+r6b\x1b\\"},
        {"\x1bP+q\x1b\\", "\x1bP0+r\x1b\\"},
        {"\x1bP$qr\x1b\\", "\x1bP1$r1;24r\x1b\\"},
        {"\x1b[6 q\x1bP$q q\x1b\\", "\x1bP1$r6 q\x1b\\"},
        {"\x1bP$qx\x1b\\", "\x1bP0$r\x1b\\"},
        {"\x1b[1;38;5;1;48;2;10;20;30m\x1bP$qm\x1b\\", "\x1bP1$r0;1;38:5:1;48:2::10:20:30m\x1b\\"},
        {"\x1b[0;3;4:3;9;58:2::1:2:3m\x1bP$qm\x1b\\", "\x1bP1$r0;3;9;4:3;58:2::1:2:3m\x1b\\"},
        {"\x1bPq\x1b\\\x1bP1$qm\x18", "\x1bP1$r0;3;9;4:3;58:2::1:2:3m\x1b\\"}, // CAN ends it too
    };
    for (const Case& c : cases) {
        e.feed(c.in);
        EXPECT_EQ(e.take_replies(), c.reply) << testing::PrintToString(c.in);
    }
    // The reply echoes 1,024 of the 5,000 digits, so a long request does not get an equally long
    // answer.
    e.feed("\x1bP+q" + std::string(5000, 'a') + "\x1b\\");
    EXPECT_EQ(e.take_replies(), "\x1bP0+r" + std::string(1024, 'a') + "\x1b\\");
}

TEST(TermOsc, CommandsAndLimits) {
    Emu e(80, 24);
    e.feed("\x1b]4;196;?\x07");
    EXPECT_EQ(e.take_replies(), ""); // no palette yet
    e.term.palette = test_palette();
    // Index 196 is 16 + 5 * 36, pure red, and 244 is the grey 8 + 10 * 12 = 128, or 0x80. Each
    // byte is doubled to 16 bits. "+5" is read as 5, 300 is out of range, and setting 7 gets no
    // reply. A reply ends the way its request did, with BEL or ST.
    e.feed("\x1b]4;196;?\x07\x1b]4;244;?;+5;?;300;?;7;#fff\x1b\\");
    EXPECT_EQ(e.take_replies(), "\x1b]4;196;rgb:ffff/0000/0000\x07\x1b]4;244;rgb:8080/8080/8080\x1b\\"
                                "\x1b]4;5;rgb:0505/0505/0505\x1b\\");
    e.feed("\x1b]11;?\x1b\\\x1b]10;?\x07\x1b]12;x\x07");
    EXPECT_EQ(e.take_replies(), "\x1b]11;rgb:1010/2020/3030\x1b\\\x1b]10;rgb:abab/cdcd/efef\x07");

    // A newer title replaces one that is still waiting, so one event remains. Text after a
    // semicolon belongs to the title, and the icon name makes no event.
    e.feed("\x1b]0;one\x07\x1b]2;two;three\x07\x1b]1;icon\x07");
    ASSERT_EQ(e.term.events.size(), 1u);
    EXPECT_EQ(e.term.events[0], TerminalEvent{TerminalEvent::Title{"two;three"}});
    // The bell now stands between the two titles, so the new one is added as a third event instead
    // of replacing the first. Its text is cut to 1,024 bytes.
    e.feed("\x07\x1b]0;" + std::string(2000, 'x') + "\x07");
    ASSERT_EQ(e.term.events.size(), 3u);
    EXPECT_EQ(std::get<TerminalEvent::Title>(e.term.events[2].value).text.size(), 1024u);
    e.term.events.clear();

    // A value that is no file URL, or one without a path, leaves the folder as it was and raises
    // no event.
    e.feed("\x1b]7;file://host/home/a%20b\x07\x1b]7;nourl\x07\x1b]7;file://hostonly\x07");
    EXPECT_EQ(*e.term.working_folder, "/home/a b");
    ASSERT_EQ(e.term.events.size(), 1u);
    EXPECT_EQ(e.term.events[0], TerminalEvent{TerminalEvent::Cwd{"/home/a b"}});
    e.feed("\x1b]7;file://h/%FF\x07"); // a path need not be UTF-8
    EXPECT_EQ(*e.term.working_folder, "/\xFF");
    e.term.events.clear();

    // Both links have the same URL, and the second one gets number 1 again although it has no id
    // parameter, so it is announced once. The N comes after the closing sequence and has no extra
    // entry.
    e.feed("\x1b]8;id=1;http://a\x07L\x1b]8;;http://a\x07M\x1b]8;;\x07N");
    ASSERT_EQ(e.term.events.size(), 1u);
    EXPECT_EQ(e.term.events[0], (TerminalEvent{TerminalEvent::Hyperlink{1, "http://a"}}));
    const CellRow& row = e.screen().rows[0];
    EXPECT_EQ(row.extra_of(row.cells[0])->hyperlink, 1);
    EXPECT_EQ(row.extra_of(row.cells[1])->hyperlink, 1);
    EXPECT_EQ(row.cells[2].extra, 0);
    e.feed("\x1b]8;;" + std::string(2049, 'u') + "\x07");
    EXPECT_EQ(e.term.pen.hyperlink, 0);
    e.term.events.clear();

    // The form 9;4 is not taken as a notification. For plain OSC 9 the whole rest is the body,
    // while 777 takes its title up to the next semicolon and leaves later ones in the body.
    e.feed("\x1b]9;4;1;50\x07\x1b]9;hello;world\x07\x1b]777;notify;T;b;c\x07\x1b]777;other;x\x07");
    ASSERT_EQ(e.term.events.size(), 2u);
    EXPECT_EQ(e.term.events[0], (TerminalEvent{TerminalEvent::Notification{"", "hello;world"}}));
    EXPECT_EQ(e.term.events[1], (TerminalEvent{TerminalEvent::Notification{"T", "b;c"}}));
    e.term.events.clear();

    // OSC 52: base64 of UTF-8 text only; read requests and oversized data are ignored.
    e.feed("\x1b]52;c;aGVs\nbG8=\x07\x1b]52;c;?\x07\x1b]52;c;/w==\x07\x1b]52;c;a*b\x07");
    // Just the first request counts: its line feed is skipped, and aGVs and bG8= give "hel" and
    // "lo". The others are a read request, the single byte FF, which is not UTF-8, and text that
    // is not base64.
    ASSERT_EQ(e.term.events.size(), 1u);
    EXPECT_EQ(e.term.events[0], TerminalEvent{TerminalEvent::Clipboard{"hello"}});
    // 1,048,580 is a multiple of four and A is a valid digit, so nothing but the size can make
    // this request fail.
    e.feed("\x1b]52;c;" + std::string(1048580, 'A') + "\x07");
    EXPECT_EQ(e.term.events.size(), 1u);
    e.feed("\x1b]999;x\x07\x1b]\x07");
    EXPECT_EQ(e.term.events.size(), 1u);
}

TEST(TermShell, MarksAndCommandBlocks) {
    Emu e(80, 24);
    e.term.nonce = std::string(32, 'f');
    std::string nonce = "nonce=" + std::string(32, 'f');
    // The folder is reported before mark A, and the block is expected to have it further down. A
    // and B fall on the same row, so that row carries both marks.
    e.feed("\x1b]7;file://h/work\x07\x1b]133;A;redraw=1\x07$ \x1b]133;B\x07");
    ASSERT_TRUE(e.term.current_block);
    uint32_t id = *e.term.current_block;
    EXPECT_EQ(id, 1u);
    EXPECT_TRUE(e.term.at_prompt);
    EXPECT_TRUE(e.term.prompt_redraw);
    EXPECT_EQ(e.screen().rows[0].marks, mark::A | mark::B);
    EXPECT_EQ(e.screen().rows[0].block_id, 1u);
    // cmdline_url is percent-decoded, so %3B can stand for a semicolon that would otherwise end
    // the field.
    e.feed("ls\r\n\x1b]133;C;" + nonce + ";cmdline_url=ls%20-l%3Bpwd\x07");
    EXPECT_EQ(e.term.blocks[id].command, "ls -l;pwd");
    EXPECT_EQ(*e.term.blocks[id].folder, "/work");
    EXPECT_FALSE(e.term.at_prompt);
    // The plain cmdline field is not split at semicolons: it runs to the end of the mark.
    e.feed("\x1b]133;C;" + nonce + ";cmdline=echo a;b\x07");
    EXPECT_EQ(e.term.blocks[id].command, "echo a;b");
    // The field is 38 bytes long, 6 for "nonce=" and 32 for the value. One char too many and one
    // too few must both be refused, which leaves the earlier command in place.
    e.feed("\x1b]133;C;" + nonce + "0;cmdline=evil\x07\x1b]133;C;" + nonce.substr(0, 37) + ";cmdline=evil\x07");
    EXPECT_EQ(e.term.blocks[id].command, "echo a;b");
    // The status is held as an unsigned 32-bit number, so -1 becomes 4,294,967,295. Two line feeds
    // have been sent by now, hence row 2.
    e.feed("out\r\n\x1b]133;D;-1\x07");
    EXPECT_EQ(e.screen().rows[2].exit_code, 4294967295u);
    EXPECT_TRUE(e.term.blocks[id].duration.has_value());
    EXPECT_EQ(e.term.events.back(), (TerminalEvent{TerminalEvent::ShellMark{TerminalEvent::ShellMark::D, 4294967295u}}));
    e.feed("\r\n\x1b]133;D;+7\x07");
    EXPECT_EQ(e.screen().rows[3].exit_code, 7u);
    // An unreadable status is stored as 0 on the row, but the event carries no value, so a
    // listener can tell it from a real 0.
    e.feed("\r\n\x1b]133;D;abc\x07");
    EXPECT_EQ(e.screen().rows[4].exit_code, 0u);
    EXPECT_EQ(e.term.events.back(), (TerminalEvent{TerminalEvent::ShellMark{TerminalEvent::ShellMark::D, {}}}));
    e.feed("\x1b]133;A;redraw=10\x07");
    EXPECT_TRUE(e.term.prompt_redraw); // nine bytes: ignored
    // This A opens the third block, after the first prompt and the redraw=10 one. The unknown mark
    // Z and the empty mark open none.
    e.feed("\x1b]133;A;redraw=0\x07\x1b]133;Z\x07\x1b]133;\x07");
    EXPECT_FALSE(e.term.prompt_redraw);
    EXPECT_EQ(e.term.last_block_id, 3u);

    // Without a nonce no command line is accepted; the mark still counts.
    Emu plain(80, 24);
    plain.feed("\x1b]133;A\x07\x1b]133;C;nonce=;cmdline=x\x07");
    EXPECT_EQ(plain.term.blocks[1].command, "");
    EXPECT_TRUE(plain.term.blocks_changed);

    // A long command is cut at a char boundary.
    Emu longer(80, 24);
    longer.term.nonce = "n";
    std::string cmd;
    // 23,333 chars of three bytes make 69,999 bytes. The expected 65,535 is exactly 21,845 whole
    // chars.
    for (int i = 0; i < 70000 / 3; ++i)
        cmd += "\xE4\xB8\xAD";
    longer.feed("\x1b]133;A\x07\x1b]133;C;nonce=n;cmdline=" + cmd + "\x07");
    EXPECT_EQ(longer.term.blocks[1].command.size(), 65535u);

    // The alternate screen leaves no trace.
    Emu alt(80, 24);
    alt.feed("\x1b[?1049h\x1b]133;A\x07\x1b[?1049l");
    EXPECT_EQ(alt.term.last_block_id, 0u);
    EXPECT_EQ(alt.screen().rows[0].marks, 0);

    // Ids wrap after 4,294,967,295 and reset the old entry.
    Emu wrap(80, 24);
    wrap.feed("\x1b]133;A\x07");
    wrap.term.blocks[1].command = "old";
    // Sets the counter to its highest value so that the next prompt has to wrap. The new id is 1,
    // not 0, and the entry already stored there must lose its old command.
    wrap.term.last_block_id = 4294967295u;
    wrap.feed("\x1b]133;A\x07");
    EXPECT_EQ(*wrap.term.current_block, 1u);
    EXPECT_EQ(wrap.term.blocks[1].command, "");
}
