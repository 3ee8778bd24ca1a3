// Key presses turned into chords for the shortcut tables.

#include "zand-app/input/state/key_chord.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

namespace zand::app {

using shell::NamedKey;

namespace {

// Writes `function_number` only for F1 to F12 and leaves it alone for the rest. A key that is
// neither listed nor in that range gives None, which from_key_event turns into an empty chord.
ChordKey named_chord_key(NamedKey named, uint8_t& function_number) {
    switch (named) {
    case NamedKey::Enter:
        return ChordKey::Enter;
    case NamedKey::Tab:
        return ChordKey::Tab;
    case NamedKey::Space:
        return ChordKey::Space;
    case NamedKey::ArrowUp:
        return ChordKey::Up;
    case NamedKey::ArrowDown:
        return ChordKey::Down;
    case NamedKey::ArrowLeft:
        return ChordKey::Left;
    case NamedKey::ArrowRight:
        return ChordKey::Right;
    case NamedKey::PageUp:
        return ChordKey::PageUp;
    case NamedKey::PageDown:
        return ChordKey::PageDown;
    case NamedKey::Backspace:
        return ChordKey::Backspace;
    case NamedKey::Delete:
        return ChordKey::Delete;
    case NamedKey::Escape:
        return ChordKey::Esc;
    default:
        break;
    }
    // Relies on F1 to F12 being consecutive in NamedKey: F5 lies 4 past F1, so its number is 4 + 1
    // = 5.
    if (named >= NamedKey::F1 && named <= NamedKey::F12) {
        function_number = uint8_t(uint16_t(named) - uint16_t(NamedKey::F1) + 1);
        return ChordKey::F;
    }
    return ChordKey::None;
}

} // namespace

// A named key is judged by its name alone; `text` and `location` count only for character keys.
KeyChord KeyChord::from_key_event(const shell::KeyEvent& key, std::string_view text,
                                  shell::KeyLocation location, const shell::Modifiers& modifiers) {
    KeyChord chord;
    if (key.kind == shell::KeyEvent::Kind::Named) {
        chord.key = named_chord_key(key.named, chord.function_number);
    } else {
        // Exactly one char, else no chord.
        if (text.empty()) return {};
        platform::Utf8Step step = platform::utf8_decode(text, 0);
        if (step.len != text.size() || !step.valid) return {};
        char32_t c = step.cp;
        // Tested before the numpad so that a space that comes as text makes the same chord as the
        // named Space key, with `ch` left unset.
        if (c == U' ') {
            chord.key = ChordKey::Space;
        } else if (location == shell::KeyLocation::Numpad) {
            chord.key = ChordKey::NumPad;
            chord.ch = c;
        } else {
            chord.key = ChordKey::Char;
            // Folds ASCII capitals only, so P and p give one chord and Shift shows in the
            // modifiers alone. Other letters stay as passed; handle_key_input lowers its text
            // beforehand.
            chord.ch = c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
        }
    }
    // Returns before the modifiers are set, so a press without a usable key yields a plain default
    // chord.
    if (chord.key == ChordKey::None) return {};
    chord.modifiers = chord_modifiers(modifiers);
    return chord;
}

std::string KeyChord::label() const {
    // The names of the keys from Enter to PageDown, in the enum's order.
    constexpr std::string_view NAMED[] = {"Enter", "Backspace", "Delete", "Tab", "Space",  "Esc",
                                          "↑",     "↓",         "←",      "→",   "PageUp", "PageDown"};
    // Catches a key added to or removed from the range, but not a reordering, which would mislabel
    // keys.
    static_assert(std::size(NAMED) == size_t(ChordKey::PageDown) - size_t(ChordKey::Enter) + 1);
    std::string label;
    // The fixed order gives equal chords equal labels: `p` with Ctrl and Shift reads
    // "Ctrl+Shift+P".
    if (modifiers & CHORD_CTRL) label += "Ctrl+";
    if (modifiers & CHORD_SHIFT) label += "Shift+";
    if (modifiers & CHORD_ALT) label += "Alt+";
    if (modifiers & CHORD_SUPER) label += "Super+";
    if (key == ChordKey::Char)
        // Full mapping: ß is shown as SS.
        label += platform::to_upper(platform::utf8_encode(ch));
    else if (key == ChordKey::NumPad)
        label += "NumPad" + platform::utf8_encode(ch);
    else if (key == ChordKey::F)
        label += "F" + std::to_string(function_number);
    else if (key >= ChordKey::Enter && key <= ChordKey::PageDown)
        label += NAMED[size_t(key) - size_t(ChordKey::Enter)];
    return label;
}

// Lowers the text, cuts it at each plus sign or white space and joins the parts without
// separators, so "Control + P" and "ctrl+p" both become "ctrlp".
std::string normalize_shortcut_text(std::string_view text) {
    std::string lowered = platform::to_lower(text);
    std::string out;
    out.reserve(lowered.size());
    const std::string_view rest = lowered;
    // Only a whole part is replaced: "controls" stays as it is. Empty parts, as between adjacent
    // separators, add nothing.
    auto flush = [&](std::string_view part) { out += part == "control" ? std::string_view("ctrl") : part; };
    size_t part_start = 0;
    size_t i = 0;
    while (i < rest.size()) {
        platform::Utf8Step step = platform::utf8_decode(rest, i);
        if (step.cp == U'+' || platform::is_white_space(step.cp)) {
            flush(rest.substr(part_start, i - part_start));
            part_start = i + step.len;
        }
        i += step.len;
    }
    // The last part has no separator after it to flush it in the loop.
    flush(rest.substr(part_start));
    return out;
}

} // namespace zand::app
