#include "zand-core/table_layout.h"

#include "zand-core/char_walk.h"
#include "zand-core/display_width.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <type_traits>

namespace zand::core {

namespace {

thread_local uint64_t t_scan_chars = 0;

// A cell's width grows from 0 at the char after its separator: printable
// ASCII (DEL included) counts 1, ASCII controls 0, a tab reaches the next tab
// stop counted from the cell's start, other chars their display width.
uint64_t cell_char_width(char32_t c, uint64_t cell_column, uint64_t tab_width) {
    if (c < 0x80) {
        if (c == U'\t') return tab_width - cell_column % tab_width;
        return c >= 0x20 ? 1 : 0;
    }
    return char_display_width(c, size_t(cell_column), size_t(tab_width));
}

// Walks cells with the rules of scan_table_cells and hands each finished cell
// to `sink` (column index, width).
template <class Sink> class CellScanner {
  public:
    CellScanner(char32_t separator, uint64_t tab_width, Sink& sink)
        : m_separator(separator), m_tab_width(tab_width), m_sink(sink) {
        check_tab_width(size_t(tab_width));
    }

    bool operator()(char32_t c) {
        ++t_scan_chars;
        if (c == U'\r' || c == U'\n') {
            m_sink(m_column, m_width);
            m_column = 0;
            m_width = 0;
            m_quoted = false;
        } else if (c == m_separator && !m_quoted) {
            m_sink(m_column, m_width);
            ++m_column;
            m_width = 0;
        } else if (c == U'"') {
            m_quoted = !m_quoted;
            ++m_width;
        } else {
            m_width += cell_char_width(c, m_width, m_tab_width);
        }
        return true;
    }

    void finish(RegionEnd end) {
        if (end == RegionEnd::TextEnd) m_sink(m_column, m_width);
    }

  private:
    char32_t m_separator;
    uint64_t m_tab_width;
    Sink& m_sink;
    uint64_t m_column = 0;
    uint64_t m_width = 0;
    bool m_quoted = false;
};

template <class Text, class Sink>
void walk_cells(const Text& text, char32_t separator, uint64_t tab_width, RegionEnd end, Sink&& sink) {
    CellScanner<std::remove_reference_t<Sink>> scanner(separator, tab_width, sink);
    walk_chars(text, scanner);
    scanner.finish(end);
}

template <class Text>
void scan_cells(const Text& text, char32_t separator, uint64_t tab_width, std::vector<uint64_t>& widths,
                std::vector<uint64_t>& counts, RegionEnd end) {
    walk_cells(text, separator, tab_width, end,
               [&](uint64_t column, uint64_t width) { record_cell_width(widths, counts, column, width); });
}

// Walks a line's chars through the layout: f(index, column before the char,
// cell index) for each char up to `max_chars`, and returns the column after
// the last one walked.
template <class Text, class F>
uint64_t walk_table_columns(const TableLayout& layout, const Text& line, uint64_t tab_width,
                            uint64_t max_chars, F&& f) {
    check_tab_width(size_t(tab_width));
    uint64_t column = 0, cell = 0, index = 0;
    bool quoted = false;
    if (max_chars == 0) return 0;
    walk_chars(line, [&](char32_t c) {
        f(index, column, cell);
        // A separator ends its cell only outside quotes; a double quote is
        // never a separator, so the test reads as "quoted == is a quote".
        if (c == layout.separator && quoted == (c == U'"')) {
            column += 1;
            if (cell + 1 < layout.column_starts.size())
                column = std::max(column, layout.column_starts[cell + 1]);
            ++cell;
        } else {
            column += char_display_width(c, size_t(column), size_t(tab_width));
        }
        if (c == U'"') quoted = !quoted;
        return ++index < max_chars;
    });
    return column;
}

template <class Text>
void column_offsets(const TableLayout& layout, const Text& line, uint64_t tab_width, uint64_t max_chars,
                    std::vector<uint64_t>& columns, std::vector<uint64_t>* cells) {
    columns.clear();
    if (cells) cells->clear();
    uint64_t last =
        walk_table_columns(layout, line, tab_width, max_chars, [&](uint64_t, uint64_t column, uint64_t cell) {
            columns.push_back(column);
            if (cells) cells->push_back(cell);
        });
    columns.push_back(last);
}

template <class Text>
uint64_t char_at_table_column(const TableLayout& layout, uint64_t tab_width, const Text& line,
                              uint64_t target) {
    std::vector<uint64_t> offsets;
    column_offsets(layout, line, tab_width, UINT64_MAX, offsets, nullptr);
    // k offsets lie at or before the target; the target is in char k - 1.
    // Zero-width chars share their offset with the next char and so are
    // passed over, as char_at_column passes them.
    size_t k = size_t(std::upper_bound(offsets.begin(), offsets.end(), target) - offsets.begin());
    if (k >= offsets.size()) return offsets.size() - 1;
    uint64_t from = offsets[k - 1], to = offsets[k];
    return (k - 1) + (target - from > (to - from) / 2 ? 1 : 0);
}

// The lines that lie wholly inside the last `suffix` bytes of a text: the
// line holding the suffix's first byte counts only when the suffix starts
// it; the final, possibly empty, line counts.
uint64_t lines_in_suffix(const platform::Rope& text, uint64_t suffix) {
    uint64_t start = text.len_bytes() - suffix;
    uint64_t line = text.byte_to_line(size_t(start));
    uint64_t count = text.len_lines() - line;
    return text.line_to_byte(size_t(line)) == start ? count : count - 1;
}

// The char offset of a line's start, the end of the text for a line index
// equal to the line count.
uint64_t line_start_or_end(const platform::Rope& text, uint64_t line) {
    return line >= text.len_lines() ? text.len_chars() : text.line_to_char(size_t(line));
}

} // namespace

TableLayout TableLayout::from_widths(std::span<const uint64_t> widths, char32_t separator) {
    TableLayout layout;
    layout.separator = separator;
    layout.column_starts.clear();
    layout.column_starts.reserve(std::max<size_t>(widths.size(), 1));
    uint64_t start = 0;
    layout.column_starts.push_back(0);
    for (size_t j = 0; j + 1 < widths.size(); ++j) {
        start += widths[j] + 2;
        layout.column_starts.push_back(start);
    }
    return layout;
}

void record_cell_width(std::vector<uint64_t>& widths, std::vector<uint64_t>& counts, uint64_t column,
                       uint64_t width) {
    if (column >= widths.size()) {
        widths.resize(size_t(column) + 1, 0);
        counts.resize(size_t(column) + 1, 0);
    }
    if (width > widths[column]) {
        widths[column] = width;
        counts[column] = 1;
    } else if (width == widths[column]) {
        ++counts[column];
    }
}

void scan_table_cells(std::string_view text, char32_t separator, uint64_t tab_width,
                      std::vector<uint64_t>& widths, std::vector<uint64_t>& counts, RegionEnd end) {
    scan_cells(text, separator, tab_width, widths, counts, end);
}

void scan_table_cells(const RopeSlice& text, char32_t separator, uint64_t tab_width,
                      std::vector<uint64_t>& widths, std::vector<uint64_t>& counts, RegionEnd end) {
    scan_cells(text, separator, tab_width, widths, counts, end);
}

uint64_t common_affix_bytes(const platform::Rope& a, const platform::Rope& b, AffixEnd end) {
    const bool forward = end == AffixEnd::Start;
    auto ia = forward ? a.chunks() : a.chunks_at_byte(a.len_bytes());
    auto ib = forward ? b.chunks() : b.chunks_at_byte(b.len_bytes());
    auto step = [&](platform::RopeChunks& it) { return forward ? it.next() : it.prev(); };
    std::string_view ca, cb;
    uint64_t equal = 0;
    while (true) {
        if (ca.empty()) {
            auto next = step(ia);
            if (!next) return equal;
            ca = *next;
            continue;
        }
        if (cb.empty()) {
            auto next = step(ib);
            if (!next) return equal;
            cb = *next;
            continue;
        }
        size_t n = std::min(ca.size(), cb.size());
        // Compare the facing ends of the two chunks: their starts going
        // forward, their ends going back.
        const char* pa = forward ? ca.data() : ca.data() + ca.size() - n;
        const char* pb = forward ? cb.data() : cb.data() + cb.size() - n;
        if (pa != pb && std::memcmp(pa, pb, n) != 0) {
            size_t same = 0;
            if (forward) {
                while (pa[same] == pb[same])
                    ++same;
            } else {
                while (pa[n - 1 - same] == pb[n - 1 - same])
                    ++same;
            }
            return equal + same;
        }
        equal += n;
        if (forward) {
            ca.remove_prefix(n);
            cb.remove_prefix(n);
        } else {
            ca.remove_suffix(n);
            cb.remove_suffix(n);
        }
    }
}

void slice_column_offsets(const TableLayout& layout, std::string_view line, uint64_t tab_width,
                          uint64_t max_chars, std::vector<uint64_t>& columns, std::vector<uint64_t>* cells) {
    column_offsets(layout, line, tab_width, max_chars, columns, cells);
}

void slice_column_offsets(const TableLayout& layout, const RopeSlice& line, uint64_t tab_width,
                          uint64_t max_chars, std::vector<uint64_t>& columns, std::vector<uint64_t>* cells) {
    column_offsets(layout, line, tab_width, max_chars, columns, cells);
}

uint64_t table_prefix_width(const TableLayout& layout, std::string_view line, uint64_t count,
                            uint64_t tab_width) {
    return walk_table_columns(layout, line, tab_width, count, [](uint64_t, uint64_t, uint64_t) {});
}

uint64_t table_prefix_width(const TableLayout& layout, const RopeSlice& line, uint64_t count,
                            uint64_t tab_width) {
    return walk_table_columns(layout, line, tab_width, count, [](uint64_t, uint64_t, uint64_t) {});
}

uint64_t table_char_at_column(const TableLayout& layout, uint64_t tab_width, std::string_view line,
                              uint64_t column) {
    return char_at_table_column(layout, tab_width, line, column);
}

uint64_t table_char_at_column(const TableLayout& layout, uint64_t tab_width, const RopeSlice& line,
                              uint64_t column) {
    return char_at_table_column(layout, tab_width, line, column);
}

TableState TableState::scan(const platform::Rope& text, char32_t separator, uint64_t tab_width) {
    TableState state{text, {}, {}, tab_width, separator};
    scan_table_cells(RopeSlice(text), separator, tab_width, state.widths, state.counts);
    return state;
}

bool TableState::update(const platform::Rope& current) {
    const platform::Rope& old = text;
    const uint64_t prefix = common_affix_bytes(old, current, AffixEnd::Start);
    const uint64_t first = std::min(old.byte_to_line(size_t(prefix)), current.byte_to_line(size_t(prefix)));
    const uint64_t suffix = common_affix_bytes(old, current, AffixEnd::End);
    const uint64_t old_lines = old.len_lines(), new_lines = current.len_lines();
    const uint64_t tail = std::min({lines_in_suffix(old, suffix), lines_in_suffix(current, suffix),
                                    old_lines - first, new_lines - first});
    const uint64_t old_end_line = old_lines - tail, new_end_line = new_lines - tail;

    // The region's last cell belongs to it only when the region reaches the
    // end of its text; otherwise it stops at the start of an untouched line.
    auto region_end = [](uint64_t end_line, uint64_t line_count) {
        return end_line >= line_count ? RegionEnd::TextEnd : RegionEnd::LineStart;
    };
    RopeSlice added(current, size_t(line_start_or_end(current, first)),
                    size_t(line_start_or_end(current, new_end_line)));
    scan_table_cells(added, separator, tab_width, widths, counts, region_end(new_end_line, new_lines));

    // Take the old region's cells out; when one of them was the last of its
    // column's maximum width the column may have narrowed, which only a full
    // scan can tell.
    RopeSlice removed(old, size_t(line_start_or_end(old, first)),
                      size_t(line_start_or_end(old, old_end_line)));
    // Per column, the removed cells at the column's current width.
    std::vector<uint64_t> hits(widths.size(), 0);
    walk_cells(removed, separator, tab_width, region_end(old_end_line, old_lines),
               [&](uint64_t column, uint64_t width) {
                   if (column < widths.size() && width == widths[column]) ++hits[column];
               });
    bool narrowed = false;
    for (size_t j = 0; j < hits.size(); ++j) {
        if (hits[j] == 0) continue;
        // Lowered one cell at a time, the count must stay above 1 before
        // each step.
        if (counts[j] <= hits[j]) narrowed = true;
        counts[j] -= std::min(counts[j], hits[j]);
    }
    if (narrowed) return false;
    text = current;
    return true;
}

uint64_t TableState::memory_estimate() const {
    return sizeof(TableState) + (widths.capacity() + counts.capacity()) * sizeof(uint64_t);
}

uint64_t table_scan_chars() {
    return t_scan_chars;
}

} // namespace zand::core
