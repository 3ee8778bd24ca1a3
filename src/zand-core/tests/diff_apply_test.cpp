#include "zand-core/diff_apply.h"

#include "zand-core/line_diff.h"
#include "zand-platform/utf8.h"

#include <gtest/gtest.h>

#include <random>

using namespace zand::core;

namespace {

// Applies a change list in order, as the document does.
std::string apply_in_order(std::string text, const std::vector<TextChange>& changes) {
    for (const auto& c : changes) {
        size_t b = zand::platform::utf8_char_to_byte(text, c.offset);
        const std::string& removed = *c.removed.string();
        EXPECT_EQ(text.substr(b, removed.size()), removed);
        text.replace(b, removed.size(), c.inserted);
    }
    return text;
}

uint64_t remap_one(std::string_view old_text, std::string_view new_text, uint64_t p) {
    auto changes = diff_to_changes(old_text, new_text);
    uint64_t pos[] = {p};
    return remap_selections_through_diff(changes, pos)[0];
}

} // namespace

TEST(DiffToChanges, Shapes) {
    EXPECT_TRUE(diff_to_changes("a\nb\n", "a\nb\n").empty());

    auto blanks = diff_to_changes("a\n\n\nb\n", "a\nb\n");
    ASSERT_EQ(blanks.size(), 1u);
    EXPECT_EQ(blanks[0], (TextChange{"\n\n", "", 2}));

    auto grown = diff_to_changes("one\ntwo\n", "one\nTWO\nthree\n");
    ASSERT_EQ(grown.size(), 1u);
    EXPECT_EQ(grown[0], (TextChange{"two\n", "TWO\nthree\n", 4}));

    // From the last hunk to the first, offsets in chars of the old text.
    auto two = diff_to_changes("\u4e2d\na\nb\nc\n", "\u4e2d\nA\nb\nC\n");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], (TextChange{"c\n", "C\n", 6}));
    EXPECT_EQ(two[1], (TextChange{"a\n", "A\n", 2}));
}

TEST(RemapSelectionsThroughDiff, Positions) {
    struct Case {
        const char* name;
        std::string old_text, new_text;
        uint64_t from, to;
    };
    const std::string spaced_old = "first line!\n    let x=1;\nlast\n";
    const std::string spaced_new = "first line!\n  let x = 1;\nlast\n";
    const Case cases[] = {
        {"end of a removed line", "one\ntwo\n", "one\nTWO\nthree\n", 8, 14},
        {"re-indent: in old indentation", "a\n  b\n", "a\n    b\n", 2, 6},
        {"re-indent: mid indentation", "a\n  b\n", "a\n    b\n", 3, 6},
        {"re-indent: before b", "a\n  b\n", "a\n    b\n", 4, 6},
        {"re-indent: after b", "a\n  b\n", "a\n    b\n", 5, 7},
        {"re-space: before x", spaced_old, spaced_new, 12 + 8, 12 + 6},
        {"re-space: after x", spaced_old, spaced_new, 12 + 9, 12 + 7},
        {"re-space: after =", spaced_old, spaced_new, 12 + 10, 12 + 9},
        {"re-wrap: the break after the comma", "x = [1,\n 2]\n", "x = [1, 2]\n", 7, 7},
        {"re-wrap: the space before 2", "x = [1,\n 2]\n", "x = [1, 2]\n", 8, 8},
        {"re-wrap: 2", "x = [1,\n 2]\n", "x = [1, 2]\n", 9, 8},
        {"content replaced", "foo\n", "bar\n", 2, 2},
        {"spaces taken out", "a b c\n", "abc\n", 2, 1},
        {"before the first change", "a\nb\nc\n", "a\nB\nc\n", 1, 1},
        {"after the last change", "a\nb\nc\n", "a\nBBB\nc\n", 5, 7},
        {"at the text's end", "a\nb\n", "a\n", 4, 2},
        {"on an emptied line", "a\n  \nb\n", "a\n\nb\n", 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(remap_one(c.old_text, c.new_text, c.from), c.to);
    }
}

TEST(RemapSelectionsThroughDiff, GivenUpInnerSearchMapsByContentCount) {
    // 700 old lines against 700 other lines: the line search inside the
    // change gives up, and positions go by content chars over the whole change.
    std::string old_text, new_text;
    for (int i = 0; i < 700; ++i)
        old_text.append("o").append(std::to_string(i)).append("\n");
    for (int i = 0; i < 700; ++i)
        new_text.append("n").append(std::to_string(i)).append("  \n");
    auto changes = diff_to_changes(old_text, new_text);
    ASSERT_EQ(changes.size(), 1u);
    uint64_t pos[] = {3}; // after "o0\n": 2 content chars before it, at content
    // Before the third content char of the new text: "n" of "n1".
    EXPECT_EQ(remap_selections_through_diff(changes, pos)[0], 5u);
}

TEST(RemapSelectionsThroughDiff, SaturatesAndKeepsOrder) {
    std::vector<TextChange> changes{{"abcdef", "", 2}};
    uint64_t pos[] = {UINT64_MAX, 1, 4, 8};
    auto r = remap_selections_through_diff(changes, pos);
    EXPECT_EQ(r, (std::vector<uint64_t>{UINT64_MAX - 6, 1, 2, 2}));
}

TEST(MapOffsetByContent, Cases) {
    struct Case {
        const char* old_text;
        const char* new_text;
        uint64_t from, to;
    };
    const Case cases[] = {
        {"ab", "ab", 1, 1},
        {"abc", "a", 3, 1},     // less content: end of the new text
        {"abc\n", "a\n", 2, 1}, // ... before its final line break
        {"abc", "a\r\n", 2, 1},
        {"  x", "x", 0, 0}, // leading white space of the text
        {"  x", "\tx", 1, 1},
        {"a \n", "a\n", 2, 1},        // white space after content on its line
        {"a\r\n  b", "a\n b", 4, 3},  // CR LF counts as one break
        {"a\n\n  b", "a\n\nb", 3, 3}, // two breaks, then the indentation
        {"a\n\n b", "a b", 3, 2},     // fewer breaks in the new text: stops at content
        {"", "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.old_text) + " -> " + c.new_text);
        EXPECT_EQ(map_offset_by_content(c.old_text, c.new_text, c.from), c.to);
    }
}

TEST(LineContentHash, IgnoresAsciiSpacing) {
    EXPECT_EQ(line_content_hash("  let x=1;\r\n"), line_content_hash("let x = 1;\n"));
    EXPECT_EQ(line_content_hash("\t\f"), line_content_hash(""));
    EXPECT_EQ(line_content_hash(""), 14695981039346656037ull);
    EXPECT_NE(line_content_hash("a\vb"), line_content_hash("ab")); // VT is kept
    EXPECT_NE(line_content_hash("ab"), line_content_hash("ba"));
}

// Applying the diff of random texts A to B, as changes, to A gives B; and
// every remapped position lies inside B.
TEST(DiffApplyProperty, ChangesTurnOldIntoNew) {
    std::mt19937_64 rng(20261213);
    auto pick = [&](uint64_t lo, uint64_t hi) {
        return std::uniform_int_distribution<uint64_t>(lo, hi)(rng);
    };
    // Invalid bytes too: offsets are chars of the lossy decoding on both sides.
    const char* pool[] = {"alpha",        "beta",   "  beta", "gamma",       "",
                          "\u4e2d\u6587", "x = 1;", "\t}",    "\xff\xe4\xb8"};
    const char* breaks[] = {"\n", "\n", "\n", "\r\n", "\r"};
    auto random_text = [&](uint64_t max_lines) {
        std::string s;
        for (uint64_t i = 0, n = pick(0, max_lines); i < n; ++i) {
            s += pool[pick(0, 8)];
            if (i + 1 < n || pick(0, 3) != 0) s += breaks[pick(0, 4)];
        }
        return s;
    };
    for (int round = 0; round < 300; ++round) {
        std::string a = random_text(30);
        // Half the rounds derive B from A so that the diff has common lines.
        std::string b;
        if (round % 2 == 0) {
            b = random_text(30);
        } else {
            // Cuts at line starts, as an editor's line edits would make.
            auto lines = split_lines(a);
            size_t from = pick(0, lines.size()), to = pick(0, lines.size());
            if (from > to) std::swap(from, to);
            for (size_t i = 0; i < from; ++i)
                b += lines[i];
            b += random_text(4);
            if (!b.empty() && b.back() != '\n' && b.back() != '\r') b += '\n';
            for (size_t i = to; i < lines.size(); ++i)
                b += lines[i];
        }
        SCOPED_TRACE(::testing::Message() << "round " << round);
        auto changes = diff_to_changes(a, b);
        ASSERT_EQ(apply_in_order(a, changes), b);
        for (size_t i = 1; i < changes.size(); ++i)
            ASSERT_GT(changes[i - 1].offset, changes[i].offset);

        uint64_t a_len = zand::platform::utf8_char_count(a), b_len = zand::platform::utf8_char_count(b);
        std::vector<uint64_t> positions;
        for (int i = 0; i < 6; ++i)
            positions.push_back(pick(0, a_len));
        for (uint64_t p : remap_selections_through_diff(changes, positions))
            ASSERT_LE(p, b_len);
    }
}
