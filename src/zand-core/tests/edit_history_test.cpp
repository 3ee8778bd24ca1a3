/*
 * Drives an EditHistory with hand-made steps and checks its stacks, version numbers, saved mark
 * and memory total. A step goes in through record(), which either folds it into the newest step or
 * pushes it as a new one. undo() and redo() then move the current version, and is_modified() tells
 * whether that still matches the saved version. Times travel inside the steps, so merging by time
 * is tested without waiting on a clock.
 */
#include "zand-core/edit_history.h"

#include <gtest/gtest.h>

using namespace zand::core;

namespace {

MonotonicInstant at(uint64_t s, uint32_t ns = 0) {
    return {s, ns};
}

// Puts the cursor one char past offset whatever the length of the text, so text must be a single
// char for the selections to be consistent. Offsets count chars, not bytes: U+3000 also moves the
// cursor by one.
EditStep insertion(uint64_t offset, std::string text, MonotonicInstant time) {
    EditStep step;
    step.changes.push_back({"", std::move(text), offset});
    step.primary_before = {offset, offset};
    step.primary_after = {offset + 1, offset + 1};
    step.time = time;
    return step;
}

EditStep deletion(uint64_t offset, std::string text, MonotonicInstant time) {
    EditStep step;
    step.changes.push_back({std::move(text), "", offset});
    step.time = time;
    return step;
}

// A step whose single change reserves `bytes` bytes of heap text.
EditStep big_step(size_t bytes, MonotonicInstant time) {
    // The text stays one char long while its capacity grows, which makes a step costly without
    // filling memory. It has to be moved from here into the step, because a copied string need not
    // keep the reserved capacity.
    std::string text = "x";
    text.reserve(bytes);
    EditStep step = insertion(0, std::move(text), time);
    step.no_merge = true;
    return step;
}

} // namespace

TEST(EditHistory, RecordThenUndoReturnsToUnmodified) {
    EditHistory h;
    EXPECT_FALSE(h.is_modified());
    h.record(insertion(0, "a", at(10)));
    EXPECT_EQ(h.undo_steps().size(), 1u);
    // Versions start at 1 for the first step; 0 is the state before any edit.
    EXPECT_EQ(h.undo_steps()[0].version, 1u);
    EXPECT_TRUE(h.is_modified());

    const EditStep* undone = h.undo();
    ASSERT_NE(undone, nullptr);
    EXPECT_EQ(undone->changes[0].inserted, "a");
    EXPECT_EQ(h.current_version(), 0u);
    EXPECT_FALSE(h.is_modified());
    EXPECT_TRUE(h.merge_barrier());
    // The total covers the undo stack alone: the step can still be redone, yet counts for nothing
    // here.
    EXPECT_EQ(h.memory_total(), 0u);

    const EditStep* redone = h.redo();
    ASSERT_NE(redone, nullptr);
    EXPECT_EQ(redone->version, 1u);
    EXPECT_TRUE(h.is_modified());
    EXPECT_EQ(h.redo(), nullptr);
    // The first call takes the step back again, the second finds the stack already empty and must
    // do no harm, and the third shows the null result.
    h.undo();
    h.undo();
    EXPECT_EQ(h.undo(), nullptr);
}

TEST(EditHistory, MergeWindowAndContiguity) {
    // "a" at offset 5, then "b" at the given offset and time.
    struct Case {
        const char* name;
        MonotonicInstant first_time;
        uint64_t second_offset;
        MonotonicInstant second_time;
        bool merges;
    };
    // The window includes its limit: from 10 s, a second key at 11 s merges and one at 11 s and 1
    // ns does not. The pair starting at 10.6 s checks the same limit with nanoseconds that don't
    // start at zero. A second time before the first counts as no gap, however far back it lies.
    const Case cases[] = {
        {"0.4 s apart, contiguous", at(10), 6, at(10, 400'000'000), true},
        {"not contiguous", at(10), 7, at(10, 400'000'000), false},
        {"exactly 1 s", at(10), 6, at(11, 0), true},
        {"1 s and 1 ns", at(10), 6, at(11, 1), false},
        {"1 s across a second boundary", at(10, 600'000'000), 6, at(11, 600'000'000), true},
        {"1 s and 1 ns across a second boundary", at(10, 600'000'000), 6, at(11, 600'000'001), false},
        {"second earlier than the first", at(10), 6, at(9, 999'999'999), true},
        {"second much earlier", at(10), 6, at(2), true},
        {"2 s", at(10), 6, at(12), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditHistory h;
        h.record(insertion(5, "a", c.first_time));
        h.record(insertion(c.second_offset, "b", c.second_time));
        ASSERT_EQ(h.undo_steps().size(), c.merges ? 1u : 2u);
        if (c.merges) {
            const EditStep& s = h.undo_steps()[0];
            ASSERT_EQ(s.changes.size(), 1u);
            EXPECT_EQ(s.changes[0].inserted, "ab");
            EXPECT_EQ(s.changes[0].offset, 5u);
            // The merged step keeps where the first one began and takes version, time and final
            // cursor from the second. Taking the later time lets the window slide along with the
            // typing. The cursor started at 5 and ends at 6 + 1 = 7.
            EXPECT_EQ(s.version, 2u);
            EXPECT_EQ(s.time, c.second_time);
            EXPECT_EQ(s.primary_before, (Selection{5, 5}));
            EXPECT_EQ(s.primary_after, (Selection{7, 7}));
        }
    }
}

TEST(EditHistory, TypingBurstStaysOneStepAndWhiteSpaceStartsANewOne) {
    EditHistory h;
    uint64_t offset = 0;
    uint32_t ms = 0;
    // offset and ms live outside the lambda, so a second call goes on typing where the first
    // stopped. The five keys of "hello" fall at 100.0 s to 103.6 s: 3.6 s in all, but 0.9 s
    // between neighbours.
    auto type = [&](std::string_view text) {
        for (char c : text) {
            h.record(insertion(offset, std::string(1, c), at(100 + ms / 1000, (ms % 1000) * 1'000'000)));
            ++offset;
            ms += 900; // each key within a second of the last; the burst lasts longer
        }
    };
    type("hello");
    ASSERT_EQ(h.undo_steps().size(), 1u);
    EXPECT_EQ(h.undo_steps()[0].changes.size(), 1u);
    // The space opens the second step, and the letters after it join that step, since it is white
    // space in the incoming text that stops a merge.
    type(" world");
    ASSERT_EQ(h.undo_steps().size(), 2u);
    EXPECT_EQ(h.undo_steps()[0].changes[0].inserted, "hello");
    ASSERT_EQ(h.undo_steps()[1].changes.size(), 1u);
    EXPECT_EQ(h.undo_steps()[1].changes[0].inserted, " world");
    EXPECT_EQ(h.undo_steps()[1].changes[0].offset, 5u);

    // Any Unicode white space counts, not only ASCII.
    h.record(insertion(offset, "\u3000", at(200)));
    // Contiguous and at the same instant, so this char joins the U+3000 step and the count stops
    // at three.
    h.record(insertion(offset + 1, "x", at(200)));
    EXPECT_EQ(h.undo_steps().size(), 3u);

    // A deletion never joins the step before it.
    h.record(deletion(offset + 1, "x", at(200)));
    EXPECT_EQ(h.undo_steps().size(), 4u);
}

TEST(EditHistory, MemoryTracksMergedAppends) {
    EditHistory h;
    h.record(insertion(0, "a", at(1)));
    uint64_t after_first = h.memory_total();
    EXPECT_EQ(after_first, 56u); // a short text is held inline
    // Every insertion lands right behind the last one at the same instant, so all 99 merge into
    // the first step and its text outgrows the inline storage.
    for (int i = 1; i < 100; ++i)
        h.record(insertion(uint64_t(i), "b", at(1)));
    ASSERT_EQ(h.undo_steps().size(), 1u);
    const TextChange& c = h.undo_steps()[0].changes[0];
    EXPECT_EQ(c.inserted.size(), 100u);
    // The running total, the step's own memory field and a fresh estimate must agree. If a merge
    // grew the text without updating the first two, trimming would work from a wrong sum.
    EXPECT_EQ(h.memory_total(), change_memory_estimate(c));
    EXPECT_EQ(h.undo_steps()[0].memory, h.memory_total());
    EXPECT_EQ(h.memory_total() % 16, 8u); // 56 + a multiple of 16
}

TEST(EditHistory, MultiCursorMerge) {
    // Builds one key typed at two cursors, a and b being offsets in the text before the key. The
    // primary moves by 1, the other cursor by 2: its own char and the one inserted before it.
    auto two_cursor_step = [](uint64_t a, uint64_t b, Selection before_primary, Selection before_other) {
        EditStep s;
        // The second insertion's offset counts the first.
        s.changes = {{"", "x", a}, {"", "x", b + 1}};
        s.primary_before = before_primary;
        s.others_before = {before_other};
        s.primary_after = {before_primary.head + 1, before_primary.head + 1};
        s.others_after = {{before_other.head + 2, before_other.head + 2}};
        s.time = at(5);
        return s;
    };
    EditHistory h;
    h.record(two_cursor_step(1, 10, {1, 1}, {10, 10}));
    // The first step leaves the cursors at 2 and 12, exactly where this one begins, so they merge.
    // The four changes stay separate entries, the cursors before come from the first step, and the
    // other cursor ends at 12 + 2 = 14.
    h.record(two_cursor_step(2, 12, {2, 2}, {12, 12}));
    ASSERT_EQ(h.undo_steps().size(), 1u);
    EXPECT_EQ(h.undo_steps()[0].changes.size(), 4u);
    EXPECT_EQ(h.undo_steps()[0].others_before, (std::vector<Selection>{{10, 10}}));
    EXPECT_EQ(h.undo_steps()[0].others_after, (std::vector<Selection>{{14, 14}}));

    // The other cursor moved between the keys: no merge.
    h.record(two_cursor_step(3, 20, {3, 3}, {20, 20}));
    EXPECT_EQ(h.undo_steps().size(), 2u);

    // The primary moved: no merge.
    EditHistory h2;
    h2.record(two_cursor_step(1, 10, {1, 1}, {10, 10}));
    // The other cursor does match at 12, but the primary was left at 2 and now starts at 5; one
    // mismatch is enough.
    h2.record(two_cursor_step(5, 12, {5, 5}, {12, 12}));
    EXPECT_EQ(h2.undo_steps().size(), 2u);

    // White space at several cursors starts a new step.
    EditHistory h3;
    h3.record(two_cursor_step(1, 10, {1, 1}, {10, 10}));
    EditStep space = two_cursor_step(2, 12, {2, 2}, {12, 12});
    // The cursors line up as in the merging case, so the white space alone decides, and it stands
    // in just one of the two changes.
    space.changes[0].inserted = " ";
    h3.record(std::move(space));
    EXPECT_EQ(h3.undo_steps().size(), 2u);
}

TEST(EditHistory, BarriersStopMerging) {
    // no_merge on either side.
    for (int which = 0; which < 2; ++which) {
        EditHistory h;
        EditStep a = insertion(0, "a", at(1));
        // Contiguous and simultaneous with the first step, so without the flag the two would
        // merge.
        EditStep b = insertion(1, "b", at(1));
        (which == 0 ? a : b).no_merge = true;
        h.record(std::move(a));
        h.record(std::move(b));
        EXPECT_EQ(h.undo_steps().size(), 2u) << which;
    }

    // A save: the next char is a new step, and undoing it returns to saved.
    EditHistory h;
    h.record(insertion(0, "a", at(1)));
    h.mark_saved();
    EXPECT_FALSE(h.is_modified());
    // Merging this into the saved step would replace version 1 by 2, and no undo could return to
    // the saved text.
    h.record(insertion(1, "b", at(1)));
    EXPECT_EQ(h.undo_steps().size(), 2u);
    EXPECT_TRUE(h.is_modified());
    h.undo();
    EXPECT_FALSE(h.is_modified());

    // Undo then record: the redo stack goes and the new step is pushed.
    h.record(insertion(1, "c", at(1)));
    EXPECT_TRUE(h.redo_steps().empty());
    EXPECT_EQ(h.redo(), nullptr);
    EXPECT_EQ(h.undo_steps().size(), 2u);
    // Version 2 belonged to the discarded step and is not handed out again. Otherwise a saved mark
    // set for that step could match a different text.
    EXPECT_EQ(h.current_version(), 3u);
}

TEST(EditHistory, SetSavedVersionFromAnEarlierCapture) {
    EditHistory h;
    h.record(insertion(0, "a", at(1)));
    uint64_t captured = h.current_version();
    // White space makes this a step of its own, so version 1 stays on the stack. This is the case
    // of a save that ends after more typing: the mark goes to the captured version, not to the
    // current one.
    h.record(insertion(1, " ", at(1)));
    h.set_saved_version(captured);
    EXPECT_TRUE(h.is_modified());
    h.undo();
    EXPECT_FALSE(h.is_modified());
}

TEST(EditHistory, ResetKeepsVersionsGrowing) {
    EditHistory h;
    // Ten spaces give ten steps, since white space doesn't merge even when contiguous and within a
    // second.
    for (int i = 0; i < 10; ++i)
        h.record(insertion(uint64_t(i), " ", at(uint64_t(i))));
    h.undo();
    h.reset();
    EXPECT_TRUE(h.undo_steps().empty());
    EXPECT_TRUE(h.redo_steps().empty());
    EXPECT_FALSE(h.is_modified());
    EXPECT_EQ(h.memory_total(), 0u);
    EXPECT_TRUE(h.merge_barrier());
    h.record(insertion(0, "a", at(100)));
    // Numbering goes on after the highest version ever given, 10, though undo had gone back to 9
    // and reset emptied both stacks.
    EXPECT_EQ(h.undo_steps().back().version, 11u);
}

TEST(EditHistory, TrimDropsOldestStepsFirst) {
    constexpr size_t MiB = 1024 * 1024;
    EditHistory h;
    for (int i = 0; i < 70; ++i)
        h.record(big_step(MiB, at(uint64_t(i))));
    // Each step costs 1 MiB + 56 bytes, so 63 fit below 64 MiB.
    EXPECT_LE(h.memory_total(), HISTORY_MEMORY_BUDGET);
    // A 64th step would bring the sum to 64 MiB + 3,584 bytes, over the budget. So 70 - 63 = 7
    // steps are dropped and the base, the state reached by undoing everything left, becomes
    // version 7.
    ASSERT_EQ(h.undo_steps().size(), 63u);
    EXPECT_EQ(h.undo_steps().front().version, 8u);
    EXPECT_EQ(h.undo_steps().back().version, 70u);
    EXPECT_EQ(h.base_version(), 7u);
    // The saved state (version 0) was dropped: modified whatever is undone.
    while (h.undo()) {
    }
    EXPECT_EQ(h.current_version(), 7u);
    EXPECT_EQ(h.saved_version(), EditHistory::UNREACHABLE_VERSION);
    EXPECT_TRUE(h.is_modified());
}

TEST(EditHistory, TrimKeepsASavedStateAtTheNewBase) {
    constexpr size_t MiB = 1024 * 1024;
    EditHistory h;
    h.record(big_step(40 * MiB, at(1)));
    h.mark_saved(); // saved at version 1
    // Together 70 MiB, so the first step goes and the base rises to 1. The saved version equals
    // that base and can still be reached by undoing the step that is left, so the mark survives.
    h.record(big_step(30 * MiB, at(2)));
    ASSERT_EQ(h.undo_steps().size(), 1u);
    EXPECT_EQ(h.base_version(), 1u);
    EXPECT_EQ(h.saved_version(), 1u);
    h.undo();
    EXPECT_FALSE(h.is_modified());
}

TEST(EditHistory, SingleHugeStepStaysAlone) {
    constexpr size_t MiB = 1024 * 1024;
    EditHistory h;
    h.record(big_step(MiB, at(1)));
    h.record(big_step(MiB, at(2)));
    // Dropping both small steps still leaves 65 MiB, over the budget, and trimming has to stop
    // there.
    h.record(big_step(65 * MiB, at(3)));
    ASSERT_EQ(h.undo_steps().size(), 1u);
    EXPECT_EQ(h.undo_steps()[0].version, 3u);
    EXPECT_GT(h.memory_total(), HISTORY_MEMORY_BUDGET);
    EXPECT_EQ(h.base_version(), 2u);
    // A step alone on the stack is never dropped, however large.
    h.trim_to_budget();
    EXPECT_EQ(h.undo_steps().size(), 1u);
}

TEST(EditHistory, TextTests) {
    EXPECT_FALSE(text_has_whitespace(""));
    EXPECT_FALSE(text_has_whitespace("abc\u200B")); // zero-width space is not White_Space
    EXPECT_TRUE(text_has_whitespace("a\tb"));
    EXPECT_TRUE(text_has_whitespace("a\u00A0"));
    EXPECT_TRUE(text_has_whitespace("\u2029"));
    EXPECT_TRUE(text_has_whitespace("\u0085"));
    EXPECT_FALSE(text_has_whitespace("\x85")); // a lone byte decodes to U+FFFD, not U+0085
    // An empty list passes, as it holds no change that removes text; below, a single replacement
    // among insertions is enough to fail.
    EXPECT_TRUE(changes_are_plain_insertions({}));
    std::vector<TextChange> plain{{"", "ab", 0}, {"", "c", 4}};
    EXPECT_TRUE(changes_are_plain_insertions(plain));
    plain.push_back({"x", "y", 9});
    EXPECT_FALSE(changes_are_plain_insertions(plain));
}
