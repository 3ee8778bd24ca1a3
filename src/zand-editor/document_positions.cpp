/*
 * Converts char offsets to lines and visual rows, and changes the folds and the line filter that
 * hide lines. Both live in `m_rows`; after either changes, `rebuild_hidden` must run before hidden
 * ranges are asked for again. The lookups are binary searches, so the row table, folds and hidden
 * ranges have to stay sorted by line.
 */
#include "zand-editor/document_positions.h"

#include "zand-editor/document.h"

#include <algorithm>

namespace zand::editor {

uint64_t rows_of_line(std::span<const RowTableEntry> row_table, uint64_t line) {
    auto it = std::partition_point(row_table.begin(), row_table.end(),
                                   [&](const RowTableEntry& e) { return e.line < line; });
    return it != row_table.end() && it->line == line ? 1 + it->extra_rows : 1;
}

std::optional<FoldRange> next_unfolded_range(FoldCandidates& candidates, const DocumentText& text,
                                             std::span<const FoldRange> folds) {
    auto line_end = [&](uint64_t line) { return text.line_to_char(line) + text.line_len_chars(line); };
    while (!candidates.empty()) {
        auto [first, last] = candidates.front();
        // Consumed before it is judged, so a skipped candidate is not seen again and the caller's
        // next call goes on from there.
        candidates = candidates.subspan(1);
        if (first >= last) continue;
        auto it = std::partition_point(folds.begin(), folds.end(),
                                       [&](const FoldRange& f) { return f.header_line < first; });
        if (it != folds.end() && it->header_line == first) continue;
        return FoldRange{first, last, line_end(first), line_end(last)};
    }
    return std::nullopt;
}

uint64_t Document::visual_position_of_char(uint64_t offset) const {
    offset = std::min(offset, m_text.len_chars());
    uint64_t line = m_text.char_to_line(offset);
    uint64_t column = offset - m_text.line_to_char(line);
    uint64_t row = m_rows.row_of_line(line);
    WrapBreaks wrap = wrap_breaks(line);
    // Counts the breaks at or before the column, so a break belongs to the row it starts: with
    // breaks 10 and 20, column 9 is on the line's first row and column 10 on its second.
    return row +
           uint64_t(std::upper_bound(wrap.breaks.begin(), wrap.breaks.end(), column) - wrap.breaks.begin());
}

uint64_t Document::line_of_visual_row(uint64_t row) const {
    return std::min(m_rows.line_of_row(row).line, m_text.len_lines() - 1);
}

uint64_t Document::move_out_of_fold(const VisualRowMap& rows, const DocumentText& text, uint64_t offset) {
    uint64_t line = text.char_to_line(std::min(offset, text.len_chars()));
    const auto& hidden = rows.hidden();
    auto it = std::partition_point(hidden.begin(), hidden.end(),
                                   [&](const HiddenRange& r) { return r.last < line; });
    if (it == hidden.end() || it->first > line || it->first == 0) return offset;
    uint64_t above = it->first - 1;
    return text.line_to_char(above) + text.line_len_chars(above);
}

uint64_t Document::unfold_line_of_char(uint64_t offset) {
    uint64_t line = m_text.char_to_line(std::min(offset, m_text.len_chars()));
    // A fold's header line stays visible, so only the lines after it count as hidden. Nested folds
    // can hide the same line, and all of them are removed.
    auto hides = [&](const FoldRange& f) { return f.header_line < line && line <= f.last_line; };
    if (std::none_of(m_rows.folds.begin(), m_rows.folds.end(), hides)) return line;
    std::erase_if(m_rows.folds, hides);
    m_rows.rebuild_hidden();
    return line;
}

void Document::set_folds(std::vector<FoldRange> folds) {
    m_rows.folds = std::move(folds);
    m_rows.rebuild_hidden();
}

void Document::show_only_lines(std::optional<std::span<const uint64_t>> lines, uint64_t count,
                               uint64_t limit) {
    if (!shows_source_text()) return;
    std::vector<HiddenRange>& filter = m_rows.filter_hidden;
    filter.clear();
    const uint64_t n = m_text.len_lines();
    const uint64_t m = std::min(n, limit);
    if (lines) {
        uint64_t d = 0; // the first line not decided yet
        for (uint64_t e : *lines) {
            if (e >= m) break;
            if (d < e) filter.push_back({d, e - 1});
            // The maximum keeps a repeated line from moving the mark backwards.
            d = std::max(d, e + 1);
        }
        if (d < m) filter.push_back({d, m - 1});
        if (count == 0 && limit >= n) {
            // Nothing matched: the last line stays, so the view is not empty.
            if (m < 2) {
                filter.clear();
            } else if (!filter.empty()) {
                // A one-line range is dropped whole, since shrinking it would put its end before
                // its start; 0..4 of five lines becomes 0..3.
                if (filter.back().last == filter.back().first)
                    filter.pop_back();
                else
                    filter.back().last -= 1;
            }
        }
    }
    m_rows.rebuild_hidden();
    // A caret left on a hidden line moves to the start of the line after the range, else of the
    // line before it, and its selection collapses there.
    uint64_t head_line = m_text.char_to_line(std::min(primary_head, m_text.len_chars()));
    if (auto range = m_rows.hidden_range_of(head_line)) {
        uint64_t target = range->last + 1 < n ? range->last + 1 : (range->first > 0 ? range->first - 1 : 0);
        primary_anchor = primary_head = m_text.line_to_char(target);
    }
}

bool Document::lex_state_for_scopes(uint64_t line) {
    return starts_in_open_construct(lex, m_text, line);
}

bool Document::line_opens_scope(uint64_t line, uint64_t tab_width) {
    if (!shows_source_text() || line >= m_text.len_lines()) return false;
    return editor::line_opens_scope(m_text, language(), line, tab_width,
                                    [&](uint64_t l) { return lex_state_for_scopes(l); });
}

} // namespace zand::editor
