// The bulk paths of the Term (text runs written a run at a time, CSI read in
// the ground state, scrolling) against the Term fed a char at a time through
// a handler that offers nothing but the per-char callbacks: on random streams
// both must end in the same state. The wire form of a row, which every row
// scrolled into the history goes through, against a cell-at-a-time model,
// and the history's ring against a double-ended queue.
#include "term_fixture.h"

#include "zand-platform/utf8.h"

#include <fmt/format.h>

#include <deque>
#include <random>

using namespace zand::pty;
using zand::pty::test::broken_invariant;

namespace {

// Forwards the parser's callbacks to a Term without print_text, so that the
// parser hands over one char at a time.
struct CharByChar {
    Term& t;
    void print(char32_t c) { t.print(c); }
    void execute(uint8_t b) { t.execute(b); }
    void csi_dispatch(const CsiParams& p, std::string_view i, bool o, uint8_t f) { t.csi_dispatch(p, i, o, f); }
    void esc_dispatch(std::string_view i, uint8_t f) { t.esc_dispatch(i, f); }
    void dcs_hook(const CsiParams& p, std::string_view i, bool o, uint8_t f) { t.dcs_hook(p, i, o, f); }
    void dcs_put(uint8_t b) { t.dcs_put(b); }
    void dcs_unhook() { t.dcs_unhook(); }
    void osc_dispatch(std::span<const std::string_view> p, bool bel) { t.osc_dispatch(p, bel); }
};

std::string describe_row(const CellRow& r) {
    std::string s = fmt::format("wrapped={} marks={} exit={} block={} |", r.wrapped, r.marks, r.exit_code, r.block_id);
    for (const TermCell& c : r.cells)
        s += fmt::format(" {:x}/{}:{}:{}/{}:{}:{}/{:x}/{}", uint32_t(c.code_point), c.foreground.tag, c.foreground.v0,
                         c.foreground.v2, c.background.tag, c.background.v0, c.background.v2, c.flags, c.extra);
    for (const CellExtra& e : r.extras)
        s += fmt::format(" [{}|{}:{}|{}]", e.combining, e.underline.tag, e.underline.v0, e.hyperlink);
    return s;
}

// Everything printing, controls and sequences change, one line per part.
std::vector<std::string> describe(const Term& t) {
    std::vector<std::string> out;
    for (const TermScreen* s : {&t.primary, &t.alternate}) {
        out.push_back(fmt::format("cursor {},{} pending {}", s->cursor_row, s->cursor_column, s->pending_wrap));
        for (size_t r = 0; r < s->rows.size(); ++r)
            out.push_back(fmt::format("row {}: {}", r, describe_row(s->rows[r])));
    }
    for (size_t i = 0; i < t.history.size(); ++i) {
        const WireRow& w = t.history[i];
        std::string runs;
        for (const StyleRun& run : w.runs)
            runs += fmt::format(" {}:{}:{}:{}:{:x}:{}", run.start_column, run.foreground.v0, run.background.v0,
                                run.underline.v0, run.flags, run.hyperlink);
        out.push_back(fmt::format("history {}: {} |{}| {} {} {} {}", i, w.text, runs, w.wrapped, w.marks,
                                  w.exit_code, w.block_id));
    }
    std::string dirty;
    for (uint8_t d : t.dirty)
        dirty += char('0' + d);
    out.push_back(fmt::format("first line {} dirty {} scrolled {} full {} alt {}", t.history.first_line(), dirty,
                              t.scroll_count, t.full_redraw, t.alternate_active));
    out.push_back(fmt::format("last printed {:x} insert {} autowrap {} g0 {} so {}",
                              uint32_t(t.last_printed.value_or(0)), t.insert_mode, t.autowrap, t.g0, t.shift_out));
    out.push_back("replies " + t.replies);
    return out;
}

// A stream of the pieces programs print, weighted towards text.
std::string random_stream(std::mt19937& rng, size_t pieces) {
    static const char* const TEXT[] = {
        "hello", " ", "a", "world of text ", "0123456789abcdefghijklmnopqrstuvwxyz", "中文", "字", "😀", "✅",
        "e\xCC\x81", "\xCC\x81", "\xC2\x85", "\xE2\x80\x8B", "\xFF", "\xE4\xB8", "\xF0\x9F\x98", "\xC3\xA9", "~`_{}",
        "Ａ", "\xED\xA0\x80", "\x7F", "中文字中文字中文", "\xE0\xA4\x95", "\xE0\x80\x80", "\xED\x9F\xBF"};
    static const char* const CONTROLS[] = {
        "\r\n", "\n", "\r", "\b", "\t", "\x1b[m", "\x1b[1;31m", "\x1b[38;5;200;48;2;1;2;3m", "\x1b[4:3m",
        "\x1b[58:5:9m", "\x1b[0m", "\x1b[7m", "\x1b]8;;http://x\x07", "\x1b]8;;\x07", "\x1b[4h", "\x1b[4l",
        "\x1b(0", "\x1b(B", "\x0e", "\x0f", "\x1b[?7l", "\x1b[?7h", "\x1b[K", "\x1b[2J", "\x1b[H", "\x1b[5;70H",
        "\x1b[3;9r", "\x1b[r", "\x1b[2@", "\x1b[3P", "\x1b[2L", "\x1b[M", "\x1b[3b", "\x1b[?1049h", "\x1b[?1049l",
        "\x1bM", "\x1b" "D", "\x1b[10G", "\x1b[79G", "\x1b[80G", "\x1b[78G", "\x1b[2S", "\x1b[T", "\x1b[?25l",
        "\x1b[6n", "\x1b[", "\x1b", "\x1b[1;", "\x1b[?", "\x1b[>c", "\x1b#8", "\x1b[3X",
        "\x1b[D", "\x1b[3D"};
    std::string s;
    for (size_t i = 0; i < pieces; ++i) {
        if (rng() % 3 == 0)
            s += CONTROLS[rng() % std::size(CONTROLS)];
        else
            s += TEXT[rng() % std::size(TEXT)];
    }
    return s;
}

TEST(TermFastPath, RunsMatchCharByCharOnRandomStreams) {
    std::mt19937 rng(1515);
    for (int round = 0; round < 60; ++round) {
        size_t columns = round < 5 ? 1 + size_t(round) : 2 + rng() % 90;
        size_t rows = 1 + rng() % 12;
        size_t scrollback = rng() % 30;
        Term fast = Term::new_term(columns, rows, scrollback);
        Term slow = Term::new_term(columns, rows, scrollback);
        VtParser fast_parser, slow_parser;
        CharByChar slow_handler{slow};
        std::string stream = random_stream(rng, 400);
        // Different cuts on each side: a run or sequence split across reads
        // must end the same way.
        for (size_t at = 0; at < stream.size();) {
            size_t n = 1 + rng() % 64;
            fast_parser.advance(fast, std::string_view(stream).substr(at, n));
            at += n;
        }
        for (size_t at = 0; at < stream.size();) {
            size_t n = 1 + rng() % 64;
            slow_parser.advance(slow_handler, std::string_view(stream).substr(at, n));
            at += n;
        }
        ASSERT_EQ(describe(fast), describe(slow)) << "round " << round << " at " << columns << "x" << rows;
        ASSERT_EQ(broken_invariant(fast), "") << "round " << round;
    }
}

// Reads as a program's output arrives (up to a few KB), on wide screens:
// runs that span many 64-byte words of a read and end at each place in one.
TEST(TermFastPath, LongReadsMatchCharByChar) {
    std::mt19937 rng(4096);
    const std::string long_ascii(150, 'x');
    for (int round = 0; round < 30; ++round) {
        size_t columns = 60 + rng() % 200;
        size_t rows = 1 + rng() % 8;
        Term fast = Term::new_term(columns, rows, 20);
        Term slow = Term::new_term(columns, rows, 20);
        VtParser fast_parser, slow_parser;
        CharByChar slow_handler{slow};
        std::string stream;
        for (int i = 0; i < 60; ++i) {
            stream += random_stream(rng, 1 + rng() % 6);
            if (rng() % 3 == 0) stream += long_ascii.substr(0, 1 + rng() % long_ascii.size());
        }
        for (size_t at = 0; at < stream.size();) {
            size_t n = round % 3 == 0 ? stream.size() : 1 + rng() % 2000;
            fast_parser.advance(fast, std::string_view(stream).substr(at, n));
            at += n;
        }
        slow_parser.advance(slow_handler, stream);
        ASSERT_EQ(describe(fast), describe(slow)) << "round " << round << " at " << columns << "x" << rows;
        ASSERT_EQ(broken_invariant(fast), "") << "round " << round;
    }
}

// Wide chars the width cache already knows (each stream writes them once
// first), written over either half of other wide chars and up to the last
// column, on a small screen that wraps and scrolls.
TEST(TermFastPath, CachedWideTextMatchesCharByChar) {
    const char* const streams[] = {
        "中文\x1b[D中文字",           // from the second half of a wide char
        "中文字\x1b[1G\x1b[C字中",   // the same after CHA and CUF
        "中文\x1b[4D中",              // from the first half
        "中\x1b[G中文字中文字中文字", // to the last column, wrapping
        "ab中\x1b[3D中文\x1b[1;31m中文\x1b[4:1m中文",
        // Four-byte chars, an overlong form of a cached wide char, a code point out of range.
        "😀✅中\x1b[3D😀🚀✅😀\xF0\x84\xB8\xAD\xF4\x90\x80\x80😀",
        // ASCII between wide chars, one to four bytes of it, up to and over the last column.
        "中 文\x1b[G中1文12字 中 文",
        "中 a字\x1b[G中 abc字 中 b",
        // Runs that start on a spacer, in ASCII and in wide text.
        "中文字\x1b[2Gab\x1b[4G中\x1b[6G\xCC\x81x",
    };
    for (const char* stream : streams) {
        Term fast = Term::new_term(9, 3, 5);
        Term slow = Term::new_term(9, 3, 5);
        VtParser fast_parser, slow_parser;
        CharByChar slow_handler{slow};
        fast_parser.advance(fast, stream);
        slow_parser.advance(slow_handler, stream);
        EXPECT_EQ(describe(fast), describe(slow)) << stream;
        EXPECT_EQ(broken_invariant(fast), "") << stream;
    }
}

// The wire form read a cell at a time: text without spacers and with the
// combining chars, a run wherever the style changes, none for a row of one
// plain style; trailing blanks dropped unless the row wraps.
WireRow wire_model(const CellRow& row) {
    WireRow w;
    size_t n = row.cells.size();
    if (!row.wrapped)
        while (n > 0 && row.cells[n - 1].is_blank())
            --n;
    for (size_t i = 0; i < n; ++i) {
        const TermCell& c = row.cells[i];
        if (c.flags & attr::SPACER) continue;
        const CellExtra* e = row.extra_of(c);
        zand::platform::utf8_append(w.text, c.code_point);
        if (e) w.text += e->combining;
        StyleRun run{uint16_t(i),
                     c.foreground,
                     c.background,
                     e ? e->underline : TermColor{},
                     uint16_t(c.flags & ~(attr::WIDE | attr::SPACER)),
                     uint16_t(e ? e->hyperlink : 0)};
        StyleRun style = run, last = w.runs.empty() ? StyleRun{} : w.runs.back();
        style.start_column = last.start_column;
        if (w.runs.empty() || !(style == last)) w.runs.push_back(run);
    }
    if (w.runs.size() == 1 && w.runs[0] == StyleRun{}) w.runs.clear();
    w.wrapped = row.wrapped;
    w.marks = row.marks;
    w.exit_code = row.exit_code;
    w.block_id = row.block_id;
    return w;
}

TEST(TermFastPath, WireRowsMatchTheCellModel) {
    std::mt19937 rng(77);
    const char32_t chars[] = {U'a', U'Z', U' ', U'~', U'é', U'中', U'😀', U'\u0301', U'\u200B'};
    const TermColor colors[] = {TermColor{}, TermColor::palette(1), TermColor::rgb(1, 2, 3)};
    // One recycled output, as the history reuses its oldest row.
    WireRow out;
    for (int round = 0; round < 400; ++round) {
        size_t columns = 1 + rng() % 70;
        CellRow row(columns, rng() % 8 == 0 ? TermColor::palette(4) : TermColor{});
        // Long stretches of one pen, as text is written, with changes between.
        TermPen pen;
        for (int op = 0, ops = int(rng() % 120); op < ops; ++op) {
            if (rng() % 10 == 0) {
                pen.foreground = colors[rng() % 3];
                pen.background = rng() % 4 ? TermColor{} : colors[rng() % 3];
                pen.underline = rng() % 6 ? TermColor{} : colors[rng() % 3];
                pen.flags = rng() % 3 ? 0 : uint16_t(rng() % 2 ? attr::BOLD : attr::INVERSE);
                pen.hyperlink = rng() % 8 ? 0 : uint16_t(1 + rng() % 3);
            }
            size_t col = rng() % columns;
            char32_t c = chars[rng() % std::size(chars)];
            switch (rng() % 12) {
            case 0: row.blank(col, col + rng() % 10, colors[rng() % 3]); break;
            case 1: row.append_combining(col, c); break;
            case 2: row.insert_blanks(col, 1 + rng() % 3, TermColor{}); break;
            case 3: // a word
                for (size_t k = col, end = std::min(columns, col + rng() % 16); k < end; ++k)
                    row.put_char(k, char32_t('a' + k % 26), pen, false);
                break;
            default: row.put_char(col, c, pen, term_char_width(c) == 2 && col + 1 < columns); break;
            }
        }
        row.wrapped = rng() % 5 == 0;
        row.marks = uint8_t(rng() % 4);
        row.to_wire_row(out);
        WireRow want = wire_model(row);
        ASSERT_EQ(out.text, want.text) << "round " << round;
        ASSERT_EQ(out.runs, want.runs) << "round " << round;
        ASSERT_EQ(out, want) << "round " << round;
    }
}

TEST(TermFastPath, HistoryRingMatchesAQueue) {
    std::mt19937 rng(5);
    for (size_t limit : {0u, 1u, 3u, 17u}) {
        HistoryRing ring(limit);
        std::deque<std::string> model;
        uint64_t first_line = 0;
        auto append = [&](std::string text) {
            if (limit == 0) return;
            if (model.size() == limit) {
                model.pop_front();
                ++first_line;
            }
            model.push_back(std::move(text));
        };
        for (int op = 0; op < 600; ++op) {
            std::string text = fmt::format("row {}", op);
            switch (rng() % 16) {
            case 0:
                ring.clear();
                first_line += model.size();
                model.clear();
                break;
            case 1:
                if (!model.empty()) {
                    ASSERT_EQ(ring.pop_newest().text, model.back());
                    model.pop_back();
                }
                break;
            case 2: {
                std::vector<WireRow> rows = ring.take_rows();
                ASSERT_EQ(rows.size(), model.size());
                for (size_t i = 0; i < rows.size(); ++i)
                    ASSERT_EQ(rows[i].text, model[i]);
                model.clear();
                for (WireRow& r : rows) { // back as reflow puts them
                    append(r.text);
                    ring.push_wire(std::move(r));
                }
                break;
            }
            case 3: {
                WireRow w;
                w.text = text;
                ring.push_wire(std::move(w));
                append(text);
                break;
            }
            default: {
                CellRow row(12);
                for (size_t c = 0; c < text.size(); ++c)
                    row.put_char(c, char32_t(text[c]), TermPen{}, false);
                ring.push(row);
                append(text);
                break;
            }
            }
            ASSERT_EQ(ring.size(), model.size()) << "limit " << limit << " op " << op;
            ASSERT_EQ(ring.first_line(), first_line) << "limit " << limit << " op " << op;
            for (size_t i = 0; i < model.size(); ++i)
                ASSERT_EQ(ring[i].text, model[i]) << "limit " << limit << " op " << op << " row " << i;
        }
    }
}

} // namespace
