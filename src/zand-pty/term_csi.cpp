// Term: CSI sequences — cursor motion, editing, modes, reports, keyboard
// flags and graphic rendition (SGR).
#include "zand-pty/term.h"
#include "zand-pty/vt_parser.h"

#include <fmt/format.h>

#include <algorithm>

namespace zand::pty {

namespace {

// Only the first 16 groups count (SGR reads them all).
constexpr size_t MAX_GROUPS = 16;

// A parameter with default 0 (missing counts as 0).
unsigned p0(const CsiParams& p, size_t g) {
    return g < MAX_GROUPS ? p.group_value(g, 0) : 0;
}
// A parameter with default 1 (missing or 0 counts as 1).
unsigned n1(const CsiParams& p, size_t g) {
    unsigned v = p0(p, g);
    return v == 0 ? 1 : v;
}
bool has(const CsiParams& p, size_t g) {
    return g < MAX_GROUPS && g < p.group_count();
}

uint8_t cap255(unsigned v) {
    return uint8_t(std::min(v, 255u));
}

// An extended colour of SGR 38, 48 or 58 at group g; `consumed` tells how many
// following groups the semicolon form read.
std::optional<TermColor> parse_sgr_color(const CsiParams& p, size_t g, size_t& consumed) {
    consumed = 0;
    auto vals = p.group(g);
    if (vals.size() > 1) { // colon form: 38:5:i, 38:2:r:g:b or 38:2:space:r:g:b
        if (vals[1] == 5) {
            if (vals.size() < 3) return std::nullopt;
            return TermColor::palette(cap255(vals[2]));
        }
        if (vals[1] == 2) {
            if (vals.size() == 5) return TermColor::rgb(cap255(vals[2]), cap255(vals[3]), cap255(vals[4]));
            if (vals.size() >= 6) return TermColor::rgb(cap255(vals[3]), cap255(vals[4]), cap255(vals[5]));
        }
        return std::nullopt;
    }
    size_t left = p.group_count() - g - 1;
    if (left == 0) return std::nullopt;
    unsigned selector = p.group_value(g + 1);
    if (selector == 5) {
        consumed = std::min<size_t>(2, left);
        if (left < 2) return std::nullopt;
        return TermColor::palette(cap255(p.group_value(g + 2)));
    }
    if (selector == 2) {
        consumed = std::min<size_t>(4, left);
        if (left < 4) return std::nullopt;
        return TermColor::rgb(cap255(p.group_value(g + 2)), cap255(p.group_value(g + 3)),
                              cap255(p.group_value(g + 4)));
    }
    consumed = 1;
    return std::nullopt;
}

// The DEC private modes kept as bits of the modes word.
std::optional<uint32_t> mode_bit(unsigned m) {
    switch (m) {
    case 1: return mode::CURSOR_KEYS;
    case 5: return mode::REVERSE_VIDEO;
    case 9:
    case 1000: return mode::MOUSE_BUTTONS;
    case 66: return mode::KEYPAD;
    case 1002: return mode::MOUSE_DRAG;
    case 1003: return mode::MOUSE_ANY;
    case 1004: return mode::FOCUS_REPORTS;
    case 1006: return mode::MOUSE_SGR;
    case 1007: return mode::ALTERNATE_SCROLL;
    case 2004: return mode::BRACKETED_PASTE;
    default: return std::nullopt;
    }
}

void set_underline(uint16_t& flags, unsigned style) {
    flags = uint16_t((flags & ~attr::UNDERLINE_MASK) | ((style << attr::UNDERLINE_SHIFT) & attr::UNDERLINE_MASK));
}

} // namespace

void Term::sgr(const CsiParams& p) {
    if (p.group_count() == 0) {
        pen.foreground = pen.background = pen.underline = {};
        pen.flags = 0;
        return;
    }
    for (size_t g = 0; g < p.group_count(); ++g) {
        unsigned v = p.group_value(g);
        switch (v) {
        case 0:
            pen.foreground = pen.background = pen.underline = {};
            pen.flags = 0; // the hyperlink stays
            break;
        case 1: pen.flags |= attr::BOLD; break;
        case 2: pen.flags |= attr::FAINT; break;
        case 3: pen.flags |= attr::ITALIC; break;
        case 4: {
            auto vals = p.group(g);
            unsigned style = vals.size() > 1 ? (vals[1] < 6 ? vals[1] : 1) : 1;
            set_underline(pen.flags, style);
            break;
        }
        case 5:
        case 6: pen.flags |= attr::BLINK; break;
        case 7: pen.flags |= attr::INVERSE; break;
        case 8: pen.flags |= attr::HIDDEN; break;
        case 9: pen.flags |= attr::STRIKE; break;
        case 21: set_underline(pen.flags, 2); break;
        case 22: pen.flags &= uint16_t(~(attr::BOLD | attr::FAINT)); break;
        case 23: pen.flags &= uint16_t(~attr::ITALIC); break;
        case 24: set_underline(pen.flags, 0); break;
        case 25: pen.flags &= uint16_t(~attr::BLINK); break;
        case 27: pen.flags &= uint16_t(~attr::INVERSE); break;
        case 28: pen.flags &= uint16_t(~attr::HIDDEN); break;
        case 29: pen.flags &= uint16_t(~attr::STRIKE); break;
        case 39: pen.foreground = {}; break;
        case 49: pen.background = {}; break;
        case 59: pen.underline = {}; break;
        case 38:
        case 48:
        case 58: {
            size_t consumed;
            auto c = parse_sgr_color(p, g, consumed);
            g += consumed;
            if (!c) break;
            (v == 38 ? pen.foreground : v == 48 ? pen.background : pen.underline) = *c;
            break;
        }
        default:
            if (v >= 30 && v <= 37)
                pen.foreground = TermColor::palette(uint8_t(v - 30));
            else if (v >= 40 && v <= 47)
                pen.background = TermColor::palette(uint8_t(v - 40));
            else if (v >= 90 && v <= 97)
                pen.foreground = TermColor::palette(uint8_t(v - 82));
            else if (v >= 100 && v <= 107)
                pen.background = TermColor::palette(uint8_t(v - 92));
            break;
        }
    }
}

void Term::reply_cursor_position(bool dec) {
    const TermScreen& s = active_screen();
    size_t row = s.cursor_row;
    if (origin_mode) row = row >= scroll_top ? row - scroll_top : 0;
    replies += fmt::format("\033[{}{};{}R", dec ? "?" : "", row + 1, s.cursor_column + 1);
}

void Term::clear_alternate() {
    for (CellRow& r : alternate.rows)
        r.reset(columns, TermColor{});
    full_redraw = true;
}

void Term::set_private_mode(unsigned m, bool on) {
    if (auto bit = mode_bit(m)) {
        modes = on ? (modes | *bit) : (modes & ~*bit);
        if (m == 5) full_redraw = true; // reverse video repaints everything
        return;
    }
    // Switches the active screen, copying the primary cursor onto the alternate one.
    auto enter_alternate = [&] {
        alternate.cursor_row = primary.cursor_row;
        alternate.cursor_column = primary.cursor_column;
        alternate.pending_wrap = primary.pending_wrap;
        alternate_active = true;
    };
    switch (m) {
    case 6: {
        origin_mode = on;
        TermScreen& s = active_screen();
        s.cursor_row = on ? std::min(scroll_top, scroll_bottom - 1) : 0;
        s.cursor_column = 0;
        clamp_cursor();
        s.pending_wrap = false;
        break;
    }
    case 7:
        if (on && !autowrap) active_screen().pending_wrap = false;
        autowrap = on;
        break;
    case 12: cursor_blink = on; break;
    case 25: cursor_visible = on; break;
    case 47:
        if (on == alternate_active) break;
        if (on)
            enter_alternate();
        else
            alternate_active = false;
        full_redraw = true;
        break;
    case 1047:
    case 1049: // 1049 also saves the cursor into the primary screen's slot and restores it
        if (on) {
            if (!alternate_active) {
                if (m == 1049) save_cursor();
                clear_alternate();
                enter_alternate();
            } else {
                clear_alternate();
            }
            full_redraw = true;
        } else if (alternate_active) {
            alternate_active = false;
            if (m == 1049) restore_cursor();
            full_redraw = true;
        }
        break;
    case 1048:
        if (on)
            save_cursor();
        else
            restore_cursor();
        break;
    case 2026: synchronized_output = on; break;
    default: break;
    }
}

unsigned Term::private_mode_status(unsigned m) const {
    auto flag = [](bool f) { return f ? 1u : 2u; };
    if (auto bit = mode_bit(m)) return flag(modes & *bit);
    switch (m) {
    case 6: return flag(origin_mode);
    case 7: return flag(autowrap);
    case 12: return flag(cursor_blink);
    case 25: return flag(cursor_visible);
    case 2026: return flag(synchronized_output);
    case 47:
    case 1047:
    case 1049: return flag(alternate_active);
    default: return 0;
    }
}

void Term::soft_reset() {
    pen = TermPen{};
    scroll_top = 0;
    scroll_bottom = rows;
    origin_mode = false;
    autowrap = true;
    insert_mode = false;
    cursor_visible = true;
    g0 = g1 = 0;
    shift_out = false;
    modes &= ~(mode::CURSOR_KEYS | mode::KEYPAD);
    active_screen().saved.reset();
}

void Term::csi_dispatch(const CsiParams& p, std::string_view inter, bool overflow, uint8_t final) {
    if (overflow) return;
    if (inter.empty()) {
        // What colour output and screen redraws send most, in a function
        // small enough to enter cheaply; the rest in csi_dispatch_rest.
        TermScreen& s = active_screen();
        switch (final) {
        case 'm': sgr(p); return;
        case 'H':
        case 'f': goto_pos(n1(p, 0) - 1, n1(p, 1) - 1); return;
        case 'K': erase_in_line(p0(p, 0)); return;
        case 'C':
        case 'a':
            s.cursor_column = std::min<size_t>(s.cursor_column + n1(p, 0), columns - 1);
            clamp_cursor();
            s.pending_wrap = false;
            return;
        default: break;
        }
    }
    csi_dispatch_rest(p, inter, final);
}

void Term::csi_dispatch_rest(const CsiParams& p, std::string_view inter, uint8_t final) {
    TermScreen& s = active_screen();
    if (inter.empty()) {
        switch (final) {
        case '@':
            s.rows[s.cursor_row].insert_blanks(s.cursor_column, n1(p, 0), pen.background);
            mark_dirty(s.cursor_row);
            return;
        case 'A': cursor_up(n1(p, 0)); return;
        case 'B':
        case 'e': cursor_down(n1(p, 0)); return;
        case 'D':
            s.cursor_column = s.cursor_column >= n1(p, 0) ? s.cursor_column - n1(p, 0) : 0;
            clamp_cursor();
            s.pending_wrap = false;
            return;
        case 'E':
            cursor_down(n1(p, 0));
            s.cursor_column = 0;
            return;
        case 'F':
            cursor_up(n1(p, 0));
            s.cursor_column = 0;
            return;
        case 'G':
        case '`':
            s.cursor_column = std::min<size_t>(n1(p, 0) - 1, columns - 1);
            clamp_cursor();
            s.pending_wrap = false;
            return;
        case 'I': tab_forward(n1(p, 0)); return;
        case 'J': erase_in_display(p0(p, 0)); return;
        case 'L': insert_lines(n1(p, 0)); return;
        case 'M': delete_lines(n1(p, 0)); return;
        case 'P':
            s.rows[s.cursor_row].delete_cells(s.cursor_column, n1(p, 0), pen.background);
            mark_dirty(s.cursor_row);
            return;
        case 'S': scroll_up(n1(p, 0)); return;
        case 'T':
            if (p.group_count() <= 1) scroll_down(n1(p, 0));
            return;
        case 'X': erase_cells(s.cursor_row, s.cursor_column, s.cursor_column + n1(p, 0)); return;
        case 'Z': tab_backward(n1(p, 0)); return;
        case 'b':
            // REP: the last printed char again, into at most the cells left on
            // the cursor's line (none at a pending wrap), so that a count of any
            // size costs no more than a line of text.
            if (last_printed) {
                char32_t c = *last_printed;
                size_t width = std::max<size_t>(width_of(c), 1);
                size_t cells_left = s.pending_wrap ? 0 : columns - s.cursor_column;
                size_t count = std::min<size_t>(n1(p, 0), cells_left / width);
                for (size_t i = 0; i < count; ++i)
                    print(c);
            }
            return;
        case 'c':
            if (p0(p, 0) == 0) replies += "\033[?62;22c";
            return;
        case 'd': goto_row(n1(p, 0) - 1); return;
        case 'g':
            if (p0(p, 0) == 0)
                tab_stops[std::min(s.cursor_column, columns - 1)] = 0;
            else if (p0(p, 0) == 3)
                std::fill(tab_stops.begin(), tab_stops.end(), 0);
            return;
        case 'h':
        case 'l':
            for (size_t g = 0; has(p, g); ++g) {
                unsigned m = p0(p, g);
                if (m == 4) insert_mode = final == 'h';
                if (m == 20) modes = final == 'h' ? (modes | mode::NEW_LINE) : (modes & ~mode::NEW_LINE);
            }
            return;
        case 'n':
            if (!has(p, 0)) return;
            if (p0(p, 0) == 5) replies += "\033[0n";
            if (p0(p, 0) == 6) reply_cursor_position(false);
            return;
        case 'r': {
            size_t top = n1(p, 0);
            size_t bottom = p0(p, 1) == 0 ? rows : std::min<size_t>(p0(p, 1), rows);
            if (top >= bottom) return;
            scroll_top = top - 1;
            scroll_bottom = bottom;
            s.cursor_row = origin_mode ? scroll_top : 0;
            s.cursor_column = 0;
            s.pending_wrap = false;
            return;
        }
        case 's': save_cursor(); return;
        case 't': {
            unsigned op = p0(p, 0);
            if (op == 14) replies += fmt::format("\033[4;{};{}t", pixel_height, pixel_width);
            if (op == 16) {
                size_t ch = pixel_height >= rows ? pixel_height / rows : 0;
                size_t cw = pixel_width >= columns ? pixel_width / columns : 0;
                replies += fmt::format("\033[6;{};{}t", ch, cw);
            }
            if (op == 18) replies += fmt::format("\033[8;{};{}t", rows, columns);
            return;
        }
        case 'u': restore_cursor(); return;
        default: return;
        }
    }
    if (inter == "?") {
        switch (final) {
        case 'J': erase_in_display(p0(p, 0)); return;
        case 'K': erase_in_line(p0(p, 0)); return;
        case 'h':
        case 'l':
            for (size_t g = 0; has(p, g); ++g)
                set_private_mode(p0(p, g), final == 'h');
            return;
        case 'u': replies += fmt::format("\033[?{}u", s.keyboard_top()); return;
        case 'n':
            if (p0(p, 0) == 6) reply_cursor_position(true);
            return;
        default: return;
        }
    }
    if (inter == ">") {
        if (final == 'c' && p0(p, 0) == 0) replies += "\033[>1;10;0c";
        if (final == 'q') replies += "\033P>|zand 0.1.452\033\\";
        if (final == 'u') {
            if (s.keyboard_flags.size() >= MAX_KEYBOARD_FLAGS) s.keyboard_flags.erase(s.keyboard_flags.begin());
            s.keyboard_flags.push_back(uint8_t(p0(p, 0) & 1));
        }
        return;
    }
    if (inter == "<" && final == 'u') {
        for (unsigned n = n1(p, 0); n > 0 && !s.keyboard_flags.empty(); --n)
            s.keyboard_flags.pop_back();
        return;
    }
    if (inter == "=" && final == 'u') {
        uint8_t value = uint8_t(p0(p, 0) & 1), top = s.keyboard_top();
        unsigned how = p0(p, 1);
        uint8_t result = how == 2 ? uint8_t(top | value) : how == 3 ? uint8_t(top & ~value) : value;
        if (s.keyboard_flags.empty())
            s.keyboard_flags.push_back(result);
        else
            s.keyboard_flags.back() = result;
        return;
    }
    if (inter == "?$" && final == 'p') {
        unsigned m = p0(p, 0);
        replies += fmt::format("\033[?{};{}$y", m, private_mode_status(m));
        return;
    }
    if (inter == "$" && final == 'p') {
        unsigned m = p0(p, 0);
        unsigned v = m == 20 ? ((modes & mode::NEW_LINE) ? 1 : 2) : m == 4 ? (insert_mode ? 1 : 2) : 0;
        replies += fmt::format("\033[{};{}$y", m, v);
        return;
    }
    if (inter == " " && final == 'q') {
        static constexpr uint8_t SHAPE[7] = {0, 0, 0, 1, 1, 2, 2};
        static constexpr bool BLINK[7] = {true, true, false, true, false, true, false};
        unsigned ps = p0(p, 0);
        cursor_shape = ps < 7 ? SHAPE[ps] : 0;
        cursor_blink = ps < 7 ? BLINK[ps] : false;
        return;
    }
    if (inter == "!" && final == 'p') soft_reset();
}

} // namespace zand::pty
