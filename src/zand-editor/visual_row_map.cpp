/*
 * Turns document lines into visual rows in two layers: hidden lines are subtracted through prefix
 * sums, then the extra rows of wrapped lines are added through a row table. rebuild_hidden merges
 * the folds and filter ranges, then has refresh_cache derive the row table from the wrap table and
 * that merged list. The mapping methods search only these derived lists, so they answer as of the
 * last rebuild. The edit methods change the inputs alone, and the derived lists stay behind until
 * they are rebuilt.
 */
#include "zand-editor/visual_row_map.h"

#include "zand-core/display_width.h"
#include "zand-editor/document_text.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <limits>

namespace zand::editor {
namespace {

uint64_t add_saturating(uint64_t value, int64_t delta) {
    if (delta < 0) {
        // Adding 1 before negating keeps INT64_MIN from overflowing, since its magnitude does not
        // fit in int64_t.
        uint64_t down = uint64_t(-(delta + 1)) + 1;
        return value > down ? value - down : 0;
    }
    uint64_t up = uint64_t(delta);
    return value > std::numeric_limits<uint64_t>::max() - up ? std::numeric_limits<uint64_t>::max()
                                                                : value + up;
}

uint64_t mul_saturating(uint64_t a, uint64_t b) {
    if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a) return std::numeric_limits<uint64_t>::max();
    return a * b;
}

} // namespace

LineWrap wrap_of_line_text(std::string_view text, uint64_t width, uint64_t tab_width) {
    const uint64_t n = text.size();
    const uint64_t tab = std::max<uint64_t>(tab_width, 1);
    // Bytes bound the width: a char of width 2 takes at least 3 bytes, and a
    // tab at most `tab` columns for its one byte.
    uint64_t tabs = uint64_t(std::count(text.begin(), text.end(), '\t'));
    // Example: a tab and two letters with a tab width of 4 are 3 bytes and one tab, so at most 3 +
    // 3 = 6 columns; from width 6 on, no decoding is needed.
    if (width >= add_saturating(n, int64_t(std::min<uint64_t>(mul_saturating(tab - 1, tabs), INT64_MAX))))
        return {};
    if (width >= mul_saturating(n, std::max<uint64_t>(tab, 2))) return {};
    // Exact: the first MAX_WRAP_CHARS chars, decoded once.
    std::vector<char32_t> chars;
    chars.reserve(std::min<uint64_t>(n, MAX_WRAP_CHARS));
    const uint64_t limit = std::max<uint64_t>(width, 1);
    uint64_t column = 0;
    bool exceeds = false;
    platform::utf8_for_each(text, [&](char32_t c, size_t, size_t) {
        // Returning here only skips the char: the walk goes on, but nothing past the cap is stored
        // or measured.
        if (chars.size() >= MAX_WRAP_CHARS) return;
        chars.push_back(c);
        // The running column is passed in because a tab's width depends on where it starts.
        column += core::char_display_width(c, size_t(column), size_t(tab));
        if (column > limit) exceeds = true;
    });
    if (!exceeds) return {};
    return core::wrap_line_breaks(chars, size_t(std::min<uint64_t>(width, SIZE_MAX)), size_t(tab));
}

void record_line_wrap(uint64_t line, std::string_view text, uint64_t width, uint64_t tab_width,
                      std::vector<WrapEntry>& table) {
    LineWrap wrap = wrap_of_line_text(text, width, tab_width);
    // Each break starts one more row, so 2 breaks mean 2 extra rows and 3 rows in all. Entries are
    // appended as they come, so lines must be recorded in ascending order for the table to stay
    // sorted.
    if (!wrap.breaks.empty()) table.push_back({line, wrap.breaks.size()});
}

LineWrap line_wrap_of(const DocumentText& text, uint64_t line, uint64_t width, uint64_t tab_width) {
    if (const Rope* rope = text.rope()) {
        // Only a bounded prefix of a huge line is ever measured.
        std::string prefix;
        core::push_rope_slice_limited(prefix, core::RopeSlice::line(*rope, size_t(line)), WRAP_LINE_BYTE_LIMIT);
        return wrap_of_line_text(prefix, width, tab_width);
    }
    return wrap_of_line_text(text.line_text(line), width, tab_width);
}

void VisualRowMap::set_wrap_table(std::vector<WrapEntry> table, uint64_t width, uint64_t tab_width,
                                  uint64_t version) {
    m_wrap_table = std::move(table);
    m_wrap_width = width;
    m_wrap_tab_width = tab_width;
    m_wrap_version = version;
    // Must come last: the row table is derived from the wrap table stored above.
    rebuild_hidden();
}

void VisualRowMap::drop_wrap_table() {
    m_wrap_table.reset();
    m_wrap_width = m_wrap_tab_width = m_wrap_version = 0;
    rebuild_hidden();
}

void VisualRowMap::rebuild_hidden() {
    std::vector<HiddenRange> ranges;
    ranges.reserve(folds.size() + filter_hidden.size());
    for (const FoldRange& f : folds)
        if (f.last_line > f.header_line) ranges.push_back({f.header_line + 1, f.last_line});
    for (const HiddenRange& r : filter_hidden)
        if (r.first <= r.last) ranges.push_back(r);
    // Folds are already in header order, so sorting is needed only when filter ranges were
    // appended after them.
    if (!filter_hidden.empty())
        std::stable_sort(ranges.begin(), ranges.end(), [](const HiddenRange& a, const HiddenRange& b) {
            return a.first != b.first ? a.first < b.first : a.last < b.last;
        });
    m_hidden.clear();
    for (const HiddenRange& r : ranges) {
        // Touching ranges merge: no visible line lies between them.
        if (!m_hidden.empty() && r.first <= add_saturating(m_hidden.back().last, 1))
            m_hidden.back().last = std::max(m_hidden.back().last, r.last);
        else
            m_hidden.push_back(r);
    }
    m_hidden_prefix.assign(1, 0);
    for (const HiddenRange& r : m_hidden)
        m_hidden_prefix.push_back(m_hidden_prefix.back() + (r.last - r.first + 1));
    refresh_cache();
}

void VisualRowMap::refresh_cache() {
    m_row_table.clear();
    m_rows_dirty = false;
    if (!m_wrap_table) return;
    // One walk over both sorted lists: `k` counts the hidden ranges that end
    // before the entry's line, which for a visible line are all those that
    // start before it.
    uint64_t sum = 0;
    size_t k = 0;
    for (const WrapEntry& e : *m_wrap_table) {
        while (k < m_hidden.size() && m_hidden[k].last < e.line)
            ++k;
        // A wrapped line that is hidden gets no entry, and its extra rows must not push later
        // lines down.
        if (k < m_hidden.size() && m_hidden[k].first <= e.line) continue;
        m_row_table.push_back({e.line, e.line - m_hidden_prefix[k], sum, e.extra_rows});
        sum += e.extra_rows;
    }
}

std::optional<HiddenRange> VisualRowMap::hidden_range_of(uint64_t line) const {
    // Finds the first range that does not end before the line. As the ranges are disjoint and
    // sorted, no other one can hold it.
    auto it = std::partition_point(m_hidden.begin(), m_hidden.end(),
                                   [&](const HiddenRange& r) { return r.last < line; });
    if (it != m_hidden.end() && it->first <= line) return *it;
    return std::nullopt;
}

uint64_t VisualRowMap::unwrapped_row_of_line(uint64_t line) const {
    if (auto range = hidden_range_of(line)) {
        if (range->first == 0) return 0;
        // The line just above a merged range is always visible, because touching ranges were
        // merged.
        line = range->first - 1;
    }
    size_t k = size_t(std::partition_point(m_hidden.begin(), m_hidden.end(),
                                           [&](const HiddenRange& r) { return r.first < line; }) -
                      m_hidden.begin());
    return line - m_hidden_prefix[k];
}

uint64_t VisualRowMap::line_of_unwrapped_row(uint64_t row) const {
    // Range i begins at the unwrapped row of the line after it, which rises
    // strictly with i because ranges never touch.
    size_t lo = 0, hi = m_hidden.size();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (m_hidden[mid].first - m_hidden_prefix[mid] <= row)
            lo = mid + 1;
        else
            hi = mid;
    }
    return add_saturating(row, int64_t(std::min<uint64_t>(m_hidden_prefix[lo], INT64_MAX)));
}

uint64_t VisualRowMap::row_of_line(uint64_t line) const {
    if (auto range = hidden_range_of(line)) {
        if (range->first == 0) return 0;
        line = range->first - 1;
    }
    uint64_t row = unwrapped_row_of_line(line);
    auto it = std::partition_point(m_row_table.begin(), m_row_table.end(),
                                   [&](const RowTableEntry& e) { return e.line < line; });
    if (it != m_row_table.begin()) {
        const RowTableEntry& before = *std::prev(it);
        row += before.extra_before + before.extra_rows;
    }
    return row;
}

LineRow VisualRowMap::line_of_row(uint64_t row) const {
    // Finds the last wrapped line that starts at or before the row; the start rows rise along the
    // table, as the search needs.
    auto it = std::partition_point(m_row_table.begin(), m_row_table.end(), [&](const RowTableEntry& e) {
        return e.unwrapped_row + e.extra_before <= row;
    });
    if (it != m_row_table.begin()) {
        const RowTableEntry& e = *std::prev(it);
        uint64_t start = e.unwrapped_row + e.extra_before;
        if (row <= start + e.extra_rows) return {e.line, row - start};
        row -= e.extra_before + e.extra_rows;
    }
    return {line_of_unwrapped_row(row), 0};
}

std::vector<LineRun> VisualRowMap::rows_in_range(uint64_t first_row, uint64_t count, uint64_t line_count) const {
    // Without visible wrapped lines, visual and unwrapped rows are the same numbers.
    if (m_row_table.empty() || count == 0) return visible_line_runs(first_row, count, line_count);
    uint64_t u1 = unwrapped_row_of_line(line_of_row(first_row).line);
    // Maps the last wanted row to its line, so the runs hold whole lines, and those at either end
    // may reach beyond the requested rows.
    uint64_t u2 = unwrapped_row_of_line(line_of_row(add_saturating(first_row, int64_t(count - 1))).line);
    return visible_line_runs(u1, u2 - u1 + 1, line_count);
}

std::vector<LineRun> VisualRowMap::visible_line_runs(uint64_t first_unwrapped_row, uint64_t count,
                                                     uint64_t line_count) const {
    std::vector<LineRun> runs;
    uint64_t line = line_of_unwrapped_row(first_unwrapped_row);
    while (count > 0 && line < line_count) {
        auto next = std::partition_point(m_hidden.begin(), m_hidden.end(),
                                         [&](const HiddenRange& r) { return r.first <= line; });
        uint64_t hidden_from = next == m_hidden.end() ? line_count : next->first;
        uint64_t end = std::min({add_saturating(line, int64_t(std::min<uint64_t>(count, INT64_MAX))),
                                 hidden_from, line_count});
        runs.push_back({line, end});
        count -= end - line;
        // After a run that stopped at a hidden range, the next one starts just below that range;
        // otherwise the count or the document is used up and the loop ends.
        line = next != m_hidden.end() && end == hidden_from ? add_saturating(next->last, 1) : end;
    }
    return runs;
}

uint64_t VisualRowMap::extra_rows_of(uint64_t line) const {
    auto it = std::partition_point(m_row_table.begin(), m_row_table.end(),
                                   [&](const RowTableEntry& e) { return e.line < line; });
    return it != m_row_table.end() && it->line == line ? it->extra_rows : 0;
}

std::optional<RowSpan> VisualRowMap::row_span_of_lines(std::span<const HiddenRange> ranges) const {
    if (ranges.empty()) return std::nullopt;
    for (const HiddenRange& h : m_hidden) {
        // Because the given ranges ascend, the first one ending at or after the hidden range's
        // start is the only one that could contain it whole.
        auto given = std::find_if(ranges.begin(), ranges.end(), [&](const HiddenRange& r) { return r.last >= h.first; });
        if (given == ranges.end() || given->first > h.first || given->last < h.last) return std::nullopt;
    }
    std::optional<RowSpan> span;
    for (const HiddenRange& r : ranges) {
        uint64_t a = r.first;
        while (a <= r.last) {
            if (auto h = hidden_range_of(a)) {
                // Nothing visible is left in this range. Leaving here also avoids stepping past
                // its end.
                if (h->last >= r.last) break;
                a = h->last + 1;
                continue;
            }
            auto next = std::partition_point(m_hidden.begin(), m_hidden.end(),
                                             [&](const HiddenRange& x) { return x.first <= a; });
            uint64_t b = next == m_hidden.end() ? r.last : std::min(r.last, next->first - 1);
            uint64_t first = row_of_line(a), end = row_of_line(b) + 1 + extra_rows_of(b);
            if (span && span->end != first) return std::nullopt;
            span = span ? RowSpan{span->first, end} : RowSpan{first, end};
            if (b == r.last) break;
            a = b + 1;
        }
    }
    // Still empty when all the given lines are hidden.
    return span;
}

// Expects the text already changed, with old_last counted in the old text and new_last in the new
// one. The row table is not touched here, so mappings lag until refresh_cache runs.
void VisualRowMap::update_wrap_rows(const DocumentText& text, uint64_t first, uint64_t old_last,
                                    uint64_t new_last) {
    if (!m_wrap_table) return;
    std::vector<WrapEntry>& table = *m_wrap_table;
    auto lo = size_t(std::partition_point(table.begin(), table.end(), [&](const WrapEntry& e) { return e.line < first; }) -
                     table.begin());
    auto hi = size_t(std::partition_point(table.begin(), table.end(),
                                          [&](const WrapEntry& e) { return e.line <= old_last; }) -
                     table.begin());
    std::vector<WrapEntry> fresh;
    uint64_t top = std::min(new_last, text.len_lines() - 1);
    for (uint64_t line = first; line <= top; ++line) {
        LineWrap wrap = line_wrap_of(text, line, m_wrap_width, m_wrap_tab_width);
        if (!wrap.breaks.empty()) fresh.push_back({line, wrap.breaks.size()});
    }
    if (new_last != old_last && hi < table.size()) {
        int64_t delta = new_last > old_last ? int64_t(std::min<uint64_t>(new_last - old_last, INT64_MAX))
                                            : -int64_t(std::min<uint64_t>(old_last - new_last, INT64_MAX));
        for (size_t i = hi; i < table.size(); ++i)
            table[i].line = add_saturating(table[i].line, delta);
        m_rows_dirty = true;
    }
    // Re-wrapping gave the same entries, as when typing leaves a line's row count alone. A shift
    // made above has already set the dirty flag.
    if (std::equal(fresh.begin(), fresh.end(), table.begin() + ptrdiff_t(lo), table.begin() + ptrdiff_t(hi)))
        return;
    table.erase(table.begin() + ptrdiff_t(lo), table.begin() + ptrdiff_t(hi));
    table.insert(table.begin() + ptrdiff_t(lo), fresh.begin(), fresh.end());
    m_rows_dirty = true;
}

// Compares the edit with fold offsets from before the change, so each change must be applied here
// once and in order.
void VisualRowMap::move_folds_through_change(uint64_t at, uint64_t removed, uint64_t inserted_chars,
                                             bool inserted_breaks, int64_t line_delta) {
    if (folds.empty() && filter_hidden.empty()) return;
    filter_hidden.clear();
    int64_t char_delta = int64_t(std::min<uint64_t>(inserted_chars, INT64_MAX)) -
                         int64_t(std::min<uint64_t>(removed, INT64_MAX));
    uint64_t end = add_saturating(at, int64_t(std::min<uint64_t>(removed, INT64_MAX)));
    std::erase_if(folds, [&](FoldRange& f) {
        // Typing at the very end of the header line lengthens the header and keeps the fold. A
        // line break inserted there matches neither this case nor the next, so the fold is
        // dropped.
        if (end < f.header_end || (end == f.header_end && !inserted_breaks)) {
            // Before the fold: it moves with the text.
            f.header_line = add_saturating(f.header_line, line_delta);
            f.last_line = add_saturating(f.last_line, line_delta);
            f.header_end = add_saturating(f.header_end, char_delta);
            f.last_end = add_saturating(f.last_end, char_delta);
            return false;
        }
        // Example: header_end 30, last_end 60, last_line 5. Removing 14 chars with 2 line breaks
        // at offset 31 gives last_end 46 and last_line 3, while the header stays.
        if (f.header_end < at && end <= f.last_end) {
            // Inside the folded text: its end moves.
            f.last_end = add_saturating(f.last_end, char_delta);
            f.last_line = add_saturating(f.last_line, line_delta);
            // A fold with no line left to hide is dropped.
            return f.last_line <= f.header_line;
        }
        // After the fold it stays; an edit over its start removes it.
        return at <= f.last_end;
    });
}

} // namespace zand::editor
