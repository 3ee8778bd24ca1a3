// Key presses and pastes as the bytes a program in the terminal reads.

#include "zand-pty/host_key_encoding.h"

#include <gtest/gtest.h>

namespace zand::pty {
namespace {

using Kind = TerminalKey::Kind;

// These three builders fill only the field their kind uses: none here, the character for Char, the
// number for Function.
TerminalKey named(Kind kind) {
    return TerminalKey{kind, {}, 0, 0};
}
TerminalKey character(char32_t c) {
    return TerminalKey{Kind::Char, {}, c, 0};
}
TerminalKey function(uint32_t n) {
    return TerminalKey{Kind::Function, {}, 0, n};
}

// The flags stand in the order Shift, Alt, Ctrl.
constexpr TerminalModifiers NONE{};
constexpr TerminalModifiers SHIFT{true, false, false};
constexpr TerminalModifiers ALT{false, true, false};
constexpr TerminalModifiers CTRL{false, false, true};
constexpr TerminalModifiers CTRL_SHIFT{true, false, true};
constexpr TerminalModifiers CTRL_ALT{false, true, true};

// Each row encodes one key under the given modifiers, terminal modes and keyboard flags. A key
// without bytes must return false and write nothing, not even the ESC that Alt puts in front.
TEST(TerminalKeys, EachKeyHasItsBytesOrNone) {
    struct Case {
        const char* what;
        TerminalKey key;
        TerminalModifiers mods;
        uint32_t modes = 0;
        uint32_t flags = 0;
        // nullopt stands for a key that is not encoded, which differs from an empty string.
        std::optional<std::string> bytes;
    };
    // Plain Ctrl keeps a letter's low five bits: c is 0x63 and gives 0x03, x is 0x78 and gives
    // 0x18. In the longer sequences the modifier number is 1 plus 1 for Shift, 2 for Alt and 4 for
    // Ctrl, so Ctrl is 5, Ctrl+Shift 6 and Alt+F4 has 3. With disambiguate, Ctrl+Shift+C still
    // names the lower-case c, 99. Application cursor mode changes only unmodified keys: Up becomes
    // ESC O A, Shift+Up stays the same. Ctrl+Space needs the counted string, as a literal would
    // end at its NUL.
    const Case cases[] = {
        {"Ctrl+C", character(U'c'), CTRL, 0, 0, "\x03"},
        {"Ctrl+Shift+C", character(U'C'), CTRL_SHIFT, 0, 0, "\x03"},
        {"Ctrl+C, disambiguate", character(U'c'), CTRL, 0, KEYBOARD_DISAMBIGUATE, "\x1b[99;5u"},
        {"Ctrl+Shift+C, disambiguate", character(U'C'), CTRL_SHIFT, 0, KEYBOARD_DISAMBIGUATE, "\x1b[99;6u"},
        {"Shift+a, disambiguate", character(U'A'), SHIFT, 0, KEYBOARD_DISAMBIGUATE, "A"},
        {"Alt+x", character(U'x'), ALT, 0, 0, "\x1bx"},
        {"Alt+Ctrl+x", character(U'x'), CTRL_ALT, 0, 0, "\x1b\x18"},
        {"Ctrl+1", character(U'1'), CTRL, 0, 0, std::nullopt},
        {"Alt+Ctrl+1 leaves no ESC", character(U'1'), CTRL_ALT, 0, 0, std::nullopt},
        {"Ctrl+Space", character(U' '), CTRL, 0, 0, std::string(1, '\0')},
        {"Ctrl+/ has none", character(U'/'), CTRL, 0, 0, std::nullopt},
        {"Ctrl+?", character(U'?'), CTRL, 0, 0, "\x7f"},
        {"Ctrl+-", character(U'-'), CTRL, 0, 0, "\x1f"},
        {"é", character(U'é'), NONE, 0, 0, "\xc3\xa9"},
        {"text with Alt", TerminalKey{Kind::Text, "日本", 0, 0}, ALT, 0, 0, "\x1b日本"},
        {"Enter", named(Kind::Enter), NONE, 0, 0, "\r"},
        {"Enter, new-line mode", named(Kind::Enter), NONE, MODE_NEW_LINE, 0, "\r\n"},
        {"Shift+Enter", named(Kind::Enter), SHIFT, 0, 0, "\r"},
        {"Shift+Enter, disambiguate", named(Kind::Enter), SHIFT, 0, KEYBOARD_DISAMBIGUATE, "\x1b[13;2u"},
        {"Enter, disambiguate", named(Kind::Enter), NONE, 0, KEYBOARD_DISAMBIGUATE, "\r"},
        {"Escape, disambiguate", named(Kind::Escape), NONE, 0, KEYBOARD_DISAMBIGUATE, "\x1b[27u"},
        {"Alt+Escape", named(Kind::Escape), ALT, 0, 0, "\x1b\x1b"},
        {"Shift+Tab", named(Kind::Tab), SHIFT, 0, 0, "\x1b[Z"},
        {"Alt+Tab", named(Kind::Tab), ALT, 0, 0, "\x1b\t"},
        {"Backspace", named(Kind::Backspace), NONE, 0, 0, "\x7f"},
        {"Ctrl+Backspace", named(Kind::Backspace), CTRL, 0, 0, "\x08"},
        {"Ctrl+Backspace, disambiguate", named(Kind::Backspace), CTRL, 0, KEYBOARD_DISAMBIGUATE, "\x1b[127;5u"},
        {"Up", named(Kind::Up), NONE, 0, 0, "\x1b[A"},
        {"Up, application cursor", named(Kind::Up), NONE, MODE_APPLICATION_CURSOR, 0, "\x1bOA"},
        {"Shift+Up", named(Kind::Up), SHIFT, 0, 0, "\x1b[1;2A"},
        {"Shift+Up, application cursor", named(Kind::Up), SHIFT, MODE_APPLICATION_CURSOR, 0, "\x1b[1;2A"},
        {"End, application cursor", named(Kind::End), NONE, MODE_APPLICATION_CURSOR, 0, "\x1bOF"},
        {"Ctrl+Home", named(Kind::Home), CTRL, 0, 0, "\x1b[1;5H"},
        {"Delete", named(Kind::Delete), NONE, 0, 0, "\x1b[3~"},
        {"Shift+PageUp", named(Kind::PageUp), SHIFT, 0, 0, "\x1b[5;2~"},
        {"F1", function(1), NONE, 0, 0, "\x1bOP"},
        {"Alt+F4", function(4), ALT, 0, 0, "\x1b[1;3S"},
        {"Ctrl+F5", function(5), CTRL, 0, 0, "\x1b[15;5~"},
        {"F12", function(12), NONE, 0, 0, "\x1b[24~"},
        {"F0", function(0), NONE, 0, 0, std::nullopt},
        {"F13", function(13), NONE, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Text already there shows that the encoder appends and does not overwrite.
        std::string out = "kept";
        const bool encoded = encode_key_event(c.key, c.mods, c.modes, c.flags, out);
        EXPECT_EQ(encoded, c.bytes.has_value());
        // For a key without bytes this demands the untouched text, so a stray ESC fails here even
        // if the return value is right.
        EXPECT_EQ(out, "kept" + c.bytes.value_or(""));
    }
}

// The pasted text is changed in two ways: CR LF and a lone LF each become one CR, as Enter would
// send, and in bracketed mode the paste markers inside the text are taken out.
TEST(TerminalPaste, LineEndsBecomeCrAndMarkersInsideAreDropped) {
    struct Case {
        const char* what;
        std::string text;
        uint32_t modes;
        std::string bytes;
    };
    // In "a\r\nb\nc" the pair gives one CR, not two. An end marker left inside a bracketed paste
    // would end it early, and the program would take the rest as typed keys; without bracketing
    // the same bytes pass unchanged. Only whole markers go: the two tildes stay, next to the one
    // that closes the start marker. An empty paste still sends both markers.
    const Case cases[] = {
        {"plain", "a\r\nb\nc", 0, "a\rb\rc"},
        {"bracketed", "a\r\nb\nc", MODE_BRACKETED_PASTE, "\x1b[200~a\rb\rc\x1b[201~"},
        {"a lone CR stays", "a\rb", 0, "a\rb"},
        {"an end marker inside", "x\x1b[201~y", MODE_BRACKETED_PASTE, "\x1b[200~xy\x1b[201~"},
        {"a start marker inside", "\x1b[200~", MODE_BRACKETED_PASTE, "\x1b[200~\x1b[201~"},
        {"a marker without bracketing", "x\x1b[201~y", 0, "x\x1b[201~y"},
        {"a tilde alone", "~~", MODE_BRACKETED_PASTE, "\x1b[200~~~\x1b[201~"},
        {"empty", "", MODE_BRACKETED_PASTE, "\x1b[200~\x1b[201~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // As with the keys, the paste is added after what the buffer already holds.
        std::string out = "kept";
        encode_terminal_paste(c.text, c.modes, out);
        EXPECT_EQ(out, "kept" + c.bytes);
    }
}

} // namespace
} // namespace zand::pty
