// Term: ESC sequences, the DCS requests it answers (XTGETTCAP, DECRQSS) and
// operating-system commands (titles, colours, folder, links, notifications,
// clipboard, shell marks).
#include "zand-pty/term.h"
#include "zand-pty/vt_parser.h"

#include "zand-platform/utf8.h"

#include <fmt/format.h>

#include <algorithm>

namespace zand::pty {

namespace {

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int hex_value(char c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// The parameters from `from` on, joined with ";" and made valid UTF-8.
std::string joined(std::span<const std::string_view> params, size_t from) {
    std::string s;
    for (size_t i = from; i < params.size(); ++i) {
        if (i > from) s += ';';
        s += params[i];
    }
    return platform::utf8_lossy(s);
}

// The first `n` chars of a text.
std::string cut_chars(std::string s, size_t n) {
    s.resize(platform::utf8_char_to_byte(s, n));
    return s;
}

// A decimal number with an optional "+", at most `max`.
std::optional<unsigned> parse_index(std::string_view s, unsigned max) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    unsigned v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + unsigned(c - '0');
        if (v > max) return std::nullopt;
    }
    return v;
}

// Base64 with line breaks, spaces and "=" skipped; any other stray byte
// rejects the data; leftover bits are dropped.
std::optional<std::string> decode_base64(std::string_view s) {
    std::string out;
    out.reserve(s.size() / 4 * 3);
    uint32_t acc = 0;
    int bits = 0;
    for (char c : s) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '\n' || c == '\r' || c == ' ' || c == '=')
            continue;
        else
            return std::nullopt;
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(char((acc >> bits) & 0xFF));
        }
    }
    return out;
}

std::string color_text(Rgb c) {
    return fmt::format("rgb:{:04x}/{:04x}/{:04x}", c.r * 257, c.g * 257, c.b * 257);
}

// Colour i of the 256-colour palette: the editor's 16, the 6×6×6 cube, the greys.
Rgb palette_color(const std::array<Rgb, 19>& palette, unsigned i) {
    if (i < 16) return palette[3 + i];
    if (i < 232) {
        unsigned v = i - 16;
        auto level = [](unsigned l) { return uint8_t(l == 0 ? 0 : 40 * l + 55); };
        return {level(v / 36), level((v / 6) % 6), level(v % 6)};
    }
    uint8_t g = uint8_t(8 + 10 * (i - 232));
    return {g, g, g};
}

std::string sgr_text(const TermPen& pen) {
    std::string s = "0";
    static constexpr std::pair<uint16_t, int> FLAGS[] = {{attr::BOLD, 1},    {attr::FAINT, 2},  {attr::ITALIC, 3},
                                                          {attr::BLINK, 5},   {attr::INVERSE, 7}, {attr::HIDDEN, 8},
                                                          {attr::STRIKE, 9}};
    for (auto [bit, n] : FLAGS)
        if (pen.flags & bit) s += fmt::format(";{}", n);
    unsigned underline = (pen.flags & attr::UNDERLINE_MASK) >> attr::UNDERLINE_SHIFT;
    if (underline >= 1 && underline <= 5) s += fmt::format(";4:{}", underline);
    auto color = [&](TermColor c, int base) {
        if (c.tag == TermColor::PALETTE) s += fmt::format(";{}:5:{}", base, c.v0);
        if (c.tag == TermColor::RGB) s += fmt::format(";{}:2::{}:{}:{}", base, c.v0, c.v1, c.v2);
    };
    color(pen.foreground, 38);
    color(pen.background, 48);
    color(pen.underline, 58);
    return s;
}

} // namespace

std::string percent_decode_bytes(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 2 < in.size() && is_hex(in[i + 1]) && is_hex(in[i + 2])) {
            out.push_back(char(hex_value(in[i + 1]) * 16 + hex_value(in[i + 2])));
            i += 2;
        } else {
            out.push_back(in[i]);
        }
    }
    return out;
}

void Term::full_reset() {
    reset_screen(primary);
    reset_screen(alternate);
    alternate_active = false;
    origin_mode = false;
    autowrap = true;
    insert_mode = false;
    pen = TermPen{};
    scroll_top = 0;
    scroll_bottom = rows;
    cursor_visible = true;
    g0 = g1 = 0;
    modes = mode::ALTERNATE_SCROLL;
    cursor_blink = false;
    shift_out = false;
    synchronized_output = false;
    cursor_shape = 0;
    reset_tab_stops();
    full_redraw = true;
}

void Term::esc_dispatch(std::string_view inter, uint8_t final) {
    if (inter.size() >= 2) return;
    TermScreen& s = active_screen();
    if (inter.size() == 1) {
        if (inter[0] == '(') g0 = final == '0' ? 1 : 0;
        if (inter[0] == ')') g1 = final == '0' ? 1 : 0;
        if (inter[0] == '#' && final == '8') { // DECALN
            for (CellRow& r : s.rows) {
                r.reset(columns, TermColor{});
                for (TermCell& c : r.cells)
                    c.code_point = U'E';
                r.wrote(r.cells.size());
            }
            scroll_top = 0;
            scroll_bottom = rows;
            origin_mode = false;
            s.cursor_row = s.cursor_column = 0;
            s.pending_wrap = false;
            full_redraw = true;
        }
        return;
    }
    switch (final) {
    case '7': save_cursor(); break;
    case '8': restore_cursor(); break;
    case '=': modes |= mode::KEYPAD; break;
    case '>': modes &= ~mode::KEYPAD; break;
    case 'D': line_feed(); break; // IND
    case 'E':                     // NEL
        line_feed();
        s.cursor_column = 0;
        clamp_cursor();
        break;
    case 'H': tab_stops[std::min(s.cursor_column, columns - 1)] = 1; break;
    case 'M': // RI
        if (s.cursor_row == scroll_top)
            scroll_down(1);
        else if (s.cursor_row > 0)
            --s.cursor_row;
        s.pending_wrap = false;
        break;
    case 'c': full_reset(); break;
    default: break;
    }
}

void Term::dcs_hook(const CsiParams&, std::string_view inter, bool overflow, uint8_t final) {
    dcs_request = DcsRequest::None;
    if (!overflow && final == 'q' && inter == "+") dcs_request = DcsRequest::XtGetTcap;
    if (!overflow && final == 'q' && inter == "$") dcs_request = DcsRequest::DecRqss;
    dcs_data.clear();
}

void Term::dcs_put(uint8_t b) {
    if (dcs_request == DcsRequest::None || dcs_data.size() >= MAX_DCS_DATA) return;
    if (b <= 0x17 || b == 0x19 || (b >= 0x1C && b <= 0x7E)) dcs_data.push_back(char(b));
}

void Term::dcs_dispatch() {
    if (dcs_request == DcsRequest::XtGetTcap) {
        // No capability is reported as present; each name gets its answer.
        std::string_view data(dcs_data);
        size_t from = 0;
        for (;;) {
            size_t semi = data.find(';', from);
            std::string_view item = data.substr(from, semi == std::string_view::npos ? semi : semi - from);
            bool hex = !item.empty() && item.size() % 2 == 0 && std::all_of(item.begin(), item.end(), is_hex);
            replies += "\033P0+r";
            if (hex) replies += item;
            replies += "\033\\";
            if (semi == std::string_view::npos) break;
            from = semi + 1;
        }
    } else if (dcs_request == DcsRequest::DecRqss) {
        if (dcs_data == "m")
            replies += "\033P1$r" + sgr_text(pen) + "m\033\\";
        else if (dcs_data == "r")
            replies += fmt::format("\033P1$r{};{}r\033\\", scroll_top + 1, scroll_bottom);
        else if (dcs_data == " q")
            replies += fmt::format("\033P1$r{} q\033\\", 2 * cursor_shape + (cursor_blink ? 1 : 2));
        else
            replies += "\033P0$r\033\\";
    }
    dcs_request = DcsRequest::None;
    std::string().swap(dcs_data);
}

void Term::queue_title(std::string title) {
    if (!events.empty())
        if (auto* t = std::get_if<TerminalEvent::Title>(&events.back().value)) {
            t->text = std::move(title);
            return;
        }
    events.push_back({TerminalEvent::Title{std::move(title)}});
}

void Term::osc_color_reply(std::string_view first, Rgb c, bool bel) {
    replies += "\033]";
    replies += first;
    replies += ';';
    replies += color_text(c);
    replies += bel ? "\a" : "\033\\";
}

void Term::osc_dispatch(std::span<const std::string_view> params, bool bel) {
    if (params.empty()) return;
    std::string_view cmd = params[0];
    auto notify = [&](std::string title, std::string body) {
        events.push_back({TerminalEvent::Notification{cut_chars(std::move(title), MAX_TITLE_CHARS),
                                                      cut_chars(std::move(body), MAX_TITLE_CHARS)}});
    };
    if (cmd == "0" || cmd == "2") {
        queue_title(cut_chars(joined(params, 1), MAX_TITLE_CHARS));
    } else if (cmd == "4") {
        if (!palette || params.size() < 3) return;
        for (size_t i = 1; i + 1 < params.size(); i += 2) {
            auto index = parse_index(params[i], 255);
            if (params[i + 1] != "?" || !index) continue;
            osc_color_reply(fmt::format("4;{}", *index), palette_color(*palette, *index), bel);
        }
    } else if (cmd == "7") {
        if (params.size() < 2) return;
        std::string_view url = params[1];
        size_t scheme = url.find("://");
        if (scheme == std::string_view::npos) return;
        size_t slash = url.find('/', scheme + 3);
        if (slash == std::string_view::npos) return;
        std::string path = percent_decode_bytes(url.substr(slash));
        working_folder = std::make_shared<const std::string>(path);
        events.push_back({TerminalEvent::Cwd{std::move(path)}});
    } else if (cmd == "8") {
        std::string uri = params.size() >= 3 ? joined(params, 2) : std::string();
        pen.hyperlink = 0;
        if (uri.empty() || uri.size() > MAX_URI_BYTES) return;
        if (auto it = hyperlinks.find(uri); it != hyperlinks.end()) {
            pen.hyperlink = it->second;
            return;
        }
        if (hyperlinks.size() >= MAX_HYPERLINKS || hyperlink_bytes + uri.size() > MAX_HYPERLINK_BYTES) return;
        uint16_t id = uint16_t(hyperlinks.size() + 1);
        hyperlink_bytes += uri.size();
        hyperlinks.emplace(uri, id);
        events.push_back({TerminalEvent::Hyperlink{id, std::move(uri)}});
        pen.hyperlink = id;
    } else if (cmd == "9") {
        if (params.size() < 2 || params[1] == "4") return; // 4: a progress report
        notify("", joined(params, 1));
    } else if (cmd == "10" || cmd == "11" || cmd == "12") {
        if (params.size() < 2 || params[1] != "?" || !palette) return;
        osc_color_reply(cmd, (*palette)[size_t(cmd[1] - '0')], bel);
    } else if (cmd == "52") {
        if (params.size() < 3) return;
        std::string_view data = params[2];
        if (data == "?" || data.size() > MAX_CLIPBOARD_BASE64) return; // reading the clipboard is never allowed
        auto text = decode_base64(data);
        if (!text || !platform::utf8_is_valid(*text)) return;
        events.push_back({TerminalEvent::Clipboard{std::move(*text)}});
    } else if (cmd == "133") {
        osc133(params);
    } else if (cmd == "777") {
        if (params.size() < 2 || params[1] != "notify") return;
        notify(params.size() >= 3 ? platform::utf8_lossy(params[2]) : std::string(), joined(params, 3));
    }
}

} // namespace zand::pty
