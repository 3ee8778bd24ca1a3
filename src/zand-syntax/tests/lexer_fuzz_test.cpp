// A bounded random walk over every language, random lines and the states the
// lexers produce: no crash, tokens inside the line, in order and disjoint,
// and the same end state with and without tokens.

#include "lex_test_util.h"

#include "zand-platform/utf8.h"
#include "zand-syntax/language.h"
#include "zand-syntax/lex_state.h"
#include "zand-syntax/lexer.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace zand::syntax::test {
namespace {

// Lines that open and close the constructs of many languages.
constexpr const char* SEEDS[] = {
    "/* open",
    "close */ x",
    "/* a /* b */",
    "\"\"\"doc",
    "'''doc",
    "`tpl ${a + `b ${c}`}",
    "\"multi",
    "'multi",
    "r#\"raw",
    "r##\"raw\"#",
    "R\"d(raw",
    ")d\" done",
    "cat <<-EOF",
    "\tEOF",
    "x <<~EOS",
    "EOS",
    "$a = <<<EOT",
    "EOT;",
    "--[==[ long",
    "]==]",
    "s = [[a",
    "]]",
    "#[[ c",
    "%w[a b",
    "%Q{a {b}",
    "}",
    "```python",
    "```",
    "~~~rust",
    "~~~",
    "<script>let a = `",
    "</script>",
    "<style>a { color:",
    "</style>",
    "<div class=\"a",
    "<a",
    "href=x>",
    "<!-- c",
    "-->",
    "<![CDATA[ x",
    "]]>",
    "key: |",
    "  - a: >-",
    "  body",
    "@\"verbatim",
    "$@\"x{y}",
    "''nix ${x}",
    "=begin",
    "=end",
    "=pod",
    "=cut",
    "font-family: a,",
    "b, c;",
    "a:hover { x: y }",
    "f\"a{b[\"c\"]}d\"",
    "\"a $b ${c} $(d)\"",
    "%PATH% !x!",
    "$(wildcard *.c)",
    "#include <x.h>",
    "#[derive(Debug)]",
    "return /a[/]b/gi",
    "if (x) /re/.test(y)",
    "0x1F 1_000 3.14 1.2.3",
    "'\\'' 'a' '\\u{1F600}'",
    "a ? b :c :<=> A::B",
    "| a | b |",
    "|---|:-:|",
    "> # h",
    "- [x] t",
    "**b** *i* _u_ ~~s~~",
    "[t](u) ![i](p) <http://x> www.x.y.",
    "\\section{x} $m$ \\[ y",
    "+++ a",
    "@@ -1 +1 @@",
    "[server.a] # c",
    "\"q\": [1, \"s\"]",
    "SELECT \"a\"\"b\" FROM `t`",
    "\\\\ zig line",
    "\"\\(x)\" #\"s\"#",
};

std::string random_line(std::mt19937& rng) {
    static constexpr std::string_view ALPHABET = "\"'`/*#-<>[]{}()=|$%@!:;,.\\~_&?^+ \tabcEOFxyz019\xc3\xa9";
    std::uniform_int_distribution<int> kind(0, 9);
    std::string s;
    switch (kind(rng)) {
    case 0: { // random bytes, invalid UTF-8 included
        std::uniform_int_distribution<int> len(0, 40), byte(0, 255);
        for (int i = len(rng); i > 0; --i)
            s += char(byte(rng));
        return s;
    }
    case 1:
    case 2:
    case 3: { // seeds glued together
        std::uniform_int_distribution<size_t> pick(0, std::size(SEEDS) - 1);
        std::uniform_int_distribution<int> count(1, 3);
        for (int i = count(rng); i > 0; --i)
            s += SEEDS[pick(rng)];
        return s;
    }
    default: { // punctuation-heavy text
        std::uniform_int_distribution<int> len(0, 60);
        std::uniform_int_distribution<size_t> ch(0, ALPHABET.size() - 1);
        for (int i = len(rng); i > 0; --i)
            s += ALPHABET[ch(rng)];
        return s;
    }
    }
}

void check_line(const Language& lang, const std::u32string& chars, LexState prev,
                std::vector<Token>& tokens) {
    tokens.clear();
    LexContext ctx(chars, lang, &tokens);
    LexState end = lex_chars(ctx, prev);
    LexContext dry(chars, lang);
    ASSERT_EQ(lex_chars(dry, prev), end) << lang.id << " state " << prev;
    if ((end & 0xFF) == 0) {
        ASSERT_EQ(end, 0u) << lang.id << " state " << prev;
    }
    uint64_t last_end = 0;
    for (const Token& t : tokens) {
        ASSERT_LT(t.start, t.end) << lang.id;
        ASSERT_LE(t.end, chars.size()) << lang.id;
        ASSERT_GE(t.start, last_end) << lang.id << " tokens overlap or are out of order, state " << prev
                                     << ": " << platform::u32_to_utf8(chars);
        ASSERT_LE(size_t(t.kind), 19u);
        last_end = t.end;
    }
}

TEST(LexerFuzz, RandomLinesAndStatesOverAllLanguages) {
    std::mt19937 rng(20261213);
    std::vector<const Language*> langs;
    for (const Language& l : LANGUAGES)
        langs.push_back(&l);
    langs.push_back(&PLAIN_TEXT);

    // States the lexers produce: end states of the seeds and of random text
    // in every language, and every compact state decoded.
    std::set<LexState> found;
    std::vector<Token> tokens;
    for (const Language* l : langs) {
        LexState s = 0;
        for (const char* seed : SEEDS) {
            std::u32string chars = platform::utf8_to_u32(seed);
            LexContext ctx(chars, *l, nullptr);
            s = lex_chars(ctx, s);
            found.insert(s);
        }
        for (int i = 0; i < 40; ++i) {
            std::u32string chars = platform::utf8_to_u32(random_line(rng));
            LexContext ctx(chars, *l, nullptr);
            s = lex_chars(ctx, s);
            found.insert(s);
        }
    }
    for (int c = 0; c < 256; ++c)
        found.insert(compact_state_decode(uint8_t(c)));
    std::vector<LexState> states(found.begin(), found.end());

    std::uniform_int_distribution<size_t> pick_lang(0, langs.size() - 1), pick_state(0, states.size() - 1);
    for (int round = 0; round < 50'000; ++round) {
        const Language& l = *langs[pick_lang(rng)];
        std::u32string chars = platform::utf8_to_u32(random_line(rng));
        check_line(l, chars, states[pick_state(rng)], tokens);
        if (HasFatalFailure()) return;
    }
}

std::string repeated(std::string_view unit, size_t count) {
    std::string s;
    for (size_t i = 0; i < count; ++i)
        s += unit;
    return s;
}

// Lines of openers whose closer never comes: each would read the rest of the
// line, so they draw on the per-line look-ahead or interpolation allowance;
// the tokens before them are still found, and the work counted stays
// proportional to the line.
TEST(LexerFuzz, LongLinesOfUnclosedOpeners) {
    struct Case {
        const char* lang;
        std::string line;
        const char* first; // the first token, as shown
    };
    const Case cases[] = {
        {"markdown", "*a* " + repeated("[a *b <c ", 4000), "Emphasis(*a*)"},
        {"markdown", "`a` " + repeated("``x ", 6000), "String(`a`)"},
        {"css", "a {} " + repeated("}[", 8000), "Tag(a)"},
        {"rust", "\"\\u{1F600}\" " + repeated("\"\\u{\" ", 4000), "String(\") Escape(\\u{1F600}) String(\")"},
        {"shell", "x=$HOME " + repeated("((<<'a <<x ", 3000), "Variable($HOME)"},
        // Interpolations that never close, nested in strings that never close.
        {"kotlin", "\"$a\" " + repeated("\"${", 500), "String(\") Variable($a) String(\")"},
    };
    for (const Case& c : cases) {
        LineResult r = lex_linear(lang(c.lang), c.line, 0);
        EXPECT_EQ(r.shown.substr(0, std::string_view(c.first).size()), c.first) << c.lang;
    }
}

} // namespace
} // namespace zand::syntax::test
