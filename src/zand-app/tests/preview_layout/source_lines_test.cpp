/*
 * Checks the text helpers behind the preview's layout on literal input, without a window. Lines
 * are read from a rope without their line breaks and tested for blankness, byte offsets become
 * char indices, the blank lines after a block are listed by where they start, and three points
 * become two line segments.
 */
#include "zand-app/preview/layout/preview_piece.h"
#include "zand-platform/rope.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zand::app {
namespace {

TEST(SourceLines, TextBlanknessAndCharIndices) {
    platform::Rope text("a\r\n  \t\n\u3000\nb c\n");
    struct Case {
        uint64_t line;
        const char* text;
        bool blank;
    };
    for (Case c : {Case{0, "a", false}, Case{1, "  \t", true}, Case{2, "\u3000", true}, Case{3, "b c", false},
                   Case{4, "", true}, Case{99, "", true}}) {
        EXPECT_EQ(source_line_text(text, c.line), c.text) << c.line;
        EXPECT_EQ(source_line_is_blank(text, c.line), c.blank) << c.line;
    }

    platform::Rope chars("aé€b");
    struct Index {
        uint64_t base, offset, index;
    };
    // The chars start at bytes 0, 1, 3 and 6. Base and offset are summed, and a byte inside a char
    // gives that char: 2 lies in é, index 1. UINT64_MAX + 5 counts as the end, 4; a wrapped sum
    // would be byte 4 and give index 2.
    for (Index c : {Index{0, 0, 0}, Index{1, 2, 2}, Index{0, 2, 1}, Index{3, 3, 3}, Index{0, 7, 4},
                    Index{UINT64_MAX, 5, 4}})
        EXPECT_EQ(byte_to_char_in_text(chars, c.base, c.offset), c.index) << c.base << "+" << c.offset;
}

TEST(BlankLineStartsAfterBlock, CountsTheLineFeedsAfterTheContent) {
    using Starts = std::vector<uint64_t>;
    struct Case {
        const char* name;
        std::string_view source;
        uint64_t start, end, limit;
        Starts starts;
    };
    // A start is the byte after a line feed, and limit is inclusive: feeds at 3, 4 and 5 with
    // limit 5 give 4 and 5. Invalid ranges give an empty list.
    for (const Case& c : {
             Case{"three feeds", "abc\n\n\n", 0, 6, 6, {4, 5, 6}},
             Case{"limit beyond the end", "abc\n\n\n", 0, 6, 100, {4, 5, 6}},
             Case{"block inside the source", "xxabc\n\n\nyy", 2, 8, 100, {6, 7, 8}},
             Case{"limit inside the blank lines", "abc\n\n\n", 0, 6, 5, {4, 5}},
             Case{"limit at the first start", "abc\n\n", 0, 5, 4, {4}},
             Case{"limit before the first start", "abc\n\n", 0, 5, 3, {}},
             Case{"limit before the block", "xxabc\n\n", 2, 7, 0, {}},
             Case{"no line feed", "abc", 0, 3, 3, {}},
             Case{"trailing spaces only", "abc  ", 0, 5, 5, {}},
             Case{"feeds inside the content", "a\nb\n\n", 0, 5, 5, {4, 5}},
             Case{"unicode white space", "abc\u3000\n", 0, 7, 7, {7}},
             Case{"not on a char boundary", "\u00e9\n\n", 1, 4, 4, {}},
             Case{"range past the source", "abc\n", 0, 9, 9, {}},
             Case{"range backwards", "abc\n\n", 4, 2, 9, {}},
         })
        EXPECT_EQ(blank_line_starts_after_block(c.source, c.start, c.end, c.limit), c.starts) << c.name;
}

TEST(TwoSegmentPath, JoinsThreePoints) {
    auto path = two_segment_path({0, 1}, {2, 3}, {4, 5});
    ASSERT_EQ(path.size(), 2u);
    EXPECT_EQ(path[0].kind, render::ShapeKind::line);
    EXPECT_EQ(path[0].line.x0, 0);
    EXPECT_EQ(path[0].line.y1, 3);
    EXPECT_EQ(path[1].line.x0, 2);
    EXPECT_EQ(path[1].line.y1, 5);
}

} // namespace
} // namespace zand::app
