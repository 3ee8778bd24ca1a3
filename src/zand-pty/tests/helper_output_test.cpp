// What the editor receives of a terminal: paced updates, thinned events,
// Clear, and history rows on request.
#include "helper_fixture.h"

#include <fstream>

namespace zand::pty::test {
namespace {

// The fixture is told not to acknowledge, so the test alone decides when the helper may send
// again. One FrameShown buys one update: the count goes from 1 to 2 and then stays there for 300
// ms, though the child writes about every 10 ms.
TEST(HelperOutput, UpdatesWaitForFrameShownAndThenCarryEveryChangedRow) {
    HelperProcess h(/*acknowledge_updates=*/false);
    // The pause after "a" gives the first update time to leave before rows 1 and 2 exist. The
    // endless loop keeps row 2 changing, so a helper that ignored the pacing would push the count
    // up.
    h.open(1, "/bin/sh", {"-c", "printf a; sleep 0.2; printf '\\nb\\nc'; while :; do printf '\\rx'; sleep 0.01; done"});
    ASSERT_TRUE(h.wait_until([&] { return h.view(1).updates == 1; }));
    // Output goes on, but the editor has not shown the first update.
    h.read_for(600ms);
    EXPECT_EQ(h.view(1).updates, 1u);
    h.send({EditorMessage::FrameShown{1}});
    ASSERT_TRUE(h.wait_until([&] { return h.view(1).updates == 2; }));
    EXPECT_EQ(h.view(1).row(0), "a");
    EXPECT_EQ(h.view(1).row(1), "b");
    // The "c" written first on this row was overwritten while the update waited; an update carries
    // the row as it is when sent, not the states in between.
    EXPECT_EQ(h.view(1).row(2), "x");
    h.read_for(300ms);
    EXPECT_EQ(h.view(1).updates, 2u);
}

TEST(HelperOutput, SynchronizedOutputHoldsUpdatesFor150Milliseconds) {
    HelperProcess h;
    auto start = Clock::now();
    h.open(1, "/bin/sh",
           {"-c", "printf '\\033[?2026h'; i=0; while [ $i -lt 40 ]; do printf '\\r%s' $i; i=$((i+1)); sleep 0.01; done; "
                  "printf '\\033[?2026l\\r\\nend'; sleep 30"});
    ASSERT_TRUE(h.wait_until([&] { return h.view(1).shows("end"); }));
    // The clock started before the open, so shell startup counts too. That can only loosen the
    // upper bound below: 450 ms, for example, allows 450 / 150 + 2 = 5 updates.
    auto elapsed = Clock::now() - start;
    size_t updates = h.view(1).updates;
    // Each update of the hold came at least 150 ms after the one before it;
    // without the hold there would be one per write.
    EXPECT_LE(updates, size_t(elapsed / 150ms) + 2) << "held updates came too often";
    // Forty sleeps of 10 ms hold the output for at least 400 ms, enough for two updates 150 ms
    // apart, and the one that shows "end" makes three.
    EXPECT_GE(updates, 3u) << "the hold never let an update out";
}

// A single printf writes everything, so that one pass reads it. A \007 that closes an OSC string
// is no bell, which leaves two real bells, one after "two" and one after "three"; they shrink to
// one, and three titles shrink to the last. Both links stay, since cells refer to them by id.
TEST(HelperOutput, EventsOfOnePassAreThinned) {
    HelperProcess h;
    h.open(1, "/bin/sh",
           {"-c", "printf '\\033]0;one\\007\\033]0;two\\007\\007\\033]8;;http://a\\007x\\033]8;;http://b\\007y"
                  "\\033]0;three\\007\\007'; sleep 30"});
    ASSERT_TRUE(h.wait_until([&] { return h.view(1).events.size() >= 4; }));
    // Reading on after the fourth event lets a surplus one arrive, which the comparison of the
    // whole list would then show.
    h.read_for(200ms);
    std::vector<TerminalEvent> expected{{TerminalEvent::Hyperlink{1, "http://a"}},
                                        {TerminalEvent::Hyperlink{2, "http://b"}},
                                        {TerminalEvent::Title{"three"}},
                                        {TerminalEvent::Bell{}}};
    EXPECT_EQ(h.view(1).events, expected);
}

TEST(HelperOutput, ClearKeepsTheCursorRowAsRowZeroAndEmptiesTheHistory) {
    HelperProcess h;
    // The escape counts from one, so 6;3 is row 5, column 2 in the view's terms. The 30 numbers
    // have scrolled by then: row 0 shows 8 and row 5 shows 13.
    h.open(1, "/bin/sh", {"-c", "seq 1 30; printf '\\033[6;3H'; sleep 30"});
    // Both conditions are needed: the cursor also passes row 5 while seq is printing, and "30" is
    // on the screen before the cursor moves up.
    ASSERT_TRUE(h.wait_until([&] { return h.view(1).cursor_row == 5 && h.view(1).shows("30"); }));
    const TerminalView& v = h.view(1);
    ASSERT_GT(v.screen_line, v.first_held_line) << "the history holds rows";
    std::string row5 = v.row(5);
    EXPECT_EQ(row5, "13");
    // The count and row5 are copies from before the Clear, while v is a reference that follows the
    // updates.
    size_t updates = v.updates;
    h.send({EditorMessage::Clear{1}});
    ASSERT_TRUE(h.wait_until([&] { return h.view(1).updates > updates; }));
    EXPECT_TRUE(v.history_reset_seen);
    // The whole text equals the old cursor row, so the rows below it were emptied as well as those
    // above. The column stays at 2.
    EXPECT_EQ(v.text(), row5);
    EXPECT_EQ(v.cursor_row, 0);
    EXPECT_EQ(v.cursor_column, 2);
    EXPECT_EQ(v.first_held_line, v.screen_line);
}

TEST(HelperOutput, RowsOfALargeHistoryComeInBatchesOfAtMost8MiB) {
    HelperProcess h;
    // 2,000 rows of 1,000 cells, each cell in another colour than the one
    // before: about 11 KB per encoded row, 21 MiB in all.
    auto file = h.home() / "colours";
    {
        std::ofstream out(file);
        std::string line;
        for (int c = 0; c < 1000; ++c)
            line += c % 2 ? "\033[31mx" : "\033[32my";
        line += "\033[m\r\n";
        for (int r = 0; r < 2000; ++r)
            out << line;
        out << "done";
    }
    auto open = h.open_message(1, "/bin/sh", {"-c", "cat '" + file.string() + "'; sleep 30"});
    // With 1,000 columns each line fills one row exactly and nothing wraps; the scrollback of
    // 5,000 keeps all of them.
    open.size = {1000, 20, 0, 0};
    open.scrollback = 5000;
    h.send({open});
    ASSERT_TRUE(h.wait_until([&] { return h.view(1).shows("done"); }));
    const TerminalView& v = h.view(1);
    // 2,000 coloured rows and the "done" row make 2,001 lines; 20 are on the screen and 1,981 in
    // the history.
    ASSERT_EQ(v.screen_line - v.first_held_line, 1981u);

    size_t before = h.messages.size();
    // The open end is cut at the first screen line, which the check of the final line number
    // confirms.
    h.send({EditorMessage::RowsRequest{1, 42, 0, UINT64_MAX}});
    ASSERT_TRUE(h.wait_until([&] {
        auto* last = std::get_if<HelperMessage::Rows>(&h.messages.back().value);
        return last && !last->more;
    }));
    // These point into h.messages, so they are used up before the next wait takes in more
    // messages.
    std::vector<const HelperMessage::Rows*> answers;
    for (size_t i = before; i < h.messages.size(); ++i)
        if (auto* r = std::get_if<HelperMessage::Rows>(&h.messages[i].value)) answers.push_back(r);
    ASSERT_EQ(answers.size(), 3u);
    // Each batch must start where the one before it stopped, so no row is missing or sent twice.
    uint64_t line = v.first_held_line;
    for (size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i]->token, 42u);
        EXPECT_EQ(answers[i]->first_line, line);
        EXPECT_EQ(answers[i]->more, i + 1 < answers.size());
        size_t size = 0;
        for (const WireRow& row : answers[i]->rows)
            size += wire_row_encoded_size(row);
        EXPECT_LE(size, 8'388'608u);
        line += answers[i]->rows.size();
    }
    EXPECT_EQ(line, v.screen_line);
    // Neighbouring cells differ in colour, so no two can share a run.
    EXPECT_EQ(answers[0]->rows[0].runs.size(), 1000u);

    // Screen rows are never sent this way: one empty answer.
    before = h.messages.size();
    h.send({EditorMessage::RowsRequest{1, 7, v.screen_line + 2, v.screen_line + 5}});
    ASSERT_TRUE(h.wait_until([&] { return h.messages.size() > before; }));
    auto* empty = std::get_if<HelperMessage::Rows>(&h.messages[before].value);
    ASSERT_NE(empty, nullptr);
    // The request began at screen_line + 2, but the answer names screen_line: the start is clamped
    // to the end of the history.
    EXPECT_EQ(*empty, (HelperMessage::Rows{1, 7, v.screen_line, {}, false}));
}

// The title is 3 MiB of "t". None of it may spill onto the screen, and the parser must find the
// end of the string, or "after" and the next title would be swallowed. Whether the huge title
// itself is reported is left open; just the last event is checked.
TEST(HelperOutput, AHugeOscStringLeavesTheTerminalUsable) {
    HelperProcess h;
    h.open(1, "/bin/sh",
           {"-c", "printf '\\033]0;'; head -c 3145728 /dev/zero | tr '\\0' t; printf '\\007after\\033]0;short\\007'; "
                  "sleep 30"});
    ASSERT_TRUE(h.wait_until([&] { return h.view(1).shows("after"); }));
    h.read_for(100ms);
    EXPECT_EQ(h.view(1).text(), "after");
    ASSERT_FALSE(h.view(1).events.empty());
    EXPECT_EQ(h.view(1).events.back(), (TerminalEvent{TerminalEvent::Title{"short"}}));
}

// The reply starts with five bytes, ESC ] 1 0 and a semicolon; bytes 6 to 23 are the 18 characters
// of the colour, and byte 24 belongs to the terminator. Raw mode lets head read a reply that has
// no newline, and -echo keeps it off the screen.
TEST(HelperOutput, TheProgramGetsTheTerminalsAnswersAndSize) {
    HelperProcess h;
    // Asks for the foreground colour, and after a key for the size.
    const std::string program = "stty raw -echo; printf '\\033]10;?\\007'; head -c 24 | cut -c 6-23; printf '\\r'; "
                                "head -c 1 >/dev/null; stty size; sleep 30";
    h.open(1, "/bin/sh", {"-c", program});
    EditorMessage::Palette palette;
    // Each 8-bit channel is doubled to 16 bits in the reply: 0x12 becomes 1212.
    palette.colors[0] = {0x12, 0x34, 0x56};
    h.send({palette});
    // A terminal opened later gets the palette too.
    h.open(2, "/bin/sh", {"-c", program});
    ASSERT_TRUE(h.wait_until([&] { return h.view(1).shows("rgb") && h.view(2).shows("rgb"); }));
    EXPECT_EQ(h.view(1).row(0), "rgb:1212/3434/5656");
    EXPECT_EQ(h.view(2).row(0), "rgb:1212/3434/5656");
    // The resize goes out before the key, since the key is what lets the program run stty size.
    // Resize takes columns first, stty prints rows first, hence "30 100".
    h.send({EditorMessage::Resize{1, {100, 30, 1000, 600}}});
    h.type(1, "k");
    ASSERT_TRUE(h.wait_until([&] { return h.view(1).shows("30 100"); })) << h.view(1).text();
}

} // namespace
} // namespace zand::pty::test
