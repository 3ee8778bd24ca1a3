/*
 * Checks the conversion of char offsets to line and column, and the stepping and snapping of
 * offsets to grapheme boundaries. The functions under test take the text as a parameter and ask it
 * for line positions and slices, so a small string class here can serve as that text. Offsets are
 * in chars, while the slices come back as UTF-8.
 */
#include "zand-core/grapheme_movement.h"

#include "zand-platform/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zand::core;

namespace {

// A plain model of a text with rope line rules (LF, CR LF, lone CR).
class StringText {
  public:
    explicit StringText(std::string_view utf8) : m_chars(zand::platform::utf8_to_u32(utf8)) {
        m_starts.push_back(0);
        for (size_t i = 0; i < m_chars.size(); ++i) {
            // The CR of a CR LF is passed over and its LF records the start, so "ab\r\ncd" has
            // lines at 0 and 4 and none at 3.
            if (m_chars[i] == U'\r' && i + 1 < m_chars.size() && m_chars[i + 1] == U'\n') continue;
            if (m_chars[i] == U'\n' || m_chars[i] == U'\r') m_starts.push_back(i + 1);
        }
    }
    uint64_t len_chars() const { return m_chars.size(); }
    uint64_t len_lines() const { return m_starts.size(); }
    uint64_t char_to_line(uint64_t c) const {
        return uint64_t(std::upper_bound(m_starts.begin(), m_starts.end(), c) - m_starts.begin()) - 1;
    }
    uint64_t line_to_char(uint64_t line) const { return m_starts[line]; }
    uint64_t line_len_chars(uint64_t line) const {
        uint64_t end = line + 1 < m_starts.size() ? m_starts[line + 1] : m_chars.size();
        // Stopping at the line's start keeps the loop off the break of the line before.
        while (end > m_starts[line] && (m_chars[end - 1] == U'\n' || m_chars[end - 1] == U'\r'))
            --end;
        return end - m_starts[line];
    }
    std::string slice_string(uint64_t start, uint64_t end) const {
        return zand::platform::u32_to_utf8(std::u32string_view(m_chars).substr(start, end - start));
    }

  private:
    std::u32string m_chars;
    std::vector<uint64_t> m_starts;
};

} // namespace

TEST(GraphemeMovement, LineAndColumn) {
    StringText t("ab\r\ncd");
    EXPECT_EQ(char_to_line_col(t, 3), (LineCol{0, 2})); // between CR and LF
    EXPECT_EQ(char_to_line_col(t, 2), (LineCol{0, 2}));
    EXPECT_EQ(char_to_line_col(t, 4), (LineCol{1, 0}));
    EXPECT_EQ(char_to_line_col(t, 99), (LineCol{1, 2}));
    EXPECT_EQ(char_to_line_col(StringText(""), 5), (LineCol{0, 0}));
}

TEST(GraphemeMovement, StepsAndSnaps) {
    struct Case {
        std::string text;
        // For each offset: boundary before, boundary after, snapped.
        std::vector<std::array<uint64_t, 3>> expected;
    } cases[] = {
        {"e\u0301x", {{0, 2, 0}, {0, 2, 0}, {0, 3, 2}, {2, 3, 3}}},
        {"ab\r\ncd", {{0, 1, 0}, {0, 2, 1}, {1, 4, 2}, {1, 4, 1}, {2, 5, 4}, {4, 6, 5}, {5, 6, 6}}},
        {"a\r\rb", {{0, 1, 0}, {0, 2, 1}, {1, 3, 2}, {2, 4, 3}, {3, 4, 4}}},
        // A flag and a ZWJ family are one step each (from inside the family the
        // window no longer sees its first emoji).
        {"\U0001F1E9\U0001F1EA\U0001F468\u200D\U0001F469",
         {{0, 2, 0}, {0, 2, 0}, {0, 5, 2}, {2, 4, 2}, {2, 5, 2}, {2, 5, 5}}},
    };
    for (auto& c : cases) {
        StringText t(c.text);
        // The row index is the offset, so a text of n chars needs n + 1 rows. In the first text,
        // offset 1 lies between the letter and its mark: back to 0, on to 2, snapped to 0.
        for (uint64_t off = 0; off < c.expected.size(); ++off) {
            EXPECT_EQ(grapheme_start_before(t, off), c.expected[off][0]) << c.text << " before " << off;
            EXPECT_EQ(next_grapheme_boundary(t, off), c.expected[off][1]) << c.text << " after " << off;
            EXPECT_EQ(snap_to_grapheme_boundary(t, off), c.expected[off][2]) << c.text << " snap " << off;
        }
    }
    // Offsets past the end are clamped first.
    StringText t("ab");
    EXPECT_EQ(next_grapheme_boundary(t, 10), 2u);
    EXPECT_EQ(grapheme_start_before(t, 10), 1u);
    EXPECT_EQ(snap_to_grapheme_boundary(t, 10), 1u);
}

TEST(GraphemeMovement, LongClustersMoveInWindowSteps) {
    // A base char with 100 combining marks: one cluster of 101 chars.
    std::string text = "x";
    for (int i = 0; i < 100; ++i)
        text += "\u0301";
    text += "y";
    StringText t(text);
    EXPECT_EQ(grapheme_start_before(t, 102), 101u);
    // One step covers at most 64 chars, so this cluster takes two each way. The stops inside it
    // differ: 101 - 64 = 37 going back, 64 going forward.
    EXPECT_EQ(grapheme_start_before(t, 101), 101u - 64);
    EXPECT_EQ(grapheme_start_before(t, 37), 0u);
    EXPECT_EQ(next_grapheme_boundary(t, 0), 64u);
    EXPECT_EQ(next_grapheme_boundary(t, 64), 101u);
    EXPECT_EQ(next_grapheme_boundary(t, 101), 102u);
}
