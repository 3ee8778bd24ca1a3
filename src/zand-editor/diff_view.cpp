// Stub of the comparison model: the line hunks only, every line a row.

#include "zand-editor/diff_view.h"

#include <algorithm>

namespace zand::editor {

DiffComputation compute_diff(std::string_view left, std::string_view right) {
    DiffComputation out;
    out.hunks = core::diff_texts(left, right);
    out.inline_changes.resize(out.hunks.size());
    out.hunk_hashes.resize(out.hunks.size());
    return out;
}

DiffComputation compute_diff(const platform::Rope& left, const platform::Rope& right) {
    return compute_diff(left.to_string(), right.to_string());
}

uint64_t diff_line_count(std::string_view text) {
    return core::split_lines(text).size();
}
uint64_t diff_line_count(const platform::Rope& text) {
    return diff_line_count(text.to_string());
}

DiffView DiffView::new_view(TextSnapshot left, TextSnapshot right) {
    DiffView view;
    view.left = std::move(left);
    view.right = std::move(right);
    DiffComputation c = compute_diff(view.left.text, view.right.text);
    view.hunks = std::move(c.hunks);
    view.inline_changes = std::move(c.inline_changes);
    view.hunk_hashes = std::move(c.hunk_hashes);
    view.layout_rows();
    return view;
}

void DiffView::layout_rows() {
    left_rows.clear();
    right_rows.clear();
    for (uint64_t i = 0; i < left_line_count(); ++i) left_rows.push_back(DiffLineRow{i, {}});
    for (uint64_t i = 0; i < right_line_count(); ++i) right_rows.push_back(DiffLineRow{i, {}});
}

void DiffView::replace_right(platform::Rope text, DiffComputation computation) {
    right.text = std::move(text);
    right.missing = false;
    hunks = std::move(computation.hunks);
    inline_changes = std::move(computation.inline_changes);
    hunk_hashes = std::move(computation.hunk_hashes);
    widest_line.reset();
    layout_rows();
}

void DiffView::set_right_text(platform::Rope text) {
    DiffComputation c = compute_diff(left.text, text);
    replace_right(std::move(text), std::move(c));
}

void DiffView::expand_run(uint64_t run) {
    if (std::ranges::find(expanded_runs, run) == expanded_runs.end()) expanded_runs.push_back(run);
    layout_rows();
}

bool DiffView::has_empty_side() const {
    return left.text.len_chars() == 0 || right.text.len_chars() == 0;
}

float DiffView::side_scroll(DiffSide, float top, float) const {
    return std::max(top, 0.0f);
}

float DiffView::visual_of_right_row(float row) const {
    return row;
}

uint64_t DiffView::visual_row_count() const {
    return std::max<uint64_t>(right_rows.size(), 1);
}

uint64_t DiffView::left_line_count() const {
    return diff_line_count(left.text);
}
uint64_t DiffView::right_line_count() const {
    return diff_line_count(right.text);
}

HunkSideText hunk_side_text(std::span<const std::string_view>, uint64_t, uint64_t) {
    return {};
}

std::vector<ColumnRanges> split_ranges_by_line(const HunkSideText& side,
                                               std::span<const std::pair<uint64_t, uint64_t>>) {
    return std::vector<ColumnRanges>(side.line_starts.size());
}

std::optional<HunkInlineChanges> hunk_inline_changes(std::span<const std::string_view>,
                                                     std::span<const std::string_view>, const core::DiffHunk&) {
    return std::nullopt;
}

uint64_t row_index_for_line(std::span<const DiffRow> rows, uint64_t line) {
    for (uint64_t i = 0; i < rows.size(); ++i) {
        if (const auto* l = std::get_if<DiffLineRow>(&rows[i]); l && l->line >= line) return i;
        if (const auto* f = std::get_if<DiffFoldRow>(&rows[i]); f && f->end > line) return i;
    }
    return rows.size();
}

} // namespace zand::editor
