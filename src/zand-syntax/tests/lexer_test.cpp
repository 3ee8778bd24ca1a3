/*
 * Holds the lexer to exact results for short snippets in many languages, then to its limits, its
 * line states and their one-byte form. Most cases are table rows run by expect_lexed, which feeds
 * the end state of one line into the next and compares the shown tokens and the low byte of the
 * last state, the state's kind. The other tests build lines or pass a previous state themselves,
 * and several compare the whole state word, parameters above the low byte included. Text that
 * yields no token is not shown, so an empty expectation means that nothing was coloured.
 */
#include "lex_test_util.h"

#include "zand-platform/hash.h"
#include "zand-syntax/lex_state.h"
#include "zand-syntax/lex_state_cache.h"

#include <gtest/gtest.h>

namespace zand::syntax::test {
namespace {

// Many rows pair a rule with a near miss that must stay plain. In JavaScript a slash after
// `return` or after `if (x)` starts a regex, while the slashes in `x = a / b / c` and after the
// call `f(x)` are divisions. In C, `foo (x)` is a call but `foo` with the parenthesis on the next
// line is not, which leaves just the " | " joining two empty lines.
TEST(Lexer, GenericTokenRules) {
    expect_lexed({
        {"rust", "#[derive(Debug)]", "Annotation(#[derive) Type(Debug)", 0},
        {"rust", "let v = vec![1];", "Keyword(let) Call(vec) Number(1)", 0},
        {"c", "  #include <x.h>", "Annotation(#include <x.h>)", 0},
        {"c", "#", "Annotation(#)", 0},
        {"swift", "#\"raw\"#", "String(#\"raw\"#)", 0},
        {"javascript", "x = a / b / c", "", 0},
        {"javascript", "return /ab+c/gi.test(s)", "Keyword(return) String(/ab+c/gi) Call(test)", 0},
        {"javascript", "if (x) /re/.test(y)", "Keyword(if) String(/re/) Call(test)", 0},
        {"javascript", "f(x) / 2 / y", "Call(f) Number(2)", 0},
        {"javascript", "s = /[/]x/", "String(/[/]x/)", 0},
        {"javascript", "/[ x; return /re/", "Keyword(return) String(/re/)", 0},
        {"c", "0x1F 1_000 3.14", "Number(0x1F) Number(1_000) Number(3.14)", 0},
        {"c", "v 1.2.3 a1", "", 0},
        {"c", "1e-5", "Number(1e) Number(5)", 0},
        {"php", "FUNCTION f()", "Keyword(FUNCTION) Call(f)", 0},
        {"c", "NULL Foo", "Builtin(NULL)", 0},
        {"c", "foo (x)", "Call(foo)", 0},
        {"c", "foo\n(x)", " | ", 0},
        {"python", "MAX_SIZE = Point()", "Type(Point)", 0},
        {"ruby", "a ? b :c", "Variable(:c)", 0},
        {"ruby", "A::B", "", 0},
        {"ruby", "x.send(:<=>)", "Call(send) Variable(:<=>)", 0},
        {"ruby", "@name = $stdout", "Variable(@name) Variable($stdout)", 0},
        {"makefile", "\t$(CC) $(wildcard *.c) $@", "Variable($(CC)) Call($(wildcard) Variable($@)", 0},
        {"toml", "key = 1", "Key(key) Number(1)", 0},
        {"toml", "[server.a]", "Heading([server.a])", 0},
        {"toml", "[[bin]] # x", "Heading([[bin]]) Comment(# x)", 0},
        {"toml", "[x] y", "", 0},
        {"yaml", "- name: x", "Key(name)", 0},
        {"yaml", "url: http://x", "Key(url)", 0},
        {"yaml", "a:b", "", 0},
        {"yaml", "\"q\": 1", "Key(\"q\") Number(1)", 0},
        {"diff", "--- a/f", "Keyword(--- a/f)", 0},
        {"diff", "-x", "Removed(-x)", 0},
        {"diff", "+y", "Added(+y)", 0},
        {"diff", "@@ -1 +1 @@", "Call(@@ -1 +1 @@)", 0},
        {"diff", "\\ No newline", "Comment(\\ No newline)", 0},
        {"rust", "let c = 'a'; let e = '\\n'; fn f<'a>()",
         "Keyword(let) String('a') Keyword(let) String('\\n') Keyword(fn)", 0},
        {"rust", "'\\''", "String('\\'')", 0},
        {"haskell", "x' = y'", "", 0},
        {"java", "@Override void f()", "Annotation(@Override) Keyword(void) Call(f)", 0},
        {"latex", "\\section{A} $x$", "Keyword(\\section) String($x$)", 0},
        {"shell", "echo $HOME ${x:-y} $1", "Builtin(echo) Variable($HOME) Variable(${x:-y}) Variable($1)", 0},
        {"shell", "a\\$b", "", 0},
        {"batch", "echo %PATH% %%i %1 !v!",
         "Builtin(echo) Variable(%PATH%) Variable(%%i) Variable(%1) Variable(!v!)", 0},
        {"powershell", "$env:PATH", "Variable($env:PATH)", 0},
        {"perl", "$ENV{HOME}", "Variable($ENV{HOME})", 0},
    });
}

TEST(Lexer, KeywordsNeedAtMost24AsciiChars) {
    // A 25-char word is never looked up; a capitalised one still is a type.
    LineResult r = lex_shown(lang("python"), "Abcdefghijklmnopqrstuvwxy", 0);
    // Both words are 25 letters long, a to y here and d to z plus ab below, so the capital is what
    // separates a type from plain text.
    EXPECT_EQ(r.shown, "Type(Abcdefghijklmnopqrstuvwxy)");
    EXPECT_EQ(lex_shown(lang("python"), "defghijklmnopqrstuvwxyzab", 0).shown, "");
}

TEST(Lexer, StringsAndComments) {
    expect_lexed({
        {"rust", "/* a /* b */ c */ d", "Comment(/* a /* b */ c */)", 0},
        {"c", "/* a /* b */ c */ d", "Comment(/* a /* b */)", 0},
        {"rust", "/* a /* b */\nc */ d */ e", "Comment(/* a /* b */) | Comment(c */)", 0},
        {"ruby", "=begin\nx\n=end y\nz", "Comment(=begin) | Comment(x) | Comment(=end y) | ", 0},
        {"ruby", " =begin", "Keyword(begin)", 0},
        {"lua", "--[==[ x ]] ]==] y", "Comment(--[==[ x ]] ]==])", 0},
        {"lua", "s = [[a]]", "String([[a]])", 0},
        {"lua", "--[[ a\nb ]] c", "Comment(--[[ a) | Comment(b ]])", 0},
        {"cmake", "#[[ x", "Comment(#[[ x)", 14},
        {"ruby", "%w[a b] %Q{a {b} c}", "String(%w[a b]) String(%Q{a {b} c})", 0},
        {"ruby", "x %(y)", "", 0},
        {"ruby", "%q(a\nb) c", "String(%q(a) | String(b))", 0},
        {"cpp", "R\"xy(a\" b)\")xy\"", "String(R\"xy(a\" b)\")xy\")", 0},
        {"cpp", "auto s = R\"xy(a\nb)\" )xy\"; int",
         "Keyword(auto) String(R\"xy(a) | String(b)\" )xy\") Builtin(int)", 0},
        {"cpp", "u8R\"(x)\"", "String(u8R\"(x)\")", 0},
        {"python", "f\"a{b}c\"", "String(f\"a{) String(}c\")", 0},
        {"python", "f\"a{x(1)}c\"", "String(f\"a{) Call(x) Number(1) String(}c\")", 0},
        {"python", "f\"{{a}}\"", "String(f\"{{a}}\")", 0},
        {"python", "r\"\\d\\\"\"", "String(r\"\\d\\\"\")", 0},
        {"python", "\"a\\tb\"", "String(\"a) Escape(\\t) String(b\")", 0},
        {"python", "\"\"\"doc\nmore\"\"\" x", "String(\"\"\"doc) | String(more\"\"\")", 0},
        {"python", "'''a", "String('''a)", 3},
        {"javascript", "`a${b}c`", "String(`a${) String(}c`)", 0},
        {"javascript", "`a${f(`x`)}c`", "String(`a${) Call(f) String(`x`) String(}c`)", 0},
        {"javascript", "don't", "", 0},
        {"javascript", "return 'x'", "Keyword(return) String('x')", 0},
        {"javascript", "He said \"hi\"", "Type(He)", 0},
        {"javascript", "`a\nb`", "String(`a) | String(b`)", 0},
        {"json", "{\"a\": 1, \"b\\n\": [\"c\", 2]}",
         "Key(\"a\") Number(1) Key(\"b) Key(\\n) Key(\") String(\"c\") Number(2)", 0},
        {"sql", "SELECT \"a\"\"b\" FROM t", "Keyword(SELECT) Key(\"a\"\"b\") Keyword(FROM)", 0},
        {"csharp", "@\"a\"\"b\"", "String(@\"a\"\"b\")", 0},
        {"csharp", "$\"x{y}\"", "String($\"x{) String(}\")", 0},
        {"kotlin", "\"a $b ${c}\"", "String(\"a ) Variable($b) String( ${) String(}\")", 0},
        {"rust", "\"a\nb\" c", "String(\"a) | String(b\")", 0},
        {"rust", "br##\"a\"#\"##", "String(br##\"a\"#\"##)", 0},
        {"zig", "const s = \\\\ raw \"x", "Keyword(const) String(\\\\ raw \"x)", 0},
        {"shell", "x=\"a $b\"", "String(\"a ) Variable($b) String(\")", 0},
        {"shell", "echo 'a", "Builtin(echo) String('a)", 6},
        {"batch", "REM hi", "Comment(REM hi)", 0},
        {"shell", "a#b # c", "Comment(# c)", 0},
        {"html", "<!-- x", "Comment(<!-- x)", 1},
        {"html", "<!-- x\ny --> <b>", "Comment(<!-- x) | Comment(y -->) Tag(b)", 0},
    });
}

TEST(Lexer, InterpolationDepthLimit) {
    // Strings nested n deep whose innermost one interpolates a number: the
    // ninth level of interpolation is text.
    auto nested = [](int n) {
        // nested(1) gives `f"{f"{1}"}"`: each round adds one opener here and one closer below, so
        // the line is always balanced and only the depth varies.
        std::string line = "f\"";
        for (int i = 0; i < n; ++i)
            line += "{f\"";
        line += "{1}";
        for (int i = 0; i < n; ++i)
            line += "\"}";
        return line + "\"";
    };
    // The braces around the 1 are a level of their own, so nested(7) has 8 levels and still yields
    // the number, while nested(8) has 9 and does not.
    EXPECT_NE(lex_shown(lang("python"), nested(7), 0).shown.find("Number(1)"), std::string::npos);
    EXPECT_EQ(lex_shown(lang("python"), nested(8), 0).shown.find("Number(1)"), std::string::npos);
}

TEST(Lexer, UnclosedNestedInterpolationsStayLinear) {
    // Each opener's code fails to close and is retried at every nesting
    // level; a work budget per line turns later openers into text.
    std::string line;
    // The line has 400 openers of 3 chars, 1,200 in all, so lex_linear allows 40 * 1,200 + 8,192 =
    // 56,192 steps for each counter.
    for (int i = 0; i < 400; ++i)
        line += "f\"{";
    LineResult r = lex_linear(lang("python"), line, 0);
    // Although none of the strings or interpolations closes, nothing may stay open for the next
    // line.
    EXPECT_EQ(r.end, 0u);
    std::string tpl;
    for (int i = 0; i < 400; ++i)
        tpl += "`${`";
    lex_linear(lang("javascript"), tpl, 0); // finishes, same state without tokens
}

TEST(Lexer, UnclosedScansStayLinear) {
    // Every opener scans to the end of the line and finds no end; past an
    // allowance per line such openers match nothing, alike with and without
    // tokens, and the work counted stays proportional to the line.
    struct Unit {
        const char* lang;
        const char* text;
    };
    // Each unit opens something that needs a closer further on, and repeating it never supplies
    // one.
    for (Unit u : {Unit{"javascript", "/["}, Unit{"javascript", ")/"}, Unit{"shell", "${"}, Unit{"php", "${"},
                   Unit{"perl", "$a{"}, Unit{"makefile", "$(a:"}}) {
        std::string line;
        // All units are ASCII, so bytes equal chars here. With `/[` the line holds 20,000 openers;
        // scanning to the end from each would take about 400 million steps, against a bound of 40
        // * 40,000 + 8,192 = 1,608,192.
        while (line.size() < 40'000)
            line += u.text;
        lex_linear(lang(u.lang), line, 0);
    }
}

// The rows cover how a body is closed. `<<-` accepts a closer behind a tab, but plain `<<EOF`
// takes the indented `  EOF` as body text and stays open with kind 12. A quoted word turns off
// variables in the body, and `1<<2` inside `$((...))` is a shift that opens nothing.
TEST(Lexer, Heredocs) {
    expect_lexed({
        {"shell", "cat <<-EOF\n\tx $y\n\tEOF\nz",
         "Keyword(<<-EOF) | String(\tx ) Variable($y) | Keyword(EOF) | ", 0},
        {"shell", "cat <<EOF\n  EOF", "Keyword(<<EOF) | String(  EOF)", 12},
        {"shell", "cat << 'EOF'\n$x\nEOF", "Keyword(<< 'EOF') | String($x) | Keyword(EOF)", 0},
        {"shell", "echo $((1<<2))", "Builtin(echo) Number(1) Number(2)", 0},
        {"php", "$a = <<<EOT\nx\nEOT;", "Variable($a) Keyword(<<<EOT) | String(x) | Keyword(EOT)", 0},
        {"ruby", "x = <<~EOS\n  a\n  EOS  ", "Keyword(<<~EOS) | String(  a) | Keyword(EOS)", 0},
    });
    // The first heredoc of a line is remembered, a second only coloured.
    LineResult r = lex_shown(lang("shell"), "cat <<A <<B", 0);
    EXPECT_EQ(r.shown, "Keyword(<<A) Keyword(<<B)");
    std::u32string a = U"A";
    // Lexing the line `A` from that state returns to normal, which shows that no wait for `B` was
    // queued behind it.
    EXPECT_EQ(lex_shown(lang("shell"), "A", r.end).end, 0u);
}

// A blank line does not end a block scalar, but a line back at the key's column does, so `next` is
// a key again. The indicator has to stand where the value begins: the `|` after `x` in the last
// row is plain text.
TEST(Lexer, YamlBlockScalars) {
    expect_lexed({
        {"yaml", "key: |\n  text: no key\n\n  more\nnext: 1",
         "Key(key) | String(text: no key) |  | String(more) | Key(next) Number(1)", 0},
        {"yaml", "- a: >-", "Key(a)", 20},
        {"yaml", "- |", "", 20},
        {"yaml", "a: x | # c", "Key(a) Comment(# c)", 0},
    });
    // The parameter is a column: 4 is where the key `a` stands after two spaces and the dash, and
    // 2 is where the dash itself stands when there is no key.
    EXPECT_EQ(lex_text(lang("yaml"), "  - a: |").end, make_state(LexStateKind::BlockScalar, 4));
    EXPECT_EQ(lex_text(lang("yaml"), "  - |").end, make_state(LexStateKind::BlockScalar, 2));
}

TEST(Lexer, OpenConstructsCarryTheirParameters) {
    auto end = [](const char* id, const char* text) { return lex_text(lang(id), text).end; };
    // Folds the 32-bit hash to 16 bits by XORing its halves, as the states are expected to do;
    // 0x12345678 would give 0x5678 ^ 0x1234 = 0x444C.
    auto h16 = [](std::string_view text) {
        uint32_t h = platform::fnv1a32_chars(text);
        return (h & 0xFFFF) ^ (h >> 16);
    };
    // For a block comment, bits 8 and up hold the index of the delimiter pair and bits 16 and up
    // the nesting depth, so two openers of pair 0 give 0x20001.
    EXPECT_EQ(end("rust", "/* /* x"), 1u | (0u << 8) | (2u << 16));
    EXPECT_EQ(end("perl", "=head1 Name"), 1u | (1u << 8) | (1u << 16));
    // The parameter of a long bracket is its number of equals signs, which the closer has to
    // match.
    EXPECT_EQ(end("lua", "--[==[ x"), 14u | (2u << 8));
    EXPECT_EQ(end("lua", "s = [=[ x"), 13u | (1u << 8));
    // The opening bracket itself is stored, with the depth above it: the inner `[` raises the
    // depth to 2, so two closers are needed.
    EXPECT_EQ(end("ruby", "%w[a [b"), 16u | (uint32_t('[') << 8) | (2u << 16));
    EXPECT_EQ(end("cpp", "R\"ab(x"), 11u | (h16("ab") << 16));
    // A heredoc keeps only 14 bits of the word's hash, in bits 16 to 29, to leave room for two
    // flags. Bit 31 is set for both `<<-` and `<<~`, bit 30 only for the quoted word.
    EXPECT_EQ(end("shell", "cat <<-'EOF'"), 12u | ((h16("EOF") & 0x3FFF) << 16) | (1u << 30) | (1u << 31));
    EXPECT_EQ(end("ruby", "x = <<~EOS"), 12u | ((h16("EOS") & 0x3FFF) << 16) | (1u << 31));
    EXPECT_EQ(end("csharp", "@\"x"), 15u | (2u << 8));
    EXPECT_EQ(end("rust", "r#\"x"), 8u);
    EXPECT_EQ(end("html", "<a"), 17u);
    EXPECT_EQ(end("html", "<style>"), 18u);
    EXPECT_EQ(end("html", "<script>"), 18u | (1u << 16));
    // A fence stores the position of its language in bits 8 to 15, and bit 24 tells `~~~` from
    // backticks. A fence without a language stores 255 there, as the next check shows.
    EXPECT_EQ(end("markdown", "~~~rust"),
              10u | (uint32_t(*language_position(lang("rust"))) << 8) | (1u << 24));
    EXPECT_EQ(end("markdown", "```"), 10u | (255u << 8));
}

TEST(Lexer, FencedCodeCarriesOnlyCompactStates) {
    // A block comment nested 7 deep fits the one-byte form inside a fence;
    // 8 deep does not, and the next line starts normal inside the fence.
    const Language& md = lang("markdown");
    LexState fence = lex_shown(md, "```rust", 0).end;
    LexState seven = lex_shown(md, "/* /* /* /* /* /* /*", fence).end;
    // The inner state sits in bits 16 to 23 as its compact byte, here 64 + 8 * 0 + 7 = 71 for pair
    // 0 at depth 7. The language below it is unchanged.
    EXPECT_EQ(seven, fence | ((64u + 7u) << 16));
    EXPECT_EQ(lex_shown(md, "x */ y", seven).shown, "Comment(x */ y)");
    LexState eight = lex_shown(md, "/* /* /* /* /* /* /* /*", fence).end;
    // An inner state that cannot be encoded becomes byte 0, so the result equals the bare fence:
    // the comment is lost but the fence is not.
    EXPECT_EQ(eight, fence);
    EXPECT_EQ(lex_shown(md, "fn x", eight).shown, "Keyword(fn)");
}

TEST(Lexer, LineLimitOfTheStateCache) {
    std::vector<char32_t> scratch;
    // With the two chars of the comment opener this makes 10,000, exactly the limit, which is
    // still lexed.
    std::string line(9'998, 'x');
    line = "/*" + line;
    ASSERT_EQ(line.size(), LEX_LINE_CHAR_LIMIT);
    EXPECT_EQ(lex_line(lang("c"), scratch, line, 0) & 0xFF, 1u);
    // One char more: not lexed, whatever it holds.
    EXPECT_EQ(lex_line(lang("c"), scratch, line + "x", 0), 0u);
    // A line past the limit hands on the state it was given, so a construct open before it is
    // still open after it.
    EXPECT_EQ(lex_line(lang("c"), scratch, line + "x", 5), 5u);
    // Chars, not bytes, count: 10,000 two-byte chars are lexed.
    std::string wide = "/*";
    for (int i = 0; i < 9'998; ++i)
        wide += "é";
    // This line is 2 + 2 * 9,998 = 19,998 bytes but 10,000 chars, so a limit counted in bytes
    // would return 0 here.
    EXPECT_EQ(lex_line(lang("c"), scratch, wide, 0) & 0xFF, 1u);
}

TEST(Lexer, EmptyLinesKeepTheirState) {
    std::vector<char32_t> scratch;
    // An empty line has nothing that could close a construct, so the state passes through instead
    // of being reset.
    EXPECT_EQ(lex_line(lang("rust"), scratch, "", 5), 5u);
    EXPECT_EQ(lex_line(lang("rust"), scratch, "", 0), 0u);
}

TEST(Lexer, StateCacheStartsWithTheStartState) {
    LexStateCache cache = LexStateCache::new_cache(lang("rust"));
    ASSERT_EQ(cache.states.size(), 1u);
    EXPECT_EQ(cache.states[0], 0u);
    EXPECT_TRUE(cache.window.empty());
    EXPECT_TRUE(cache.scratch.empty());
    EXPECT_EQ(cache.window_start, 0u);
    // This compares addresses: the cache has to refer to the same Language object that the lookup
    // returns, not to a copy.
    EXPECT_EQ(cache.language, &lang("rust"));
}

TEST(LexState, CompactStatesRoundTrip) {
    // A state that cannot be carried encodes to 0 and so loses its kind, which makes this false
    // for it.
    auto round_trips = [](LexState s) { return compact_state_decode(compact_state_encode(s)) == s; };
    for (uint32_t pair = 0; pair < 8; ++pair)
        for (uint32_t depth = 1; depth < 8; ++depth) {
            LexState s = 1 | (pair << 8) | (depth << 16);
            EXPECT_TRUE(round_trips(s)) << pair << " " << depth;
            // Pair 3 at depth 5, for example, is 64 + 24 + 5 = 93; the whole range runs from 65 to
            // 127.
            EXPECT_EQ(compact_state_encode(s), 64 + 8 * pair + depth);
        }
    for (uint32_t k : {2, 3, 4, 5, 6, 7, 8, 9, 19}) {
        EXPECT_TRUE(round_trips(k)) << k;
        EXPECT_NE(compact_state_encode(k), 0);
    }
    // Every parameter of both kinds has to survive, so these two alone need 128 distinct bytes,
    // half of all there are.
    for (uint32_t p = 0; p < 64; ++p) {
        EXPECT_TRUE(round_trips(make_state(LexStateKind::LongString, p)));
        EXPECT_TRUE(round_trips(make_state(LexStateKind::LongComment, p)));
    }
    for (uint32_t p = 0; p < 16; ++p) {
        EXPECT_TRUE(round_trips(make_state(LexStateKind::Delimited, p)));
        EXPECT_TRUE(round_trips(make_state(LexStateKind::InTag, p)));
    }
    // Out of range parameters and the kinds that are not carried give 0.
    EXPECT_EQ(compact_state_encode(1 | (8 << 8) | (1 << 16)), 0);
    // Depth has three bits in the byte. Without the range check, depth 8 of pair 1 would give 64 +
    // 8 + 8 = 80, which reads as pair 2.
    EXPECT_EQ(compact_state_encode(1 | (1 << 8) | (8 << 16)), 0);
    EXPECT_EQ(compact_state_encode(make_state(LexStateKind::LongString, 64)), 0);
    EXPECT_EQ(compact_state_encode(make_state(LexStateKind::Delimited, 16)), 0);
    EXPECT_EQ(compact_state_encode(make_state(LexStateKind::InTag, 16)), 0);
    for (uint32_t k : {0, 10, 11, 12, 16, 18, 20})
        EXPECT_EQ(compact_state_encode(k | (3 << 8) | (1 << 16)), 0) << k;
    // Every byte decodes to a state that encodes back to itself or to 0.
    for (int c = 0; c < 256; ++c) {
        // This goes the other way, from byte to state and back, so it also covers bytes that
        // encoding never produces. Byte 72, pair 1 with depth 0, comes back as 73.
        uint8_t back = compact_state_encode(compact_state_decode(uint8_t(c)));
        bool unused = (c >= 10 && c < 16) || (c >= 48 && c < 64);
        if (unused)
            EXPECT_EQ(back, 0) << c;
        else if (c >= 64 && c < 128 && (c & 7) == 0)
            EXPECT_EQ(back, c + 1) << c; // depth 0 reads as 1
        else
            EXPECT_EQ(back, c) << c;
    }
}

} // namespace
} // namespace zand::syntax::test
