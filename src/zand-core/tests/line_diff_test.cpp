/*
 * Tests line diffing from its parts up to the whole. Texts are split into lines that keep their
 * breaks, equal lines get equal ids, and a bounded search over the ids yields the hunks.
 * diff_texts joins these stages and falls back to one hunk for the whole middle when the search
 * gives up. Hunk keys and the splitting of a line into tokens are tested beside them, and a random
 * test compares diff_texts with a simple exact model.
 */
#include "zand-core/diff_tokens.h"
#include "zand-core/line_diff.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace zand::core;

namespace {
std::string lines(std::initializer_list<const char*> ls) {
    std::string s;
    for (auto l : ls)
        (s += l) += '\n';
    return s;
}

// Covers from up to but not including to. With different prefixes, two such texts share no line,
// so their diff costs the sum of both line counts.
std::string numbered(int from, int to, const char* prefix) {
    std::string s;
    for (int i = from; i < to; ++i)
        s += std::string(prefix) + std::to_string(i) + "\n";
    return s;
}
} // namespace

TEST(SplitLines, Breaks) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(split_lines(""), V{});
    EXPECT_EQ(split_lines("a"), V{"a"});
    EXPECT_EQ(split_lines("a\nb"), (V{"a\n", "b"}));
    EXPECT_EQ(split_lines("a\r\nb\rc\n"), (V{"a\r\n", "b\r", "c\n"}));
    // The first CR stands alone because a CR follows it, not an LF; the second pairs with its LF.
    EXPECT_EQ(split_lines("\r\r\n\n"), (V{"\r", "\r\n", "\n"}));
    EXPECT_EQ(split_lines("x\r"), (V{"x\r"}));
    EXPECT_EQ(split_lines(std::string_view()), V{}); // no data at all
}

TEST(HunkKey, BytesOfBothSides) {
    auto old_lines = split_lines("a\n"), new_lines = split_lines("b\n");
    // SipHash-1-3 with zero keys over 61 0A FF 62 0A.
    EXPECT_EQ(hunk_key(old_lines, new_lines, {0, 1, 0, 1}), 0x4e037e17703432cdull);
    // The bytes, not the line numbers, make the key.
    auto shifted_old = split_lines("x\na\n"), shifted_new = split_lines("x\nb\n");
    EXPECT_EQ(hunk_key(shifted_old, shifted_new, {1, 2, 1, 2}), 0x4e037e17703432cdull);
    // A pure deletion against a pure insertion: 61 0A FF and FF 62 0A. The FF marks where the old
    // side ends; without it, removing a line and adding the same line would give the same bytes.
    EXPECT_NE(hunk_key(old_lines, new_lines, {0, 1, 1, 1}), hunk_key(old_lines, new_lines, {0, 0, 0, 1}));
}

TEST(DiffTexts, Table) {
    struct Case {
        const char* name;
        std::string old_text, new_text;
        LineDiff expected;
    };
    const Case cases[] = {
        {"equal", lines({"a", "b"}), lines({"a", "b"}), {}},
        {"both empty", "", "", {}},
        {"insert one", lines({"a", "b", "c"}), lines({"a", "x", "b", "c"}), {{1, 1, 1, 2}}},
        {"no common ends", lines({"X", "Y", "X"}), lines({"Y", "X", "Y"}), {{0, 1, 0, 0}, {3, 3, 2, 3}}},
        {"last line without LF", "a\nb", "a\nb\n", {{1, 2, 1, 2}}},
        {"LF to CR LF", "a\nb\nc\n", "a\nb\r\nc\n", {{1, 2, 1, 2}}},
        {"empty old middle", lines({"a", "z"}), lines({"a", "1", "2", "3", "z"}), {{1, 1, 1, 4}}},
        {"empty new middle", lines({"a", "1", "2", "z"}), lines({"a", "z"}), {{1, 3, 1, 1}}},
        {"from nothing", "", lines({"a", "b"}), {{0, 0, 0, 2}}},
        {"to nothing", lines({"a", "b"}), "", {{0, 2, 0, 0}}},
        {"swap", lines({"a", "b", "c", "d"}), lines({"a", "c", "b", "d"}), {{1, 2, 1, 1}, {3, 3, 2, 3}}},
        {"replace and delete join", lines({"a", "b", "c", "d"}), lines({"a", "x", "d"}), {{1, 3, 1, 2}}},
        {"two separate hunks",
         lines({"a", "b", "c", "d", "e"}),
         lines({"a", "B", "c", "d", "E"}),
         {{1, 2, 1, 2}, {4, 5, 4, 5}}},
        // 1200 lines inserted plus deleted is past the cost bound: one hunk.
        {"unrelated 600 lines", numbered(0, 600, "old "), numbered(0, 600, "new "), {{0, 600, 0, 600}}},
        {"unrelated inside common ends",
         "top\n" + numbered(0, 600, "old ") + "end\n",
         "top\n" + numbered(0, 600, "new ") + "end\n",
         {{1, 601, 1, 601}}},
        // Exactly at the bound the search still answers.
        {"cost exactly 1000", numbered(0, 500, "old "), numbered(0, 500, "new "), {{0, 500, 0, 500}}},
        {"cost 999 with anchors",
         numbered(0, 500, "old ") + "mid\n",
         "mid\n" + numbered(0, 499, "new "),
         {{0, 500, 0, 0}, {501, 501, 1, 500}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(diff_texts(c.old_text, c.new_text), c.expected);
    }
}

TEST(MyersDiffBounded, GivesUpPastTheCostBound) {
    // The ids 0 to 500 and 1000 to 1499 share nothing, so the cost is 501 + 500 = 1001, one past
    // the bound. Dropping one id brings it to exactly 1000, which is still answered.
    std::vector<uint32_t> a(501), b(500);
    for (uint32_t i = 0; i < 501; ++i)
        a[i] = i;
    for (uint32_t i = 0; i < 500; ++i)
        b[i] = 1000 + i;
    EXPECT_FALSE(myers_diff_bounded(std::span<const uint32_t>(a), std::span<const uint32_t>(b)).has_value());
    a.pop_back();
    auto r = myers_diff_bounded(std::span<const uint32_t>(a), std::span<const uint32_t>(b));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, (LineDiff{{0, 500, 0, 500}}));
}

TEST(MyersDiffBounded, GivesUpWhenTheWorkBudgetRunsOut) {
    // Two alternating lines, so every even diagonal matches along long
    // snakes; one line in 250 of the new side replaced (800 edits: within the
    // cost bound). The snakes exhaust the work budget first.
    std::vector<uint32_t> a(100000), b(100000);
    for (uint32_t i = 0; i < 100000; ++i)
        a[i] = b[i] = i % 2;
    // 100,000 / 250 = 400 lines are replaced, each costing a deletion and an insertion. The new
    // ids start above a million, so they match nothing on the old side.
    for (uint32_t i = 125; i < 100000; i += 250)
        b[i] = 1000000 + i;
    EXPECT_FALSE(myers_diff_bounded(std::span<const uint32_t>(a), std::span<const uint32_t>(b)).has_value());
    // With half the replacements the search ends within the budget.
    for (uint32_t i = 125; i < 100000; i += 500)
        b[i] = i % 2;
    auto r = myers_diff_bounded(std::span<const uint32_t>(a), std::span<const uint32_t>(b));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->size(), 200u);
    EXPECT_EQ(r->front(), (DiffHunk{375, 376, 375, 376}));
}

// The caller learns when the search gave up and the middle became one hunk.
TEST(DiffTexts, SaysWhenTheSearchGaveUp) {
    std::string a, b;
    for (int i = 0; i < 600; ++i) {
        a += "old " + std::to_string(i) + "\n";
        b += "new " + std::to_string(i) + "\n";
    }
    // Both calls share the variable, so each has to write its own outcome: the first must
    // overwrite Found, the second GaveUp.
    DiffSearch search = DiffSearch::Found;
    EXPECT_EQ(diff_texts("x\n" + a + "y\n", "x\n" + b + "y\n", &search), (LineDiff{{1, 601, 1, 601}}));
    EXPECT_EQ(search, DiffSearch::GaveUp);
    EXPECT_EQ(diff_texts("a\nb\nc\n", "a\nc\n", &search), (LineDiff{{1, 2, 1, 1}}));
    EXPECT_EQ(search, DiffSearch::Found);
}

TEST(InternLines, IdsInOrderOfFirstAppearance) {
    std::vector<std::string_view> a{"x\n", "y\n", "x\n"}, b{"z\n", "y\n", "x"};
    // The old side is numbered first. On the new side, "y\n" finds its id 1 again, and "x" without
    // a break is a different line from "x\n", so it gets the new id 3.
    auto ids = intern_lines(a, b);
    EXPECT_EQ(ids.old_ids, (std::vector<uint32_t>{0, 1, 0}));
    EXPECT_EQ(ids.new_ids, (std::vector<uint32_t>{2, 1, 3}));
}

TEST(SplitDiffTokens, Classes) {
    auto texts = [](std::string_view s) {
        std::vector<std::string> out;
        for (auto& t : split_diff_tokens(s))
            out.emplace_back(t.text(s));
        return out;
    };
    using V = std::vector<std::string>;
    // Runs of word chars and runs of white space form one token each, while punctuation is split
    // char by char.
    EXPECT_EQ(texts("foo_bar  (x1+y)"), (V{"foo_bar", "  ", "(", "x1", "+", "y", ")"}));
    EXPECT_EQ(texts(");"), (V{")", ";"}));
    EXPECT_EQ(texts(""), V{});
    // Accented letters and digits of other scripts are word chars; U+3000 is space.
    EXPECT_EQ(texts("caf\u00e9\u0663 \u3000\u4e2d\u6587."),
              (V{"caf\u00e9\u0663", " \u3000", "\u4e2d\u6587", "."}));

    auto tokens = split_diff_tokens("\u00e9a b");
    ASSERT_EQ(tokens.size(), 3u);
    // The first pair is byte offset and byte length, the second is char start and char end. The
    // accented letter takes two bytes, so the first token has 3 bytes but 2 chars, and the two
    // countings differ from there on.
    EXPECT_EQ(tokens[0], (DiffToken{0, 3, 0, 2}));
    EXPECT_EQ(tokens[1], (DiffToken{3, 1, 2, 3}));
    EXPECT_EQ(tokens[2], (DiffToken{4, 1, 3, 4}));
}

// Against a dynamic-programming model on small random texts: the hunks are
// well formed, the lines outside them pair up equal, and their size is the
// least number of inserted plus deleted lines.
TEST(DiffTextsProperty, MinimalAndWellFormed) {
    std::mt19937_64 rng(7);
    auto pick = [&](size_t lo, size_t hi) { return std::uniform_int_distribution<size_t>(lo, hi)(rng); };
    // Pieces can fuse when joined: "b" has no break and runs into the next piece, and "d\r" before
    // "\n" becomes one CR LF. The lines are therefore taken from the finished text, not from the
    // pieces.
    const char* pool[] = {"a\n", "b\n", "c\n", "a\r\n", "b", "\n", "d\r"};
    for (int round = 0; round < 500; ++round) {
        std::string old_text, new_text;
        for (size_t i = 0, n = pick(0, 14); i < n; ++i)
            old_text += pool[pick(0, 6)];
        for (size_t i = 0, n = pick(0, 14); i < n; ++i)
            new_text += pool[pick(0, 6)];
        auto a = split_lines(old_text), b = split_lines(new_text);
        SCOPED_TRACE(::testing::Message() << "round " << round);

        // lcs[i][j] is the length of the longest common subsequence of the lines from i and from j
        // on. It is filled from the end backwards, as each cell needs its neighbours at i + 1 and
        // j + 1.
        std::vector<std::vector<size_t>> lcs(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
        for (size_t i = a.size(); i-- > 0;)
            for (size_t j = b.size(); j-- > 0;)
                lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);

        LineDiff hunks = diff_texts(old_text, new_text);
        // old_at and new_at mark the end of the last hunk on each side, so the lines between them
        // and the next hunk must be unchanged.
        uint64_t cost = 0, old_at = 0, new_at = 0;
        for (size_t h = 0; h < hunks.size(); ++h) {
            const DiffHunk& d = hunks[h];
            ASSERT_LE(d.old_start, d.old_end);
            ASSERT_LE(d.new_start, d.new_end);
            ASSERT_TRUE(d.old_end > d.old_start || d.new_end > d.new_start);
            ASSERT_EQ(d.old_start - old_at, d.new_start - new_at);
            if (h > 0) {
                // Between two hunks at least one unchanged line must remain; hunks that touch have
                // to be joined into one.
                ASSERT_GT(d.old_start, old_at);
            }
            for (; old_at < d.old_start; ++old_at, ++new_at)
                ASSERT_EQ(a[old_at], b[new_at]);
            cost += (d.old_end - d.old_start) + (d.new_end - d.new_start);
            old_at = d.old_end;
            new_at = d.new_end;
        }
        ASSERT_EQ(a.size() - old_at, b.size() - new_at);
        for (; old_at < a.size(); ++old_at, ++new_at)
            ASSERT_EQ(a[old_at], b[new_at]);
        // Lines outside the longest common subsequence are deleted or inserted. Three lines
        // against three with two in common cost 3 + 3 - 2 * 2 = 2. With at most 14 pieces a side,
        // the search stays far below its cost bound.
        ASSERT_EQ(cost, a.size() + b.size() - 2 * lcs[0][0]);
    }
}
