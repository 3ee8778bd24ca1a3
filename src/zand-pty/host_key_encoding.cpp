/*
 * Appends the bytes for one key press or one paste to the caller's string, keeping no state
 * between calls. A key meets the disambiguate step first, which returns at once for the
 * combinations it writes as CSI u; the rest fall through to the older encoding, chosen by key kind
 * and mode bits. The helpers in the unnamed namespace append one shape of sequence each and cannot
 * take it back, so whether a key has an encoding must be settled before the first of them is
 * called.
 */
#include "zand-pty/host_key_encoding.h"

#include "zand-platform/utf8.h"

#include <optional>

namespace zand::pty {

namespace {

constexpr char ESC = '\x1b';

// One plus a bit for each modifier: Ctrl+Shift gives 1 + 1 + 4 = 6. With no modifier it would be
// 1, which the callers leave out.
uint32_t modifier_parameter(TerminalModifiers m) {
    return 1 + (m.shift ? 1 : 0) + (m.alt ? 2 : 0) + (m.control ? 4 : 0);
}

void csi(std::string& out) {
    out += ESC;
    out += '[';
}

void append_number(std::string& out, uint32_t n) {
    out += std::to_string(n);
}

// CSI code u, or CSI code ; m u with modifiers.
void csi_u(std::string& out, uint32_t code, TerminalModifiers m) {
    csi(out);
    append_number(out, code);
    // Escape alone becomes CSI 27 u, while Ctrl+Shift+A becomes CSI 97 ; 6 u.
    if (m.any()) {
        out += ';';
        append_number(out, modifier_parameter(m));
    }
    out += 'u';
}

// A cursor or function key of one final byte: plain (SS3 in application
// cursor mode, when `ss3`), or CSI 1 ; m final with modifiers.
void final_key(std::string& out, char final, TerminalModifiers m, bool ss3) {
    // Modifiers are tested before `ss3` because the SS3 form has no place for a parameter: Ctrl+Up
    // is CSI 1 ; 5 A in application cursor mode too.
    if (m.any()) {
        csi(out);
        out += "1;";
        append_number(out, modifier_parameter(m));
    } else if (ss3) {
        out += ESC;
        out += 'O';
    } else {
        csi(out);
    }
    out += final;
}

// CSI n ~, or CSI n ; m ~.
void tilde_key(std::string& out, uint32_t n, TerminalModifiers m) {
    csi(out);
    append_number(out, n);
    if (m.any()) {
        out += ';';
        append_number(out, modifier_parameter(m));
    }
    out += '~';
}

// Both letter cases give the same byte, so Ctrl+C and Ctrl+Shift+C are both 3. The result is
// optional because NUL is a real answer here and could not also stand for "no encoding".
std::optional<char> control_byte(char32_t c) {
    if (c >= U'a' && c <= U'z') return char(c - U'a' + 1);
    if (c >= U'A' && c <= U'Z') return char(c - U'A' + 1);
    switch (c) {
    case U' ':
    case U'@':
    case U'2':
        return '\x00';
    case U'[':
    case U'3':
        return '\x1b';
    case U'\\':
    case U'4':
        return '\x1c';
    case U']':
    case U'5':
        return '\x1d';
    case U'^':
    case U'6':
        return '\x1e';
    case U'_':
    case U'-':
    case U'7':
        return '\x1f';
    case U'?':
    case U'8':
        return '\x7f';
    default:
        return std::nullopt;
    }
}

void alt_prefix(std::string& out, TerminalModifiers m) {
    if (m.alt) out += ESC;
}

} // namespace

bool encode_key_event(const TerminalKey& key, TerminalModifiers m, uint32_t modes, uint32_t keyboard_flags,
                      std::string& out) {
    using Kind = TerminalKey::Kind;
    if (keyboard_flags & KEYBOARD_DISAMBIGUATE) {
        switch (key.kind) {
        case Kind::Char:
            // Shift alone stays with the plain text below, since the char already carries it.
            if (m.alt || m.control) {
                char32_t code = key.ch;
                // CSI u names the unshifted key, so an ASCII capital is lowered and Shift is left
                // to the parameter.
                if (code >= U'A' && code <= U'Z') code += U'a' - U'A';
                csi_u(out, uint32_t(code), m);
                return true;
            }
            break;
        case Kind::Enter:
        case Kind::Tab:
        case Kind::Backspace:
            // Without modifiers these three keep their single-byte forms, so a plain Enter still
            // works in a program that reads only CR.
            if (m.any()) {
                csi_u(out, key.kind == Kind::Enter ? 13 : key.kind == Kind::Tab ? 9 : 127, m);
                return true;
            }
            break;
        case Kind::Escape:
            // Escape is written this way even without modifiers, because a lone ESC byte could
            // also be the start of a sequence.
            csi_u(out, 27, m);
            return true;
        default:
            break;
        }
    }
    const bool application_cursor = modes & MODE_APPLICATION_CURSOR;
    switch (key.kind) {
    case Kind::Text:
        alt_prefix(out, m);
        out += key.text;
        return true;
    case Kind::Char: {
        if (m.control) {
            // Asked before the Alt prefix is written, so that a refused key leaves `out`
            // untouched.
            std::optional<char> byte = control_byte(key.ch);
            if (!byte) return false;
            alt_prefix(out, m);
            out += *byte;
            return true;
        }
        alt_prefix(out, m);
        platform::utf8_append(out, key.ch);
        return true;
    }
    case Kind::Enter:
        alt_prefix(out, m);
        out += (modes & MODE_NEW_LINE) ? "\r\n" : "\r";
        return true;
    case Kind::Tab:
        if (m.shift) {
            csi(out);
            out += 'Z';
            return true;
        }
        alt_prefix(out, m);
        out += '\t';
        return true;
    case Kind::Backspace:
        alt_prefix(out, m);
        out += m.control ? '\x08' : '\x7f';
        return true;
    case Kind::Escape:
        alt_prefix(out, m);
        out += ESC;
        return true;
    case Kind::Up:
        final_key(out, 'A', m, application_cursor);
        return true;
    case Kind::Down:
        final_key(out, 'B', m, application_cursor);
        return true;
    case Kind::Right:
        final_key(out, 'C', m, application_cursor);
        return true;
    case Kind::Left:
        final_key(out, 'D', m, application_cursor);
        return true;
    case Kind::Home:
        final_key(out, 'H', m, application_cursor);
        return true;
    case Kind::End:
        final_key(out, 'F', m, application_cursor);
        return true;
    case Kind::Insert:
        tilde_key(out, 2, m);
        return true;
    case Kind::Delete:
        tilde_key(out, 3, m);
        return true;
    case Kind::PageUp:
        tilde_key(out, 5, m);
        return true;
    case Kind::PageDown:
        tilde_key(out, 6, m);
        return true;
    case Kind::Function: {
        const uint32_t n = key.number;
        if (n >= 1 && n <= 4) {
            // F1 to F4 keep SS3 in normal cursor mode too.
            final_key(out, char('P' + (n - 1)), m, true);
            return true;
        }
        // The codes skip 16 and 22, hence a table instead of a sum: F6 is entry 1, 17, and F11 is
        // entry 6, 23.
        static constexpr uint32_t TILDE_CODES[] = {15, 17, 18, 19, 20, 21, 23, 24};
        if (n >= 5 && n <= 12) {
            tilde_key(out, TILDE_CODES[n - 5], m);
            return true;
        }
        return false;
    }
    }
    return false;
}

void encode_terminal_paste(std::string_view text, uint32_t modes, std::string& out) {
    static constexpr std::string_view OPEN = "\x1b[200~", CLOSE = "\x1b[201~";
    const bool bracketed = modes & MODE_BRACKETED_PASTE;
    if (bracketed) out += OPEN;
    // Only bytes from here on are searched for markers, so neither the opening marker nor what
    // `out` held before can be removed.
    const size_t body = out.size();
    out.reserve(out.size() + text.size() + (bracketed ? CLOSE.size() : 0));
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            out += '\r';
            continue;
        }
        out += c;
        if (c == '\r') {
            // The CR is already written, so its LF is skipped: "a", CR, LF, "b" gives one line
            // end, not two.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            continue;
        }
        // A marker inside the text would end the paste or open another.
        if (bracketed && c == '~' && out.size() - body >= OPEN.size()) {
            // The comparison looks at the output, not the input, so a marker that forms only once
            // another inside it has been removed is caught as well: ESC [ 2 0, a whole closing
            // marker, then 1 ~ ends up as nothing. Both markers are six bytes long, so one view
            // serves for both.
            std::string_view last = std::string_view(out).substr(out.size() - OPEN.size());
            if (last == OPEN || last == CLOSE) out.resize(out.size() - OPEN.size());
        }
    }
    if (bracketed) out += CLOSE;
}

} // namespace zand::pty
