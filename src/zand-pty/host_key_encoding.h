#pragma once
// The editor's side of typing into a terminal: a key press or a paste turned
// into the bytes a program running there expects (xterm's cursor, editing
// and function keys with modifier parameters, the application-cursor mode,
// the disambiguate flag of the progressive keyboard protocol, bracketed
// paste). Pure functions that append to the caller's buffer.

#include <cstdint>
#include <string>
#include <string_view>

namespace zand::pty {

struct TerminalKey {
    enum class Kind : uint8_t {
        Text, // a text from the keyboard (an input method, a key of several chars)
        Char, // a key that produces one char
        Enter,
        Tab,
        Backspace,
        Escape,
        Up,
        Down,
        Left,
        Right,
        Home,
        End,
        PageUp,
        PageDown,
        Insert,
        Delete,
        Function, // Fn, n in `number`
    };
    Kind kind = Kind::Char;
    std::string_view text{}; // Text
    char32_t ch = 0;         // Char
    uint32_t number = 0;     // Function
};

// Alt is the Meta state as the key handling decided it.
struct TerminalModifiers {
    bool shift = false;
    bool alt = false;
    bool control = false;
    bool any() const { return shift || alt || control; }
};

// The bits of a tab's modes these encoders read.
inline constexpr uint32_t MODE_APPLICATION_CURSOR = 1u << 0;
inline constexpr uint32_t MODE_BRACKETED_PASTE = 1u << 2;
inline constexpr uint32_t MODE_NEW_LINE = 1u << 11;
// The keyboard-protocol flag of CSI u keys.
inline constexpr uint32_t KEYBOARD_DISAMBIGUATE = 1u << 0;

// Appends the key's bytes; false, with `out` unchanged, for a key that has
// no encoding (Ctrl+1, F13).
bool encode_key_event(const TerminalKey& key, TerminalModifiers modifiers, uint32_t modes,
                      uint32_t keyboard_flags, std::string& out);

// Appends pasted text with every LF and CR LF as CR; with bracketed paste on,
// between the paste markers, and with any marker inside the text removed so
// that it can neither end the paste early nor open another.
void encode_terminal_paste(std::string_view text, uint32_t modes, std::string& out);

} // namespace zand::pty
