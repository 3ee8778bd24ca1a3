/*
 * Checks how HTML inside Markdown turns into document blocks, and the small text helpers that work
 * rests on. The first test compares a compact description of the whole model with an expected
 * string. The second drives the parser and builder by hand on very repetitive input and bounds the
 * builder's step count. The remaining two call the helpers directly for character references,
 * attribute values, sizes, list starts and tag words.
 */
#include "zand-preview/markdown/html_text.h"
#include "zand-preview/markdown/markdown_builder.h"
#include "zand-preview/markdown/markdown_document.h"
#include "zand-preview/tests/generated_text.h"
#include "zand-preview/tests/markdown_describe.h"

#include "zand-preview/markdown/commonmark.h"

#include <gtest/gtest.h>

using namespace zand::preview;
using zand::preview::test::repeat;
using zand::preview::testing::describe;

// ---- the HTML subset ----

TEST(MarkdownHtml, ElementsMapOntoTheModel) {
    struct Case {
        const char* markdown;
        const char* expected;
    };
    // Numbers in angle brackets are style flags that add up: b gives 1 and i gives 2, so text
    // under both shows 3, and after the closing b has popped the i, y is left with 1. A picture's
    // dark source lands in the second image field, while the light one replaces the first. Percent
    // widths are in hundredths, so 50% reads 5000%.
    const Case cases[] = {
        // A closing tag pops the top style, not the matching one.
        {"a <b><i>x</b>y</i>", "P:a <3:x><1:y>"},
        // "< b >" has no name and goes; a "<" without a later ">" stays text.
        {"<div>\na < b > c\n</div>", "P:a  c"},
        {"<div>\na < b", "P: a < b "},
        {"<div>\na &nbsp;\t b\n</div>", "P:a b"},
        {"<div>\na\n<!-- note\nb\n</div>", "P: a "},
        {"<div>\na<!-- x -->b\n</div>", "P:ab"},
        // Preformatted blocks.
        {"<pre><code class='language-c'>int x;</code></pre>", "Code(c):int x;"},
        {"<pre class='lang-'>x</pre>", "Code():x"},
        {"<pre class='x lang-py'>\n\nx\n\n</pre>", "Code(py):\nx"},
        {"<PRE>a &lt; b<i>c</I></pre>\n", "Code():a < bc"},
        {"<pre>x\n", "Code():x"},
        // Details.
        {"<details><p>x</p></details>", "D(closed):Details{P:x}"},
        {"<details open='false'>\n<summary>S <b>s</b></summary>\n\nx\n\n</details>", "D(open):S <1:s>{P:x}"},
        {"<details data-open>\n\nx\n\n</details>", "D(closed):Details{P:x}"},
        {"<details OPEN>\n\nx", "D(open):Details{P:x}"},
        // Pictures and images.
        {"<picture><source media='(prefers-color-scheme: dark)' srcset='d.png 2x, e.png'><img "
         "src='l.png'></picture>",
         "P:{img l.png|d.png|||}"},
        {"<picture><source media='light' srcset='l2.png'><img src='l.png'></picture>", "P:{img l2.png||||}"},
        {"x <img src='a.png' alt='A &amp; B' width='50%' height='40px'>", "P:x {img a.png||A & B|5000%|40}"},
        // Lists and quotes.
        {"<ol start='3'><li>a</li><li>b</ol>", "L3{I{P:a};I{P:b}}"},
        {"<ol start='-1'><li>a</ol>", "L1{I{P:a}}"},
        {"<ol start='x'><li>a</ol>", "L1{I{P:a}}"},
        {"<ol><li>a</ol>", "L1{I{P:a}}"},
        {"<ul><li>a<li>b</ul>", "L{I{P:a};I{P:b}}"},
        {"<li>a</li>", "P:a"}, // no list, no item
        {"<blockquote>q</blockquote>", "Q{P:q}"},
        {"<dl><dt>T</dt><dd>D</dd></dl>", "P:<1:T> / P:D"},
        // Tables.
        {"<table><tr><th align='center'>A</th><td>B</td></tr><tr><td>1</td><td>2</td></tr></table>",
         "T(c,n;h){<1:A>|B;1|2}"},
        {"<table><tr><td align='Center'>A</td><td align='right'>B</td></tr></table>", "T(n,r){A|B}"},
        {"<table><tr><td>a<p>b</p></td></tr></table>", "T(n){a\nb}"},
        // Alignment.
        {"<p align='Center'>x</p>", "P:^2:x"},
        {"<center>c</center>", "P:^2:c"},
        {"<div align='right'>\n\n# t\n\n</div>", "H1:^3:t"},
        {"<h2 align='left'>t</h2>", "H2:^1:t"},
        // br and hr act on opening and closing tags.
        {"<div>a</br>b<br/>c</div>", "P:a\nb\nc"},
        {"<hr></hr>", "R / R"},
        // Block tags inside a paragraph do nothing.
        {"a <p>b</p> <hr> <h1>c", "P:a b  c"},
        {"<a href='u'>x</a> <a name='n'>y</a>", "P:<0,u:x> y"},
        {"a <sup>2</sup><sub>i</sub><kbd>k</kbd><u>u</u><mark>m</mark><small>s</small><del>d</del>",
         "P:a <20:2><40:i><8:k><100:u><200:m><400:s><4:d>"},
        // CJK chars across a soft break join without a space.
        {"中\n文\na\n中", "P:中文 a 中"},
        {"中<b>\n文</b>", "P:中<1:文>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(build_markdown_document(c.markdown)), c.expected) << c.markdown;
}

// Each input repeats a piece that tempts a scan to run to the end again for every repeat, or
// leaves a deep stack of open elements. With 100,000 "<" the source has 100,006 bytes and may cost
// 3,200,192 steps, while rescanning the rest from each "<" would take about five billion. Counting
// steps instead of time gives the same verdict on a slow machine.
TEST(MarkdownHtml, HostileInputStaysLinear) {
    const std::pair<const char*, std::string> inputs[] = {
        {"no >", "<div>\n" + repeat("<", 100'000)},
        {"unclosed b block", "<div>\n" + repeat("<b>", 100'000)},
        {"unclosed b inline", "a " + repeat("<b>x", 100'000)},
        {"unclosed ul", "<div>\n" + repeat("<ul>", 100'000)},
        {"nested items", "<div>\n" + repeat("<ul><li>x", 100'000)},
        {"ampersands", "<div>\n" + repeat("&", 1'000'000)},
        {"comments", "<div>\n" + repeat("<!--", 100'000)},
        {"pre without end", "<div>\n" + repeat("<pre><", 100'000)},
        {"pre", "<div>\n" + repeat("<pre><x</pre>", 100'000) + ">"},
        {"tables", "<div>\n" + repeat("<table><tr><td>", 30'000)},
    };
    for (const auto& [name, md] : inputs) {
        // Parser and builder are run by hand here because the bound needs the builder's own step
        // counter.
        zand::preview::commonmark::Parser parser(md);
        MarkdownBuilder builder(md);
        while (auto e = parser.next())
            builder.handle(*e);
        // Many inputs end with elements still open, so finish() must run before the count is read
        // for its work to be included.
        builder.finish();
        EXPECT_LE(builder.steps(), 32 * md.size()) << name;
    }
}

// ---- character references and attribute values ----

TEST(HtmlText, CharacterReferences) {
    // Decoding is a single pass, so "&amp;lt;" gives "&lt;" and not "<". A reference that names no
    // usable character stays as written: zero, the surrogate D800, anything past 10FFFF. For the
    // length limit, eight digits after "&#" put the ";" at offset 10, which still decodes; a ninth
    // digit moves it to 11 and the text is left alone.
    const std::pair<const char*, const char*> cases[] = {
        {"&amp;lt;", "&lt;"},
        {"&AMP;", "&AMP;"},
        {"&unknown;", "&unknown;"},
        {"&#xD800;", "&#xD800;"},
        {"&#;", "&#;"},
        {"&#x;", "&#x;"},
        {"&#0;", "&#0;"}, // U+0000 would end C strings downstream
        {"&#x0;", "&#x0;"},
        {"&#x110000;", "&#x110000;"},
        {"&#4294967296;", "&#4294967296;"},
        {"&amp", "&amp"},
        {"& x;", "& x;"},
        {"&;", "&;"},
        {"&#65;", "A"},
        {"&#x41;", "A"},
        {"&#X41;", "A"},
        {"&#+65;", "A"},
        {"&#x+41;", "A"},
        {"&#65x;", "&#65x;"},
        {"&lt;&gt;&quot;&apos;&copy;&reg;&hellip;&mdash;&ndash;",
         "<>\"'\xC2\xA9\xC2\xAE\xE2\x80\xA6\xE2\x80\x94\xE2\x80\x93"},
        {"a&nbsp;b", "a\xC2\xA0"
                     "b"},
        {"&#x1F600;", "\xF0\x9F\x98\x80"},
        // The ";" must come within 10 bytes of the "&".
        {"&#00000065;", "A"},
        {"&#000000065;", "&#000000065;"},
        {"&&amp;", "&&"},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(decode_html_entities(in), out) << in;
}

TEST(HtmlText, AttributesAndValues) {
    EXPECT_EQ(html_attribute("img alt='x src=y' src='z'", "src"), "y");
    EXPECT_EQ(html_attribute("img SRC=a.png", "src"), "a.png");
    // The name must follow whitespace, so data-src does not match, and spaces around "=" are
    // skipped.
    EXPECT_EQ(html_attribute("img data-src=a src = \"b c\"", "src"), "b c");
    EXPECT_EQ(html_attribute("img src=a/b", "src"), "a");
    EXPECT_EQ(html_attribute("img src='unclosed", "src"), "unclosed");
    EXPECT_EQ(html_attribute("img src=", "src"), "");
    EXPECT_EQ(html_attribute("img src=&lt;", "src"), "<");
    EXPECT_EQ(html_attribute("src=a", "src"), std::nullopt); // at index 0: the element name
    EXPECT_EQ(html_attribute("img srcset=a", "src"), std::nullopt);
    EXPECT_EQ(html_attribute("img\xE3\x80\x80src=a", "src"), "a"); // after U+3000

    using K = ImageWidth::Kind;
    // Percentages are kept in hundredths, so 12.5 becomes 1,250, and are capped at 10,000. Pixels
    // are rounded, 200.5 to 201, and huge values saturate at the 32-bit maximum. Anything below
    // one, even 0.5, gives the default value, as does text that is no number.
    const std::pair<const char*, ImageWidth> widths[] = {
        {"50%", {K::Percent, 5'000}},
        {" 12.5 % ", {K::Percent, 1'250}},
        {"150%", {K::Percent, 10'000}},
        {"0%", {}},
        {"0.5", {}},
        {"0", {}},
        {" 200px ", {K::Pixels, 200}},
        {"200.5", {K::Pixels, 201}},
        {"2e2pxpx", {K::Pixels, 200}},
        {"1e30", {K::Pixels, UINT32_MAX}},
        {"-5", {}},
        {"abc", {}},
        {"inf", {}},
        {"1.", {K::Pixels, 1}},
        {".", {}},
    };
    for (auto [in, out] : widths)
        EXPECT_EQ(parse_html_width(in), out) << in;
    // Heights are read more strictly than widths: a plus sign and "px" pass, but a leading space
    // or a percent sign gives no value. The last number is one more than 32 bits can hold and is
    // refused, not capped.
    EXPECT_EQ(parse_html_height("40px"), 40u);
    EXPECT_EQ(parse_html_height("+40"), 40u);
    EXPECT_EQ(parse_html_height(" 40"), std::nullopt);
    EXPECT_EQ(parse_html_height("40%"), std::nullopt);
    EXPECT_EQ(parse_html_height("4294967296"), std::nullopt);
    // Leading spaces and commas are skipped, and the descriptor after the URL is dropped.
    EXPECT_EQ(first_srcset_url(" ,d.png 2x, e.png"), "d.png");
    EXPECT_EQ(first_srcset_url(" , "), std::nullopt);
    EXPECT_EQ(parse_list_start(" +7 "), 7u);
    // This is 2 to the power 64, one past the largest 64-bit value, so the start is refused
    // instead of wrapping to 0.
    EXPECT_EQ(parse_list_start("18446744073709551616"), std::nullopt);
    EXPECT_EQ(parse_list_start("-1"), std::nullopt);

    std::vector<std::string> words;
    // Slashes separate words just as spaces and tabs do, and runs of separators yield no empty
    // words.
    for (std::string_view w : split_tag_words("details  open/x\ty"))
        words.emplace_back(w);
    EXPECT_EQ(words, (std::vector<std::string>{"details", "open", "x", "y"}));
    EXPECT_TRUE(has_bare_open_attribute("details OPEN"));
    // The first word is the element's name, so "open" alone is no attribute. A form with a value
    // is not bare either; the word must stand by itself, in any letter case.
    EXPECT_FALSE(has_bare_open_attribute("open"));
    EXPECT_FALSE(has_bare_open_attribute("details open=''"));
    EXPECT_FALSE(has_bare_open_attribute("details data-open"));
}
