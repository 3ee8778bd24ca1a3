// A terminal row's cells and words, and the duration of a finished command.

#include "zand-app/terminal/row_text.h"

#include <gtest/gtest.h>

namespace zand::app {
namespace {

TEST(TerminalRowText, CellsSkipZeroWidthCharsAndWideOnesTakeTwoColumns) {
    // "a", a combining acute (left out), "日" (two columns), a tab (a
    // control, left out), "b".
    const std::string text = "a\xcc\x81\xe6\x97\xa5\tb";
    const std::vector<RowCell> cells = row_cells(text);
    const std::vector<RowCell> expected = {{0, 1, U'a'}, {1, 2, U'日'}, {3, 1, U'b'}};
    EXPECT_EQ(cells, expected);
    const RowChars chars = row_chars_with_columns(text);
    EXPECT_EQ(chars.chars, (std::vector<char32_t>{U'a', U'日', U'b'}));
    EXPECT_EQ(chars.column_of(2), 3u);
    EXPECT_EQ(chars.column_of(3), 4u) << "past the last char: the row's width";
    EXPECT_EQ(row_chars_with_columns("").width, 0u);
}

TEST(TerminalRowText, WordCharsTakeAPathWithItsPositionButNotParentheses) {
    for (char32_t c : std::u32string(U"aZ09#%+-./:=@_~éд٣"))
        EXPECT_TRUE(is_terminal_word_char(c)) << uint32_t(c);
    for (char32_t c : std::u32string(U" ()\\,\"'<>!;\t"))
        EXPECT_FALSE(is_terminal_word_char(c)) << uint32_t(c);
}

TEST(TerminalRowText, DurationsInSecondsMinutesOrHours) {
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "0.0 s"},          {12'345, "12.3 s"},        {59'999, "59.9 s"},
        {60'000, "1 min 0 s"}, {61'500, "1 min 1 s"},     {3'599'999, "59 min 59 s"},
        {3'600'000, "1 h 0 min"}, {3'661'000, "1 h 1 min"},
    };
    for (auto [ms, text] : cases)
        EXPECT_EQ(format_command_duration(ms), text) << ms;
}

} // namespace
} // namespace zand::app
