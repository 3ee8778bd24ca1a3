// Strings, comments and the constructs that span lines: cases beyond the
// lexer's main table.

#include "lex_test_util.h"

#include "zand-syntax/lex_state.h"

#include <gtest/gtest.h>

namespace zand::syntax::test {
namespace {

TEST(StringLexer, PrefixesJoinTheirStringWithoutOverlap) {
    expect_lexed({
        // A listed prefix coloured by the word rule (Rb is a type name) is
        // taken over by the string.
        {"python", "Rb\"x\" f\"{y}\"", "String(Rb\"x\") String(f\"{) String(}\")", 0},
        // A prefix inside an annotation stays with it.
        {"python", "@a.rb\"x\"", "Annotation(@a.rb) String(\"x\")", 0},
        {"scala", "@a.s\"x\"", "Annotation(@a.s) String(\"x\")", 0},
        // Unlisted prefixes are not part of the string.
        {"python", "b\"x\"", "String(\"x\")", 0},
    });
}

TEST(StringLexer, EscapeLengths) {
    expect_lexed({
        // \x two hex digits, octal up to three, \u four, \U eight; any other
        // char (or a missing digit) makes a two-char escape.
        {"python", "\"\\x41\\101\\u00e9z\\U0001F600\\q\\xZ\\8\"",
         "String(\") Escape(\\x41) Escape(\\101) Escape(\\u00e9) String(z) Escape(\\U0001F600) Escape(\\q) "
         "Escape(\\x) String(Z) Escape(\\8) String(\")",
         0},
        // \u{...} runs to its brace; without one it is two chars.
        {"rust", "\"\\u{1F600}\\u{12 x\"", "String(\") Escape(\\u{1F600}) Escape(\\u) String({12 x\")", 0},
        // An escape char at the end of the line is cut there; the string
        // goes on.
        {"rust", "\"a\\", "String(\"a) Escape(\\)", 5},
    });
}

} // namespace
} // namespace zand::syntax::test
