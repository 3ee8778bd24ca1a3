/*
 * Checks the conversions between chars and display columns, along with small helpers on lines,
 * byte limits and selections. Most tests loop over a table of cases. The column tests build on the
 * width of a single char, which for a tab depends on the column it starts at, so a line has to be
 * measured from its start. Wide chars take two columns and combining marks none, which is why char
 * indexes and columns drift apart.
 */
#include "zand-core/display_width.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

using namespace zand::core;

TEST(DisplayWidth, CharWidths) {
    // A tab fills up to the next multiple of the tab width: with width 4 it takes 4 columns at
    // column 0 but only 1 at column 3.
    struct Case {
        char32_t c;
        size_t column, tab_width, width;
    } cases[] = {
        {U'\t', 0, 4, 4}, {U'\t', 3, 4, 1}, {U'\t', 4, 4, 4}, {U'\t', 7, 1, 1},  {U'\t', 0, 1, 1},
        {0x7F, 0, 4, 0},  {0x1B, 0, 4, 0},  {0x85, 0, 4, 0},  {U'\n', 0, 4, 0},  {U'\r', 0, 4, 0},
        {0xA0, 0, 4, 1},  {0xAD, 0, 4, 0},  {U'a', 5, 4, 1},  {0x4E2D, 0, 4, 2}, {0x0301, 0, 4, 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(char_display_width(c.c, c.column, c.tab_width), c.width) << std::hex << uint32_t(c.c);
}

TEST(DisplayWidth, PrefixWidthsAndColumnsToChars) {
    // a, combining acute, b: the mark takes no column.
    std::string_view marked = "a\u0301b";
    EXPECT_EQ(rope_slice_prefix_width(marked, 0, 4), 0u);
    EXPECT_EQ(rope_slice_prefix_width(marked, 1, 4), 1u);
    EXPECT_EQ(rope_slice_prefix_width(marked, 2, 4), 1u);
    EXPECT_EQ(rope_slice_prefix_width(marked, 3, 4), 2u);
    // A count beyond the line's three chars stops at the full width instead of failing.
    EXPECT_EQ(rope_slice_prefix_width(marked, 99, 4), 2u);
    EXPECT_EQ(char_at_column(marked, 1, 4), 2u); // after the mark, never between base and mark

    // A column inside a char goes to the nearer edge, and the exact middle stays in front: a tab
    // over columns 0 to 4 gives index 0 for column 2 and index 1 for column 3. Columns past the
    // end give the char count.
    struct Case {
        std::string_view line;
        size_t column, index;
    } cases[] = {
        {"\u4E2Dx", 0, 0}, {"\u4E2Dx", 1, 0},   {"\u4E2Dx", 2, 1}, {"\u4E2Dx", 3, 2}, {"\u4E2Dx", 50, 2},
        {"\tx", 0, 0},     {"\tx", 2, 0},       {"\tx", 3, 1},     {"\tx", 4, 1},     {"", 5, 0},
        {"abc", 1, 1},     {"\xFF\xFEz", 2, 2}, // each invalid byte one narrow char
    };
    for (auto& c : cases)
        EXPECT_EQ(char_at_column(c.line, c.column, 4), c.index) << c.line << " @" << c.column;
    // The first tab ends at 4, the letter at 5, and the second tab fills only the 3 columns up to
    // 8.
    EXPECT_EQ(rope_slice_prefix_width("\ta\t", 3, 4), 8u);
}

TEST(DisplayWidth, ColumnOffsets) {
    // The result has one entry more than there are chars; the last is the width of the whole line,
    // so even an empty line yields a single 0.
    EXPECT_EQ(char_column_offsets(std::u32string_view(U"a\tb"), 4), (std::vector<size_t>{0, 1, 4, 5}));
    EXPECT_EQ(char_column_offsets(std::u32string_view(U"abc"), 4), (std::vector<size_t>{0, 1, 2, 3}));
    // The mark and the x share column 2, so offsets may repeat but do not decrease.
    EXPECT_EQ(char_column_offsets(std::u32string_view(U"\u4E2D\u0301x"), 4),
              (std::vector<size_t>{0, 2, 2, 3}));
    EXPECT_EQ(char_column_offsets(std::u32string_view(U""), 4), (std::vector<size_t>{0}));
}

TEST(DisplayWidth, WidestLine) {
    struct Case {
        std::vector<std::u32string_view> lines;
        // No lines at all give nullopt, while one empty line gives a width of 0.
        std::optional<size_t> widest;
    } cases[] = {
        {{}, std::nullopt},
        {{U""}, 0u},
        {{U"abc", U"a\tb"}, 5u},          // the tab reaches column 4
        {{U"ab\t", U"\u4E2D\u4E2D"}, 4u}, // wide chars take two
        {{U"x\u0301", U"\x1B"}, 1u},      // marks and controls take none
    };
    for (const Case& c : cases)
        EXPECT_EQ(widest_line_columns(c.lines, 4), c.widest) << c.lines.size();
}

TEST(DisplayWidth, LineUtilities) {
    EXPECT_EQ(leading_blank_count(" \t x "), 3u);
    EXPECT_EQ(leading_blank_count("\u3000x"), 0u); // only space and tab
    EXPECT_EQ(first_non_blank_char(" \t\u00E9x"), U'\u00E9');
    EXPECT_EQ(first_non_blank_char(" \t "), std::nullopt);

    EXPECT_TRUE(rope_slice_starts_with("// x", "//"));
    EXPECT_TRUE(rope_slice_starts_with("abc", ""));
    EXPECT_TRUE(rope_slice_starts_with("\u4E2D\u6587", "\u4E2D"));
    EXPECT_FALSE(rope_slice_starts_with("/", "//"));
    EXPECT_FALSE(rope_slice_starts_with("", "a"));
    // These two chars differ only in their last UTF-8 byte, so a match on the leading bytes is not
    // enough.
    EXPECT_FALSE(rope_slice_starts_with("\u4E2E", "\u4E2D"));

    // One line break at the end still counts as blank, with CR LF as a single break; a second
    // break does not, nor does a no-break space.
    struct Blank {
        std::string_view text;
        bool blank;
    } blanks[] = {{"", true},    {"\r\n", true}, {" \t\n", true},   {"\r\n \n", false},
                  {" x", false}, {"\n", true},   {"\u00A0", false}, {"  \r", true}};
    for (auto& b : blanks)
        EXPECT_EQ(text_is_blank(b.text), b.blank) << b.text;
}

TEST(DisplayWidth, PushLimitedNeverSplitsAChar) {
    struct Case {
        std::string dest;
        // The limit is in bytes and includes what dest already holds: the three-byte char after
        // "ab" fits at 5 but is dropped whole at 4.
        size_t limit;
        std::string expected;
    } cases[] = {
        {"", 4, "ab"},     {"", 5, "ab\u4E2D"},
        {"", 3, "ab"},     {"123456", 4, "123456"}, // already past the limit: nothing
        {"12", 4, "12ab"}, {"", 0, ""},
    };
    for (auto& c : cases) {
        std::string dest = c.dest;
        push_rope_slice_limited(dest, "ab\u4E2D", c.limit);
        EXPECT_EQ(dest, c.expected) << c.limit;
    }
    // Lone continuation bytes are chars of their own; "\xC3\x80" is one char.
    std::string dest;
    // The two-byte char and one lone byte fill the limit of 3, so the last byte stays out.
    push_rope_slice_limited(dest, "\xC3\x80\x80\x80", 3);
    EXPECT_EQ(dest, "\xC3\x80\x80");
}

TEST(DisplayWidth, SelectionsWithoutIndex) {
    std::array<std::pair<int, int>, 3> sels = {{{0, 1}, {2, 3}, {4, 5}}};
    std::span<const std::pair<int, int>> span(sels);
    EXPECT_EQ(selections_without_index(span, 1), (std::vector<std::pair<int, int>>{{0, 1}, {4, 5}}));
    // An index past the end removes nothing.
    EXPECT_EQ(selections_without_index(span, 7).size(), 3u);
}

TEST(DisplayWidthDeathTest, TabWidthZeroIsABug) {
    // Passes only if the call ends the process with "tab width" in its error output, so callers
    // must pass at least 1.
    EXPECT_DEATH(char_display_width(U'\t', 0, 0), "tab width");
}
