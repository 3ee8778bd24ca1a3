// Markdown, markup and style sheets: the lexers that embed other languages or
// layer a mode over the generic rules.

#include "lex_test_util.h"

#include "zand-syntax/lex_state.h"

#include <gtest/gtest.h>

namespace zand::syntax::test {
namespace {

// For a fence the state parameter is the position of the embedded language in the language list,
// or 255 when there is none.
uint32_t fence_language(LexState s) {
    return state_param(s);
}

// The language comes from the first word after the fence, through aliases such as js and rs, in
// either case, and also from the "{.rust}" form. An unknown word still opens a fence, just without
// a language.
TEST(MarkdownLexer, FencesPickTheirLanguage) {
    struct FenceCase {
        const char* open;
        const char* id; // nullptr: no language
    };
    for (FenceCase c : std::initializer_list<FenceCase>{
             {"```python", "python"},
             {"```js title", "javascript"},
             {"``` {.rust}", "rust"},
             {"~~~ golang", "go"},
             {"```PY", "python"},
             {"```rs", "rust"},
             {"```foo", nullptr},
             {"```", nullptr},
             {"```txt", nullptr},
         }) {
        // Starting from state 0 with one line leaves the fence open, so the end state shows which
        // language was picked.
        LineResult r = lex_shown(lang("markdown"), c.open, 0);
        ASSERT_EQ(state_kind(r.end), LexStateKind::Fence) << c.open;
        uint32_t want = c.id ? *language_position(lang(c.id)) : 255;
        EXPECT_EQ(fence_language(r.end), want) << c.open;
    }
}

TEST(MarkdownLexer, Fences) {
    // The rows fix what closes a fence: "```" does not end one opened with "~~~", but the longer
    // "~~~~" does. A further backtick after the opening run makes the line inline code. A bare
    // "```" ends the fence even inside an open Python string, and the string is dropped with it,
    // so the last line is ordinary Markdown.
    expect_lexed({
        {"markdown", "```python\ndef f(): pass\n```",
         "String(```python) | Keyword(def) Call(f) Keyword(pass) | String(```)", 0},
        {"markdown", "```foo\nx = 1\n```", "String(```foo) | String(x = 1) | String(```)", 0},
        {"markdown", "~~~\na\n```\n~~~~", "String(~~~) | String(a) | String(```) | String(~~~~)", 0},
        {"markdown", "```a`b", "String(`a`)", 0},
        {"markdown", "```python\nx = \"\"\"a\n```\nb\"\"\"",
         "String(```python) | String(\"\"\"a) | String(```) | ", 0},
        // A triple-quoted string stays open over fence lines.
        {"markdown", "```python\n\"\"\"a\n``` not a close\nb\"\"\" if",
         "String(```python) | String(\"\"\"a) | String(``` not a close) | String(b\"\"\") Keyword(if)", 10},
    });
    // The embedded state rides in the fence state: compact 3 for a """ string.
    LineResult open = lex_text(lang("markdown"), "```python\ns = \"\"\"a");
    // Bits 16 to 23 of a fence state hold the embedded language's state in compact form; 0 there
    // means that the next line starts afresh.
    EXPECT_EQ((open.end >> 16) & 0xFF, 3u);
    // A heredoc is not carried inside a fence.
    LineResult heredoc = lex_text(lang("markdown"), "```sh\ncat <<EOF");
    EXPECT_EQ((heredoc.end >> 16) & 0xFF, 0u);
}

TEST(MarkdownLexer, NestedCommentDepthInFences) {
    // Opens depth comments without closing any and puts x on the next line. Whether x is coloured
    // as a comment tells if the depth survived the line break.
    auto depth_line = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i)
            s += "/* ";
        return "```rust\n" + s + "\nx";
    };
    // Seven deep is carried; eight deep is lost at the end of the line.
    EXPECT_EQ(lex_text(lang("markdown"), depth_line(7)).shown,
              "String(```rust) | Comment(/* /* /* /* /* /* /* ) | Comment(x)");
    EXPECT_EQ(lex_text(lang("markdown"), depth_line(8)).shown,
              "String(```rust) | Comment(/* /* /* /* /* /* /* /* ) | ");
}

TEST(MarkdownLexer, BlockStartsAndInline) {
    // Several rows are near misses that must stay plain text: seven "#" or no blank after "#" make
    // no heading, "1.5" is no list marker, underscores inside a word are no emphasis, and "** x"
    // opens nothing. The full stop after a bare link is not part of it.
    expect_lexed({
        {"markdown", "# Title *x*", "Heading(# Title *x*)", 0},
        {"markdown", "####### x", "", 0},
        {"markdown", "#x", "", 0},
        {"markdown", "> # x", "Keyword(>) Heading(# x)", 0},
        {"markdown", "> > quote", "Keyword(>) Keyword(>)", 0},
        {"markdown", "===", "Heading(===)", 0},
        {"markdown", "snake_case_name", "", 0},
        {"markdown", "**bold** and *it*", "Strong(**bold**) Emphasis(*it*)", 0},
        {"markdown", "** x", "", 0},
        {"markdown", "~~gone~~ _a_", "Emphasis(~~gone~~) Emphasis(_a_)", 0},
        {"markdown", "1. item", "Keyword(1.)", 0},
        {"markdown", "10) item", "Keyword(10))", 0},
        {"markdown", "- [x] done", "Keyword(-) Keyword([x])", 0},
        {"markdown", "1.5 apples", "", 0},
        {"markdown", "* * *", "Keyword(* * *)", 0},
        {"markdown", "| a | b |", "Keyword(|) Keyword(|) Keyword(|)", 0},
        {"markdown", "|---|:--:|", "Keyword(|---|:--:|)", 0},
        {"markdown", "<https://x.org> <a@b.c> <b> <a href=x>",
         "Link(<https://x.org>) Link(<a@b.c>) Tag(<b>) Tag(<a href=x>)", 0},
        {"markdown", "see https://x.org/a.", "Link(https://x.org/a)", 0},
        {"markdown", "[text](http://u) ![img](p.png) [r][1]",
         "Link([text]) String((http://u)) Link(![img]) String((p.png)) Link([r]) String([1])", 0},
        {"markdown", "[id]: http://x \"t\"", "Link([id]) String(http://x)", 0},
        {"markdown", "use `a` and ``b`c``", "String(`a`) String(``b`c``)", 0},
        // An unclosed run leaves its first backtick as text: the longest tail
        // of the run that has a closing run opens the span.
        {"markdown", "``a`", "String(`a`)", 0},
        {"markdown", "````x``", "String(``x``)", 0},
        {"markdown", "``` `` ` x", "String(`` ``)", 0},
        {"markdown", "a ```` x", "", 0},
        {"markdown", "\\*not\\*", "", 0},
        {"markdown", "<!-- note", "Comment(<!-- note)", 1},
    });
}

TEST(MarkupLexer, TagsAttributesAndReferences) {
    // Names are coloured without their angle brackets. "&amp" without a semicolon and "<" not
    // directly followed by a name stay text. An attribute value in braces gets no token. Tags,
    // comments and CDATA sections may all continue on the next line, and normal lexing takes over
    // right behind their end.
    expect_lexed({
        {"html", "<div class=\"a\" id=x>", "Tag(div) Attribute(class) String(\"a\") Attribute(id) String(x)",
         0},
        {"html", "<!DOCTYPE html>", "Annotation(!DOCTYPE) Attribute(html)", 0},
        {"xml", "<?xml version=\"1.0\"?><a/>", "Annotation(?xml) Attribute(version) String(\"1.0\") Tag(a)",
         0},
        {"html", "&amp; &#39; & x &amp", "Escape(&amp;) Escape(&#39;)", 0},
        {"html", "</div>", "Tag(div)", 0},
        {"html", "<a\nhref=x>", "Tag(a) | Attribute(href) String(x)", 0},
        {"html", "<a title='x", "Tag(a) Attribute(title) String('x)", 17},
        {"vue", "<p :v=\"a\" @click={f(x)}>", "Tag(p) Attribute(:v) String(\"a\") Attribute(@click)", 0},
        {"xml", "<![CDATA[ a\nb ]]> <c>", "String(<![CDATA[ a) | String(b ]]>) Tag(c)", 0},
        {"html", "<!-- x\ny --> <b>", "Comment(<!-- x) | Comment(y -->) Tag(b)", 0},
        {"html", "<1> < a", "", 0},
    });
}

TEST(MarkupLexer, ScriptAndStyleAreEmbedded) {
    // HTML recognises script in either case, while XML has no embedding, so "let" stays uncoloured
    // there. A template string keeps its state across lines of the script. The last row splits the
    // opening tag over two lines: the script begins after ">" on the second one, so the pending
    // script must survive the break.
    expect_lexed({
        {"html", "<script>let a = 1</script>", "Tag(script) Keyword(let) Number(1) Tag(script)", 0},
        {"html", "<SCRIPT>let a</SCRIPT>", "Tag(SCRIPT) Keyword(let) Tag(SCRIPT)", 0},
        {"xml", "<SCRIPT>let a</SCRIPT>", "Tag(SCRIPT) Tag(SCRIPT)", 0},
        {"html", "<script>\nconst x = `a\nb`;\n</script>",
         "Tag(script) | Keyword(const) String(`a) | String(b`) | Tag(script)", 0},
        {"html", "<style>\na { color: #fff; }\n</style>",
         "Tag(style) | Tag(a) Key(color) Number(#fff) | Tag(style)", 0},
        {"html", "<script src=x>", "Tag(script) Attribute(src) String(x)", 18},
        {"html", "<script type=\"m\"\n>let", "Tag(script) Attribute(type) String(\"m\") | Keyword(let)", 18},
    });
    // Script state rides in the embedded state with the script bit.
    LineResult r = lex_text(lang("html"), "<script>/* open");
    EXPECT_EQ(state_kind(r.end), LexStateKind::Embedded);
    // Bit 16 tells a script from other embedded content, and the parameter holds the script
    // lexer's own state in compact form, here that of an open block comment.
    EXPECT_TRUE(r.end & (1u << 16));
    EXPECT_EQ(compact_state_decode(uint8_t(state_param(r.end))) & 0xFF, 1u);
    // Feeding the end state into a second line checks the round trip: the comment has to end
    // first, then script rules apply again, and the closing tag is still found.
    EXPECT_EQ(lex_shown(lang("html"), "*/ let</script>", r.end).shown,
              "Comment(*/) Keyword(let) Tag(script)");
}

TEST(StyleLexer, SelectorsDeclarationsAndValues) {
    // After "margin: 0 auto;" the semicolon allows a new property name, so color on the same line
    // is a key. With no semicolon after red the value stays open, hence the nonzero last field. In
    // the font-family row the open value carries over, so b is not taken for a selector or a
    // property. A line starting with "@" clears both flags, which is why max-width in the media
    // query is no key.
    expect_lexed({
        {"css", "a.b:hover > #c, d {", "Tag(a) Attribute(.b) Builtin(:hover) Attribute(#c) Tag(d)", 0},
        {"css", "  color: #fff;", "Key(color) Number(#fff)", 0},
        {"css", "  color: #ffff8;", "Key(color)", 0},
        {"css", "  color: #abcdef;", "Key(color) Number(#abcdef)", 0},
        {"css", "  margin: 0 auto; color: red", "Key(margin) Number(0) Key(color)", 19},
        {"css", "font-family: a,\nb, c;", "Key(font-family) | ", 0},
        {"scss", "&:hover {", "Keyword(&) Builtin(:hover)", 0},
        {"css", "@media (max-width: 600px) {", "Annotation(@media) Number(600px)", 0},
        {"css", "a {\n  -webkit-box-shadow: none;\n}", "Tag(a) | Key(-webkit-box-shadow) | ", 0},
        {"scss", "$x: 1px;", "Key($x) Number(1px)", 0},
        {"css", "a[href] { b: c }", "Tag(a) Key(b)", 0},
        {"css", "/* x */ p {", "Comment(/* x */) Tag(p)", 0},
    });
}

} // namespace
} // namespace zand::syntax::test
