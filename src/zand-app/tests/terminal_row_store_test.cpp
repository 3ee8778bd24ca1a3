// A terminal tab's lines as display lines with folds, its viewport and
// scroll, the history lines it needs and keeps, and the sticky command row.

#include "zand-app/terminal/row_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zand::app {
namespace {

TerminalRow row(std::string text, bool wrapped = false) {
    TerminalRow r;
    r.text = std::move(text);
    r.wrapped = wrapped;
    return r;
}

// A tab with history lines [h, t) (none held) and `screen` rows from t on.
TerminalTab make_tab(uint64_t h, uint64_t t, std::vector<std::string> screen) {
    TerminalTab tab;
    tab.history_start = h;
    tab.screen_top = t;
    for (std::string& text : screen)
        tab.rows.push_back(row(std::move(text)));
    return tab;
}

// A tab with `rows` screen rows, each holding its line number as text, so
// that the content reaches the last row.
TerminalTab full_tab(uint64_t h, uint64_t t, size_t rows) {
    std::vector<std::string> screen;
    for (size_t i = 0; i < rows; ++i)
        screen.push_back("line " + std::to_string(t + i));
    return make_tab(h, t, std::move(screen));
}

// Stores fetched rows for the lines [first, end). The other history lines stay missing, which is
// how the tab shows that they were not fetched.
void hold(TerminalTab& tab, uint64_t first, uint64_t end) {
    for (uint64_t line = first; line < end; ++line)
        tab.history_rows[line] = row("held " + std::to_string(line));
}

// The output range is half open, so block(1, 40, 41, 51) has ten output lines, 41 to 50. Without
// an end the block is still open. The prompt and the command share a line; tests that need them
// apart set command_line afterwards.
CommandBlock block(uint32_t id, uint64_t prompt, std::optional<uint64_t> output_start = std::nullopt,
                   std::optional<uint64_t> output_end = std::nullopt) {
    CommandBlock b;
    b.block_id = id;
    b.prompt_line = prompt;
    b.command_line = prompt;
    b.output_start = output_start;
    b.output_end = output_end;
    return b;
}

// The absolute lines (or -1 for a fold marker) of the grid rows.
std::vector<int64_t> visible_lines(const TerminalTab& tab) {
    const DisplayMetrics metrics = display_metrics(tab);
    std::vector<int64_t> out;
    // The top and the loop count display lines, in which a fold takes one place. They equal
    // absolute lines only as long as no fold lies above them.
    const uint64_t top = viewport_top_index(tab);
    for (uint64_t i = top; i < top + viewport_height(tab); ++i) {
        const DisplayLine line = display_line_at(tab, metrics, i);
        if (line.kind == DisplayLine::Kind::PastEnd) break;
        // A marker carries the first line of its fold, which would look like an ordinary line
        // here, hence the -1.
        out.push_back(line.kind == DisplayLine::Kind::FoldMarker ? -1 : int64_t(line.line));
    }
    return out;
}

TEST(TerminalRowStore, RowFromWireKeepsEveryField) {
    pty::WireRow wire;
    wire.text = "héllo";
    wire.runs.emplace_back();
    wire.runs[0].start_column = 2;
    wire.runs[0].flags = pty::attr::BOLD;
    wire.wrapped = true;
    wire.marks = pty::mark::C;
    wire.exit_code = 3;
    wire.block_id = 7;
    // The wire row is moved from, so the checks below compare with literals and not with the wire.
    const TerminalRow r = terminal_row_from_wire(std::move(wire));
    EXPECT_EQ(r.text, "héllo");
    ASSERT_EQ(r.runs.size(), 1u);
    EXPECT_EQ(r.runs[0].start_column, 2);
    EXPECT_EQ(r.runs[0].flags, pty::attr::BOLD);
    EXPECT_TRUE(r.wrapped);
    EXPECT_EQ(r.marks, pty::mark::C);
    EXPECT_EQ(r.exit_code, 3u);
    EXPECT_EQ(r.block_id, 7u);
}

TEST(TerminalRowStore, RowsAreHistoryRowsBelowTheScreenAndScreenRowsFromIt) {
    TerminalTab tab = make_tab(10, 20, {"a", "b"});
    hold(tab, 15, 16);
    ASSERT_NE(terminal_row_at(tab, 15), nullptr);
    EXPECT_EQ(terminal_row_at(tab, 15)->text, "held 15");
    EXPECT_EQ(terminal_row_at(tab, 16), nullptr) << "not fetched";
    EXPECT_EQ(terminal_row_at(tab, 21)->text, "b");
    EXPECT_EQ(terminal_row_at(tab, 22), nullptr) << "past the screen";
    EXPECT_EQ(viewport_height(tab), 2u);
    // Once grid_rows is set it decides the height, even with only two screen rows present.
    tab.grid_rows = 5;
    EXPECT_EQ(viewport_height(tab), 5u);
}

TEST(TerminalRowStore, AFoldedTenLineOutputMakesTotalNineSmallerAndShowsOneMarker) {
    TerminalTab tab = full_tab(0, 100, 10);
    // The ten output lines are 41 to 50. Of the 100 history and 10 screen lines, folding hides
    // nine and turns one into the marker: 110 - 10 + 1 = 101.
    tab.blocks = {block(1, 40, 41, 51)};
    EXPECT_EQ(display_metrics(tab).total, 110u);
    set_block_folded(tab, 1, true);
    EXPECT_EQ(tab.folded_blocks, std::vector<uint32_t>{1});
    const DisplayMetrics m = display_metrics(tab);
    EXPECT_EQ(m.total, 101u);
    EXPECT_EQ(m.extent, 101u);
    ASSERT_EQ(m.folds.size(), 1u);
    // The third value is the block's index in tab.blocks, 0, and not its id, 1.
    EXPECT_EQ(m.folds[0], (TerminalFold{41, 51, 0}));

    EXPECT_EQ(display_line_at(tab, m, 40), (DisplayLine{DisplayLine::Kind::Line, 40, 0, 0}));
    EXPECT_EQ(display_line_at(tab, m, 41), (DisplayLine{DisplayLine::Kind::FoldMarker, 41, 0, 9}));
    EXPECT_EQ(display_line_at(tab, m, 42), (DisplayLine{DisplayLine::Kind::Line, 51, 0, 0}));
    EXPECT_EQ(display_line_at(tab, m, 100).line, 109u);
    EXPECT_EQ(display_line_at(tab, m, 101).kind, DisplayLine::Kind::PastEnd);
    EXPECT_EQ(display_index_of(m, 41), 41u);
    EXPECT_EQ(display_index_of(m, 45), 41u) << "inside the fold: the marker's index";
    EXPECT_EQ(display_index_of(m, 50), 41u);
    EXPECT_EQ(display_index_of(m, 51), 42u);
    EXPECT_EQ(display_index_of(m, 109), 100u);

    // Scrolled up over it: lines 38, 39, 40, the marker, then 51 on.
    tab.scroll_back = 101 - 10 - 38;
    EXPECT_EQ(viewport_top_index(tab), 38u);
    EXPECT_EQ(visible_lines(tab), (std::vector<int64_t>{38, 39, 40, -1, 51, 52, 53, 54, 55, 56}));

    // Folding twice changes nothing; unfolding restores the total.
    set_block_folded(tab, 1, true);
    EXPECT_EQ(tab.folded_blocks.size(), 1u);
    set_block_folded(tab, 1, false);
    EXPECT_TRUE(tab.folded_blocks.empty());
    EXPECT_EQ(display_metrics(tab).total, 110u);
}

TEST(TerminalRowStore, SeveralFoldsMapLinesBothWays) {
    TerminalTab tab = full_tab(0, 100, 10);
    tab.blocks = {block(1, 10, 11, 21), block(2, 21, 22, 25), block(3, 30, 31, 60)};
    // The ids are deliberately out of order: the folds must still come out by line, since the
    // index mapping below depends on it.
    tab.folded_blocks = {3, 1, 2};
    const DisplayMetrics m = display_metrics(tab);
    ASSERT_EQ(m.folds.size(), 3u);
    // The outputs have 10, 3 and 29 lines, and each fold hides one less than its length, which
    // leaves 71 display lines.
    EXPECT_EQ(m.total, 110u - 9 - 2 - 28);
    for (uint64_t i = 0; i < m.total; ++i) {
        const DisplayLine line = display_line_at(tab, m, i);
        ASSERT_NE(line.kind, DisplayLine::Kind::PastEnd) << i;
        // Holds for markers too: a marker gives the first line of its fold, and every line of a
        // fold maps back to the marker's index.
        EXPECT_EQ(display_index_of(m, line.line), i) << i;
    }
    // Block 2's prompt line follows block 1's fold right away.
    EXPECT_EQ(display_line_at(tab, m, 11).kind, DisplayLine::Kind::FoldMarker);
    EXPECT_EQ(display_line_at(tab, m, 12).line, 21u);
    EXPECT_EQ(display_line_at(tab, m, 13), (DisplayLine{DisplayLine::Kind::FoldMarker, 22, 1, 2}));
}

TEST(TerminalRowStore, FoldingTheBlockHoldingTheTopLinePutsItsPromptLineAtTheTop) {
    TerminalTab tab = full_tab(0, 100, 10);
    tab.blocks = {block(1, 40, 41, 61)};
    // A margin of 0 puts the line itself at the top.
    scroll_line_to(tab, 50, 0);
    EXPECT_EQ(tab.scroll_back, 110u - 10 - 50);
    EXPECT_EQ(viewport_top_line(tab), 50u);
    set_block_folded(tab, 1, true);
    EXPECT_EQ(viewport_top_line(tab), 40u);
    EXPECT_EQ(visible_lines(tab).front(), 40);
    EXPECT_EQ(visible_lines(tab)[1], -1);
    // Unfolding keeps the prompt line at the top.
    set_block_folded(tab, 1, false);
    EXPECT_EQ(viewport_top_line(tab), 40u);
}

TEST(TerminalRowStore, FoldingAnotherBlockKeepsTheTopLine) {
    TerminalTab tab = full_tab(0, 100, 10);
    tab.blocks = {block(1, 10, 11, 31), block(2, 40, 41, 61)};
    scroll_line_to(tab, 50, 0);
    // The fold above the view hides 19 lines. The top line stays 50 while its display index drops
    // to 31, so code that keeps the view steady must hold on to the line and not the index.
    set_block_folded(tab, 1, true);
    EXPECT_EQ(viewport_top_line(tab), 50u);
    EXPECT_EQ(viewport_top_index(tab), 50u - 19);
}

TEST(TerminalRowStore, FoldingAtTheBottomKeepsFollowingTheOutput) {
    TerminalTab tab = full_tab(0, 100, 10);
    tab.blocks = {block(1, 40, 41, 61)};
    set_block_folded(tab, 1, true);
    // A scroll_back of 0 is what keeps the view at the newest output. Folding must leave it at 0
    // even though the total shrinks.
    EXPECT_EQ(tab.scroll_back, 0u);
    EXPECT_EQ(viewport_top_line(tab), 100u);
}

TEST(TerminalRowStore, ContentEndLineFollowsTextAndACursorPastColumnZero) {
    TerminalTab tab = make_tab(0, 10, {"$ ls", "a.txt", "   ", "", ""});
    tab.cursor.row = 3;
    tab.cursor.column = 0;
    EXPECT_EQ(content_end_line(tab), 12u) << "an all-space row is empty; the cursor at column 0 adds nothing";
    tab.cursor.column = 3;
    EXPECT_EQ(content_end_line(tab), 14u) << "the cursor's row is included";
    tab.cursor.row = 0;
    EXPECT_EQ(content_end_line(tab), 12u) << "a cursor above the text lowers nothing";
    // With no text and the cursor at its default place the content ends where the screen starts.
    TerminalTab empty = make_tab(0, 10, {"", ""});
    EXPECT_EQ(content_end_line(empty), 10u);
}

TEST(TerminalRowStore, TheAlternateScreenFoldsNothingAndNeverScrollsBack) {
    TerminalTab tab = full_tab(0, 100, 10);
    tab.blocks = {block(1, 40, 41, 51)};
    // The fold stays recorded in the tab but is ignored while the alternate screen is on, so the
    // total is the full 110.
    tab.folded_blocks = {1};
    tab.modes = pty::mode::ALTERNATE_SCREEN;
    EXPECT_TRUE(folded_ranges(tab).empty());
    EXPECT_EQ(display_metrics(tab).total, 110u);
    EXPECT_FALSE(block_at_line(tab, 45).has_value());
    EXPECT_FALSE(sticky_block(tab).has_value());
    // From here on each call that could move the view is tried in turn, and each must leave
    // scroll_back at 0.
    tab.scroll_back = 5;
    clamp_scroll_back(tab);
    EXPECT_EQ(tab.scroll_back, 0u);
    scroll_line_to(tab, 20, 0);
    EXPECT_EQ(tab.scroll_back, 0u);
    // The block is already in folded_blocks, so it is unfolded first; otherwise the second call
    // would change nothing and prove little.
    set_block_folded(tab, 1, false);
    set_block_folded(tab, 1, true);
    EXPECT_EQ(tab.scroll_back, 0u);
    apply_command_blocks(tab, {block(1, 40, 41, 51)});
    EXPECT_EQ(tab.scroll_back, 0u);
    reveal_terminal_line(tab, 10);
    EXPECT_EQ(tab.scroll_back, 0u);
}

TEST(TerminalRowStore, ABlockStartingBeforeHistoryStartIsFoldedFromIt) {
    TerminalTab tab = full_tab(50, 100, 10);
    // The output is 30 to 69 but history begins at 50, so the fold is clipped to [50, 70). That is
    // 20 lines with 19 hidden, and 50 history plus 10 screen lines become 41.
    tab.blocks = {block(1, 20, 30, 70)};
    tab.folded_blocks = {1};
    const DisplayMetrics m = display_metrics(tab);
    ASSERT_EQ(m.folds.size(), 1u);
    EXPECT_EQ(m.folds[0], (TerminalFold{50, 70, 0}));
    EXPECT_EQ(m.total, 60u - 19);
    EXPECT_EQ(display_line_at(tab, m, 0), (DisplayLine{DisplayLine::Kind::FoldMarker, 50, 0, 19}));
    EXPECT_EQ(display_line_at(tab, m, 1).line, 70u);
    // Far more than the display holds: clamping gives 41 - 10 = 31, which puts the marker at index
    // 0 on the top row.
    tab.scroll_back = 1000;
    clamp_scroll_back(tab);
    EXPECT_EQ(tab.scroll_back, m.total - 10);
    EXPECT_EQ(viewport_top_line(tab), 50u) << "the marker's output start, not below H";
}

TEST(TerminalRowStore, AFoldEndsWhereTheScreenEnds) {
    TerminalTab tab = full_tab(0, 100, 10);
    // The output end 500 lies past the screen, so the fold is cut at 100 + 10 = 110.
    tab.blocks = {block(1, 95, 96, 500)};
    tab.folded_blocks = {1};
    EXPECT_EQ(folded_ranges(tab), (std::vector<TerminalFold>{{96, 110, 0}}));
    // Without an output end there is no fold.
    tab.blocks = {block(1, 95, 96)};
    EXPECT_TRUE(folded_ranges(tab).empty());
}

TEST(TerminalRowStore, RevealingALineTwoRowsBelowTheViewLandsItAThirdDown) {
    TerminalTab tab = full_tab(0, 100, 12);
    scroll_line_to(tab, 50, 0);
    ASSERT_EQ(viewport_top_line(tab), 50u);
    reveal_terminal_line(tab, 55);
    EXPECT_EQ(viewport_top_line(tab), 50u) << "already visible";
    reveal_terminal_line(tab, 63); // the view shows 50..61
    EXPECT_EQ(viewport_top_line(tab), 63u - 12 / 3);
    reveal_terminal_line(tab, 20);
    EXPECT_EQ(viewport_top_line(tab), 16u);
}

TEST(TerminalRowStore, RevealingAFoldedLineUnfoldsIt) {
    TerminalTab tab = full_tab(0, 100, 10);
    tab.blocks = {block(1, 40, 41, 61)};
    tab.folded_blocks = {1};
    tab.scroll_back = 40;
    reveal_terminal_line(tab, 55);
    EXPECT_TRUE(tab.folded_blocks.empty());
    const uint64_t top = viewport_top_index(tab);
    const uint64_t d = display_index_of(display_metrics(tab), 55);
    // Checks only that the line is somewhere in the view, not on which row it lands.
    EXPECT_GE(d, top);
    EXPECT_LT(d, top + 10);
}

TEST(TerminalRowStore, RevealingTheLineUnderTheStickyRowScrolls) {
    TerminalTab tab = full_tab(0, 100, 10);
    tab.blocks = {block(1, 40, 41, 90)};
    scroll_line_to(tab, 50, 0);
    ASSERT_EQ(sticky_block(tab), std::optional<size_t>(0));
    reveal_terminal_line(tab, 50);
    EXPECT_EQ(viewport_top_line(tab), 50u - 10 / 3);
}

TEST(TerminalRowStore, ScrollLineToKeepsTheMarginAndClamps) {
    TerminalTab tab = full_tab(0, 100, 10);
    scroll_line_to(tab, 50, 3);
    EXPECT_EQ(viewport_top_line(tab), 47u);
    // A margin of 9 is the largest that keeps the line in a view of 10 rows, so the top line is 50
    // - 9 = 41.
    scroll_line_to(tab, 50, 100);
    EXPECT_EQ(viewport_top_line(tab), 41u) << "the margin is at most V - 1";
    scroll_line_to(tab, 105, 0);
    EXPECT_EQ(tab.scroll_back, 0u) << "cannot scroll past the bottom";
    scroll_line_to(tab, 1, 5);
    EXPECT_EQ(tab.scroll_back, 100u);
    // Dropping the first 30 lines leaves 80 display lines, so the largest scroll_back falls to 70.
    tab.history_start = 30;
    scroll_line_to(tab, 0, 0);
    EXPECT_EQ(viewport_top_line(tab), 30u) << "a line below H scrolls to H";
    tab.scroll_back = 1'000'000;
    clamp_scroll_back(tab);
    EXPECT_EQ(tab.scroll_back, 80u - 10);
}

TEST(TerminalRowStore, AnEmptyTabHasNothingToShow) {
    // A default tab has no rows and a height of 0; the functions below must cope with that without
    // dividing or subtracting their way out of range.
    TerminalTab tab;
    const DisplayMetrics m = display_metrics(tab);
    EXPECT_EQ(m.total, 0u);
    EXPECT_EQ(display_line_at(tab, m, 0).kind, DisplayLine::Kind::PastEnd);
    EXPECT_EQ(viewport_top_index(tab), 0u);
    EXPECT_EQ(viewport_top_line(tab), 0u);
    EXPECT_TRUE(needed_history_lines(tab, 2).empty());
    EXPECT_FALSE(sticky_block(tab).has_value());
    scroll_line_to(tab, 5, 2);
    EXPECT_EQ(tab.scroll_back, 0u);
    tab.screen_top = 7;
    EXPECT_EQ(viewport_top_line(tab), 7u) << "an empty display gives T";
}

TEST(TerminalRowStore, TheExtentWhileTheGridAndTheScreenDisagree) {
    // Ten screen rows against a grid of five, as set below: the two sizes disagree, and the blank
    // rows at the end must not push the content out of view.
    TerminalTab tab = make_tab(0, 100, {"a", "b", "c", "", "", "", "", "", "", ""});
    tab.cursor.row = 2;
    tab.grid_rows = 5;
    // m = 3 rows: last = 102; E = min(102 + 5, 102 + 1).
    EXPECT_EQ(display_metrics(tab).extent, 103u);
    EXPECT_EQ(display_metrics(tab).total, 110u);
    // The view is measured from the extent and not from the total: 103 - 5 = 98.
    EXPECT_EQ(viewport_top_line(tab), 98u);
    // A wrapped empty row counts as content; the cursor's row lowers the end.
    tab.rows[5].wrapped = true;
    tab.cursor.row = 7;
    EXPECT_EQ(display_metrics(tab).extent, 108u) << "m = cursor row + 1 = 8";
    tab.cursor.row = 0;
    EXPECT_EQ(display_metrics(tab).extent, 100u + 5) << "the cursor row + V, below the last row 105 + 1";
    tab.modes = pty::mode::ALTERNATE_SCREEN;
    EXPECT_EQ(display_metrics(tab).extent, 105u);
    tab.modes = 0;
    tab.grid_rows = 10;
    EXPECT_EQ(display_metrics(tab).extent, 110u) << "agreeing sizes: the total";
}

TEST(TerminalRowStore, BlockAtLineEndsAtTheOutputEndOnceTheContentReachedIt) {
    TerminalTab tab = full_tab(0, 100, 10);
    tab.blocks = {block(1, 10, 11, 20), block(2, 30, 31), block(3, 105, 106, 300)};
    EXPECT_FALSE(block_at_line(tab, 5).has_value());
    EXPECT_EQ(block_at_line(tab, 10), std::optional<size_t>(0));
    EXPECT_EQ(block_at_line(tab, 19), std::optional<size_t>(0));
    EXPECT_FALSE(block_at_line(tab, 20).has_value());
    EXPECT_FALSE(block_at_line(tab, 25).has_value());
    EXPECT_EQ(block_at_line(tab, 60), std::optional<size_t>(1))
        << "a block without end runs to the content end";
    EXPECT_EQ(block_at_line(tab, 109), std::optional<size_t>(2))
        << "an end past the content: the content end";
    EXPECT_FALSE(block_at_line(tab, 110).has_value());
}

TEST(TerminalRowStore, ApplyingBlocksDropsFoldsOfGoneBlocksAndKeepsTheTopLine) {
    TerminalTab tab = full_tab(0, 100, 10);
    tab.blocks = {block(1, 10, 11, 31), block(2, 40, 41, 61)};
    tab.folded_blocks = {1, 2};
    scroll_line_to(tab, 70, 0);
    ASSERT_EQ(viewport_top_line(tab), 70u);
    // Block 1 is missing from the new list, so its fold goes and 19 lines reappear above the view.
    // Folds go by id, so block 2 stays folded although its index changes from 1 to 0.
    apply_command_blocks(tab, {block(2, 40, 41, 61), block(3, 80, 81, 90)});
    EXPECT_EQ(tab.folded_blocks, std::vector<uint32_t>{2});
    EXPECT_EQ(tab.blocks.size(), 2u);
    EXPECT_EQ(viewport_top_line(tab), 70u);
    // At the bottom the view stays at the bottom.
    tab.scroll_back = 0;
    // Removing the last fold lengthens the display, and the view must still end at its bottom.
    apply_command_blocks(tab, {});
    EXPECT_TRUE(tab.folded_blocks.empty());
    EXPECT_EQ(tab.scroll_back, 0u);
}

TEST(TerminalRowStore, TheStickyRowShowsOnceTheCommandLineScrolledAway) {
    TerminalTab tab = full_tab(0, 100, 10);
    tab.blocks = {block(1, 40, 41, 90)};
    tab.blocks[0].command_line = 41;
    tab.blocks[0].output_start = 42;
    scroll_line_to(tab, 41, 0);
    EXPECT_FALSE(sticky_block(tab).has_value()) << "the command line is the top line";
    scroll_line_to(tab, 42, 0);
    EXPECT_EQ(sticky_block(tab), std::optional<size_t>(0));
    scroll_line_to(tab, 95, 0);
    EXPECT_FALSE(sticky_block(tab).has_value()) << "past the block";

    // The cached row comes from the history row of the command line.
    scroll_line_to(tab, 60, 0);
    refresh_sticky_row(tab, false);
    EXPECT_FALSE(tab.sticky_row.has_value()) << "the row is not held";
    // The failed attempt stored nothing, so the next call fills the empty cache even without being
    // forced.
    tab.history_rows[41] = row("$ make");
    refresh_sticky_row(tab, false);
    ASSERT_TRUE(tab.sticky_row.has_value());
    // The cache is keyed by the block's id, 1, while sticky_block gives the index, 0.
    EXPECT_EQ(tab.sticky_row->first, 1u);
    EXPECT_EQ(tab.sticky_row->second.text, "$ make");
    tab.history_rows[41] = row("$ make all");
    refresh_sticky_row(tab, false);
    EXPECT_EQ(tab.sticky_row->second.text, "$ make") << "the same block keeps its cache";
    // The flag forces a new read of the row even though the block is the same.
    refresh_sticky_row(tab, true);
    EXPECT_EQ(tab.sticky_row->second.text, "$ make all");
}

TEST(TerminalRowStore, AFoldMarkerAtTheTopShowsItsBlocksStickyRow) {
    TerminalTab tab = full_tab(50, 100, 10);
    tab.blocks = {block(1, 20, 30, 70)};
    tab.blocks[0].command_line = 25;
    tab.folded_blocks = {1};
    tab.scroll_back = 1000;
    clamp_scroll_back(tab);
    EXPECT_EQ(sticky_block(tab), std::optional<size_t>(0));
    tab.blocks[0].command_line = 50;
    EXPECT_FALSE(sticky_block(tab).has_value()) << "the command line is not above the top line";
}

TEST(TerminalRowStore, NeededHistoryLinesCoverTheViewportAndItsMargins) {
    TerminalTab tab = full_tab(0, 2000, 100);
    EXPECT_TRUE(needed_history_lines(tab, 0).empty()) << "the bottom view shows screen rows only";
    EXPECT_EQ(needed_history_lines(tab, 1), (std::vector<LineRange>{{1900, 2000}}));
    scroll_line_to(tab, 1000, 0);
    EXPECT_EQ(needed_history_lines(tab, 0), (std::vector<LineRange>{{1000, 1100}}));
    // Two margins of 100 lines on both sides of the view 1000 to 1099 give 800 up to 1300.
    EXPECT_EQ(needed_history_lines(tab, 2), (std::vector<LineRange>{{800, 1300}}));

    // Held rows change nothing: lines 1040–1049 are missing, the range is whole.
    hold(tab, 1000, 1040);
    hold(tab, 1050, 1100);
    EXPECT_EQ(needed_history_lines(tab, 0), (std::vector<LineRange>{{1000, 1100}}));

    // Folded lines 1040–1049 need no fetch: the marker and the hidden lines.
    tab.blocks = {block(1, 1039, 1040, 1050)};
    set_block_folded(tab, 1, true);
    // The fold starts below the top line, so the view must not have moved; the next ranges rely on
    // it.
    ASSERT_EQ(viewport_top_line(tab), 1000u);
    // The view has 100 display lines: 40 before the fold, the marker, and 59 after it, which end
    // at 1050 + 59 = 1109.
    EXPECT_EQ(needed_history_lines(tab, 0), (std::vector<LineRange>{{1000, 1040}, {1050, 1109}}));

    // Near H the margin stops at H; near T at T.
    scroll_line_to(tab, 10, 0);
    // The view is 10 to 109. The 200 lines below reach 310, while above only the ten lines down to
    // 0 exist.
    EXPECT_EQ(needed_history_lines(tab, 2), (std::vector<LineRange>{{0, 310}}));
    tab.history_start = 5;
    scroll_line_to(tab, 5, 0);
    EXPECT_EQ(needed_history_lines(tab, 1), (std::vector<LineRange>{{5, 205}}));
    scroll_line_to(tab, 1950, 0);
    EXPECT_EQ(needed_history_lines(tab, 1), (std::vector<LineRange>{{1850, 2000}}));
}

TEST(TerminalRowStore, NeededHistoryLinesAddTheStickyCommandLine) {
    TerminalTab tab = full_tab(0, 2000, 100);
    tab.blocks = {block(1, 500, 501, 1500)};
    scroll_line_to(tab, 1000, 0);
    ASSERT_EQ(sticky_block(tab), std::optional<size_t>(0));
    EXPECT_EQ(needed_history_lines(tab, 0), (std::vector<LineRange>{{500, 501}, {1000, 1100}}));
    // Covered already: not added twice.
    scroll_line_to(tab, 600, 0);
    EXPECT_EQ(needed_history_lines(tab, 1), (std::vector<LineRange>{{500, 800}}));
}

TEST(TerminalRowStore, NeededHistoryLinesFarBackInALongHistory) {
    // Ten million lines of history: only the viewport and its margins.
    TerminalTab tab = full_tab(0, 10'000'000, 50);
    tab.scroll_back = 5'000'000;
    const uint64_t top = viewport_top_index(tab);
    EXPECT_EQ(needed_history_lines(tab, 2), (std::vector<LineRange>{{top - 100, top + 150}}));
    tab.scroll_back = 0;
    EXPECT_EQ(needed_history_lines(tab, 3), (std::vector<LineRange>{{10'000'000 - 150, 10'000'000}}));
}

TEST(TerminalRowStore, PruningKeepsThreeScreensAroundTheViewAndTheSelectionSpan) {
    TerminalTab tab = full_tab(0, 10'000, 10);
    hold(tab, 0, 10'000);
    tab.selection = {105, 3, 100, 0, TerminalSelectionMode::Character};
    prune_history_rows(tab);
    // The view at the bottom with 3 pages: 9970..9999; the selection: 100..105.
    EXPECT_EQ(tab.history_rows.size(), 30u + 6);
    EXPECT_TRUE(tab.history_rows.contains(100));
    EXPECT_TRUE(tab.history_rows.contains(105));
    EXPECT_FALSE(tab.history_rows.contains(99));
    EXPECT_FALSE(tab.history_rows.contains(106));
    EXPECT_FALSE(tab.history_rows.contains(5000));
    EXPECT_TRUE(tab.history_rows.contains(9970));
    EXPECT_TRUE(tab.history_rows.contains(9999));
    EXPECT_FALSE(tab.history_rows.contains(9969));

    // The old line numbers are still in the selection, but without a mode they must not keep any
    // rows.
    tab.selection.mode = TerminalSelectionMode::None;
    prune_history_rows(tab);
    EXPECT_EQ(tab.history_rows.size(), 30u);
    EXPECT_EQ(tab.history_rows.begin()->first, 9970u);
}

TEST(TerminalRowStore, PruningKeepsTheStickyRowAndOverlappingSpans) {
    TerminalTab tab = full_tab(0, 2000, 10);
    tab.blocks = {block(1, 500, 501, 1500)};
    hold(tab, 0, 2000);
    scroll_line_to(tab, 1000, 0);
    tab.selection = {1010, 0, 1200, 0, TerminalSelectionMode::Line};
    prune_history_rows(tab);
    // Sticky 500, the view 970..1039, the selection 1010..1200.
    EXPECT_TRUE(tab.history_rows.contains(500));
    EXPECT_FALSE(tab.history_rows.contains(501));
    EXPECT_FALSE(tab.history_rows.contains(969));
    // The view's rows 970 to 1039 and the selection 1010 to 1200 overlap and count once as 970 to
    // 1200, which is 231 rows, plus the sticky row.
    EXPECT_EQ(tab.history_rows.size(), 1u + (1201 - 970));
    EXPECT_EQ(std::prev(tab.history_rows.end())->first, 1200u);
}

TEST(TerminalRowStore, SelectingABlocksOutputUnfoldsItAndSelectsItsLines) {
    TerminalTab tab = full_tab(0, 100, 10);
    tab.cursor.row = 9;
    tab.cursor.column = 2;
    // One block for each case: a folded output, no output start, an output whose start equals its
    // end, and an end past the screen.
    tab.blocks = {block(1, 40, 41, 51), block(2, 60), block(3, 70, 71, 71), block(4, 100, 101, 500)};
    tab.folded_blocks = {1};
    // Takes the block's index, not its id. The fold has to go, or the selected lines would be
    // hidden behind the marker.
    EXPECT_TRUE(command_block_output_range(tab, 0));
    EXPECT_TRUE(tab.folded_blocks.empty());
    // The selection names its last line inclusively, so the exclusive output end 51 becomes 50.
    // LINE_END_COLUMN takes in that line up to its end, whatever its length.
    EXPECT_EQ(tab.selection,
              (TerminalSelection{41, 0, 50, LINE_END_COLUMN, TerminalSelectionMode::Character}));

    // Cleared so that the check after the refused calls can show that none of them touched the
    // selection.
    tab.selection = {};
    EXPECT_FALSE(command_block_output_range(tab, 1)) << "no output start";
    EXPECT_FALSE(command_block_output_range(tab, 2)) << "empty output";
    EXPECT_FALSE(command_block_output_range(tab, 9)) << "no such block";
    EXPECT_EQ(tab.selection.mode, TerminalSelectionMode::None);
    // The recorded end 500 is cut to the content end 110, so the last selected line is 109.
    EXPECT_TRUE(command_block_output_range(tab, 3)) << "still running: up to the content end";
    EXPECT_EQ(tab.selection,
              (TerminalSelection{101, 0, 109, LINE_END_COLUMN, TerminalSelectionMode::Character}));
}

} // namespace
} // namespace zand::app
