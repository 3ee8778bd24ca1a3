/*
 * Checks that a list of changes applied one after another, each offset counting in the text the
 * earlier ones left, becomes edits sorted by position in the original text, or no result when a
 * later change reaches into what an earlier one touched.
 */
#include "zand-core/change_list.h"

#include <gtest/gtest.h>

using namespace zand::core;

TEST(ChangeList, SortedEditsOfEachOrder) {
    struct Case {
        const char* name;
        std::vector<ChangeExtent> changes;
        // Length of the text before the first change; nullopt leaves the extents unclamped.
        std::optional<uint64_t> len;
        // Each edit holds a start and end in the old text, then the index of its change in the
        // input list.
        std::optional<std::vector<SortedEdit>> edits;
    };
    const uint64_t max = UINT64_MAX;
    // In the first case the change at 2 removes 1 and inserts 3, so the later offset 10 is 2 too
    // far for the old text and becomes 8.
    const Case cases[] = {
        {"ascending: later offsets count the earlier changes",
         {{2, 1, 3}, {10, 2, 0}},
         100,
         std::vector<SortedEdit>{{2, 3, 0}, {8, 10, 1}}},
        {"descending: offsets of the old text",
         {{10, 2, 0}, {2, 1, 3}},
         100,
         std::vector<SortedEdit>{{2, 3, 1}, {10, 12, 0}}},
        {"two insertions at one spot, in order",
         {{5, 0, 1}, {6, 0, 1}},
         10,
         std::vector<SortedEdit>{{5, 5, 0}, {5, 5, 1}}},
        {"the second in front of the first",
         {{5, 0, 1}, {5, 0, 1}},
         10,
         std::vector<SortedEdit>{{5, 5, 1}, {5, 5, 0}}},
        {"interleaved", {{5, 0, 1}, {2, 5, 0}}, 10, std::nullopt},
        {"overlapping", {{2, 4, 0}, {0, 3, 0}}, 10, std::nullopt},
        // Past the end: each change is clamped against the length the earlier
        // ones left, as a single change would be.
        {"past the end", {{10, 5, 1}, {90, 20, 1}}, 100, std::vector<SortedEdit>{{10, 15, 0}, {94, 100, 1}}},
        {"all past the end",
         {{150, 5, 1}, {300, 20, 1}},
         100,
         std::vector<SortedEdit>{{100, 100, 0}, {100, 100, 1}}},
        {"a removal that would wrap",
         {{3, max, 0}, {max, max, 2}},
         10,
         std::vector<SortedEdit>{{3, 10, 0}, {10, 10, 1}}},
        {"without a length nothing is clamped",
         {{90, 20, 1}},
         std::nullopt,
         std::vector<SortedEdit>{{90, 110, 0}}},
        {"empty", {}, 5, std::vector<SortedEdit>{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sorted_edits_of(c.changes, c.len), c.edits);
    }
    EXPECT_EQ(clamp_change({7, max, 1}, 5), (ChangeExtent{5, 0, 1}));
    // Only 3 remain after offset 2 in a length of 5, so the removal shrinks to 3; the inserted
    // count is untouched.
    EXPECT_EQ(clamp_change({2, max, 1}, 5), (ChangeExtent{2, 3, 1}));
}
