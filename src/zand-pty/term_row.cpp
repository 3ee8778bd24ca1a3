// CellRow: writing, attaching, shifting and converting the cells of one row.
#include "zand-pty/term_row.h"

#include "zand-platform/utf8.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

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
    cells.assign(columns, blank_cell(background));
    extras.clear();
    wrapped = false;
    marks = 0;
    exit_code = 0;
    block_id = 0;
}

size_t CellRow::content_end() const {
    size_t n = cells.size();
    while (n > 0 && cells[n - 1].is_blank())
        --n;
    return n;
}

namespace {

// Whether two cells share a style: colours, extra index and flags but the
// wide and spacer halves (one compare of 12 bytes).
inline bool same_style(const TermCell& a, const TermCell& b) {
    uint64_t ca, cb;
    uint32_t fa, fb;
    std::memcpy(&ca, reinterpret_cast<const char*>(&a) + offsetof(TermCell, foreground), 8);
    std::memcpy(&cb, reinterpret_cast<const char*>(&b) + offsetof(TermCell, foreground), 8);
    std::memcpy(&fa, reinterpret_cast<const char*>(&a) + offsetof(TermCell, flags), 4);
    std::memcpy(&fb, reinterpret_cast<const char*>(&b) + offsetof(TermCell, flags), 4);
    constexpr uint32_t HALVES = attr::WIDE | attr::SPACER; // flags are the low half of the word
    return ca == cb && ((fa ^ fb) & ~HALVES) == 0;
}
static_assert(offsetof(TermCell, background) == offsetof(TermCell, foreground) + 4);
static_assert(offsetof(TermCell, extra) == offsetof(TermCell, flags) + 2);

} // namespace

void CellRow::to_wire_row(WireRow& out) const {
    out.text.clear();
    out.runs.clear();
    size_t n = wrapped ? cells.size() : content_end();
    out.text.reserve(n);
    const TermCell* prev = nullptr;
    constexpr uint16_t HALVES = attr::WIDE | attr::SPACER;
    for (size_t i = 0; i < n; ++i) {
        const TermCell& c = cells[i];
        if (c.flags & attr::SPACER) continue;
        const CellExtra* e = c.extra ? extra_of(c) : nullptr;
        if (!prev || !same_style(*prev, c)) {
            StyleRun run{uint16_t(i), c.foreground, c.background, e ? e->underline : TermColor{},
                         uint16_t(c.flags & ~HALVES), uint16_t(e ? e->hyperlink : 0)};
            const StyleRun* last = out.runs.empty() ? nullptr : &out.runs.back();
            if (!last || last->foreground != run.foreground || last->background != run.background ||
                last->underline != run.underline || last->flags != run.flags || last->hyperlink != run.hyperlink)
                out.runs.push_back(run);
        }
        prev = &c;
        if (c.code_point < 0x80)
            out.text.push_back(char(c.code_point));
        else
            platform::utf8_append(out.text, c.code_point);
        if (e) out.text += e->combining;
    }
    if (out.runs.size() == 1) {
        const StyleRun& r = out.runs[0];
        if (r.foreground.is_default() && r.background.is_default() && r.underline.is_default() && r.flags == 0 &&
            r.hyperlink == 0)
            out.runs.clear();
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
    std::fill(cells.begin() + ptrdiff_t(column), cells.begin() + ptrdiff_t(column + n), blank_cell(background));
}

void CellRow::delete_cells(size_t column, size_t n, TermColor background) {
    size_t size = cells.size();
    if (column >= size) return;
    n = std::min(n, size - column);
    repair_spacer(column);
    repair_spacer(column + n);
    std::move(cells.begin() + ptrdiff_t(column + n), cells.end(), cells.begin() + ptrdiff_t(column));
    std::fill(cells.end() - ptrdiff_t(n), cells.end(), blank_cell(background));
}

void CellRow::blank(size_t start, size_t end, TermColor background) {
    end = std::min(end, cells.size());
    if (start >= end) return;
    repair_spacer(start);
    repair_spacer(end);
    std::fill(cells.begin() + ptrdiff_t(start), cells.begin() + ptrdiff_t(end), blank_cell(background));
}

void CellRow::set_width(size_t columns) {
    if (columns < cells.size()) {
        repair_spacer(columns);
        cells.resize(columns);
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

} // namespace zand::pty
