// The per-terminal logic of a pass without a process: command blocks built
// from row marks, event thinning, screen updates, replies and input
// admission (a pipe stands in for the pty master).
#include "term_fixture.h"

#include "zand-pty/helper.h"

#include "zand-platform/pipe.h"

#include <gtest/gtest.h>

namespace zand::pty {
void PrintTo(const WireCommandBlock& b, std::ostream* os) {
    auto opt = [](const auto& v) { return v ? std::to_string(*v) : std::string("-"); };
    *os << "#" << b.block_id << " lines " << b.prompt_line << "/" << b.command_line << "/" << opt(b.output_start)
        << "/" << opt(b.output_end) << " exit " << opt(b.exit_code) << " duration " << opt(b.duration) << " ["
        << b.command << "] in [" << b.folder << "]";
}
} // namespace zand::pty

namespace zand::pty::test {
namespace {

// Puts marks on rows of a fresh terminal: "A5" is an A mark on line 5, "D7:1"
// a D mark with status 1. Lines are screen rows (no history).
struct Marks {
    // Thirty rows hold the highest line used, 14, without scrolling, so a line number and a screen
    // row stay the same thing.
    Emu emu{40, 30, 100};
    Marks& at(size_t line, uint8_t kind, int32_t status = 0, std::optional<std::string> command = std::nullopt) {
        emu.feed("\x1b[" + std::to_string(line + 1) + "H");
        emu.term.shell_mark(kind, kind == mark::D, status, std::move(command));
        return *this;
    }
    std::vector<WireCommandBlock> blocks() {
        // An empty result means that the list equals the one sent last, so that one is the current
        // list.
        if (auto m = update_command_blocks(1, emu.term)) return m->blocks;
        return emu.term.last_sent_blocks;
    }
};

// Duration, command and folder keep their defaults, so a case that is compared with this must not
// set them.
WireCommandBlock block(uint32_t id, uint64_t prompt, uint64_t command, std::optional<uint64_t> start,
                       std::optional<uint64_t> end, std::optional<uint32_t> exit) {
    WireCommandBlock b;
    b.block_id = id;
    b.prompt_line = prompt;
    b.command_line = command;
    b.output_start = start;
    b.output_end = end;
    b.exit_code = exit;
    return b;
}

// Rules the table pins down: the command line is B's row, or without B the row above C, or the
// prompt's row if there is no C yet. The output ends at D, or at the next A if D never came, and
// then there is no exit code.
TEST(CommandBlocks, LinesComeFromTheMarks) {
    struct Case {
        const char* what;
        std::function<void(Marks&)> marks;
        std::vector<WireCommandBlock> expected;
    };
    const Case cases[] = {
        {"A B C D on lines 10-13, then A on 14",
         [](Marks& m) { m.at(10, mark::A).at(11, mark::B).at(12, mark::C).at(13, mark::D, 1).at(14, mark::A); },
         {block(1, 10, 11, 12, 13, 1), block(2, 14, 14, {}, {}, {})}},
        {"no B: C on 7 after A on 5 takes line 6", [](Marks& m) { m.at(5, mark::A).at(7, mark::C); },
         {block(1, 5, 6, 7, {}, {})}},
        {"no B: C on 6 after A on 5 takes line 5", [](Marks& m) { m.at(5, mark::A).at(6, mark::C); },
         {block(1, 5, 5, 6, {}, {})}},
        {"B on 6, C on 7", [](Marks& m) { m.at(5, mark::A).at(6, mark::B).at(7, mark::C); },
         {block(1, 5, 6, 7, {}, {})}},
        {"D and A on one row: the old block ends there, the new one starts there",
         [](Marks& m) { m.at(2, mark::A).at(3, mark::C).at(5, mark::D, 2).at(5, mark::A); },
         {block(1, 2, 2, 3, 5, 2), block(2, 5, 5, {}, {}, {})}},
        {"C on its block's A row sets no output start", [](Marks& m) { m.at(4, mark::A).at(4, mark::C); },
         {block(1, 4, 4, {}, {}, {})}},
        {"marks before the first A are ignored", [](Marks& m) { m.at(1, mark::C).at(2, mark::D).at(3, mark::A); },
         {block(1, 3, 3, {}, {}, {})}},
        {"an A without D ends the block before it",
         [](Marks& m) { m.at(1, mark::A).at(2, mark::C).at(4, mark::A); },
         {block(1, 1, 1, 2, 4, {}), block(2, 4, 4, {}, {}, {})}},
    };
    for (const Case& c : cases) {
        // A fresh terminal for each case starts the block ids at 1 again.
        Marks m;
        c.marks(m);
        auto got = m.blocks();
        for (WireCommandBlock& b : got)
            b.duration.reset(); // C to D took some milliseconds
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

// A second call with no change in between returns nothing, so an idle terminal costs no message.
// Losing a block from the history counts as a change, even though no new mark came.
TEST(CommandBlocks, SentOnlyWhenTheListChangesAndRebuiltWhenHistoryDropsABlock) {
    Emu e(20, 3, 2);
    e.term.shell_mark(mark::A, false, 0, std::nullopt);
    auto first = update_command_blocks(1, e.term);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->blocks.size(), 1u);
    EXPECT_FALSE(update_command_blocks(1, e.term)) << "nothing changed";
    e.feed("text that changes no mark\r\n");
    EXPECT_FALSE(update_command_blocks(1, e.term));
    // The A row scrolls through the history (2 rows) and out of it.
    e.feed("\n\n\n\n\n");
    auto gone = update_command_blocks(1, e.term);
    ASSERT_TRUE(gone);
    EXPECT_TRUE(gone->blocks.empty());
    EXPECT_TRUE(e.term.blocks.contains(1)) << "the current block stays in the table";
}

// All blocks are listed, but their command texts share a budget that is spent from the newest
// block backwards.
TEST(CommandBlocks, TextsOver8MiBGoNewestFirstAndTheRestForGood) {
    Emu e(20, 5, 1000);
    // 200 blocks of 65,536-byte commands: 13 MiB of texts.
    for (int i = 0; i < 200; ++i) {
        e.term.shell_mark(mark::A, false, 0, std::nullopt);
        e.term.shell_mark(mark::C, false, 0, std::string(65'536, char('a' + i % 26)));
        e.feed("\r\n");
    }
    auto m = update_command_blocks(1, e.term);
    ASSERT_TRUE(m);
    const auto& blocks = m->blocks;
    // The fixed parts come to 200 × 56 = 11,200 bytes.
    ASSERT_EQ(blocks.size(), 200u) << "56 bytes a block never reach 8 MiB here";
    // Newest first: 127 texts fit ((65,536 + 56) × 127 ≤ 8 MiB), the 128th does not.
    size_t with_text = 0;
    for (const WireCommandBlock& b : blocks)
        with_text += !b.command.empty();
    // 128 texts alone would be exactly 8 MiB (128 × 65,536 = 8,388,608), so it is the fixed parts
    // that push the 128th out.
    EXPECT_EQ(with_text, 127u);
    // Index 73 is the oldest block that keeps its text, and index 72 the newest that loses it.
    EXPECT_FALSE(blocks[200 - 127].command.empty());
    EXPECT_TRUE(blocks[200 - 128].command.empty());
    // With the text gone from the table too, a later list cannot bring it back.
    EXPECT_TRUE(e.term.blocks.at(blocks[200 - 128].block_id).command.empty()) << "the table gave it up";
}

TEST(CommandBlocks, ClearResendsTheBlocksWithHistoryReset) {
    Emu e(20, 5, 100);
    e.term.shell_mark(mark::A, false, 0, std::nullopt);
    // Six line feeds on five rows scroll twice, so the A row is in the history when the Clear
    // drops everything above the cursor.
    e.feed("\r\n\r\n\r\n\r\n\r\n\r\n");
    ASSERT_TRUE(update_command_blocks(1, e.term));
    e.term.clear_to_cursor_row();
    auto m = update_command_blocks(1, e.term);
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->blocks.empty());
    EXPECT_TRUE(m->history_reset);
}

TEST(ThinEvents, KeepsTheNewestOfEachKindButEveryLinkAndDropsShellMarks) {
    using E = TerminalEvent;
    std::vector<E> events{{E::Title{"one"}},  {E::Bell{}},
                          {E::Hyperlink{1, "a"}}, {E::ShellMark{E::ShellMark::A, {}}},
                          {E::Title{"two"}},  {E::Cwd{"/x"}},
                          {E::Hyperlink{2, "b"}}, {E::Bell{}},
                          {E::Title{"three"}}};
    // Survivors keep their own places in the order: the second bell stays, so Bell comes after
    // link 2, and Cwd stays ahead of it.
    EXPECT_EQ(thin_events(events), (std::vector<E>{{E::Hyperlink{1, "a"}},
                                                    {E::Cwd{"/x"}},
                                                    {E::Hyperlink{2, "b"}},
                                                    {E::Bell{}},
                                                    {E::Title{"three"}}}));
    EXPECT_EQ(thin_events({{E::ShellMark{E::ShellMark::D, 1}}}), std::vector<E>{});
}

// The update a pass would send now, if any.
std::optional<HelperMessage> take_update(Emu& e) {
    // The update is encoded to a frame and decoded again, so the tests see what an editor would
    // read and not the terminal's own state. No error from the drain means that the frame was well
    // formed.
    std::string frame;
    if (!take_screen_update(1, e.term, frame)) return std::nullopt;
    WireFrameReader reader;
    reader.append(frame);
    std::optional<HelperMessage> m;
    EXPECT_EQ(drain_helper_messages(reader, [&](HelperMessage d) { m = std::move(d); }), std::nullopt);
    return m;
}

TEST(ScreenUpdate, CarriesOnlyWhatChanged) {
    Emu e(10, 4, 10);
    using U = HelperMessage::ScreenUpdate;
    auto first = take_update(e);
    ASSERT_TRUE(first);
    EXPECT_EQ(std::get<U>(first->value).changed_rows.size(), 4u) << "a new terminal redraws everything";
    EXPECT_FALSE(take_update(e)) << "nothing changed";
    e.feed("\x1b[?12h"); // cursor blink: no text change
    auto blink = take_update(e);
    ASSERT_TRUE(blink);
    EXPECT_TRUE(std::get<U>(blink->value).changed_rows.empty());
    EXPECT_TRUE(std::get<U>(blink->value).cursor_blinks);
    // Row 3 of the escape is row 2 of the update.
    e.feed("\x1b[3Hx");
    auto row = take_update(e);
    ASSERT_TRUE(row);
    const auto& changed = std::get<U>(row->value).changed_rows;
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].first, 2);
    EXPECT_EQ(changed[0].second.text, "x");
    e.feed("\r\n\n\n");
    auto scrolled = take_update(e);
    ASSERT_TRUE(scrolled);
    // From row 2 the first line feed just reaches the bottom row; the other two scroll. The
    // screen's first line therefore moves from 0 to 2.
    EXPECT_EQ(std::get<U>(scrolled->value).scroll_count, 2);
    EXPECT_EQ(std::get<U>(scrolled->value).screen_line, 2u);
}

// A session whose "master" is a pipe nobody reads: 64 KiB fit, then writes would block.
TerminalSession session_on_pipe(platform::Pipe& pipe) {
    // Non-blocking, or a write to the full pipe would hang the test. The caller's Pipe keeps the
    // read end open; without it, writes would fail instead of filling the pipe.
    pipe = MUST(platform::make_pipe(platform::PipeBlocking::NonBlocking));
    TerminalSession s(Term::new_term(10, 4, 10));
    s.master = std::move(pipe.write);
    return s;
}

TEST(HelperPass, RepliesAreDroppedWhile16MiBArePending) {
    platform::Pipe pipe;
    TerminalSession s = session_on_pipe(pipe);
    // At exactly the limit there is no room left, even for a reply of four bytes.
    s.pending_input.append(std::string(PENDING_INPUT_LIMIT, 'p'));
    s.term.replies = "\x1b[0n";
    std::string output;
    terminal_output_pass(1, s, HelperClock::now(), output);
    EXPECT_EQ(s.pending_input.size(), PENDING_INPUT_LIMIT) << "nothing queued, nothing written";
    EXPECT_TRUE(s.term.replies.empty());
    // With room for them, replies queue behind the pending input.
    s.pending_input.clear();
    // Four bytes short of the limit, the four-byte reply fits exactly.
    s.pending_input.append(std::string(PENDING_INPUT_LIMIT - 4, 'p'));
    s.term.replies = "\x1b[0n";
    terminal_output_pass(1, s, HelperClock::now(), output);
    // The first pass wrote nothing, so the pipe was still empty and could take its full 65,536
    // bytes.
    EXPECT_EQ(s.pending_input.size() + 65'536, PENDING_INPUT_LIMIT) << "queued, then the pipe took 64 KiB";
    EXPECT_TRUE(s.pending_input.front().ends_with("\x1b[0n"));
}

// The first chunk decides for its run: pending bytes, the chunk and the count still to come must
// not exceed 16 MiB together. A remaining count of 0 marks the last chunk, and the chunk after it
// starts a new run.
TEST(HelperPass, InputRunsAreTakenOrRefusedOnTheirFirstChunk) {
    struct Chunk {
        size_t bytes;
        uint64_t remaining;
        bool taken;
    };
    struct Case {
        const char* what;
        size_t pending;
        std::vector<Chunk> chunks;
    };
    constexpr size_t MiB = 1'048'576;
    // 15 MiB pending plus 1 MiB is just allowed; one byte more is refused. The long refused run
    // asks for 1 + 19 = 20 MiB, and the 1 MiB after it is taken. In the last case 1 + UINT64_MAX
    // would wrap to 0 in a plain sum and look small.
    const Case cases[] = {
        {"a single chunk up to the limit", 15 * MiB, {{MiB, 0, true}}},
        {"a single chunk over the limit", 15 * MiB + 1, {{MiB, 0, false}, {1, 0, true}}},
        {"a run admitted whole though later chunks find more pending", 0,
         {{MiB, 9 * MiB, true}, {8 * MiB, MiB, true}, {MiB, 0, true}}},
        {"a run refused whole, the next run judged anew", 0,
         {{MiB, 19 * MiB, false}, {MiB, 18 * MiB, false}, {18 * MiB, 0, false}, {MiB, 0, true}}},
        {"a remaining count that would overflow", 0, {{1, UINT64_MAX, false}, {1, 0, false}, {1, 0, true}}},
    };
    for (const Case& c : cases) {
        platform::Pipe pipe;
        TerminalSession s = session_on_pipe(pipe);
        s.pending_input.append(std::string(c.pending, 'p'));
        // The chunks share one session, because the verdict on a run is carried in s.input_run
        // from chunk to chunk.
        for (size_t i = 0; i < c.chunks.size(); ++i) {
            const Chunk& k = c.chunks[i];
            EXPECT_EQ(admit_input(s, std::string(k.bytes, 'i'), k.remaining), k.taken) << c.what << ", chunk " << i;
        }
        // Each case ends with a chunk that has nothing remaining, so no verdict may be left over,
        // whether the run was taken or refused.
        EXPECT_EQ(s.input_run, InputRun::None) << c.what;
    }
}

} // namespace
} // namespace zand::pty::test
