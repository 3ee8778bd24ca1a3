#include "zand-core/selection_mapping.h"

#include <gtest/gtest.h>

#include <random>

using namespace zand::core;

namespace {
TextChange ins(uint64_t at, std::string text) {
    return {"", std::move(text), at};
}
TextChange del(uint64_t at, std::string text) {
    return {std::move(text), "", at};
}
} // namespace

TEST(MapRangeThroughChanges, Table) {
    struct Case {
        const char* name;
        Selection in;
        std::vector<TextChange> changes;
        Selection out;
    };
    const Case cases[] = {
        {"cursor at an insertion moves after it", {5, 5}, {ins(5, "abc")}, {8, 8}},
        {"forward start stays before an insertion", {5, 9}, {ins(5, "abc")}, {5, 12}},
        {"backward start stays before an insertion", {9, 5}, {ins(5, "abc")}, {12, 5}},
        {"end grows over an insertion at it", {5, 9}, {ins(9, "ab")}, {5, 11}},
        {"cursor at the end of a selection's insertion", {9, 9}, {ins(9, "ab")}, {11, 11}},
        {"inside a deletion collapses", {4, 6}, {del(3, "abcd")}, {3, 3}},
        {"at a deletion's start and end", {3, 7}, {del(3, "abcd")}, {3, 3}},
        {"after a deletion shifts", {10, 10}, {del(3, "abcd")}, {6, 6}},
        {"inside a replacement", {5, 5}, {{"abcd", "xy", 3}}, {3, 3}},
        {"at a replacement's end", {7, 7}, {{"abcd", "xy", 3}}, {5, 5}},
        {"chars, not bytes", {7, 7}, {{"\u00e9\u4e2d", "\U0001F600", 2}}, {6, 6}},
        {"two insertions add up", {10, 10}, {ins(2, "ab"), ins(6, "xyz")}, {15, 15}},
        // The direction is fixed up front: a forward range collapsed by the
        // first change keeps its start rule for the second.
        {"direction taken once", {3, 5}, {del(3, "ab"), ins(3, "q")}, {3, 4}},
        {"end at a replacement's start collapses onto it", {0, 3}, {{"abc", "z", 3}}, {0, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(map_range_through_changes(c.in.anchor, c.in.head, c.changes), c.out);
    }
}

TEST(NormalizeSelections, Table) {
    struct Case {
        const char* name;
        std::vector<Selection> in;
        uint64_t primary;
        std::vector<Selection> out;
        uint64_t out_primary;
    };
    const Case cases[] = {
        {"overlap merges", {{0, 5}, {3, 8}}, 0, {{0, 8}}, 0},
        {"non-empty touching stay apart", {{0, 5}, {5, 8}}, 1, {{0, 5}, {5, 8}}, 1},
        {"cursor at the end merges", {{0, 5}, {5, 5}}, 1, {{0, 5}}, 0},
        {"cursor at the start merges", {{5, 5}, {5, 9}}, 1, {{5, 9}}, 0},
        {"two cursors on one spot", {{4, 4}, {4, 4}}, 1, {{4, 4}}, 0},
        {"primary forward wins its group", {{8, 3}, {4, 6}}, 1, {{3, 8}}, 0},
        {"primary backward wins its group", {{3, 8}, {6, 4}}, 1, {{8, 3}}, 0},
        {"group keeps its first member's direction", {{8, 3}, {4, 6}}, 0, {{8, 3}}, 0},
        {"sorted, primary followed", {{20, 25}, {1, 2}, {10, 12}}, 0, {{1, 2}, {10, 12}, {20, 25}}, 2},
        {"primary beyond the list", {{4, 6}, {1, 2}}, 7, {{1, 2}, {4, 6}}, 0},
        {"empty list", {}, 3, {}, 0},
        {"sort is by start then end", {{5, 9}, {5, 5}, {2, 2}}, 2, {{2, 2}, {5, 9}}, 0},
        {"chain merges into the first", {{0, 4}, {2, 6}, {5, 9}, {9, 9}}, 3, {{0, 9}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = normalize_selections(c.in, c.primary);
        EXPECT_EQ(r.selections, c.out);
        EXPECT_EQ(r.primary, c.out_primary);
    }
}

// Random selections through random change lists stay inside the text; after
// normalizing they are ordered and disjoint.
TEST(SelectionMappingProperty, MappedSelectionsStayInRangeAndNormalize) {
    std::mt19937_64 rng(0x5e1ec7);
    auto pick = [&](uint64_t lo, uint64_t hi) {
        return std::uniform_int_distribution<uint64_t>(lo, hi)(rng);
    };
    const std::string alphabet[] = {"a", "b", " ", "\n", "\u00e9", "\u4e2d"};
    bool saw_overlap_before_normalize = false;
    for (int round = 0; round < 400; ++round) {
        uint64_t len = pick(0, 40);
        std::vector<Selection> sels;
        for (uint64_t i = 0, n = pick(1, 6); i < n; ++i)
            sels.push_back({pick(0, len), pick(0, len)});
        // Start from a valid set: any overlap later comes from the mapping.
        sels = normalize_selections(std::move(sels), 0).selections;
        std::vector<TextChange> changes;
        for (uint64_t i = 0, n = pick(1, 5); i < n; ++i) {
            uint64_t at = pick(0, len);
            uint64_t removed = pick(0, std::min<uint64_t>(len - at, 6));
            uint64_t inserted = pick(0, 6);
            TextChange c;
            c.offset = at;
            std::string removed_text;
            for (uint64_t k = 0; k < removed; ++k)
                removed_text += alphabet[pick(0, 5)];
            c.removed = removed_text;
            for (uint64_t k = 0; k < inserted; ++k)
                c.inserted += alphabet[pick(0, 5)];
            changes.push_back(std::move(c));
            len = len - removed + inserted;
        }
        std::vector<Selection> mapped;
        for (const auto& s : sels) {
            Selection m = map_range_through_changes(s.anchor, s.head, changes);
            ASSERT_LE(m.anchor, len);
            ASSERT_LE(m.head, len);
            // A non-empty selection never turns around.
            if (s.anchor < s.head) {
                ASSERT_LE(m.anchor, m.head);
            }
            if (s.anchor > s.head) {
                ASSERT_GE(m.anchor, m.head);
            }
            mapped.push_back(m);
        }
        for (size_t i = 0; i < mapped.size(); ++i)
            for (size_t j = i + 1; j < mapped.size(); ++j)
                if (mapped[i].start() < mapped[j].end() && mapped[j].start() < mapped[i].end())
                    saw_overlap_before_normalize = true;

        uint64_t primary = pick(0, mapped.size());
        auto norm = normalize_selections(mapped, primary);
        ASSERT_FALSE(norm.selections.empty());
        ASSERT_LT(norm.primary, norm.selections.size());
        for (size_t i = 0; i + 1 < norm.selections.size(); ++i) {
            const Selection& a = norm.selections[i];
            const Selection& b = norm.selections[i + 1];
            ASSERT_LE(a.end(), b.start());
            ASSERT_LT(a.start(), b.start());
            if (a.is_empty() || b.is_empty()) {
                ASSERT_LT(a.end(), b.start());
            }
        }
        if (primary < mapped.size()) {
            // The primary selection lies inside the output's primary one.
            const Selection& p = norm.selections[norm.primary];
            ASSERT_LE(p.start(), mapped[primary].start());
            ASSERT_GE(p.end(), mapped[primary].end());
        }
    }
    EXPECT_TRUE(saw_overlap_before_normalize);
}

// Many selections through one list in one pass give what mapping each
// selection change by change gives: lists ascending, descending and
// interleaved, with changes that touch, insert at one spot or delete
// side by side, and ends that sit on every change boundary.
TEST(MapSelectionsThroughChanges, AgreesWithOneByOneMapping) {
    std::mt19937_64 rng(77);
    auto pick = [&](uint64_t lo, uint64_t hi) {
        return std::uniform_int_distribution<uint64_t>(lo, hi)(rng);
    };
    for (int round = 0; round < 3000; ++round) {
        uint64_t len = pick(0, 30);
        std::vector<TextChange> changes;
        int order = int(pick(0, 2));
        uint64_t at = order == 1 ? len : 0;
        for (uint64_t i = 0, n = pick(1, 6); i < n; ++i) {
            // Small steps make touching changes and shared spots common.
            uint64_t removed = pick(0, 3) == 0 ? 0 : pick(0, 3);
            std::string inserted(pick(0, 3) == 0 ? 0 : pick(0, 2), 'x');
            if (order == 0) {
                at += pick(0, 2);
                if (at > len) break;
                removed = std::min(removed, len - at);
            } else if (order == 1) {
                uint64_t back = pick(0, 2) + removed;
                if (back > at) break;
                at -= back;
            } else {
                at = pick(0, len);
                removed = std::min(removed, len - at);
            }
            changes.push_back({std::string(removed, 'r'), inserted, at});
            len = len - removed + inserted.size();
            if (order == 0) at += inserted.size();
        }
        std::vector<Selection> sels;
        for (uint64_t i = 0, n = pick(1, 8); i < n; ++i)
            sels.push_back({pick(0, 32), pick(0, 32)});
        std::vector<Selection> expected;
        for (const Selection& s : sels)
            expected.push_back(map_range_through_changes(s.anchor, s.head, changes));
        ASSERT_EQ(map_selections_through_changes(sels, changes), expected) << "round " << round;
    }
}

// 2,000 cursors typing at once: the mapping costs a pass and a binary search
// per end, not a walk over every change for every cursor.
TEST(MapSelectionsThroughChanges, TypingAtManyCursorsIsNotQuadratic) {
    const uint64_t n = 2000;
    std::vector<Selection> cursors;
    std::vector<TextChange> changes;
    for (uint64_t i = 0; i < n; ++i) {
        cursors.push_back({i * 10, i * 10});
        changes.push_back({"", "x", i * 11}); // offsets count the earlier insertions
    }
    uint64_t before = selection_mapping_steps();
    std::vector<Selection> mapped = map_selections_through_changes(cursors, changes);
    uint64_t steps = selection_mapping_steps() - before;
    EXPECT_EQ(mapped[n - 1], (Selection{(n - 1) * 11 + 1, (n - 1) * 11 + 1}));
    EXPECT_LT(steps, 2 * n * 16); // two ends, at most a few probes each

    // A replace-all's shape: from the last match to the first, here side by
    // side, so every range start meets the chain of deletions below it.
    std::vector<Selection> ranges;
    std::vector<TextChange> deletions;
    for (uint64_t i = 0; i < n; ++i) {
        ranges.push_back({i, i + 1});
        deletions.push_back({"d", "", n - 1 - i});
    }
    before = selection_mapping_steps();
    mapped = map_selections_through_changes(ranges, deletions);
    steps = selection_mapping_steps() - before;
    EXPECT_EQ(mapped[n / 2], (Selection{0, 0}));
    EXPECT_LT(steps, 2 * n * 16);
}
