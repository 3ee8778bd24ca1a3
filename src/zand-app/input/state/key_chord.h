#pragma once
// One key press as shortcuts see it: a bindable key and the modifiers held.

#include "zand-shell/shell.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zand::app {

// The bindable keys; None is a press that no shortcut can name (Home, End,
// Insert, a modifier alone, F13 and above, a text of other than one char).
enum class ChordKey : uint8_t {
    Char = 0,
    NumPad = 1,
    F = 2,
    Enter = 3,
    Backspace = 4,
    Delete = 5,
    Tab = 6,
    Space = 7,
    Esc = 8,
    Up = 9,
    Down = 10,
    Left = 11,
    Right = 12,
    PageUp = 13,
    PageDown = 14,
    None = 255,
};

// Modifier bits of a chord.
inline constexpr uint8_t CHORD_CTRL = 1;
inline constexpr uint8_t CHORD_SHIFT = 2;
inline constexpr uint8_t CHORD_ALT = 4;
inline constexpr uint8_t CHORD_SUPER = 8;

// The modifier bits of the modifiers the shell reports held.
constexpr uint8_t chord_modifiers(const shell::Modifiers& m) {
    return uint8_t((m.ctrl ? CHORD_CTRL : 0) | (m.shift ? CHORD_SHIFT : 0) | (m.alt ? CHORD_ALT : 0) |
                   (m.super ? CHORD_SUPER : 0));
}

struct KeyChord {
    ChordKey key = ChordKey::None;
    uint8_t function_number = 0; // F only
    char32_t ch = 0;             // Char and NumPad only
    uint8_t modifiers = 0;

    // `text` is the key's text without modifiers, lower-cased by the caller;
    // it is read only for character keys.
    static KeyChord from_key_event(const shell::KeyEvent& key, std::string_view text,
                                   shell::KeyLocation location, const shell::Modifiers& modifiers);
    static constexpr KeyChord of_char(char32_t c, uint8_t modifiers) {
        return {ChordKey::Char, 0, c, modifiers};
    }
    static constexpr KeyChord of_key(ChordKey key, uint8_t modifiers) { return {key, 0, 0, modifiers}; }
    static constexpr KeyChord of_numpad(char32_t c, uint8_t modifiers) {
        return {ChordKey::NumPad, 0, c, modifiers};
    }
    static constexpr KeyChord of_f(uint8_t number, uint8_t modifiers) {
        return {ChordKey::F, number, 0, modifiers};
    }
    static constexpr KeyChord none() { return {}; }
    constexpr bool is_none() const { return key == ChordKey::None; }

    // The chord as the user reads it: "Ctrl+Shift+P", "F12", "Shift+Alt+↓",
    // "Ctrl+NumPad+", "Ctrl+`"; a letter upper-cased in full (ß gives SS).
    std::string label() const;

    // Fields a key does not use take no part.
    constexpr bool operator==(const KeyChord& other) const {
        if (key != other.key || modifiers != other.modifiers) return false;
        if (key == ChordKey::Char || key == ChordKey::NumPad) return ch == other.ch;
        if (key == ChordKey::F) return function_number == other.function_number;
        return true;
    }
};

// A typed or printed shortcut in the form searches compare: lower-cased,
// white space and "+" dropped, "control" spelled "ctrl"
// ("Ctrl + Shift + P" gives "ctrlshiftp").
std::string normalize_shortcut_text(std::string_view text);

} // namespace zand::app
