// Strings, comments and the constructs that span lines: cases beyond the
// lexer's main table.

#include "lex_test_util.h"

#include "zand-syntax/lex_state.h"

#include <gtest/gtest.h>

namespace zand::syntax::test {
namespace {

struct Case {
    const char* lang;
    const char* text; // lines split at '\n', lexed from state 0
    const char* expected;
    uint32_t end_kind;
};

void expect_cases(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        LineResult r = lex_text(lang(c.lang), c.text);
        EXPECT_EQ(r.shown, c.expected) << c.lang << ": " << c.text;
        EXPECT_EQ(r.end & 0xFF, c.end_kind) << c.lang << ": " << c.text;
    }
}

TEST(StringLexer, PrefixesJoinTheirStringWithoutOverlap) {
    expect_cases({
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

} // namespace
} // namespace zand::syntax::test
