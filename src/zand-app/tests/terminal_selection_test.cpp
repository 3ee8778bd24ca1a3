// A terminal tab's selection as a range of cells, its words, and the text
// it copies.

#include "zand-app/terminal/selection_text.h"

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

// Screen row i sits at absolute line t + i, and lines from h up to t belong to history.
// history_rows starts empty, so a history line counts as not held until a test stores a row under
// its absolute number.
TerminalTab make_tab(uint64_t h, uint64_t t, std::vector<TerminalRow> screen) {
    TerminalTab tab;
    tab.history_start = h;
    tab.screen_top = t;
    tab.rows = std::move(screen);
    return tab;
}

TerminalTab screen_tab(std::vector<TerminalRow> screen) {
    return make_tab(0, 100, std::move(screen));
}

// Stores the ends exactly as given, without ordering or clamping them, so a test can describe a
// drag that runs backwards or past the text.
void select(TerminalTab& tab, uint64_t anchor_line, uint64_t anchor_column, uint64_t extent_line,
            uint64_t extent_column, TerminalSelectionMode mode = TerminalSelectionMode::Character) {
    tab.selection = {anchor_line, anchor_column, extent_line, extent_column, mode};
}

// A SelectedText can also be built from a MissingRows range, so comparing against this wrapper
// checks both the string and that text came back instead of a request for rows.
SelectedText text_of(std::string text) {
    return SelectedText(std::move(text));
}

TEST(TerminalSelection, RangesAreOrderedAndEmptyOnesAreNone) {
    TerminalTab tab = screen_tab({row("hello world"), row("second")});
    EXPECT_FALSE(terminal_selection_range(tab).has_value()) << "no selection";
    select(tab, 101, 3, 100, 6);
    // Ends are ordered by line before column: 100:6 comes first although its column is larger than
    // that of 101:3.
    EXPECT_EQ(terminal_selection_range(tab), (TerminalRange{100, 6, 101, 3}));
    select(tab, 100, 4, 100, 4);
    EXPECT_FALSE(terminal_selection_range(tab).has_value()) << "a press without movement";
    EXPECT_EQ(selected_terminal_text(tab, false), SelectedText());
    // The same two equal ends that select nothing in Character mode cover the whole row in Line
    // mode, so emptiness can't be judged from the stored ends alone.
    select(tab, 100, 4, 100, 4, TerminalSelectionMode::Line);
    EXPECT_EQ(terminal_selection_range(tab), (TerminalRange{100, 0, 100, LINE_END_COLUMN}));
    EXPECT_EQ(selected_terminal_text(tab, false), text_of("hello world"));
    // Line mode ignores both columns: neither the 9 on the upper line nor the 2 on the lower one
    // cuts the text.
    select(tab, 101, 2, 100, 9, TerminalSelectionMode::Line);
    EXPECT_EQ(selected_terminal_text(tab, false), text_of("hello world\nsecond"));
}

TEST(TerminalSelection, WordModeWidensToWholeWordsOrTheCellUnderTheEnd) {
    TerminalTab tab = screen_tab({row("cc src/main.c:12 here"), row("x foo(bar) y")});
    select(tab, 100, 5, 100, 5, TerminalSelectionMode::Word);
    // The path starts at column 3 and has 13 characters, so the exclusive end is 3 + 13 = 16.
    EXPECT_EQ(terminal_selection_range(tab), (TerminalRange{100, 3, 100, 16}));
    EXPECT_EQ(selected_terminal_text(tab, false), text_of("src/main.c:12"));

    select(tab, 101, 3, 101, 3, TerminalSelectionMode::Word);
    EXPECT_EQ(selected_terminal_text(tab, false), text_of("foo"));
    select(tab, 101, 7, 101, 8, TerminalSelectionMode::Word);
    EXPECT_EQ(selected_terminal_text(tab, false), text_of("bar"));
    select(tab, 101, 5, 101, 5, TerminalSelectionMode::Word);
    EXPECT_EQ(terminal_selection_range(tab), (TerminalRange{101, 5, 101, 6})) << "not a word: the one cell";
    EXPECT_EQ(selected_terminal_text(tab, false), text_of("("));
    // From a word to another row's word.
    select(tab, 101, 7, 100, 1, TerminalSelectionMode::Word);
    // The selection runs backwards. Once ordered, its start at 100:1 widens left to column 0 and
    // its end at 101:7 widens right to 9, just before the closing parenthesis.
    EXPECT_EQ(selected_terminal_text(tab, false), text_of("cc src/main.c:12 here\nx foo(bar"));
    // An end past the row's text cannot widen past the end of the line.
    select(tab, 100, 0, 100, LINE_END_COLUMN, TerminalSelectionMode::Word);
    EXPECT_EQ(terminal_selection_range(tab), (TerminalRange{100, 0, 100, LINE_END_COLUMN}));
}

TEST(TerminalSelection, WordBoundsTakePathsWithPositionsAndStopAtParentheses) {
    TerminalTab tab = screen_tab({row("cc src/main.c:12 here"), row("x foo(bar) y"), row("日本語 ok")});
    EXPECT_EQ(word_bounds_at(tab, 100, 3), (WordBounds{100, 3, 16}));
    // Column 15 is the last character of the path; the end bound 16 is already outside it.
    EXPECT_EQ(word_bounds_at(tab, 100, 15), (WordBounds{100, 3, 16}));
    EXPECT_EQ(word_bounds_at(tab, 100, 0), (WordBounds{100, 0, 2}));
    EXPECT_FALSE(word_bounds_at(tab, 100, 2).has_value()) << "a space";
    EXPECT_FALSE(word_bounds_at(tab, 100, 40).has_value()) << "past the text";
    EXPECT_EQ(word_bounds_at(tab, 101, 4), (WordBounds{101, 2, 5}));
    EXPECT_FALSE(word_bounds_at(tab, 101, 5).has_value()) << "a parenthesis";
    EXPECT_EQ(word_bounds_at(tab, 101, 6), (WordBounds{101, 6, 9}));
    // Wide characters: either column of a cell hits it.
    EXPECT_EQ(word_bounds_at(tab, 102, 3), (WordBounds{102, 0, 6}));
    // The three wide characters fill columns 0 to 5 and the space is column 6, so "ok" begins at
    // column 7 although it is only the fifth character.
    EXPECT_EQ(word_bounds_at(tab, 102, 7), (WordBounds{102, 7, 9}));
    EXPECT_FALSE(word_bounds_at(tab, 50, 0).has_value()) << "a history line not held";
    tab.history_rows[50] = row("held word");
    EXPECT_EQ(word_bounds_at(tab, 50, 6), (WordBounds{50, 5, 9}));
}

TEST(TerminalSelection, AWrappedRowJoinsTheNextOneAndAnUnwrappedOneLosesTrailingSpaces) {
    TerminalTab tab = screen_tab({row("abc  ", true), row("def  "), row("ghi  ")});
    select(tab, 100, 0, 102, LINE_END_COLUMN);
    EXPECT_EQ(selected_terminal_text(tab, false), text_of("abc  def\nghi"));
    select(tab, 100, 1, 101, 2);
    EXPECT_EQ(selected_terminal_text(tab, false), text_of("bc  de")) << "no line break";
    select(tab, 101, 1, 102, 2);
    EXPECT_EQ(selected_terminal_text(tab, false), text_of("ef\ngh"));
    // A wrapped row that is the last line is trimmed like any other.
    select(tab, 100, 0, 100, LINE_END_COLUMN);
    EXPECT_EQ(selected_terminal_text(tab, false), text_of("abc"));
}

TEST(TerminalSelection, WideCharsAreTakenWhenTheWindowTouchesThem) {
    // 日 at 0–1, 本 at 2–3, 語 at 4–5, x at 6; é with a combining acute at 7.
    TerminalTab tab = screen_tab({row("日本語xe\xcc\x81z")});
    // Column 1 is the right half of the first character and column 2 the left half of the second,
    // so touching one column is enough to take a whole character.
    select(tab, 100, 1, 100, 3);
    EXPECT_EQ(selected_terminal_text(tab, false), text_of("日本"));
    // The end is exclusive: the third character starts at column 4 and stays out.
    select(tab, 100, 2, 100, 4);
    EXPECT_EQ(selected_terminal_text(tab, false), text_of("本"));
    select(tab, 100, 6, 100, 8);
    EXPECT_EQ(selected_terminal_text(tab, false), text_of("xe\xcc\x81")) << "the mark goes with its base";
    select(tab, 100, 8, 100, 9);
    EXPECT_EQ(selected_terminal_text(tab, false), text_of("z")) << "nor without it";
}

TEST(TerminalSelection, TheSpaceLeftWhereAWideCharDidNotFitIsDroppedAtAWrap) {
    TerminalRow first = row("ab ", true);
    first.runs.resize(2);
    // The second run begins at column 2, on the trailing space, so the flag marks that cell and
    // not the letters before it.
    first.runs[1].start_column = 2;
    first.runs[1].flags = pty::attr::WRAP_GAP;
    TerminalTab tab = screen_tab({first, row("日x")});
    select(tab, 100, 0, 101, LINE_END_COLUMN);
    EXPECT_EQ(selected_terminal_text(tab, false), text_of("ab日x"));
    // Without the gap bit the space is text and stays.
    tab.rows[0].runs[1].flags = 0;
    EXPECT_EQ(selected_terminal_text(tab, false), text_of("ab 日x"));
    // Only one space goes.
    tab.rows[0].text = "ab  ";
    // The flagged run now starts at the first of two trailing spaces, yet just one is removed and
    // the other remains as text.
    tab.rows[0].runs[1].flags = pty::attr::WRAP_GAP;
    EXPECT_EQ(selected_terminal_text(tab, false), text_of("ab 日x"));
}

TEST(TerminalSelection, ASelectionStartingAboveHistoryStartCopiesFromTheFirstHeldLine) {
    TerminalTab tab = make_tab(100, 102, {row("prompt"), row("")});
    tab.history_rows[100] = row("first line");
    tab.history_rows[101] = row("second");
    select(tab, 95, 4, 102, 3);
    EXPECT_EQ(selected_terminal_text(tab, false), text_of("first line\nsecond\npro"));
    // Starting at H itself keeps the start column.
    select(tab, 100, 4, 102, 3);
    EXPECT_EQ(selected_terminal_text(tab, false), text_of("t line\nsecond\npro"));
}

TEST(TerminalSelection, MissingHistoryLinesAreAskedForUnlessForced) {
    TerminalTab tab = make_tab(0, 1100, {row("$ ")});
    for (uint64_t line = 1000; line < 1100; ++line)
        if (line < 1040 || line >= 1050) tab.history_rows[line] = row(std::to_string(line));
    select(tab, 1000, 0, 1099, LINE_END_COLUMN);
    // The range is half-open: 1040 is the first line not held and 1050 is held again.
    EXPECT_EQ(selected_terminal_text(tab, false), SelectedText(MissingRows{1040, 1050}));
    // From the first missing line to the last one.
    tab.history_rows.erase(1070);
    EXPECT_EQ(selected_terminal_text(tab, false), SelectedText(MissingRows{1040, 1071}));
    select(tab, 990, 0, 1000, LINE_END_COLUMN);
    EXPECT_EQ(selected_terminal_text(tab, false), SelectedText(MissingRows{990, 1000}));

    // Forced: the lines not held are skipped.
    select(tab, 1038, 0, 1052, LINE_END_COLUMN);
    EXPECT_EQ(selected_terminal_text(tab, true), text_of("1038\n1039\n1050\n1051\n1052"));
    // Screen lines are never asked for.
    select(tab, 1099, 0, 1100, LINE_END_COLUMN);
    EXPECT_EQ(selected_terminal_text(tab, false), text_of("1099\n$"));
}

TEST(TerminalSelection, SelectAllRunsFromHistoryStartToTheLastRowWithText) {
    TerminalTab tab = make_tab(5, 10, {row("a"), row("b  "), row("   "), row("")});
    tab.history_rows[5] = row("old");
    select_all_terminal_text(tab);
    EXPECT_EQ(tab.selection,
              (TerminalSelection{5, 0, 11, LINE_END_COLUMN, TerminalSelectionMode::Character}));
    EXPECT_EQ(selected_terminal_text(tab, true), text_of("old\na\nb"));
    EXPECT_EQ(selected_terminal_text(tab, false), SelectedText(MissingRows{6, 10}));

    TerminalTab blank = make_tab(0, 3, {row(" "), row("")});
    select_all_terminal_text(blank);
    EXPECT_EQ(blank.selection,
              (TerminalSelection{0, 0, 3, LINE_END_COLUMN, TerminalSelectionMode::Character}));
}

} // namespace
} // namespace zand::app
