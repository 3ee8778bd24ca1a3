#include "zand-core/soft_wrap.h"

#include "zand-platform/utf8.h"

#include <gtest/gtest.h>

using namespace zand::core;

namespace {
LineWrap wrap(std::string_view utf8, size_t limit, size_t tab_width = 4) {
    auto chars = zand::platform::utf8_to_u32(utf8);
    return wrap_line_breaks(chars, limit, tab_width);
}
} // namespace

TEST(SoftWrap, Breaks) {
    std::string kanji_kana = "\u4E00\u4E8C\u4E09\u56DB\u3063";
    struct Case {
        std::string line;
        size_t limit;
        std::vector<size_t> starts;
        size_t indent;
    } cases[] = {
        {"hello world", 8, {6}, 0},      // the blank stays on the first row
        {"hello world", 11, {}, 0},      // fits exactly
        {"abcdefghijkl", 5, {5, 10}, 0}, // no break opportunity: cut at the overflow
        {"    abcdefghijklmnopqrst", 10, {10, 16, 22}, 4},
        {"    abcdefghijklmnopqrst", 7, {7, 14, 21}, 0}, // 2 x indent > limit: no indent
        {kanji_kana, 4, {2, 3}, 0},                      // small kana never starts a row
        {"foo(bar)", 6, {6}, 0},                         // no break after an opening bracket
        {"a, b", 3, {3}, 0},                             // a comma never starts a row
        {"ab    ", 3, {}, 0},                            // trailing blanks make no row
        {"ab  cd", 3, {4}, 0},                           // overflowing blanks end the row
        {"\u4E00\u4E00", 0, {1}, 0},                     // limit 0 acts as 1, wide char alone
        {"abc", 0, {1, 2}, 0},
        {"x/y-z", 3, {2}, 0},             // a break after the slash
        {"\t\tabcdef", 9, {3}, 0},        // the first row keeps its indentation and a char
        {"\tabcdefgh", 9, {6}, 4},        // a tab indents continuation rows
        {"a\u4E00\u3002b", 3, {1, 2}, 0}, // 。 never starts a row: cut where nothing is allowed
        {"a (\u4E00", 3, {2}, 0},         // never after an opening bracket
    };
    for (auto& c : cases) {
        auto w = wrap(c.line, c.limit);
        EXPECT_EQ(w.breaks, c.starts) << c.line << " @" << c.limit;
        if (!c.starts.empty()) {
            EXPECT_EQ(w.indent, c.indent) << c.line << " @" << c.limit;
        }
    }
}

TEST(SoftWrap, RowsRespectTheLimitWhenBreaksExist) {
    // Every row of plain words ends within the limit (ragged, never cut).
    std::string line;
    for (int i = 0; i < 40; ++i)
        line += (i % 3 ? "word " : "ab ");
    auto chars = zand::platform::utf8_to_u32(line);
    for (size_t limit : {6u, 9u, 13u, 20u}) {
        auto w = wrap_line_breaks(chars, limit, 4);
        std::vector<size_t> bounds = w.breaks;
        bounds.push_back(chars.size());
        size_t start = 0;
        for (size_t b : bounds) {
            size_t end = b;
            while (end > start && chars[end - 1] == U' ')
                --end; // trailing blanks may overhang
            size_t indent = start == 0 ? 0 : w.indent;
            EXPECT_LE(indent + (end - start), limit) << "row at " << start << " limit " << limit;
            if (b < chars.size()) {
                EXPECT_NE(chars[b], U' ');
            }
            start = b;
        }
    }
}

TEST(SoftWrap, BreakRules) {
    struct Case {
        char32_t prev, next;
        bool allowed;
    } cases[] = {
        {'a', 'b', false},       {'a', '1', false},       {'.', 'a', false},       {' ', 'a', true},
        {' ', ' ', false},       {'\t', 'x', true},       {'a', 0x4E00, true},     {0x4E00, 'a', true},
        {0x4E00, 0x3002, false}, {'(', 0x4E00, false},    {0x300C, 0x4E00, false}, {',', 'a', true},
        {',', '.', false},       {'-', '1', true},        {'/', 0x00E9, true},     {'a', ')', false},
        {0xAC00, 0xAC01, true},  {0x30A2, 0x30FC, false}, {0x20000, 'x', true},    {'#', ' ', false},
    };
    for (auto& c : cases)
        EXPECT_EQ(wrap_break_allowed(c.prev, c.next), c.allowed)
            << std::hex << uint32_t(c.prev) << " " << uint32_t(c.next);
}

TEST(SoftWrap, VisualColumns) {
    std::string_view line = "    abcdefghijklmnopqrst";
    auto w = wrap(line, 10);
    ASSERT_EQ(w.breaks, (std::vector<size_t>{10, 16, 22}));
    EXPECT_EQ(visual_column_in_row(line, w, 0, 4), 0u);
    EXPECT_EQ(visual_column_in_row(line, w, 9, 4), 9u);
    EXPECT_EQ(visual_column_in_row(line, w, 10, 4), 4u); // a row start belongs to its row
    EXPECT_EQ(visual_column_in_row(line, w, 12, 4), 6u);
    EXPECT_EQ(visual_column_in_row(line, w, 24, 4), 6u);

    // Tabs on a continuation row count from the indent's column.
    std::string_view tabbed = "  abc\td";
    LineWrap manual{{2}, 2};
    EXPECT_EQ(visual_column_in_row(tabbed, manual, 5, 4), 5u);
    EXPECT_EQ(visual_column_in_row(tabbed, manual, 6, 4), 8u);
    EXPECT_EQ(visual_column_in_row(tabbed, manual, 99, 4), 9u);
}

TEST(SoftWrapDeathTest, WrapOfAnotherLineIsABug) {
    LineWrap w{{10}, 0};
    EXPECT_DEATH(visual_column_in_row(std::string_view("short"), w, 12, 4), "row start");
}
