/*
 * Checks three text predicates against tables of literal inputs: the class of a single char,
 * whether a line leaves a bracket open, and whether a tag still lacks its closer. Each test loops
 * over its table with non-fatal expectations and streams the failing input, so one bad row doesn't
 * hide the others. The cases share no state, so a new rule needs just a new row.
 */
#include "zand-core/text_tests.h"

#include <gtest/gtest.h>

using namespace zand::core;

TEST(TextTests, WordCharClass) {
    // The first two and the line feed are ASCII; the other three need the Unicode White_Space
    // lookup.
    for (char32_t c : {U' ', U'\t', U'\u00A0', U'\u3000', U'\n', U'\u2028'})
        EXPECT_EQ(word_char_class(c), WordCharClass::WhiteSpace) << std::hex << uint32_t(c);
    // U+00B2 (superscript two) and U+0663 (an Arabic-Indic digit) are numeric but not letters, so
    // Word has to reach beyond alphabetic chars and ASCII digits.
    for (char32_t c : {U'a', U'Z', U'7', U'_', U'\u00E9', U'\u4E00', U'\u00B2', U'\u0663'})
        EXPECT_EQ(word_char_class(c), WordCharClass::Word) << std::hex << uint32_t(c);
    // U+200B is a zero width space by name but lacks the White_Space property, so it belongs in
    // Other.
    for (char32_t c : {U'-', U'.', U'(', U'@', U'\u200B', U'\u3002'})
        EXPECT_EQ(word_char_class(c), WordCharClass::Other) << std::hex << uint32_t(c);
}

TEST(TextTests, LineOpensBracket) {
    struct Case {
        std::string_view line, prefix;
        SingleQuote single_quote;
        bool open;
    } cases[] = {
        {"if (a && f(b)", "// ", SingleQuote::Plain, true},
        {"foo(bar) // (", "// ", SingleQuote::Plain, false},
        {"x = \"{\"", "// ", SingleQuote::Plain, false},
        {"x = \"\\\"{\"", "// ", SingleQuote::Plain, false}, // escaped quote inside the string
        {")(", "// ", SingleQuote::Plain, true},             // a stray closer is forgotten
        {"x = '('", "// ", SingleQuote::Plain, true},
        {"x = '('", "// ", SingleQuote::OpensString, false},
        {"a = `(`", "", SingleQuote::Plain, false},
        {"f(x, //y", "// ", SingleQuote::Plain, true}, // the trimmed prefix matches without its space
        {"f(x # y", "   ", SingleQuote::Plain, true},  // a blank prefix turns comments off
        {"# (", "# ", SingleQuote::Plain, false},
        {"{[(", "", SingleQuote::Plain, true},
        {"{[()]}", "", SingleQuote::Plain, false},
        {"\"unterminated (", "", SingleQuote::Plain, false},
    };
    for (auto& c : cases)
        EXPECT_EQ(line_opens_bracket(c.line, c.prefix, c.single_quote), c.open) << c.line;
}

TEST(TextTests, OpensUnclosedTag) {
    struct Case {
        std::string_view before, after;
        bool open;
    } cases[] = {
        {"<div class=\"a\">", "", true},
        {"<div class=\"a\">", "</div>", false},
        {"<div class=\"a\">", "text</DIV>", false},
        {"<div>", "</divx>", false}, // the pattern only needs the name's prefix
        {"<br>", "", false},
        {"<BR>", "", false},
        {"<img src=x/>", "", false},
        {"</div>", "", false},
        {"<!-- c -->", "", false},
        {"<?xml ?>", "", false},
        {"<>", "", false},
        {"text", "", false},
        {"a > b", "", false},
        {"<brick>", "", true},
        {"<section>", "", true},
        {"<my-el.x:y_z>", "</my-el.x:y_z>", false},
        {"<\u00E9l>", "", true},
        {"<\u00E9l>", "</\u00E9l>", false},
        {"<1a>", "", false},
    };
    // "<brick>" next to "<br>" proves that void names are compared whole, and "</DIV>" that the
    // closer is found whatever its ASCII case.
    for (auto& c : cases)
        EXPECT_EQ(opens_unclosed_tag(c.before, c.after), c.open) << c.before << " | " << c.after;
}
