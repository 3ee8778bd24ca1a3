// CellRow: writing, attaching, shifting and converting the cells of one row.
#include "zand-pty/term_row.h"

#include "zand-platform/invariant.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zand::pty {

namespace {

TermCell blank_cell(TermColor background) {
    TermCell c;
    c.background = background;
    return c;
}

// A broken half of a wide char: a space that keeps its background.
void clear_keeping_background(TermCell& c) {
    c.code_point = U' ';
    c.foreground = {};
    c.flags = 0;
    c.extra = 0;
}

} // namespace

void fill_cells(TermCell* at, size_t n, const TermCell& value) {
    size_t i = 0;
#if defined(__SSE2__)
    __m128i v;
    std::memcpy(&v, &value, sizeof v);
    auto* out = reinterpret_cast<__m128i*>(at);
    for (; i + 4 <= n; i += 4) {
        _mm_storeu_si128(out + i, v);
        _mm_storeu_si128(out + i + 1, v);
        _mm_storeu_si128(out + i + 2, v);
        _mm_storeu_si128(out + i + 3, v);
    }
#endif
    for (; i < n; ++i)
        at[i] = value;
}

void CellRow::repair_spacer(size_t column) {
    if (column >= cells.size() || !(cells[column].flags & attr::SPACER)) return;
    clear_keeping_background(cells[column]);
    if (column > 0) clear_keeping_background(cells[column - 1]);
}

uint16_t CellRow::put_char(size_t column, char32_t c, const TermPen& pen, bool wide) {
    if (column >= cells.size()) return 0;
    if (wide && column + 1 >= cells.size()) wide = false; // callers wrap first; never split a pair
    repair_spacer(column);
    size_t after = column + (wide ? 2 : 1);
    if (after < cells.size() && (cells[after].flags & attr::SPACER)) clear_keeping_background(cells[after]);
    uint16_t extra = 0;
    if (!pen.underline.is_default() || pen.hyperlink != 0) extra = add_extra({{}, pen.underline, pen.hyperlink});
    TermCell& cell = cells[column];
    cell.code_point = c;
    cell.foreground = pen.foreground;
    cell.background = pen.background;
    cell.flags = uint16_t(pen.flags | (wide ? attr::WIDE : 0));
    cell.extra = extra;
    if (wide) {
        TermCell& spacer = cells[column + 1];
        spacer.code_point = U' ';
        spacer.foreground = pen.foreground;
        spacer.background = pen.background;
        spacer.flags = uint16_t(pen.flags | attr::SPACER);
        spacer.extra = 0;
    }
    wrote(after);
    return extra;
}

void CellRow::append_combining(size_t column, char32_t c) {
    if (column >= cells.size()) return;
    if (column > 0 && (cells[column].flags & attr::SPACER)) --column;
    TermCell& cell = cells[column];
    if (cell.extra != 0 && cell.extra <= extras.size()) {
        std::string& text = extras[cell.extra - 1].combining;
        if (text.size() < MAX_COMBINING_BYTES) platform::utf8_append(text, c);
        return;
    }
    CellExtra e;
    platform::utf8_append(e.combining, c);
    uint16_t index = add_extra(std::move(e));
    cells[column].extra = index; // the table may have been compacted: index the cell again
    wrote(column + 1);
}

void CellRow::compact_extras() {
    std::vector<uint16_t> remap(extras.size() + 1, 0);
    std::vector<CellExtra> kept;
    kept.reserve(std::min(extras.size(), cells.size()));
    for (TermCell& c : cells) {
        if (c.extra == 0 || c.extra > extras.size()) {
            c.extra = 0;
            continue;
        }
        if (remap[c.extra] == 0) {
            kept.push_back(std::move(extras[c.extra - 1]));
            remap[c.extra] = uint16_t(kept.size());
        }
        c.extra = remap[c.extra];
    }
    extras = std::move(kept);
}

uint16_t CellRow::add_extra(CellExtra extra) {
    if (extras.size() >= std::max<size_t>(16, 2 * cells.size())) compact_extras();
    if (extras.size() >= MAX_EXTRAS) return 0;
    extras.push_back(std::move(extra));
    return uint16_t(extras.size());
}

void CellRow::reset(size_t columns, TermColor background) {
    bool plain = background.is_default();
    if (cells.size() == columns)
        fill_cells(cells.data(), plain ? std::min(m_blank_from, columns) : columns, blank_cell(background));
    else
        cells.assign(columns, blank_cell(background));
    m_blank_from = plain ? 0 : columns;
    extras.clear();
    wrapped = false;
    marks = 0;
    exit_code = 0;
    block_id = 0;
}

size_t CellRow::content_end() const {
    // Blank as is_blank says: code point ' ', and no bits but the wrap gap
    // in the background's tag, the flags and the extra index.
    constexpr uint64_t HIGH_MASK = ~(uint64_t(attr::WRAP_GAP) << 32) & 0xFFFF'FFFF'0000'00FFull;
    static_assert(offsetof(WireColor, tag) == 0);
    size_t n = std::min(cells.size(), m_blank_from);
#if !defined(NDEBUG)
    for (size_t i = n; i < cells.size(); ++i)
        ZAND_INVARIANT(cells[i] == TermCell{}, "a cell written past the row's blank tail without wrote()");
#endif
#if defined(__SSE2__)
    const __m128i mask = _mm_set_epi64x(int64_t(HIGH_MASK), 0xFFFF'FFFF);
    const __m128i blank = _mm_set_epi64x(0, ' ');
    auto* at = reinterpret_cast<const __m128i*>(cells.data());
    while (n >= 4) {
        __m128i e = _mm_and_si128(_mm_cmpeq_epi32(_mm_and_si128(_mm_loadu_si128(at + n - 1), mask), blank),
                                  _mm_cmpeq_epi32(_mm_and_si128(_mm_loadu_si128(at + n - 2), mask), blank));
        e = _mm_and_si128(e, _mm_cmpeq_epi32(_mm_and_si128(_mm_loadu_si128(at + n - 3), mask), blank));
        e = _mm_and_si128(e, _mm_cmpeq_epi32(_mm_and_si128(_mm_loadu_si128(at + n - 4), mask), blank));
        if (_mm_movemask_epi8(e) != 0xFFFF) break;
        n -= 4;
    }
#endif
    while (n > 0 && cells[n - 1].is_blank())
        --n;
    return n;
}

namespace {

// Whether two runs have the same style (all but the start column: 16 bytes).
inline bool same_run_style(const StyleRun& a, const StyleRun& b) {
    constexpr size_t from = offsetof(StyleRun, foreground);
    static_assert(offsetof(StyleRun, hyperlink) + sizeof(uint16_t) - from == 16 && sizeof(StyleRun) == from + 16);
    return std::memcmp(reinterpret_cast<const char*>(&a) + from, reinterpret_cast<const char*>(&b) + from, 16) == 0;
}

} // namespace

void CellRow::to_wire_row(WireRow& out) const {
    out.runs.clear();
    size_t n = wrapped ? cells.size() : content_end();
    // One pass over the cells read as words (see cell_low), the text written
    // to a buffer of the largest size it can have and copied into the
    // output's own (which keeps its capacity: the history reuses its oldest
    // row). After a plain ASCII cell the cells that follow in its style are
    // taken four at a time while they are plain ASCII too.
    constexpr uint64_t SPACER_BIT = uint64_t(attr::SPACER) << 32;
    constexpr uint64_t HALVES = uint64_t(attr::WIDE | attr::SPACER) << 32;
    // The text is written through a char pointer, which may alias anything:
    // the cells are read through a local pointer, or every char written
    // would reload the vector's data pointer before the next cell.
    const TermCell* const row_cells = cells.data();
    auto load = [&](size_t i, uint64_t& low, uint64_t& high) {
        std::memcpy(&low, reinterpret_cast<const char*>(row_cells + i), 8);
        std::memcpy(&high, reinterpret_cast<const char*>(row_cells + i) + 8, 8);
    };
    size_t most = 4 * n;
    for (const CellExtra& e : extras)
        most += e.combining.size();
    thread_local std::string buffer;
    if (buffer.size() < most) buffer.resize(most);
    char* const text = buffer.data();
    char* w = text;
#if defined(__SSE2__)
    auto* vcells = reinterpret_cast<const __m128i*>(row_cells);
    // Code points of 0x80 and above, and the rest of the cell.
    const __m128i mask = _mm_set_epi32(-1, -1, -1, int(0xFFFF'FF80u));
#endif
    uint64_t prev_fg = uint64_t(1) << 32, prev_high = 0; // no cell has that foreground
    // The first run waits here until a second one comes: a row of one plain
    // style sends no runs, and so touches no run buffer.
    StyleRun first;
    bool has_first = false;
    for (size_t i = 0; i < n;) {
        uint64_t low, high;
        load(i, low, high);
        if (high & SPACER_BIT) {
            ++i;
            continue;
        }
        const CellExtra* e = (high >> 48) ? extra_of(row_cells[i]) : nullptr;
        // A new style: the colours, flags (but the wide halves) or extra differ.
        if ((low >> 32) != prev_fg || ((high ^ prev_high) & ~HALVES) != 0) {
            const TermCell& c = row_cells[i];
            StyleRun run{uint16_t(i), c.foreground, c.background, e ? e->underline : TermColor{},
                         uint16_t(c.flags & ~(attr::WIDE | attr::SPACER)), uint16_t(e ? e->hyperlink : 0)};
            if (!has_first) {
                first = run;
                has_first = true;
            } else if (!same_run_style(out.runs.empty() ? first : out.runs.back(), run)) {
                if (out.runs.empty()) out.runs.push_back(first);
                out.runs.push_back(run);
            }
        }
        prev_fg = low >> 32;
        prev_high = high;
        ++i;
        char32_t cp = char32_t(uint32_t(low));
        if (e) {
            w += platform::utf8_write(w, cp);
            std::memcpy(w, e->combining.data(), e->combining.size());
            w += e->combining.size();
            continue;
        }
        if (cp >= 0x80) {
            w += platform::utf8_write(w, cp);
            continue;
        }
        *w++ = char(cp);
#if defined(__SSE2__)
        // Cells equal to this one but for their ASCII code point: no new run,
        // no spacer, no extra; their code points packed to bytes.
        const __m128i want = _mm_set_epi64x(int64_t(high), int64_t(low & ~uint64_t(0xFFFF'FFFF)));
        while (i + 4 <= n) {
            __m128i c0 = _mm_loadu_si128(vcells + i), c1 = _mm_loadu_si128(vcells + i + 1);
            __m128i c2 = _mm_loadu_si128(vcells + i + 2), c3 = _mm_loadu_si128(vcells + i + 3);
            __m128i d = _mm_or_si128(_mm_xor_si128(_mm_and_si128(c0, mask), want),
                                     _mm_xor_si128(_mm_and_si128(c1, mask), want));
            d = _mm_or_si128(d, _mm_xor_si128(_mm_and_si128(c2, mask), want));
            d = _mm_or_si128(d, _mm_xor_si128(_mm_and_si128(c3, mask), want));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(d, _mm_setzero_si128())) != 0xFFFF) break;
            __m128i cps = _mm_unpacklo_epi64(_mm_unpacklo_epi32(c0, c1), _mm_unpacklo_epi32(c2, c3));
            uint32_t four = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(cps, cps), cps)));
            std::memcpy(w, &four, 4);
            w += 4;
            i += 4;
        }
#endif
    }
    out.text.assign(text, size_t(w - text));
    if (has_first && out.runs.empty()) {
        const StyleRun& r = first;
        if (!r.foreground.is_default() || !r.background.is_default() || !r.underline.is_default() || r.flags != 0 ||
            r.hyperlink != 0)
            out.runs.push_back(first);
    }
    if (out.text.capacity() > 2 * out.text.size() + 64) out.text.shrink_to_fit();
    if (out.runs.capacity() > 2 * out.runs.size() + 4) out.runs.shrink_to_fit();
    out.wrapped = wrapped;
    out.marks = marks;
    out.exit_code = exit_code;
    out.block_id = block_id;
}

CellRow CellRow::from_wire_row(const WireRow& row, size_t columns) {
    CellRow r(columns);
    r.wrapped = row.wrapped;
    r.marks = row.marks;
    r.exit_code = row.exit_code;
    r.block_id = row.block_id;
    size_t col = 0, run = 0;
    TermPen pen;
    bool stop = false;
    platform::utf8_for_each(row.text, [&](char32_t c, size_t, size_t) {
        if (stop) return;
        int w = term_char_width(c);
        if (w == 0) {
            if (col > 0) r.append_combining(col - 1, c);
            return;
        }
        if (col + size_t(w) > columns) {
            stop = true;
            return;
        }
        while (run < row.runs.size() && row.runs[run].start_column <= col)
            ++run;
        if (run > 0) {
            const StyleRun& s = row.runs[run - 1];
            pen = {s.foreground, s.background, s.underline, s.flags, s.hyperlink};
        }
        r.put_char(col, c, pen, w == 2);
        col += size_t(w);
    });
    return r;
}

void CellRow::insert_blanks(size_t column, size_t n, TermColor background) {
    size_t size = cells.size();
    if (column >= size) return;
    n = std::min(n, size - column);
    repair_spacer(column);
    repair_spacer(size - n);
    std::move_backward(cells.begin() + ptrdiff_t(column), cells.end() - ptrdiff_t(n), cells.end());
    fill_cells(cells.data() + column, n, blank_cell(background));
    wrote(size); // the content moved right
}

void CellRow::delete_cells(size_t column, size_t n, TermColor background) {
    size_t size = cells.size();
    if (column >= size) return;
    n = std::min(n, size - column);
    repair_spacer(column);
    repair_spacer(column + n);
    std::move(cells.begin() + ptrdiff_t(column + n), cells.end(), cells.begin() + ptrdiff_t(column));
    fill_cells(cells.data() + (size - n), n, blank_cell(background));
    if (!background.is_default()) wrote(size);
}

void CellRow::blank(size_t start, size_t end, TermColor background) {
    end = std::min(end, cells.size());
    if (start >= end) return;
    repair_spacer(start);
    repair_spacer(end);
    if (!background.is_default()) {
        fill_cells(cells.data() + start, end - start, blank_cell(background));
        wrote(end);
        return;
    }
    // The blank tail needs no writing; erasing up to it moves it back.
    if (start >= m_blank_from) return;
    fill_cells(cells.data() + start, std::min(end, m_blank_from) - start, TermCell{});
    if (end >= m_blank_from) m_blank_from = start;
}

void CellRow::set_width(size_t columns) {
    if (columns < cells.size()) {
        repair_spacer(columns);
        cells.resize(columns);
        m_blank_from = std::min(m_blank_from, columns);
    } else {
        cells.resize(columns, blank_cell({}));
    }
}

std::string CellRow::text() const {
    std::string s;
    for (const TermCell& c : cells) {
        if (c.flags & attr::SPACER) continue;
        platform::utf8_append(s, c.code_point);
        if (const CellExtra* e = extra_of(c)) s += e->combining;
    }
    return s;
}

void ScreenRows::rotate(size_t first, size_t middle, size_t last) {
    if (first == middle || middle == last) return;
    if (first == 0 && last == m_rows.size()) {
        m_first = slot(middle); // the whole screen: the ring turns
        return;
    }
    auto reverse = [&](size_t a, size_t b) {
        for (; a + 1 < b; ++a, --b)
            std::swap((*this)[a], (*this)[b - 1]);
    };
    reverse(first, middle);
    reverse(middle, last);
    reverse(first, last);
}

std::vector<CellRow>& ScreenRows::linear() {
    std::rotate(m_rows.begin(), m_rows.begin() + ptrdiff_t(m_first), m_rows.end());
    m_first = 0;
    return m_rows;
}

} // namespace zand::pty
