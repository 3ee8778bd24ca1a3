/*
 * Checks how a line of Markdown is cut into table cells, which lines count as delimiter rows, and
 * where the caret goes when it moves between cells. Positions are byte offsets into the text, so
 * the expected values come from searching the table string or from counting bytes. A move yields
 * one of three results: a range to select, a row to insert with the caret's place in it, or word
 * that the position is in no table.
 */
#include "zand-preview/markdown/markdown_table_cells.h"

#include <gtest/gtest.h>

using namespace zand::preview;
using namespace zand::preview::table_navigation;

namespace {

// Cuts each cell's text range out of the line, so a case shows the trimming and splitting but not
// the cell's outer range; the blank and empty cells below compare whole TableCell values for that
// reason.
std::vector<std::string> texts(std::string_view line) {
    std::vector<std::string> out;
    for (const TableCell& c : split_table_cells(line))
        out.emplace_back(line.substr(c.text_start, c.text_end - c.text_start));
    return out;
}

using Texts = std::vector<std::string>;

} // namespace

TEST(TableCells, Split) {
    EXPECT_EQ(texts("| a | b |"), (Texts{"a", "b"}));
    EXPECT_EQ(texts("a | b"), (Texts{"a", "b"}));
    EXPECT_EQ(texts("  a|b  "), (Texts{"a", "b"}));
    EXPECT_EQ(texts("| a \\| b |"), (Texts{"a \\| b"}));
    EXPECT_EQ(texts("| a \\\\| b |"), (Texts{"a \\\\", "b"})); // an escaped backslash escapes no pipe
    EXPECT_EQ(texts("|"), Texts{});
    EXPECT_EQ(texts("||"), Texts{""});
    EXPECT_EQ(texts("x"), Texts{"x"});
    // The literal is split before the b because b is a hex digit: written in one piece, \x80b
    // would be read as a single escape.
    EXPECT_EQ(texts("| 中文 |\xE3\x80\x80"
                    "b\xE3\x80\x80|"),
              (Texts{"中文", "b"})); // U+3000 is white space
    // A blank cell: its text is empty, one byte after its start.
    EXPECT_EQ(split_table_cells("|   |"), (std::vector<TableCell>{{1, 4, 2, 2}}));
    // An empty cell: at its end.
    EXPECT_EQ(split_table_cells("|a||"), (std::vector<TableCell>{{1, 2, 1, 2}, {3, 3, 3, 3}}));
}

TEST(TableCells, DelimiterRow) {
    for (const char* yes : {"|:--|--:|:-:|---|", "-|-", " :-: "})
        EXPECT_TRUE(is_table_delimiter_row(yes)) << yes;
    // In order: a space between dashes, a colon without a dash, an empty line, colons alone, a
    // cell with a letter, a lone pipe that makes no cell, and a blank second cell.
    for (const char* no : {"| - - |", "|:|", "", "|::|", "|-|a|", "|", "|--|  |"})
        EXPECT_FALSE(is_table_delimiter_row(no)) << no;
}

TEST(TableCells, Navigation) {
    const std::string table = "| a | b |\n|---|---|\n| c | d |";
    // Finds the first match only, so each cell text has to be unique in the table.
    auto at = [&](std::string_view cell) { return uint64_t(table.find(cell)); };
    auto select = [&](std::string_view cell) -> TableNavigation {
        return SelectCell{at(cell), at(cell) + cell.size()};
    };
    EXPECT_EQ(locate_table_cell(table, at("a"), TableMove::ToNextCell), select("b"));
    EXPECT_EQ(locate_table_cell(table, at("b"), TableMove::ToNextCell),
              select("c")); // over the delimiter row
    // The caret goes 3 bytes into the new text, past the line break, the pipe and one space. Each
    // further column adds 3, so the move down from d, in the second column, ends at 6.
    EXPECT_EQ(locate_table_cell(table, at("d"), TableMove::ToNextCell),
              TableNavigation(InsertRow{table.size(), "\n|  |  |", table.size() + 3}));
    EXPECT_EQ(locate_table_cell(table, at("c"), TableMove::ToPreviousCell), select("b"));
    EXPECT_EQ(locate_table_cell(table, at("a"), TableMove::ToPreviousCell), select("a"));
    EXPECT_EQ(locate_table_cell(table, at("a"), TableMove::ToNextRow), select("c"));
    EXPECT_EQ(locate_table_cell(table, at("d"), TableMove::ToNextRow),
              TableNavigation(InsertRow{table.size(), "\n|  |  |", table.size() + 6}));
    EXPECT_EQ(locate_table_cell(table, at("---"), TableMove::ToNextCell), TableNavigation(NotInTable{}));
    EXPECT_EQ(locate_table_cell(table, table.size() + 5, TableMove::ToNextCell),
              TableNavigation(NotInTable{}));
    // After a row's last pipe: its last cell.
    EXPECT_EQ(locate_table_cell(table, 9, TableMove::ToPreviousCell), select("a"));
    EXPECT_EQ(locate_table_cell(table, 9, TableMove::ToNextCell), select("c"));

    // Rows of different lengths, and a blank line inside the table.
    const std::string ragged = "| a | b | c |\n|---|---|---|\n\n| x |\n";
    // The row of x has one cell, so the move down from the third column settles on that row's last
    // cell.
    EXPECT_EQ(locate_table_cell(ragged, ragged.find('c'), TableMove::ToNextRow),
              TableNavigation(SelectCell{ragged.find('x'), ragged.find('x') + 1}));
    // A new row under a table without outer pipes still has them.
    const std::string bare = "a | b\n--|--\nc | d";
    EXPECT_EQ(locate_table_cell(bare, bare.size(), TableMove::ToNextCell),
              TableNavigation(InsertRow{bare.size(), "\n|  |  |", bare.size() + 3}));
    // A blank cell selects the place after its first space.
    const std::string blank = "|   | b |";
    EXPECT_EQ(locate_table_cell(blank, 6, TableMove::ToPreviousCell), TableNavigation(SelectCell{2, 2}));
}

TEST(TableCells, EditRowCells) {
    std::vector<std::string> row{"a", "b"};
    insert_table_cell(row, 2, "c");
    insert_table_cell(row, 0, "z");
    EXPECT_EQ(row, (Texts{"z", "a", "b", "c"}));
    EXPECT_EQ(remove_table_cell(row, 1), "a");
    EXPECT_EQ(row, (Texts{"z", "b", "c"}));
    // Column 7 is clamped to the last of the 3 columns: 10 + 3 + 2 * 3 = 19. With 0 columns the
    // row still gets one cell.
    EXPECT_EQ(append_table_row(10, 3, 7), TableNavigation(InsertRow{10, "\n|  |  |  |", 19}));
    EXPECT_EQ(append_table_row(0, 0, 0), TableNavigation(InsertRow{0, "\n|  |", 3}));
}
