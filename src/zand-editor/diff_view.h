#pragma once
// The side-by-side comparison model behind every diff tab: two titled texts,
// their line diff, the changed columns inside small hunks, and a row layout
// per side in which long unchanged runs far from any change fold into one
// row. A short table of anchors lines the two sides up, so a hunk whose
// sides differ in length takes as many visual rows as its longer side.
//
// `compute_diff` reads only shared ropes and runs on any thread; everything
// else belongs to the thread that owns the view (the window's).

#include "zand-core/line_diff.h"
#include "zand-editor/text_snapshot.h"
#include "zand-platform/rope.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zand::editor {

// Unchanged lines kept visible next to a change when a run folds.
inline constexpr uint64_t FOLD_CONTEXT_LINES = 4;
// Hunks with more lines than this on a side get no changes inside lines.
inline constexpr uint64_t INLINE_DIFF_MAX_LINES = 200;

// Changed columns [start, end) of one line, in chars from the line's start,
// never covering the line break; in order.
using ColumnRanges = std::vector<std::pair<uint64_t, uint64_t>>;

// One entry per line of each side of a hunk, in line order.
struct HunkInlineChanges {
    std::vector<ColumnRanges> old_lines;
    std::vector<ColumnRanges> new_lines;
    bool operator==(const HunkInlineChanges&) const = default;
};

// What `compute_diff` gives: the hunks, the changes inside each (none for
// large hunks and pure insertions or deletions) and each hunk's content hash.
struct DiffComputation {
    core::LineDiff hunks;
    std::vector<std::optional<HunkInlineChanges>> inline_changes;
    std::vector<uint64_t> hunk_hashes;
};

// One row of a side: a line (of a hunk, or unchanged), or a folded run of
// unchanged lines [start, end) of that side.
struct DiffLineRow {
    uint64_t line = 0;
    std::optional<uint64_t> hunk;
    bool operator==(const DiffLineRow&) const = default;
};
struct DiffFoldRow {
    uint64_t run = 0; // the unchanged run's index
    uint64_t start = 0;
    uint64_t end = 0;
    bool operator==(const DiffFoldRow&) const = default;
};
using DiffRow = std::variant<DiffLineRow, DiffFoldRow>;

// Where a hunk starts (index 2i) or ends (2i + 1): the shared visual row and
// the row index on each side.
struct RowAnchor {
    float visual = 0;
    float left = 0;
    float right = 0;
    bool operator==(const RowAnchor&) const = default;
};

// Half-open row index range.
struct RowRange {
    uint64_t start = 0;
    uint64_t end = 0;
    bool operator==(const RowRange&) const = default;
};

// Half-open line range.
struct LineRange {
    uint64_t start = 0;
    uint64_t end = 0;
    bool operator==(const LineRange&) const = default;
};

enum class DiffSide : uint8_t { Left, Right };

struct DiffView {
    TextSnapshot left;
    TextSnapshot right;
    core::LineDiff hunks;
    std::vector<std::optional<HunkInlineChanges>> inline_changes;
    std::vector<uint64_t> hunk_hashes;
    std::vector<DiffRow> left_rows;
    std::vector<DiffRow> right_rows;
    std::vector<RowRange> left_hunk_rows;
    std::vector<RowRange> right_hunk_rows;
    std::vector<RowAnchor> anchors;
    // Unchanged runs the user unfolded, in order of unfolding, no repeats.
    std::vector<uint64_t> expanded_runs;
    bool fold_unchanged = true;
    // The change navigation last went to: (hunk, the scroll it left).
    std::optional<std::pair<uint64_t, float>> current_change;
    // Right-side lines kept visible with context inside a folded run (after
    // a revert).
    std::optional<LineRange> kept_lines;
    // The work-tree document's version the right side shows.
    std::optional<uint64_t> followed_version;
    // Chars [start, end) selected on the left text.
    std::optional<std::pair<uint64_t, uint64_t>> left_selection;
    // The caret and the keys belong to the right side's document.
    bool right_focused = false;
    // (tab width, widest line of both sides in columns at that width).
    std::optional<std::pair<uint64_t, uint64_t>> widest_line;
    // The file's path relative to its repository, as git status names it.
    std::optional<std::string> repo_path;

    // `new` is a keyword: computes the diff, sets the empty view state and
    // lays out the rows. Every creator of a view goes through it.
    static DiffView new_view(TextSnapshot left, TextSnapshot right);

    void layout_rows();
    // Installs a new right text and its diff against the current left text
    // (computed elsewhere, possibly on another thread).
    void replace_right(platform::Rope text, DiffComputation computation);
    // compute_diff against the new text, then replace_right, at once.
    void set_right_text(platform::Rope text);
    // Unfolds an unchanged run; one already unfolded changes nothing.
    void expand_run(uint64_t run);
    bool has_empty_side() const;
    // The first row of a side's list to draw, for the shared scroll `top`
    // and `visible_rows` rows on screen.
    float side_scroll(DiffSide side, float top, float visible_rows) const;
    // A right-row coordinate in shared visual rows.
    float visual_of_right_row(float row) const;
    // The rows the view takes: the right side's rows past its last anchor
    // added to that anchor's visual row (at least 1).
    uint64_t visual_row_count() const;
    // Lines of a side as the line diff splits them.
    uint64_t left_line_count() const;
    uint64_t right_line_count() const;
    const std::vector<DiffRow>& rows(DiffSide side) const { return side == DiffSide::Left ? left_rows : right_rows; }
};

// Lines as the line diff splits them: line breaks, plus one when the text is
// not empty and does not end in a break.
uint64_t diff_line_count(const platform::Rope& text);
uint64_t diff_line_count(std::string_view text);

// Pure; any thread.
DiffComputation compute_diff(const platform::Rope& left, const platform::Rope& right);
DiffComputation compute_diff(std::string_view left, std::string_view right);

// A hunk's lines of one side as one text, with each line's start (in chars).
struct HunkSideText {
    std::u32string text;
    std::vector<uint64_t> line_starts;
    // The same text as UTF-8 (what the token splitter reads).
    std::string utf8;
};
HunkSideText hunk_side_text(std::span<const std::string_view> lines, uint64_t first, uint64_t end);

// Changed char ranges of a side text cut per line into column ranges; one
// entry per line.
std::vector<ColumnRanges> split_ranges_by_line(const HunkSideText& side,
                                               std::span<const std::pair<uint64_t, uint64_t>> ranges);

// The changes inside a hunk's lines, from both texts split into lines.
std::optional<HunkInlineChanges> hunk_inline_changes(std::span<const std::string_view> old_lines,
                                                     std::span<const std::string_view> new_lines,
                                                     const core::DiffHunk& hunk);

// The first row at or after `line` (a fold counts when it ends after it);
// the list's length when none.
uint64_t row_index_for_line(std::span<const DiffRow> rows, uint64_t line);

} // namespace zand::editor
