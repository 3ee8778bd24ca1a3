/*
 * Tests how the prevailing line ending of a text is found, how long a line's own break is, and how
 * mixed breaks are rewritten to one kind. Throughout, CR LF has to count as a single break, even
 * when its two chars arrive in separate pieces. The vote looks at a limited number of lines, so
 * long texts are decided by their beginning.
 */
#include "zand-core/line_ending.h"

#include <gtest/gtest.h>

using namespace zand::core;

namespace {
std::string lines(int n, std::string_view ending) {
    std::string s;
    for (int i = 0; i < n; ++i)
        (s += "x") += ending;
    return s;
}
} // namespace

// CR wins only with more votes than each of the others: 3 against 2 and 2 is enough, 2 against 2
// is not.
TEST(LineEnding, Vote) {
    struct Case {
        std::string text;
        LineEnding expected;
    } cases[] = {
        {"", LineEnding::Lf},
        {"no break", LineEnding::Lf},
        {lines(2, "\r\n") + lines(2, "\n"), LineEnding::Lf}, // ties go to LF
        {lines(3, "\r\n") + lines(2, "\n"), LineEnding::CrLf},
        {lines(2, "\r") + lines(2, "\r\n") + lines(1, "\n"), LineEnding::CrLf}, // CR needs a strict majority
        {lines(3, "\r") + lines(2, "\r\n") + lines(2, "\n"), LineEnding::Cr},
        {lines(1000, "\n") + lines(5000, "\r\n"), LineEnding::Lf}, // only the first 1000 lines count
        {lines(999, "\n") + lines(5000, "\r\n"), LineEnding::Lf},
        {"a\r", LineEnding::Cr}, // a final lone CR
        {"\r\r\n\r", LineEnding::Cr},
        {"\n\r\n\r\n", LineEnding::CrLf},
        // A CR LF across the 64 KiB search window stays one break.
        {std::string(65535, 'x') + "\r\n" + lines(1, "\r\n") + lines(1, "\n"), LineEnding::CrLf},
        {std::string(200000, 'x') + lines(3, "\r"), LineEnding::Cr},
    };
    // Some texts are 200,000 chars long, so a failure prints just their beginning.
    for (auto& c : cases)
        EXPECT_EQ(vote_line_ending(c.text), c.expected) << c.text.substr(0, 40);
}

TEST(LineEnding, TallyJoinsCrLfAcrossPieces) {
    detail::LineEndingTally tally;
    tally.feed("a\r");
    // A CR at the end of a piece can't be counted until the next char is known. Here an LF follows
    // and makes it a CR LF; the CR after c is followed by d and counts as a lone one.
    tally.feed("\nb\r");
    tally.feed("\nc\r");
    tally.feed("d\n");
    EXPECT_EQ(tally.result(), LineEnding::CrLf); // 2 CR LF, 1 CR, 1 LF
}

TEST(LineEnding, BreakLength) {
    struct Case {
        std::string_view line;
        size_t len;
    } cases[] = {{"a\r\n", 2}, {"a\n", 1}, {"a\r", 1}, {"\n", 1}, {"a", 0}, {"", 0}, {"\r\n", 2}};
    for (auto& c : cases)
        EXPECT_EQ(line_break_len(c.line), c.len) << c.line;
    EXPECT_EQ(line_ending_name(LineEnding::CrLf), "crlf");
    EXPECT_EQ(line_ending_label(LineEnding::Cr), "CR");
    EXPECT_EQ(line_ending_text(LineEnding::CrLf), "\r\n");
}

TEST(LineEnding, NormalizeLineBreaks) {
    struct Case {
        std::string_view text, ending, expected;
    } cases[] = {
        {"a\nb", "\n", "a\nb"},
        {"a\r\nb\rc\n", "\n", "a\nb\nc\n"},
        {"a\r\nb\rc\n", "\r\n", "a\r\nb\r\nc\r\n"},
        {"a\r\nb\rc\n", "\r", "a\rb\rc\r"},
        {"\r\r\n\n", "\r\n", "\r\n\r\n\r\n"}, // a lone CR, then CR LF, then LF
        {"", "\r\n", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalize_line_breaks(c.text, c.ending), c.expected) << c.text;
}
