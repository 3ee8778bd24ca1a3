/*
 * Checks how DefinitionMatcher finds the definition of a word in a single line of text, and the
 * steps behind it. DefinitionPatterns makes one pattern fragment per form of definition,
 * join_definition_fragments joins them into one pattern, and new_matcher compiles the result for
 * match_line. The joined pattern must also work by itself as a query for build_search_regex. The
 * last test ties in the language: word_lacks_sigil gives the flag that new_matcher takes as its
 * case rule.
 */
#include "zand-editor/find/search_matcher.h"
#include "zand-navigation/definition_matcher.h"
#include "zand-syntax/language.h"

#include <gtest/gtest.h>

using namespace zand::navigation;
using namespace zand::editor;
using zand::syntax::Language;

namespace {

// One row of the table: the first four fields are the input of new_matcher and match_line, and an
// empty expected means that the line must not count as a definition.
struct DefinitionCase {
    std::string_view word;
    std::string_view line;
    bool indented_alternative;
    bool case_insensitive;
    std::optional<DefinitionHit> expected;
};

constexpr auto DECL = DefinitionKind::Declaration;
constexpr auto BIND = DefinitionKind::Binding;
constexpr auto ASSIGN = DefinitionKind::Assignment;

// A hit's column is where the name starts, not the declaration, counted from zero. In the SQL row
// the text up to the space after EXISTS takes 27 chars and the schema with its dot 7 more, so the
// name is at 34. The last value of a hit is true only in the row where the indented alternative is
// on and the assignment is indented.
TEST(DefinitionMatcher, LinesAsTable) {
    const DefinitionCase cases[] = {
        {"foo", "fn foo() {}", false, false, DefinitionHit{3, DECL, false}},
        {"foo", "def foo(x):", false, false, DefinitionHit{4, DECL, false}},
        {"Foo", "class Foo:", false, false, DefinitionHit{6, DECL, false}},
        {"Foo", "struct Foo {", false, false, DefinitionHit{7, DECL, false}},
        // The C-style head (from the line start) wins over the later keyword.
        {"foo", "local function foo()", false, false, DefinitionHit{15, DECL, false}},
        {"foo", "let mut foo = 1", false, false, DefinitionHit{8, BIND, false}},
        // Alternative 9 matches, the keyword rule refuses it.
        {"foo", "return foo(x)", false, false, std::nullopt},
        {"foo", "int foo(int x) {", false, false, DefinitionHit{4, DECL, false}},
        {"foo", "foo = 1", false, false, DefinitionHit{0, ASSIGN, false}},
        {"foo", "foo == 1", false, false, std::nullopt},
        {"foo", "    foo = 1", false, false, std::nullopt},
        {"foo", "    foo = 1", true, false, DefinitionHit{4, ASSIGN, true}},
        {"foo", "def foo?", false, false, std::nullopt},
        {"foo", "def foo-bar", false, false, std::nullopt},
        {"foo?", "def foo?", false, false, DefinitionHit{4, DECL, false}},
        {"method", "obj.method = function(", false, false, DefinitionHit{4, DECL, false}},
        {"b", "void A::b(int x)", false, false, DefinitionHit{8, DECL, false}},
        {"Foo", "function foo(", false, true, DefinitionHit{9, DECL, false}},
        {"Foo", "function foo(", false, false, std::nullopt},
        {"users", "CREATE TABLE IF NOT EXISTS schema.users (", false, false, DefinitionHit{34, DECL, false}},
        {"foo", "foo = 1\r\n", false, false, DefinitionHit{0, ASSIGN, false}},
        {"foo", "def foo(x):\r\n", false, false, DefinitionHit{4, DECL, false}},
        // The word is escaped: a meta char in it is literal.
        {"a.b", "def axb():", false, false, std::nullopt},
        {"a+b", "a+b = 1", false, false, DefinitionHit{0, ASSIGN, false}},
        // Preceding words: "V" passes, an empty word passes.
        {"foo", "Map<K,V> foo(int x)", false, false, DefinitionHit{9, DECL, false}},
        // Columns count chars, not bytes.
        {"foo", "fn  foo() {} // é", false, false, DefinitionHit{4, DECL, false}},
        {"naïve", "let naïve = 1", false, false, DefinitionHit{4, BIND, false}},
    };
    for (const DefinitionCase& c : cases) {
        SCOPED_TRACE(std::string(c.word) + " in '" + std::string(c.line) + "'");
        // The word and both flags go into the compiled pattern, so each row needs a matcher of its
        // own.
        auto matcher = DefinitionMatcher::new_matcher(c.word, c.indented_alternative, c.case_insensitive);
        ASSERT_TRUE(matcher);
        EXPECT_EQ(matcher->match_line(c.line), c.expected);
    }
}

// Whitespace makes a word unusable beyond ASCII too, as the no-break space U+00A0 and the
// ideographic space U+3000 show. The literal with byte FF is written in two parts because a hex
// escape takes in every hex digit after it, and the letter b is one.
TEST(DefinitionMatcher, RefusedWords) {
    for (std::string_view word : {"", "foo bar", "a\tb", "x\u00a0y", "a\u3000b"})
        EXPECT_FALSE(DefinitionMatcher::new_matcher(word, true, false)) << word;
    // A pattern the engine refuses (the word is not UTF-8) gives no matcher either.
    EXPECT_FALSE(DefinitionMatcher::new_matcher("a\xff" "b", true, false));
    // Every meta char is escaped: such words compile and match only themselves.
    for (std::string_view word : {"a(b", "x[1]", "a|b", "$^.*+?{}#-\\"}) {
        auto matcher = DefinitionMatcher::new_matcher(word, true, false);
        ASSERT_TRUE(matcher) << word;
        // Unescaped, x[1] would be a char class that matches x1, and a|b would split the pattern
        // into two alternatives, so finding the word as written shows that the escaping holds.
        EXPECT_TRUE(matcher->match_line("let " + std::string(word) + " = 1")) << word;
    }
}

TEST(DefinitionMatcher, FragmentsAndGroups) {
    auto fragments = DefinitionPatterns::fragments("foo", false);
    // Fatal, because the checks below index the fragments up to 17.
    ASSERT_EQ(fragments.size(), 19u);
    EXPECT_EQ(DefinitionPatterns::fragments("foo", true).size(), 20u);
    for (const DefinitionFragment& f : fragments)
        EXPECT_NE(f.text.find("(?P<NAME>foo"), std::string::npos) << f.text;
    // These fragments carry the rule that refuses a hit behind a keyword: without it "return
    // foo(x)" would pass as a C-style function head with return as its type.
    EXPECT_TRUE(fragments[9].reject_after_keyword);
    EXPECT_TRUE(fragments[17].reject_after_keyword);
    EXPECT_EQ(fragments[16].kind, DefinitionKind::Binding);

    // Each fragment has a group called NAME, so plain joining would repeat that name 19 times. The
    // joined pattern numbers the groups by fragment index instead, k0 to k18, which also tells
    // which fragment matched. The true asks for case-insensitive matching, seen as the (?i) in
    // front.
    std::string joined = join_definition_fragments(fragments, true);
    EXPECT_TRUE(joined.starts_with("(?i)"));
    EXPECT_NE(joined.find("(?P<k0>"), std::string::npos);
    EXPECT_NE(joined.find("(?P<k18>"), std::string::npos);
    EXPECT_EQ(joined.find("(?P<NAME>"), std::string::npos);
    EXPECT_EQ(joined.find("(?P<k19>"), std::string::npos);

    // Inside a matcher a fragment's text is no longer its pattern but the name of its group. The
    // indented alternative is on here, so there are 20 fragments and the last one is k19.
    auto matcher = DefinitionMatcher::new_matcher("foo", true, false);
    ASSERT_TRUE(matcher);
    EXPECT_EQ(matcher->fragments[0].text, "k0");
    EXPECT_EQ(matcher->fragments[19].text, "k19");
}

TEST(DefinitionMatcher, JoinedPatternIsAPlainSearchQuery) {
    // What the project search receives for go to definition.
    std::string joined = join_definition_fragments(DefinitionPatterns::fragments("handler", false), false);
    auto matcher = build_search_regex(FindQuery{joined, true, false, true});
    ASSERT_TRUE(matcher) << matcher.error().text();
    // The joined pattern must stay within what the plain engine supports; a construct that needs
    // another engine, added to any fragment, would fail here.
    EXPECT_EQ(matcher->engine(), MatcherEngine::Plain);
    EXPECT_TRUE(matcher->find_at("const handler = async (req) => {", 0).status == FindStatus::Found);
}

TEST(DefinitionMatcher, CaseRuleOfTheLanguage) {
    const Language& php = *Language::by_name("php");
    const Language& python = *Language::by_name("python");
    // In PHP the answer depends on the word: a leading $ makes it false, while a bare name and
    // even the empty word give true. Python gives false for a bare name as well, so its words keep
    // their case.
    EXPECT_TRUE(php.word_lacks_sigil("Foo"));
    EXPECT_FALSE(php.word_lacks_sigil("$foo"));
    EXPECT_TRUE(php.word_lacks_sigil(""));
    EXPECT_FALSE(python.word_lacks_sigil("Foo"));
    for (std::string_view id : {"powershell", "batch", "cmake", "sql"})
        EXPECT_TRUE(Language::by_name(id)->word_lacks_sigil("name")) << id;

    // "$foo" is sought exactly in PHP.
    auto exact = DefinitionMatcher::new_matcher("$foo", false, php.word_lacks_sigil("$foo"));
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->match_line("$foo = 1"), (DefinitionHit{0, DefinitionKind::Assignment, false}));
    // The flag was false for this word, so a variable that differs only in case is another one.
    EXPECT_FALSE(exact->match_line("$FOO = 1"));
}

} // namespace
