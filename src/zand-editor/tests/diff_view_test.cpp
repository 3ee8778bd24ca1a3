/*
 * Checks how two texts become a two-sided diff: hunks, folded rows, inline changes, hashes and
 * scroll positions. The view tests build a DiffView from two in-memory snapshots and read its
 * public fields, while the tests of compute_diff and the splitting helpers call those directly.
 * Runs of unchanged lines are numbered around the hunks, so run 0 lies before the first hunk and
 * run 1 after it, and hunk rows and anchors line up with the hunks by index. State that rests on
 * those numbers, such as expanded runs and the current change, survives a new right text only
 * while the hunk count stays the same. Line, row and column ranges are half-open throughout.
 */
#include "zand-editor/diff_view.h"

#include "zand-syntax/language.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace zand::editor;
using zand::core::DiffHunk;
using zand::platform::Rope;

namespace {

TextSnapshot side(std::string_view text) {
    return TextSnapshot::new_snapshot("side", text, std::nullopt, zand::syntax::language_for_file_name("a.txt"));
}

// Left is the old text and right the new one. The rows are laid out by the time new_view returns,
// so tests can read them without calling layout_rows.
DiffView view_of(std::string_view left, std::string_view right) {
    return DiffView::new_view(side(left), side(right));
}

// "0\n1\n...": n numbered lines from `from`.
std::string numbered(int from, int n, std::string_view prefix = "") {
    std::string s;
    for (int i = from; i < from + n; ++i)
        s += std::string(prefix) + std::to_string(i) + "\n";
    return s;
}

// A side's rows in short: "L" an unchanged line, "H" a changed one, "F<n>" a
// fold of n lines; repeats counted ("4L").
std::string describe(const std::vector<DiffRow>& rows) {
    std::string out, last;
    int count = 0;
    // Writes out the pending group. Before the first row the count is 0 and nothing is written, so
    // an empty row list gives an empty string.
    auto flush = [&] {
        if (count == 0) return;
        if (!out.empty()) out += ' ';
        out += (count > 1 ? std::to_string(count) : "") + last;
    };
    for (const DiffRow& row : rows) {
        std::string item;
        if (const auto* l = std::get_if<DiffLineRow>(&row)) item = l->hunk ? "H" : "L";
        else item = "F" + std::to_string(std::get<DiffFoldRow>(row).end - std::get<DiffFoldRow>(row).start);
        // Folds are kept apart even when equal in length: two folds of 6 read "F6 F6", not "2F6",
        // because the number already stands for hidden lines.
        if (item == last && item[0] != 'F') {
            ++count;
            continue;
        }
        flush();
        last = item;
        count = 1;
    }
    // The loop writes a group only when the next one begins, so the last group needs this call.
    flush();
    return out;
}

} // namespace

// Four unchanged lines stay visible next to a hunk, and a remainder of one line is shown rather
// than folded. An interior run of 9 is 4 + 1 + 4 and stays whole, while one of 10 hides the middle
// 2. At the edge of the text only one side has a hunk, so a run of 5 is shown and one of 6 hides
// 2. Without a hunk nothing folds.
TEST(DiffView, FoldingAndRows) {
    const std::string hundred = numbered(0, 100);
    struct Case {
        const char* what;
        std::string left, right;
        std::optional<LineRange> kept;
        const char* rows; // the right side's
    } cases[] = {
        {"equal texts", numbered(0, 20), numbered(0, 20), {}, "20L"},
        {"a change on line 1, then 100 lines", "x\n" + hundred, "y\n" + hundred, {}, "H 4L F96"},
        {"interior run of 9", "a\n" + numbered(0, 9) + "b\n", "A\n" + numbered(0, 9) + "B\n", {}, "H 9L H"},
        {"interior run of 10", "a\n" + numbered(0, 10) + "b\n", "A\n" + numbered(0, 10) + "B\n", {},
         "H 4L F2 4L H"},
        {"leading run of 5", numbered(0, 5) + "a\n", numbered(0, 5) + "b\n", {}, "5L H"},
        {"leading run of 6", numbered(0, 6) + "a\n", numbered(0, 6) + "b\n", {}, "F2 4L H"},
        {"trailing run of 5", "a\n" + numbered(0, 5), "b\n" + numbered(0, 5), {}, "H 5L"},
        // Kept lines [15, 16) of the trailing run (lines 1..20) show [10, 19):
        // the run's last line folds alone.
        {"kept lines a line before the end", "a\n" + numbered(0, 20), "b\n" + numbered(0, 20), LineRange{15, 16},
         "H 4L F6 9L F1"},
        // Kept [10, 11) shows [5, 14): the single line between is shown.
        {"kept lines a line after the context", "a\n" + numbered(0, 20), "b\n" + numbered(0, 20),
         LineRange{10, 11}, "H 14L F6"},
        // At the run's first line the piece starts at 0, not 2^64 - 3.
        {"kept lines at the run's start", "a\n" + numbered(0, 20), "b\n" + numbered(0, 20), LineRange{1, 2},
         "H 5L F15"},
        {"kept lines past the run", "a\n" + numbered(0, 20), "b\n" + numbered(0, 20), LineRange{40, 41},
         "H 4L F16"},
        {"kept lines ending before they start", "a\n" + numbered(0, 20), "b\n" + numbered(0, 20),
         LineRange{10, 2}, "H 13L F7"},
        {"3 old lines, 5 new", "x\nx\nx\n" + numbered(0, 3), "y\ny\ny\ny\ny\n" + numbered(0, 3), {}, "5H 3L"},
        {"empty left side", "", "a\nb\n", {}, "2H"},
    };
    for (const Case& c : cases) {
        DiffView v = view_of(c.left, c.right);
        if (c.kept) {
            // Setting the field alone leaves the rows as they were; layout_rows has to run
            // afterwards to rebuild them.
            v.kept_lines = c.kept;
            v.layout_rows();
        }
        EXPECT_EQ(describe(v.right_rows), c.rows) << c.what;
        // Both sides hold the same rows outside the hunks.
        ASSERT_EQ(v.left_hunk_rows.size(), v.hunks.size()) << c.what;
        // Only hunks may differ in height between the sides. With 3 old and 5 new lines before 3
        // common ones, 6 - 3 and 8 - 5 both leave 3 rows. Folds have to match too, or this
        // difference would no longer agree.
        uint64_t left_changed = 0, right_changed = 0;
        for (size_t i = 0; i < v.hunks.size(); ++i) {
            left_changed += v.left_hunk_rows[i].end - v.left_hunk_rows[i].start;
            right_changed += v.right_hunk_rows[i].end - v.right_hunk_rows[i].start;
        }
        EXPECT_EQ(v.left_rows.size() - left_changed, v.right_rows.size() - right_changed) << c.what;
        // A hunk adds two anchors, one at its start and one at its end.
        EXPECT_EQ(v.anchors.size(), 2 * v.hunks.size()) << c.what;
    }

    DiffView equal = view_of(numbered(0, 20), numbered(0, 20));
    EXPECT_TRUE(equal.hunks.empty());
    EXPECT_TRUE(equal.anchors.empty());
    EXPECT_EQ(describe(equal.left_rows), "20L");

    DiffView unequal = view_of("x\nx\nx\n" + numbered(0, 3), "y\ny\ny\ny\ny\n" + numbered(0, 3));
    EXPECT_EQ(describe(unequal.left_rows), "3H 3L");
    EXPECT_EQ(unequal.left_hunk_rows, (std::vector<RowRange>{{0, 3}}));
    EXPECT_EQ(unequal.right_hunk_rows, (std::vector<RowRange>{{0, 5}}));
    // An anchor holds a visual row, then the left and the right row that meet there. The hunk
    // takes as many visual rows as its taller side, here max(3, 5) = 5, so its end is visual 5,
    // left 3, right 5.
    EXPECT_EQ(unequal.anchors, (std::vector<RowAnchor>{{0, 0, 0}, {5, 3, 5}}));

    // Fold rows name their run and the lines they hide on each side.
    DiffView shifted = view_of("a\nb\n" + numbered(0, 20), "c\n" + numbered(0, 20));
    // The left hunk has 2 lines, so the fold starts at 2 + 4 = 6 and ends at 22 lines. The right
    // hunk has 1, which puts the same fold at 5 to 21.
    EXPECT_EQ(shifted.left_rows.back(), DiffRow(DiffFoldRow{1, 6, 22}));
    EXPECT_EQ(shifted.right_rows.back(), DiffRow(DiffFoldRow{1, 5, 21}));
}

TEST(DiffView, ANewViewAndItsEmptySide) {
    DiffView v = view_of("", "a\nb\n");
    EXPECT_TRUE(v.fold_unchanged);
    EXPECT_FALSE(v.right_focused);
    EXPECT_FALSE(v.repo_path || v.kept_lines || v.current_change || v.followed_version);
    EXPECT_EQ(v.left_line_count(), 0u);
    EXPECT_EQ(v.right_line_count(), 2u);
    EXPECT_TRUE(v.has_empty_side());
    EXPECT_EQ(v.hunks, (zand::core::LineDiff{{0, 0, 0, 2}}));
    EXPECT_FALSE(view_of("a", "b").has_empty_side());
    EXPECT_TRUE(view_of("a", "").has_empty_side());
}

// A line ends at "\n", "\r\n" or a lone "\r", and a break at the very end opens no further line,
// so "a" and "a\n" both count 1. The string form, the rope form and split_lines have to agree,
// since a different count would put line numbers out of step with the split lines.
TEST(DiffView, LineCounts) {
    struct Case {
        std::string_view text;
        uint64_t lines;
    } cases[] = {{"", 0}, {"a", 1}, {"a\n", 1}, {"a\r\nb\rc", 3}, {"\r", 1}, {"\n\n", 2}, {"a\r", 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(diff_line_count(c.text), c.lines) << c.text;
        EXPECT_EQ(diff_line_count(Rope(c.text)), c.lines) << c.text;
        EXPECT_EQ(diff_line_count(c.text), zand::core::split_lines(c.text).size()) << c.text;
    }
}

// Expanding shows a run in full and records its number once, in the order of the calls. A repeated
// call changes neither the rows nor the list, and a run without lines is recorded too.
TEST(DiffView, ExpandingARun) {
    DiffView v = view_of("x\n" + numbered(0, 100), "y\n" + numbered(0, 100));
    v.expand_run(1);
    EXPECT_EQ(describe(v.right_rows), "H 100L");
    auto rows = v.right_rows;
    v.expand_run(1);
    EXPECT_EQ(v.right_rows, rows);
    EXPECT_EQ(v.expanded_runs, std::vector<uint64_t>{1});
    v.expand_run(0); // the empty leading run
    EXPECT_EQ(v.expanded_runs, (std::vector<uint64_t>{1, 0}));
}

TEST(DiffView, RowIndexForLine) {
    DiffView v = view_of("x\n" + numbered(0, 100), "y\n" + numbered(0, 100));
    ASSERT_EQ(describe(v.right_rows), "H 4L F96"); // lines 0, 1..4, fold [5, 101)
    // Any line hidden in a fold maps to the fold's row, so 5, 50 and 100 all give 5. A line past
    // the text gives the row count, 6, which is one past the last row and must not be used as an
    // index unchecked.
    struct Case {
        uint64_t line, row;
    } cases[] = {{0, 0}, {3, 3}, {5, 5}, {50, 5}, {100, 5}, {101, 6}, {5000, 6}};
    for (const Case& c : cases)
        EXPECT_EQ(row_index_for_line(v.right_rows, c.line), c.row) << c.line;
    EXPECT_EQ(row_index_for_line({}, 3), 0u);
}

TEST(DiffView, InlineChanges) {
    // The expected value is one list of column ranges per line of the hunk's side. In the first
    // case "call(alpha, " is 12 chars long, so "beta" is [12, 16) and "gamma" [12, 17). A run of
    // spaces changes as one piece, and an accented letter counts as one column though it takes two
    // bytes.
    struct Case {
        const char* what;
        std::string left, right;
        std::vector<ColumnRanges> old_lines, new_lines;
    } cases[] = {
        {"a renamed argument", "call(alpha, beta);\n", "call(alpha, gamma);\n", {{{12, 16}}}, {{{12, 17}}}},
        {"a widened space", "a b\n", "a   b\n", {{{1, 2}}}, {{{1, 4}}}},
        {"columns count chars", "\xC3\xA9t\xC3\xA9 x\r\n", "\xC3\xA9t\xC3\xA9 y\r\n", {{{4, 5}}}, {{{4, 5}}}},
        // A change across a line break is cut per line, the break left out.
        {"across lines", "x a\nb y\nz\n", "x c y\nz\n", {{{2, 3}}, {{0, 1}}}, {{{2, 3}}}},
        // Invalid bytes read as U+FFFD on both sides, so they compare equal.
        {"invalid UTF-8", "\xFF a\n", "\xFE b\n", {{{2, 3}}}, {{{2, 3}}}},
    };
    for (const Case& c : cases) {
        DiffComputation d = compute_diff(std::string_view(c.left), std::string_view(c.right));
        // The lists run parallel to the hunks; a hunk without inline changes keeps an empty entry,
        // so the indexes still match.
        ASSERT_EQ(d.inline_changes.size(), d.hunks.size()) << c.what;
        ASSERT_EQ(d.hunks.size(), 1u) << c.what;
        ASSERT_TRUE(d.inline_changes[0]) << c.what;
        EXPECT_EQ(d.inline_changes[0]->old_lines, c.old_lines) << c.what;
        EXPECT_EQ(d.inline_changes[0]->new_lines, c.new_lines) << c.what;
    }

    // Pure insertions and deletions get none.
    DiffComputation pure = compute_diff(std::string_view("a\nb\nc\n"), std::string_view("a\nc\nX\n"));
    // Line "b" is deleted and line "X" inserted, with "c" between them, so there are two hunks and
    // each has one side with no lines to compare.
    ASSERT_EQ(pure.hunks.size(), 2u);
    EXPECT_FALSE(pure.inline_changes[0] || pure.inline_changes[1]);

    // 200 lines a side are compared; 201 on one side are not.
    std::string old200 = numbered(0, 200, "a"), new200 = numbered(0, 200, "b");
    DiffComputation both = compute_diff(std::string_view(old200), std::string_view(new200));
    ASSERT_EQ(both.hunks, (zand::core::LineDiff{{0, 200, 0, 200}}));
    ASSERT_TRUE(both.inline_changes[0]);
    EXPECT_EQ(both.inline_changes[0]->new_lines.size(), 200u);
    // "a7" and "b7" are single words, so the whole line is the change: columns 0 to 2, without the
    // break.
    EXPECT_EQ(both.inline_changes[0]->new_lines[7], (ColumnRanges{{0, 2}}));
    std::string old201 = numbered(0, 201, "a");
    DiffComputation over = compute_diff(std::string_view(old201), std::string_view(new200));
    ASSERT_EQ(over.hunks.size(), 1u);
    EXPECT_FALSE(over.inline_changes[0]);

    // Too many changed words: the search gives up and each line is changed
    // whole, its break left out.
    std::string many_old, many_new;
    // The 100 lines a side stay under the limit of 200, so the comparison does start. The 800
    // numbered words of one side never occur on the other, and the two sides use different breaks,
    // so both kinds have to be left out.
    for (int i = 0; i < 100; ++i) {
        for (int w = 0; w < 8; ++w) {
            many_old += " o" + std::to_string(i * 8 + w);
            many_new += " n" + std::to_string(i * 8 + w);
        }
        many_old += "\n";
        many_new += "\r\n";
    }
    DiffComputation gave_up = compute_diff(std::string_view(many_old), std::string_view(many_new));
    ASSERT_EQ(gave_up.hunks.size(), 1u);
    ASSERT_TRUE(gave_up.inline_changes[0]);
    const auto& first = gave_up.inline_changes[0]->old_lines[0];
    // The text is plain ASCII, so the byte offset of the first break is also the line's column
    // count.
    EXPECT_EQ(first, (ColumnRanges{{0, many_old.find('\n')}}));
    EXPECT_EQ(gave_up.inline_changes[0]->new_lines[99].size(), 1u);
}

TEST(DiffView, SplitRangesByLine) {
    const std::string_view lines[] = {"ab\r\n", "cd\n", "\n", "e"};
    HunkSideText text = hunk_side_text(lines, 0, 4);
    // The lines are joined with their breaks, 4 + 3 + 1 + 1 chars, so the starts are 0, 4, 7 and
    // 8.
    ASSERT_EQ(text.line_starts, (std::vector<uint64_t>{0, 4, 7, 8}));
    struct Case {
        // Ranges are offsets into the joined text. [1, 6) covers "b", the break and "cd", which
        // leaves [1, 2) on the first line and [0, 2) on the second. Ranges that touch, such as [0,
        // 1) and [1, 2), are not merged, and a line without changes still gets its empty list.
        std::vector<std::pair<uint64_t, uint64_t>> ranges;
        std::vector<ColumnRanges> out;
    } cases[] = {
        {{{1, 6}}, {{{1, 2}}, {{0, 2}}, {}, {}}},
        {{{2, 4}, {7, 8}}, {{}, {}, {}, {}}}, // breaks only
        {{{0, 1}, {1, 2}, {8, 9}}, {{{0, 1}, {1, 2}}, {}, {}, {{0, 1}}}},
        {{{0, 9}}, {{{0, 2}}, {{0, 2}}, {}, {{0, 1}}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(split_ranges_by_line(text, c.ranges), c.out);
    EXPECT_EQ(hunk_side_text(lines, 2, 99).line_starts, (std::vector<uint64_t>{0, 1}));
}

TEST(DiffView, HunkHashes) {
    DiffComputation one = compute_diff(std::string_view("a\n"), std::string_view("b\n"));
    // The value is pinned, so a change to the hash or to the text fed into it fails here.
    EXPECT_EQ(one.hunk_hashes, std::vector<uint64_t>{0x4e037e17703432cdull});

    std::string middle = numbered(0, 10);
    DiffComputation d = compute_diff(std::string_view("a\n" + middle + "a\n" + middle + "c\n"),
                                     std::string_view("b\n" + middle + "b\n" + middle + "d\n"));
    ASSERT_EQ(d.hunks.size(), 3u);
    // The first two hunks replace "a" with "b" at different places, so the hash rests on the texts
    // and not on line numbers.
    EXPECT_EQ(d.hunk_hashes[0], d.hunk_hashes[1]);
    EXPECT_NE(d.hunk_hashes[0], d.hunk_hashes[2]);
    // The rope form hashes the same texts the same.
    EXPECT_EQ(compute_diff(Rope("a\n"), Rope("b\n")).hunk_hashes, one.hunk_hashes);
}

TEST(DiffView, UnrelatedOrHugeTextsEndInOneHunk) {
    std::string old_text = numbered(0, 3000, "old"), new_text = numbered(0, 3000, "new");
    DiffView v = view_of(old_text, new_text);
    EXPECT_EQ(v.hunks, (zand::core::LineDiff{{0, 3000, 0, 3000}}));
    ASSERT_EQ(v.inline_changes.size(), 1u);
    // 3000 lines a side is over the limit for inline changes, but the hunk still has its empty
    // entry and its hash.
    EXPECT_FALSE(v.inline_changes[0]);
    EXPECT_EQ(v.hunk_hashes.size(), 1u);
    EXPECT_EQ(v.right_rows.size(), 3000u);
    EXPECT_EQ(v.visual_row_count(), 3000u);
}

TEST(DiffView, ReplaceRightKeepsWhatStillHolds) {
    // Two hunks: b -> B, and d, e deleted.
    DiffView v = view_of("a\nb\nc\nd\ne\n", "a\nB\nc\n");
    ASSERT_EQ(v.hunks.size(), 2u);
    // Ten states are more than the text has lines, so the sizes checked below can only come from
    // the cut. Entry i belongs to the start of line i, and the window holds the same for lines
    // counted from window_start.
    v.right.lex_states.states.assign(10, zand::syntax::LexState{7});
    v.right.lex_states.window_start = 1;
    v.right.lex_states.window.assign(6, zand::syntax::LexState{7});
    v.expanded_runs = {2};
    v.current_change = std::pair<uint64_t, float>(1, 3.0f);
    v.widest_line = std::pair<uint64_t, uint64_t>(4, 12);
    v.right.missing = true;

    // Appending "d\n" leaves two hunks (b -> B, e deleted).
    v.set_right_text(Rope("a\nB\nc\nd\n"));
    ASSERT_EQ(v.hunks.size(), 2u);
    EXPECT_EQ(v.right.text, std::string_view("a\nB\nc\nd\n"));
    EXPECT_EQ(v.right.lex_states.states.size(), 4u); // lines 0..3 lex as before
    EXPECT_EQ(v.right.lex_states.window.size(), 3u); // lines 1..3
    EXPECT_EQ(v.expanded_runs, std::vector<uint64_t>{2});
    EXPECT_EQ(v.current_change, (std::pair<uint64_t, float>(1, 3.0f)));
    EXPECT_FALSE(v.widest_line);
    EXPECT_FALSE(v.right.missing);

    // A change before the window empties it; a new hunk count forgets the
    // runs and the current change.
    v.right.lex_states.window_start = 2;
    v.right.lex_states.window.assign(6, zand::syntax::LexState{7});
    v.set_right_text(Rope("a\nb\nc\nd\ne\n"));
    EXPECT_TRUE(v.hunks.empty());
    EXPECT_EQ(v.right.lex_states.states.size(), 2u); // the change is on line 1
    EXPECT_TRUE(v.right.lex_states.window.empty());
    EXPECT_TRUE(v.expanded_runs.empty());
    EXPECT_FALSE(v.current_change);
    EXPECT_EQ(describe(v.right_rows), "5L");

    // A difference inside a multi-byte char counts from its start.
    DiffView wide = view_of("x\n", "\xC3\xA9\n\xC3\xA9\n");
    wide.right.lex_states.states.assign(5, zand::syntax::LexState{7});
    wide.set_right_text(Rope("\xC3\xA9\n\xC3\xA8\n"));
    EXPECT_EQ(wide.right.lex_states.states.size(), 2u);
}

TEST(DiffView, ReplaceRightShiftsKeptLines) {
    const std::string ten = numbered(0, 10);
    // The ten lines with lines [from, to) replaced by `inserted`.
    auto with_lines = [](int from, int to, std::string_view inserted) {
        // With `from` equal to `to` this is a pure insertion, and an empty `inserted` makes it a
        // pure deletion.
        return numbered(0, from) + std::string(inserted) + numbered(to, 10 - to);
    };
    struct Case {
        const char* what;
        std::string right;
        LineRange kept;
    } cases[] = {
        {"two lines inserted above", with_lines(2, 2, "x\ny\n"), {7, 9}},
        {"four lines deleted above", with_lines(1, 5, ""), {1, 3}},
        // 5 + (-8) is below the edited line 2: it gives 2, never a wrap.
        {"more deleted than lie above", with_lines(2, 10, ""), {2, 2}},
        {"a line inserted inside", with_lines(6, 6, "x\n"), {5, 8}},
        {"lines deleted inside", with_lines(6, 10, ""), {5, 6}},
        {"a change below", with_lines(8, 9, "x\n"), {5, 7}},
    };
    for (const Case& c : cases) {
        DiffView v = view_of(ten, ten);
        v.kept_lines = LineRange{5, 7};
        v.set_right_text(Rope(c.right));
        EXPECT_EQ(v.kept_lines, c.kept) << c.what;
    }
    DiffView far = view_of(ten, ten);
    far.kept_lines = LineRange{UINT64_MAX - 1, UINT64_MAX};
    // Both ends would move up by 2 and wrap around to small line numbers; they stop at the largest
    // value instead, leaving an empty range.
    far.set_right_text(Rope(with_lines(0, 0, "x\ny\n")));
    EXPECT_EQ(far.kept_lines, (LineRange{UINT64_MAX, UINT64_MAX})); // saturates
}

TEST(DiffView, ScrollMapping) {
    // One hunk of 3 old and 5 new lines, then 3 unchanged lines.
    DiffView v = view_of("x\nx\nx\n" + numbered(0, 3), "y\ny\ny\ny\ny\n" + numbered(0, 3));
    ASSERT_EQ(v.anchors, (std::vector<RowAnchor>{{0, 0, 0}, {5, 3, 5}}));
    // The middle of the visible area is mapped through the anchors, and the same half height is
    // then taken off again. For top 2 and height 4 the middle is visual row 4; the left side has 4
    // * 3 / 5 = 2.4 there, so it scrolls to 0.4, and the right side to 4 - 2 = 2. In the NaN case
    // the half is 3, so the middle is 6, one row past the hunk: left row 4, minus 3, gives 1.
    struct Case {
        float top, visible, left, right;
    } cases[] = {
        {2, 4, 0.4f, 2.0f},
        {0, 4, 0, 0},
        {3, NAN, 1.0f, 3.0f},   // half of NaN: the middle is top rows down
        {100, 4, 6.0f, 8.0f},   // past the end: at most the row count
        {-5, 4, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(v.side_scroll(DiffSide::Left, c.top, c.visible), c.left, 1e-5) << c.top;
        EXPECT_NEAR(v.side_scroll(DiffSide::Right, c.top, c.visible), c.right, 1e-5) << c.top;
    }
    EXPECT_FLOAT_EQ(v.visual_of_right_row(2.5f), 2.5f);
    EXPECT_FLOAT_EQ(v.visual_of_right_row(7), 7);
    EXPECT_EQ(v.visual_row_count(), 8u);

    // The left side taller: its right rows stretch over 5 visual rows.
    DiffView tall = view_of("x\nx\nx\nx\nx\n" + numbered(0, 3), "y\ny\ny\n" + numbered(0, 3));
    ASSERT_EQ(tall.anchors, (std::vector<RowAnchor>{{0, 0, 0}, {5, 5, 3}}));
    // Inside the hunk 3 right rows cover 5 visual ones, so 1.5 becomes 1.5 * 5 / 3 = 2.5. Past it
    // the sides run at the same pace: right row 4 is one beyond the end anchor, which gives 5 + 1
    // = 6.
    EXPECT_FLOAT_EQ(tall.visual_of_right_row(1.5f), 2.5f);
    EXPECT_FLOAT_EQ(tall.visual_of_right_row(4), 6);
    EXPECT_EQ(tall.visual_row_count(), 8u);

    // A pure deletion: its right start and end coincide.
    DiffView gone = view_of("a\nb\nc\n", "a\nc\n");
    ASSERT_EQ(gone.anchors, (std::vector<RowAnchor>{{1, 1, 1}, {2, 2, 1}}));
    // Between these anchors the right side has no height to divide by. Exactly at row 1 the first
    // anchor wins and gives 1; anything beyond counts from the second, so 1.5 gives 2 + 0.5.
    EXPECT_FLOAT_EQ(gone.visual_of_right_row(1), 1);
    EXPECT_FLOAT_EQ(gone.visual_of_right_row(1.5f), 2.5f);
    EXPECT_EQ(gone.visual_row_count(), 3u);
}
