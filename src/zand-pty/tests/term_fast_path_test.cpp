// The bulk paths of the Term (text runs written a run at a time, CSI read in
// the ground state, scrolling) against the Term fed a char at a time through
// a handler that offers nothing but the per-char callbacks: on random streams
// both must end in the same state.
#include "term_fixture.h"

#include <fmt/format.h>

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
        "Ａ", "\xED\xA0\x80", "\x7F"};
    static const char* const CONTROLS[] = {
        "\r\n", "\n", "\r", "\b", "\t", "\x1b[m", "\x1b[1;31m", "\x1b[38;5;200;48;2;1;2;3m", "\x1b[4:3m",
        "\x1b[58:5:9m", "\x1b[0m", "\x1b[7m", "\x1b]8;;http://x\x07", "\x1b]8;;\x07", "\x1b[4h", "\x1b[4l",
        "\x1b(0", "\x1b(B", "\x0e", "\x0f", "\x1b[?7l", "\x1b[?7h", "\x1b[K", "\x1b[2J", "\x1b[H", "\x1b[5;70H",
        "\x1b[3;9r", "\x1b[r", "\x1b[2@", "\x1b[3P", "\x1b[2L", "\x1b[M", "\x1b[3b", "\x1b[?1049h", "\x1b[?1049l",
        "\x1bM", "\x1b" "D", "\x1b[10G", "\x1b[79G", "\x1b[80G", "\x1b[78G", "\x1b[2S", "\x1b[T", "\x1b[?25l",
        "\x1b[6n", "\x1b[", "\x1b", "\x1b[1;", "\x1b[?", "\x1b[>c", "\x1b#8", "\x1b[3X"};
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

} // namespace
