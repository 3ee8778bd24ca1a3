// The rope-slice forms must agree with the string forms, including slices
// that span several rope leaves.

#include "zand-core/display_width.h"
#include "zand-core/grapheme_movement.h"
#include "zand-core/line_ending.h"
#include "zand-core/soft_wrap.h"
#include "zand-core/text_tests.h"

#include "zand-platform/utf8.h"

#include <gtest/gtest.h>

#include <random>

using namespace zand::core;
using zand::platform::LineBreak;
using zand::platform::Rope;

namespace {

// Each piece is one char of one to four bytes, so char and byte counts drift apart. None is a line
// break, so the result stays a single line of exactly the given number of chars.
std::string random_line(std::mt19937& rng, size_t chars) {
    static const char* const pieces[] = {"a", "b", " ", "\t", "\u00E9", "\u4E2D", "\U0001F600", "\u0301",
                                         "(", "<", ">", "/",  "\"",     "x",      "\u3063",     ","};
    std::string s;
    for (size_t i = 0; i < chars; ++i)
        s += pieces[rng() % std::size(pieces)];
    return s;
}

} // namespace

TEST(RopeForms, AgreeWithStringForms) {
    std::mt19937 rng(7);
    // Long lines span several leaves; short ones usually lie in one.
    std::vector<std::string> lines;
    for (size_t len : {0u, 1u, 5u, 40u, 700u, 3000u, 9000u})
        lines.push_back(random_line(rng, len));
    std::string all;
    // The CR LF after each text makes rope line k equal to lines[k].
    for (auto& l : lines)
        (all += l) += "\r\n";
    Rope rope(all);

    for (size_t k = 0; k < lines.size(); ++k) {
        std::string_view line = lines[k];
        auto slice = RopeSlice::line(rope, k);
        ASSERT_EQ(slice.to_string(), line);
        size_t n = zand::platform::utf8_char_count(line);
        // Counts run from nothing to three past the end, where both forms must still agree.
        for (size_t count : {size_t(0), size_t(1), n / 2, n, n + 3})
            EXPECT_EQ(rope_slice_prefix_width(slice, count, 4), rope_slice_prefix_width(line, count, 4));
        for (size_t col : {0u, 1u, 7u, 333u, 5000u, 20000u})
            EXPECT_EQ(char_at_column(slice, col, 4), char_at_column(line, col, 4));
        EXPECT_EQ(leading_blank_count(slice), leading_blank_count(line));
        EXPECT_EQ(first_non_blank_char(slice), first_non_blank_char(line));
        // The middle is turned from chars into bytes first, so the prefix ends on a whole char.
        // For the empty line the prefix is empty and must match too.
        EXPECT_EQ(
            rope_slice_starts_with(slice, line.substr(0, zand::platform::utf8_char_to_byte(line, n / 2))),
            true);
        // One char longer than the slice, so the comparison has to notice that the slice runs out.
        EXPECT_EQ(rope_slice_starts_with(slice, std::string(line) + "z"), false);
        EXPECT_EQ(line_opens_bracket(slice, "// ", SingleQuote::OpensString),
                  line_opens_bracket(line, "// ", SingleQuote::OpensString));
        EXPECT_EQ(opens_unclosed_tag(slice, slice), opens_unclosed_tag(line, line));
        for (size_t limit : {size_t(100), size_t(1000)}) {
            std::string a, b;
            push_rope_slice_limited(a, slice, limit);
            push_rope_slice_limited(b, line, limit);
            EXPECT_EQ(a, b);
        }
        // The breaks are computed once, from the string, and handed to both forms, so a difference
        // below can come only from the column lookup.
        auto wrap = wrap_line_breaks(zand::platform::utf8_to_u32(line), 37, 4);
        // The stride grows with the line: lines of up to 16 chars are checked at every offset,
        // longer ones at no more than 17.
        for (size_t i = 0; i <= n; i += 1 + n / 17)
            EXPECT_EQ(visual_column_in_row(slice, wrap, i, 4), visual_column_in_row(line, wrap, i, 4));
        // Here the break is kept in the slice, unlike above, and its CR LF counts as 2.
        EXPECT_EQ(line_break_len(RopeSlice::line(rope, k, LineBreak::Kept)), 2u);
    }
}

// CR LF leads five to one over the whole text, but the first 1,000 lines all end in LF and settle
// the vote. The movement checks repeat offsets from the plain string test of the same text and
// expect the same answers.
TEST(RopeForms, VoteAndGraphemesOverARope) {
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "x\n";
    for (int i = 0; i < 5000; ++i)
        text += "y\r\n";
    EXPECT_EQ(vote_line_ending(Rope(text)), LineEnding::Lf);
    EXPECT_EQ(vote_line_ending(Rope("a\rb\rc\r\n")), LineEnding::Cr);
    EXPECT_EQ(vote_line_ending(Rope()), LineEnding::Lf);

    Rope r("ab\r\ncd");
    EXPECT_EQ(char_to_line_col(r, 3), (LineCol{0, 2}));
    EXPECT_EQ(grapheme_start_before(r, 4), 2u);
    EXPECT_EQ(next_grapheme_boundary(r, 2), 4u);
    EXPECT_EQ(snap_to_grapheme_boundary(r, 3), 1u);
    EXPECT_EQ(line_break_len(RopeSlice::line(r, 0, LineBreak::Kept)), 2u);
    // The last line has no break, so keeping breaks adds nothing to it.
    EXPECT_EQ(line_break_len(RopeSlice::line(r, 1, LineBreak::Kept)), 0u);
}
