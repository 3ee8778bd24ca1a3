/*
 * Covers how a document stores several selections at once. One is the primary, kept in its own
 * fields, and the others sit in a separate list that counts only while its stamp matches the
 * primary and the text. Each store clamps, sorts and merges what it is given, and
 * selection_snapshot() returns the result as one ordered set with the index of the primary. The
 * selection history holds such sets for stepping back and forward, and entries taken before a text
 * change are not restored.
 */
#include "zand-editor/document.h"

#include <gtest/gtest.h>

using namespace zand::editor;
using zand::platform::Rope;

namespace {

// One line of single-byte characters, so byte and character offsets agree and the length is the
// largest valid offset.
Document doc_of_len(size_t chars) {
    return Document::new_document(1, Rope(std::string(chars, 'x')));
}

using Sels = std::vector<Selection>;

} // namespace

TEST(DocumentSelections, StoreSortsAndMerges) {
    // The two primary indexes count in different lists: the first in the order offered, the second
    // in the sorted and merged result.
    struct Case {
        Sels offered;
        uint64_t primary;
        Sels stored;
        uint64_t stored_primary;
    } cases[] = {
        {{{5, 5}, {5, 5}}, 0, {{5, 5}}, 0},
        {{{2, 5}, {5, 8}}, 0, {{2, 5}, {5, 8}}, 0}, // touching selections stay apart
        {{{2, 5}, {5, 5}}, 1, {{2, 5}}, 0},         // a cursor at an end merges
        {{{5, 5}, {5, 8}}, 0, {{5, 8}}, 0},
        {{{9, 3}, {4, 12}}, 1, {{3, 12}}, 0}, // the primary's direction wins
        {{{9, 3}, {4, 12}}, 0, {{12, 3}}, 0},
        {{{7, 7}, {1, 1}, {40, 90}}, 2, {{1, 1}, {7, 7}, {40, 50}}, 2}, // clamped to the text
    };
    for (const Case& c : cases) {
        Document doc = doc_of_len(50);
        doc.set_selections(c.offered, c.primary);
        EXPECT_EQ(doc.selection_snapshot(), (SelectionSet{c.stored, c.stored_primary}));
        // Merging and clamping alone do not raise the flag; only dropping selections over the
        // limit does.
        EXPECT_FALSE(doc.too_many_cursors);
    }
}

TEST(DocumentSelections, StoreKeepsTenThousandAroundThePrimary) {
    Sels cursors;
    // Cursors two characters apart cannot merge, and the text of 30000 is long enough that none is
    // clamped, so only the limit can drop any.
    for (uint64_t i = 0; i < 12000; ++i)
        cursors.push_back({i * 2, i * 2});
    // When too many are offered, the kept window ends at the primary but starts no earlier than
    // the first cursor. Primary 11000 keeps 1001 to 11000, and primary 5 keeps 0 to 9999. Exactly
    // 10000 fit without the flag.
    struct Case {
        size_t offered;
        uint64_t primary, first_kept, last_kept;
        bool flag;
    } cases[] = {
        {12000, 11000, 1001, 11000, true},
        {12000, 5, 0, 9999, true},
        {12000, 9999, 0, 9999, true},
        {10000, 7000, 0, 9999, false},
    };
    for (const Case& c : cases) {
        Document doc = doc_of_len(30000);
        doc.set_selections(std::span(cursors).first(c.offered), c.primary);
        SelectionSet set = doc.selection_snapshot();
        ASSERT_EQ(set.selections.size(), MAX_SELECTIONS);
        EXPECT_EQ(set.selections.front().head, c.first_kept * 2);
        EXPECT_EQ(set.selections.back().head, c.last_kept * 2);
        // The primary's index is counted inside the kept window, so cursor 11000 ends up at index
        // 9999.
        EXPECT_EQ(set.selections[size_t(set.primary)].head, c.primary * 2);
        EXPECT_EQ(doc.too_many_cursors, c.flag);
    }
}

TEST(DocumentSelections, GoalColumnsFollowTheirSelections) {
    Document doc = doc_of_len(50);
    Sels sels = {{20, 20}, {2, 2}, {10, 15}, {12, 12}};
    // Goals run parallel to the selections as offered and must be reordered with them.
    std::vector<GoalColumn> goals = {7, 1, 4, 9};
    doc.store_selections(sels, goals, 0);
    SelectionSet set = doc.selection_snapshot();
    EXPECT_EQ(set, (SelectionSet{{{2, 2}, {10, 15}, {20, 20}}, 2}));
    // (10,15) swallowed (12,12) but is unchanged, so it keeps its own goal.
    EXPECT_EQ(doc.goal_columns_snapshot(set.primary), (std::vector<GoalColumn>{1, 4, 7}));
    // The primary was offered first and is sorted to index 2, still with its goal of 7.
    EXPECT_EQ(doc.primary_goal_column, 7u);

    // A merge that changes a selection loses its goal column.
    doc.store_selections(Sels{{2, 6}, {4, 9}}, std::vector<GoalColumn>{3, 5}, 1);
    // The merged selection equals neither of the two offered, so neither goal column applies to
    // it.
    EXPECT_EQ(doc.selection_snapshot(), (SelectionSet{{{2, 9}}, 0}));
    EXPECT_EQ(doc.primary_goal_column, std::nullopt);

    // Any store without goal columns clears them all.
    doc.store_selections(sels, goals, 0);
    doc.set_selections(sels, 0);
    // Three entries, not four, because the cursor at 12 merges into (10,15) again.
    EXPECT_EQ(doc.goal_columns_snapshot(2), (std::vector<GoalColumn>(3, std::nullopt)));
}

TEST(DocumentSelections, OthersCountOnlyWhileTheirStampHolds) {
    Document doc = doc_of_len(50);
    doc.set_selections(Sels{{1, 1}, {5, 5}, {9, 9}}, 1);
    EXPECT_EQ(doc.selections.selected_chars(), 0u);
    doc.primary_anchor = doc.primary_head = 30; // a direct write
    // The write did not go through a store, so the stamp no longer fits and the two other cursors
    // are ignored.
    EXPECT_EQ(doc.selection_snapshot(), (SelectionSet{{{30, 30}}, 0}));
    EXPECT_FALSE(doc.keep_only_primary_selection()); // stale: nothing to drop, but emptied
    EXPECT_TRUE(doc.selections.others().empty());

    doc.set_selections(Sels{{1, 3}, {5, 5}, {9, 12}}, 1);
    // Two characters from (1,3), none from the cursor and three from (9,12).
    EXPECT_EQ(doc.selections.selected_chars(), 5u);
    doc.append_text("x"); // a text change outside a store
    EXPECT_EQ(doc.selection_snapshot().selections.size(), 1u);
}

TEST(DocumentSelections, SetSelectionAndExtras) {
    Document doc = doc_of_len(50);
    doc.set_selections(Sels{{1, 1}, {10, 10}, {20, 20}}, 0);
    // Replaces the primary only; the cursor at 20 is outside the new range and stays.
    doc.set_selection(8, 12); // swallows the cursor at 10
    EXPECT_EQ(doc.selection_snapshot(), (SelectionSet{{{8, 12}, {20, 20}}, 0}));
    // Replaces the others and keeps the primary, whose index becomes 1 because (2,2) sorts before
    // it.
    doc.set_extra_selections(Sels{{2, 2}, {30, 30}});
    EXPECT_EQ(doc.selection_snapshot(), (SelectionSet{{{2, 2}, {8, 12}, {30, 30}}, 1}));
    doc.set_extra_selections({});
    EXPECT_EQ(doc.selection_snapshot(), (SelectionSet{{{8, 12}}, 0}));
}

TEST(DocumentSelections, ToggleCursor) {
    Document doc = doc_of_len(50);
    doc.set_selections(Sels{{3, 3}}, 0);
    doc.toggle_cursor_at(3); // the only selection stays, but the history takes the set
    EXPECT_EQ(doc.selection_snapshot(), (SelectionSet{{{3, 3}}, 0}));
    EXPECT_EQ(doc.selection_history.back.size(), 1u);
    doc.toggle_cursor_at(99); // clamped to 50, added as primary
    EXPECT_EQ(doc.selection_snapshot(), (SelectionSet{{{3, 3}, {50, 50}}, 1}));
    doc.toggle_cursor_at(10);
    doc.set_selections(Sels{{3, 3}, {10, 14}, {50, 50}}, 2);
    doc.toggle_cursor_at(14); // the end of a selection counts
    // The primary at 50 was not the one removed, so it stays primary and its index drops from 2 to
    // 1.
    EXPECT_EQ(doc.selection_snapshot(), (SelectionSet{{{3, 3}, {50, 50}}, 1}));
    doc.toggle_cursor_at(50); // removing the primary makes the one before it primary
    EXPECT_EQ(doc.selection_snapshot(), (SelectionSet{{{3, 3}}, 0}));
}

TEST(DocumentSelections, HistoryPushesDistinctSetsUpToFifty) {
    Document doc = doc_of_len(100);
    doc.push_selection_history();
    doc.push_selection_history();
    // The second push finds the same set on top and adds nothing.
    EXPECT_EQ(doc.selection_history.back.size(), 1u);
    for (uint64_t i = 1; i <= 60; ++i) {
        doc.set_selection(i, i);
        doc.push_selection_history();
    }
    ASSERT_EQ(doc.selection_history.back.size(), SELECTION_HISTORY_LIMIT);
    // The first push and the 60 in the loop make 61 distinct sets. The oldest 11 are dropped, so
    // the front is the set from step 11.
    EXPECT_EQ(doc.selection_history.back.front().selections, (Sels{{11, 11}}));
}

TEST(DocumentSelections, CursorUndoAndRedo) {
    Document doc = doc_of_len(100);
    doc.set_selection(5, 5);
    doc.push_selection_history();
    doc.set_selections(Sels{{5, 5}, {9, 9}}, 1);
    // Stepping back also saves the current set for the way forward, which is how the next step
    // restores both cursors.
    doc.selection_history_step(HistoryDirection::Back);
    EXPECT_EQ(doc.selection_snapshot(), (SelectionSet{{{5, 5}}, 0}));
    doc.selection_history_step(HistoryDirection::Forward);
    EXPECT_EQ(doc.selection_snapshot(), (SelectionSet{{{5, 5}, {9, 9}}, 1}));

    // After a text change, older entries are thrown away, and nothing moves.
    doc.push_selection_history();
    doc.set_selection(40, 40);
    doc.append_text("x");
    doc.selection_history_step(HistoryDirection::Back);
    EXPECT_EQ(doc.selection_snapshot(), (SelectionSet{{{40, 40}}, 0}));
    EXPECT_TRUE(doc.selection_history.back.empty());
}

TEST(DocumentSelections, PendingSelectionIsCommittedOnlyWhileCurrent) {
    struct Case {
        const char* name;
        bool edit_after_snapshot;
        bool duplicate_top;
        size_t history_after;
    } cases[] = {
        {"current", false, false, 2},
        {"taken before a text change", true, false, 1},
        {"equal to the newest entry", false, true, 1},
    };
    for (const Case& c : cases) {
        Document doc = doc_of_len(100);
        doc.set_selection(3, 3);
        doc.push_selection_history();
        if (!c.duplicate_top) doc.set_selection(7, 9);
        // The entry carries the text version it was taken at, which the commit compares with the
        // document's.
        doc.pending_selection = SelectionHistoryEntry{doc.selection_snapshot().selections, 0, doc.version()};
        // A placeholder entry that a successful commit has to clear, since a new selection ends
        // the way forward.
        doc.selection_history.forward.push_back({});
        if (c.edit_after_snapshot) doc.append_text("x");
        doc.commit_pending_selection();
        // The pending entry is used up in each case, whether or not it reaches the history.
        EXPECT_FALSE(doc.pending_selection) << c.name;
        EXPECT_EQ(doc.selection_history.back.size(), c.history_after) << c.name;
        if (c.history_after == 2) {
            EXPECT_EQ(doc.selection_history.back.back().selections, (Sels{{7, 9}}));
            EXPECT_TRUE(doc.selection_history.forward.empty());
        }
    }
    Document none = doc_of_len(10);
    // With nothing pending, the commit leaves the history empty.
    none.commit_pending_selection();
    EXPECT_TRUE(none.selection_history.back.empty());
}
