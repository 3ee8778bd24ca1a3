// Term: creation, printing, C0 controls, cursor movement and saved cursors.
#include "zand-pty/term.h"

#include "zand-platform/utf8.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zand::pty {

namespace {

// VT100 DEC Special Graphics for 0x60–0x7E.
constexpr char32_t DEC_GRAPHICS[31] = {
    0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424, 0x240B, 0x2518,
    0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C, 0x2524,
    0x2534, 0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7,
};

} // namespace

Term Term::new_term(size_t columns, size_t rows, size_t scrollback) {
    Term t;
    t.columns = std::max<size_t>(columns, 1);
    t.rows = std::max<size_t>(rows, 1);
    t.history = HistoryRing(scrollback);
    t.reset_screen(t.primary);
    t.reset_screen(t.alternate);
    t.scroll_top = 0;
    t.scroll_bottom = t.rows;
    t.reset_tab_stops();
    t.dirty.assign(t.rows, 0);
    t.full_redraw = true;
    return t;
}

void Term::reset_screen(TermScreen& s) {
    s.rows.assign(rows, CellRow(columns));
    s.keyboard_flags.clear();
    s.cursor_row = s.cursor_column = 0;
    s.pending_wrap = false;
    s.saved.reset();
}

void Term::reset_tab_stops() {
    tab_stops.assign(columns, 0);
    for (size_t c = 8; c < columns; c += 8)
        tab_stops[c] = 1;
}

void Term::clear_changes() {
    std::fill(dirty.begin(), dirty.end(), 0);
    full_redraw = false;
    history_reset = false;
    scroll_count = 0;
}

void Term::clamp_cursor() {
    TermScreen& s = active_screen();
    s.cursor_row = std::min(s.cursor_row, rows - 1);
    s.cursor_column = std::min(s.cursor_column, columns - 1);
}

void Term::print_slow(char32_t c) {
    TermScreen& s = active_screen();
    if (!ascii_charset() && c >= 0x60 && c <= 0x7E) c = DEC_GRAPHICS[c - 0x60];
    size_t w = size_t(term_char_width(c));
    if (w == 0) {
        size_t col;
        if (s.pending_wrap)
            col = s.cursor_column;
        else if (s.cursor_column == 0)
            return;
        else
            col = s.cursor_column - 1;
        s.rows[s.cursor_row].append_combining(col, c);
        mark_dirty(s.cursor_row);
        return;
    }
    if (w > columns) return;
    size_t at = s.cursor_column;
    if (!s.pending_wrap && !insert_mode && at + w < columns && pen.underline.is_default() && pen.hyperlink == 0) {
        // The common case (CJK, emoji, accented text in the middle of a row):
        // the char fits before the last column with a plain pen.
        CellRow& row = s.rows[s.cursor_row];
        TermCell* cell = row.cells.data() + at;
        if (((cell[0].flags | cell[w].flags) & attr::SPACER) == 0 && (w == 1 || !(cell[1].flags & attr::WIDE))) {
            cell[0] = TermCell{c, pen.foreground, pen.background, uint16_t(pen.flags | (w == 2 ? attr::WIDE : 0)), 0};
            if (w == 2) cell[1] = TermCell{U' ', pen.foreground, pen.background, uint16_t(pen.flags | attr::SPACER), 0};
            row.wrote(at + w);
            dirty[s.cursor_row] = 1;
            s.cursor_column = at + w;
            last_printed = c;
            return;
        }
    }
    if (s.pending_wrap && autowrap) {
        s.rows[s.cursor_row].wrapped = true;
        mark_dirty(s.cursor_row);
        line_feed();
        s.cursor_column = 0;
    }
    size_t col = s.cursor_column;
    if (col + w > columns) {
        if (autowrap) {
            CellRow& row = s.rows[s.cursor_row];
            row.blank(col, columns, TermColor{});
            row.cells[col].flags |= attr::WRAP_GAP;
            row.wrote(col + 1);
            row.wrapped = true;
            mark_dirty(s.cursor_row);
            line_feed();
            col = 0;
        } else {
            col = columns - w;
        }
    }
    CellRow& row = s.rows[s.cursor_row];
    if (insert_mode) row.insert_blanks(col, w, pen.background);
    row.put_char(col, c, pen, w == 2);
    mark_dirty(s.cursor_row);
    s.pending_wrap = col + w >= columns;
    s.cursor_column = std::min(col + w, columns - 1);
    last_printed = c;
}

namespace {

// Writes n cells of ASCII text in one style: `low` holds the foreground (its
// code point bits are 0), `high` the cell's second word.
void write_ascii_cells(TermCell* out, const unsigned char* src, size_t n, uint64_t low, uint64_t high) {
    size_t k = 0;
#if defined(__SSE2__)
    // Each byte widened to a 32-bit code point and joined with the style's
    // other 12 bytes: sixteen cells, then four at a time.
    const __m128i zero = _mm_setzero_si128();
    const __m128i fg = _mm_set1_epi32(int(low >> 32));
    const __m128i rest = _mm_set1_epi64x(int64_t(high));
    auto four = [&](__m128i cps, TermCell* o) {
        __m128i lo = _mm_unpacklo_epi32(cps, fg), hi = _mm_unpackhi_epi32(cps, fg);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi64(lo, rest));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 1), _mm_unpackhi_epi64(lo, rest));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2), _mm_unpacklo_epi64(hi, rest));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 3), _mm_unpackhi_epi64(hi, rest));
    };
    for (; k + 16 <= n; k += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
        __m128i lo16 = _mm_unpacklo_epi8(bytes, zero), hi16 = _mm_unpackhi_epi8(bytes, zero);
        four(_mm_unpacklo_epi16(lo16, zero), out + k);
        four(_mm_unpackhi_epi16(lo16, zero), out + k + 4);
        four(_mm_unpacklo_epi16(hi16, zero), out + k + 8);
        four(_mm_unpackhi_epi16(hi16, zero), out + k + 12);
    }
    for (; k + 4 <= n; k += 4) {
        uint32_t word;
        std::memcpy(&word, src + k, 4);
        __m128i bytes = _mm_cvtsi32_si128(int(word));
        four(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero), out + k);
    }
#endif
    for (; k < n; ++k)
        store_cell(out + k, low | src[k], high);
}

// The same, short runs (a word or a number between other chars) a cell at
// a time without the call.
inline void write_ascii(TermCell* out, const unsigned char* src, size_t n, uint64_t low, uint64_t high) {
    if (n >= 8) {
        write_ascii_cells(out, src, n, low, high);
        return;
    }
    for (size_t k = 0; k < n; ++k)
        store_cell(out + k, low | src[k], high);
}

// Length of the ASCII prefix of [p, end).
size_t ascii_prefix(const unsigned char* p, const unsigned char* end) {
    const unsigned char* a = p;
#if defined(__SSE2__)
    while (end - a >= 16) {
        int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)));
        if (high) return size_t(a - p) + size_t(__builtin_ctz(unsigned(high)));
        a += 16;
    }
#endif
    while (a < end && *a < 0x80)
        ++a;
    return size_t(a - p);
}

} // namespace

void Term::print_ascii(std::string_view text) {
    auto* p = reinterpret_cast<const unsigned char*>(text.data());
    auto* end = p + text.size();
    while (p < end) {
        p = print_run<true>(p, end);
        if (p == end) break;
        print(*p++); // wrapping, the last column, a pen with extras, …
    }
}

void Term::print_text(std::string_view text) {
    auto* p = reinterpret_cast<const unsigned char*>(text.data());
    auto* end = p + text.size();
    while (p < end) {
        p = print_run<false>(p, end);
        if (p == end) break;
        // A char the run does not take (wrapping, the last column, a
        // combining char, a pen with extras, …) goes through print.
        platform::Utf8Step st = platform::utf8_decode(p, size_t(end - p));
        print(st.cp);
        p += st.len;
    }
}

template <bool ascii_only>
const unsigned char* Term::print_run(const unsigned char* p, const unsigned char* end) {
    TermScreen& s = active_screen();
    const size_t start = s.cursor_column;
    // Chars are taken while they end before the last column (where the next
    // one would wrap) and the pen needs no extra.
    const size_t limit = columns - 1;
    if (s.pending_wrap || insert_mode || !ascii_charset() || start >= limit || !pen.underline.is_default() ||
        pen.hyperlink != 0)
        return p;
    CellRow& row = s.rows[s.cursor_row];
    TermCell* cells = row.cells.data();
    // Writing over the second half of a wide char blanks its first half;
    // only the first cell written can be such a half, and print repairs it
    // (the run takes the chars after it), so the loops below need not check.
    if (cells[start].flags & attr::SPACER) return p;
    const uint64_t low = cell_low(0, pen.foreground);
    const uint64_t high = cell_high(pen.background, pen.flags);
    size_t col = start;
    char32_t last;
    if constexpr (ascii_only) {
        size_t n = std::min(size_t(end - p), limit - col);
        write_ascii(cells + col, p, n, low, high);
        col += n;
        p += n;
        last = char32_t(p[-1]);
    } else {
        // The loops write through `out` and leave the last char to be read
        // back from the cells: fewer values to keep live, so that the wide
        // loop keeps its values in registers.
        TermCell* out = cells + start;
        TermCell* const out_limit = cells + limit;
        while (p < end && out < out_limit) {
            if (*p < 0x80) {
                size_t n = std::min(ascii_prefix(p, end), size_t(out_limit - out));
                write_ascii(out, p, n, low, high);
                out += n;
                p += n;
                continue;
            }
            // Most CJK text and emoji: three- and four-byte chars the width
            // cache knows to be wide (and the few ASCII chars between them),
            // in a loop of their own that reads four bytes at once and
            // checks the form and the width with a compare each. (E0 and ED
            // leads, whose second byte has a narrower range, code points
            // outside the four-byte range, chars not cached yet and anything
            // else take the general path below.)
            while (end - p >= 4 && out_limit - out >= 2) {
                uint32_t x;
                std::memcpy(&x, p, 4);
                char32_t cp;
                if ((x & 0x80) == 0) {
                    // A space or a short number between wide chars stays in
                    // this loop; four ASCII bytes or more go to the run path.
                    if ((x & 0x80808080) == 0) break;
                    store_cell(out, low | (x & 0x7F), high);
                    out += 1;
                    p += 1;
                    continue;
                }
                size_t len;
                if ((x & 0xC0C0F0) == 0x8080E0) {
                    uint32_t lead = x & 0x0F;
                    if (lead == 0 || lead == 0xD) break;
                    cp = char32_t(lead << 12 | (x >> 2 & 0xFC0) | (x >> 16 & 0x3F));
                    len = 3;
                } else if ((x & 0xC0C0C0F8) == 0x808080F0) {
                    cp = char32_t((x & 0x07) << 18 | (x << 4 & 0x3F000) | (x >> 10 & 0xFC0) | (x >> 24 & 0x3F));
                    if (cp < 0x10000 || cp > 0x10FFFF) break;
                    len = 4;
                } else {
                    break;
                }
                if (m_widths[cp & (m_widths.size() - 1)] != (uint32_t(cp) << 2 | 2)) break;
                store_cell(out, low | cp, high | uint64_t(attr::WIDE) << 32);
                store_cell(out + 1, low | U' ', high | uint64_t(attr::SPACER) << 32);
                out += 2;
                p += len;
            }
            // An ASCII run that stopped the loop goes to the path above, any
            // other char through the general path.
            if (p == end || out >= out_limit) break;
            if (*p < 0x80) continue;
            // The three-byte form of most CJK text decoded here; the
            // others, E0 and ED leads (whose second byte has a narrower
            // range) and anything invalid through utf8_decode.
            char32_t cp;
            size_t len;
            if (unsigned b0 = p[0]; b0 >= 0xE1 && b0 <= 0xEF && b0 != 0xED && end - p >= 3 &&
                                    (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
                cp = char32_t((b0 & 0x0F) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu));
                len = 3;
            } else {
                platform::Utf8Step st = platform::utf8_decode(p, size_t(end - p));
                cp = st.cp;
                len = st.len;
            }
            // The output moves by a constant in each branch rather than by
            // the width read from the cache: the next char's stores then
            // wait on no load.
            size_t w = width_of(cp);
            if (w == 0 || size_t(out_limit - out) < w) break;
            if (w == 2) {
                store_cell(out, low | cp, high | uint64_t(attr::WIDE) << 32);
                store_cell(out + 1, low | U' ', high | uint64_t(attr::SPACER) << 32);
                out += 2;
            } else {
                store_cell(out, low | cp, high);
                out += 1;
            }
            p += len;
        }
        col = size_t(out - cells);
        if (col == start) return p;
        // The last char written: the cell before the column, or the wide
        // char before it when that cell is a spacer.
        const TermCell& end_cell = cells[col - 1];
        last = end_cell.flags & attr::SPACER ? cells[col - 2].code_point : end_cell.code_point;
    }
    // A wide char whose first half was written over loses its second half.
    if (TermCell& after = cells[col]; after.flags & attr::SPACER) after = TermCell{U' ', {}, after.background, 0, 0};
    row.wrote(col);
    dirty[s.cursor_row] = 1;
    s.cursor_column = col;
    last_printed = last;
    return p;
}

void Term::line_feed() {
    TermScreen& s = active_screen();
    if (s.cursor_row + 1 == scroll_bottom)
        scroll_up(1);
    else if (s.cursor_row + 1 < rows)
        ++s.cursor_row;
    s.pending_wrap = false;
}

void Term::execute_control(uint8_t byte) {
    TermScreen& s = active_screen();
    switch (byte) {
    case 0x07: events.push_back({TerminalEvent::Bell{}}); return;
    case 0x08:
        if (s.cursor_column > 0) --s.cursor_column;
        break;
    case 0x09: tab_forward(1); return;
    case 0x0A:
    case 0x0B:
    case 0x0C:
        line_feed();
        if (modes & mode::NEW_LINE) s.cursor_column = 0;
        break;
    case 0x0E: shift_out = true; return;
    case 0x0F: shift_out = false; return;
    default: return;
    }
    // Each case keeps the cursor on the screen: no clamp needed.
    s.pending_wrap = false;
}

void Term::cursor_up(size_t n) {
    TermScreen& s = active_screen();
    bool inside = scroll_top <= s.cursor_row && s.cursor_row < scroll_bottom;
    size_t row = s.cursor_row >= n ? s.cursor_row - n : 0;
    if (inside && row < scroll_top) row = scroll_top;
    s.cursor_row = row;
    clamp_cursor();
    s.pending_wrap = false;
}

void Term::cursor_down(size_t n) {
    TermScreen& s = active_screen();
    bool inside = scroll_top <= s.cursor_row && s.cursor_row < scroll_bottom;
    size_t limit = inside ? scroll_bottom - 1 : rows - 1;
    size_t target = s.cursor_row + std::min(n, rows); // no overflow: n is at most 65,535 anyway
    s.cursor_row = std::min(std::max(limit, s.cursor_row), target);
    clamp_cursor();
    s.pending_wrap = false;
}

void Term::goto_row(size_t row) {
    TermScreen& s = active_screen();
    if (origin_mode) row = std::min(row + scroll_top, scroll_bottom - 1);
    s.cursor_row = std::min(row, rows - 1);
    clamp_cursor();
    s.pending_wrap = false;
}

void Term::goto_pos(size_t row, size_t column) {
    active_screen().cursor_column = std::min(column, columns - 1);
    goto_row(row);
}

void Term::tab_forward(size_t n) {
    TermScreen& s = active_screen();
    size_t col = std::min(s.cursor_column, columns - 1);
    for (size_t i = 0; i < n && col + 1 < columns; ++i) {
        ++col;
        while (col + 1 < columns && !tab_stops[col])
            ++col;
    }
    s.cursor_column = col;
    clamp_cursor();
    s.pending_wrap = false;
}

void Term::tab_backward(size_t n) {
    TermScreen& s = active_screen();
    size_t col = std::min(s.cursor_column, columns - 1);
    for (size_t i = 0; i < n && col > 0; ++i) {
        --col;
        while (col > 0 && !tab_stops[col])
            --col;
    }
    s.cursor_column = col;
    clamp_cursor();
    s.pending_wrap = false;
}

void Term::save_cursor() {
    TermScreen& s = active_screen();
    s.saved = SavedCursor{pen, s.cursor_row, s.cursor_column, s.pending_wrap, g0, g1, origin_mode, shift_out};
}

void Term::restore_cursor() {
    TermScreen& s = active_screen();
    SavedCursor c = s.saved.value_or(SavedCursor{});
    pen = c.pen;
    origin_mode = c.origin;
    g0 = c.g0;
    g1 = c.g1;
    shift_out = c.shift;
    s.pending_wrap = c.pending_wrap;
    s.cursor_row = c.row;
    s.cursor_column = c.column;
    clamp_cursor();
}

} // namespace zand::pty
