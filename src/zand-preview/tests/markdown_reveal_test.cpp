#include "zand-preview/markdown/markdown_reveal.h"

#include "zand-preview/markdown/markdown_hash.h"

#include <gtest/gtest.h>

#include <random>

using namespace zand::preview;

namespace {

struct Revealed {
    std::string text;
    std::string flags; // one letter per byte: '.' plain, 'm' markup, 'e' emphasis, 's' strong, 'c' code,
                       // 'x' math, 'u' underline (input method), 'l' a link, '+' anything else
    std::vector<SourceRun> runs;
    bool heading = false;
};

Revealed reveal(std::string_view source, std::optional<uint64_t> caret,
                std::optional<std::string_view> preedit = std::nullopt) {
    MarkdownBlock b = reveal_markdown_block(source, caret.has_value(), caret.value_or(0), preedit);
    const InlineText* t = nullptr;
    Revealed r;
    if (auto* p = b.get<block::Paragraph>()) t = &p->text;
    if (auto* h = b.get<block::Heading>()) {
        t = &h->text;
        r.heading = true;
    }
    if (!t) {
        ADD_FAILURE() << "neither paragraph nor heading";
        return r;
    }
    r.text = t->text;
    r.runs = t->source_map;
    uint64_t at = 0;
    for (const StyleSpan& s : t->spans) {
        char c = '+';
        if (s.link)
            c = 'l';
        else if (s.flags == 0)
            c = '.';
        else if (s.flags == style::MARKUP)
            c = 'm';
        else if (s.flags == style::EMPHASIS)
            c = 'e';
        else if (s.flags == style::STRONG)
            c = 's';
        else if (s.flags == style::CODE)
            c = 'c';
        else if (s.flags == style::MATH)
            c = 'x';
        else if (s.flags == style::UNDERLINE)
            c = 'u';
        r.flags.append(s.end - at, c);
        at = s.end;
    }
    return r;
}

using Runs = std::vector<SourceRun>;

} // namespace

TEST(Reveal, MarkupAroundTheCaret) {
    struct Case {
        const char* source;
        std::optional<uint64_t> caret;
        const char* text;
        const char* flags;
    };
    const std::optional<uint64_t> none;
    const Case cases[] = {
        {"a *b* c", 2, "a *b* c", "..mem.."},
        {"a *b* c", 5, "a *b* c", "..mem.."},
        {"a *b* c", 0, "a b c", "..e.."},
        {"a *b* c", 6, "a b c", "..e.."},
        {"a *b* c", none, "a b c", "..e.."},
        {"[x](y.md) z", 0, "[x](y.md) z", "mlmmmmmmm.."},
        {"[x](y.md) z", 9, "[x](y.md) z", "mlmmmmmmm.."},
        {"[x](y.md) z", 10, "x z", "l.."},
        // The innermost construct under the caret decides.
        {"**a *b* c**", 5, "**a *b* c**", "mmssm+mssmm"},
        {"**a *b* c**", 1, "**a b c**", "mmss+ssmm"},
        {"![alt](x.png) t", 3, "![alt](x.png)\n\xEF\xBF\xBC t", "mmmmmmmmmmmmm......"},
        {"![alt](x.png) t", 15, "\xEF\xBF\xBC t", "....."},
        // A U+FFFC of the source, revealed or not, is no image's place.
        {"![\xEF\xBF\xBC](x.png) t", 3, "![\xEF\xBF\xBD](x.png)\n\xEF\xBF\xBC t", "mmmmmmmmmmmmm......"},
        {"*\xEF\xBF\xBC* t", 6, "\xEF\xBF\xBD t", "eee.."},
        // A shortcode under the caret shows instead of its emoji.
        {"a :smile: b", 4, "a :smile: b", "..mmmmmmm.."},
        {"a :smile: b", 11, "a \xF0\x9F\x98\x84 b", "........"},
        // Each inline tag is a construct of its own.
        {"<b>x</b> y", 1, "<b>x y", "mmms.."},
        {"<b>x</b> y", 5, "x</b> y", "smmmm.."},
        // The space for a line break stays at the break, before markup revealed after it.
        {"a *b*\n*c*", 7, "a b *c*", "..eemem"},
        {"$x^2$ y", 2, "$x^2$ y", "mcccm.."},
        {"$x^2$ y", 6, "x^2 y", "xxx.."},
        // Heading marks show from the line start to the title's first char.
        {"## Title", 3, "## Title", "mmm....."},
        {"## Title", 4, "Title", "....."},
        // An escape shows only with the caret at it.
        {"a \\* b", 2, "a \\* b", "..m..."},
        {"a \\* b", 3, "a \\* b", "..m..."},
        {"a \\* b", 4, "a * b", "....."},
        // The two spaces of a hard break never show.
        {"a  \nb", 2, "a\nb", "..."},
    };
    for (const Case& c : cases) {
        Revealed r = reveal(c.source, c.caret);
        std::string label = std::string(c.source) + " @" + (c.caret ? std::to_string(*c.caret) : "-");
        EXPECT_EQ(r.text, c.text) << label;
        EXPECT_EQ(r.flags, c.flags) << label;
    }
}

TEST(Reveal, SourceMapping) {
    // Revealed markup maps too: one run over the whole text.
    EXPECT_EQ(reveal("a *b* c", 3).runs, (Runs{{0, 0, 7}}));
    EXPECT_EQ(reveal("a *b* c", 0).runs, (Runs{{0, 0, 2}, {2, 3, 1}, {3, 5, 2}}));
    // A continuation line loses its quote marker; b maps after it.
    Revealed q = reveal("a\n  > b", std::nullopt);
    EXPECT_EQ(q.text, "a b");
    EXPECT_EQ(q.runs, (Runs{{0, 0, 1}, {2, 6, 1}}));
    // Math under the caret in a quoted continuation line.
    Revealed m = reveal("x\n> $y$", 5);
    EXPECT_EQ(m.text, "x $y$");
    EXPECT_EQ(m.runs, (Runs{{0, 0, 1}, {2, 4, 3}}));
    // Only inline HTML under the caret shows.
    Revealed h = reveal("<b>x</b> y", 1);
    EXPECT_EQ(h.text, "<b>x y");
    EXPECT_EQ(h.runs, (Runs{{0, 0, 4}, {4, 8, 2}}));
}

TEST(Reveal, InputMethodText) {
    Revealed a = reveal("ab", 1, "XY");
    EXPECT_EQ(a.text, "aXYb");
    EXPECT_EQ(a.flags, ".uu.");
    EXPECT_EQ(a.runs, (Runs{{0, 0, 1}, {3, 1, 1}}));
    EXPECT_EQ(reveal("ab", 2, "XY").text, "abXY");
    EXPECT_EQ(reveal("a *b*", 3, "XY").text, "a *XYb*");
    // Without the caret flag no input-method text shows.
    EXPECT_EQ(reveal_markdown_block("ab", false, 1, "XY").get<block::Paragraph>()->text.text, "ab");
}

TEST(Reveal, FallsBackToThePlainText) {
    const char* cases[] = {
        "a\n\n- b",            // a paragraph and a list item
        "a[^1]\n\n[^1]: note", // a paragraph and its footnote definition
        "$$\nx\n$$",           // display math
        "- a",
        "1. a",
        "> a",
        "```",
    };
    for (const char* source : cases) {
        Revealed r = reveal(source, 1, "XY");
        EXPECT_EQ(r.text, source) << source;
        EXPECT_EQ(r.flags, std::string(r.text.size(), '.')) << source;
        EXPECT_EQ(r.runs, (Runs{{0, 0, uint32_t(r.text.size())}})) << source;
    }
    EXPECT_TRUE(reveal("# a", 0).heading);
    MarkdownBlock empty = reveal_markdown_block("", true, 0, std::nullopt);
    ASSERT_TRUE(empty.get<block::Paragraph>());
    EXPECT_EQ(empty.get<block::Paragraph>()->text, InlineText{});
    // Carriage returns never show; a fallback maps through the line map.
    Revealed crlf = reveal("- a\r\n  b", std::nullopt);
    EXPECT_EQ(crlf.text, "- a\nb");
    EXPECT_EQ(crlf.runs, (Runs{{0, 0, 3}, {3, 4, 1}, {4, 7, 1}}));
    // A U+FFFC of the source is no image's place here either; its bytes
    // differ from what shows, so no run covers it.
    Revealed object = reveal("- \xEF\xBF\xBC", std::nullopt);
    EXPECT_EQ(object.text, "- \xEF\xBF\xBD");
    EXPECT_EQ(object.runs, (Runs{{0, 0, 2}}));
}

TEST(Reveal, WorkIsLinearInTheBlock) {
    // 10,000 emphases, nested and side by side, in 64 KB; the caret in the middle.
    std::string s;
    for (int i = 0; i < 2'500; ++i)
        s += "*a ";
    for (int i = 0; i < 2'500; ++i)
        s += " b*";
    while (s.size() < 65'000)
        s += " *c* _d_";
    uint64_t steps = 0;
    MarkdownBlock b = reveal_markdown_block(s, true, s.size() / 2, "ime", &steps);
    ASSERT_TRUE(b.get<block::Paragraph>());
    EXPECT_LE(steps, 64 * s.size());
}

// Random paragraphs of the markup the reveal handles, each revealed with the
// caret at a few places and an input method's text at one: the digest of
// every result (text, styles, links, source map) stays what it is, so a
// faster reveal or parser must give the very same blocks.
TEST(Reveal, RandomParagraphsKeepTheirRevealedForm) {
    std::mt19937 rng(20261219);
    const std::vector<std::string> pieces = {"word ",
                                             "*em* ",
                                             "**strong** ",
                                             "_u_ ",
                                             "~~del~~ ",
                                             "`code` ",
                                             "$x^2$ ",
                                             ":smile: ",
                                             "www.example.com ",
                                             "[link](https://e.org/a) ",
                                             "![img](p.png) ",
                                             "<b>t</b> ",
                                             "\\* ",
                                             "&amp; ",
                                             "ünï ",
                                             "\n",
                                             "\n  > ",
                                             "*open ",
                                             "close* ",
                                             "[^1] ",
                                             "`` a`b `` ",
                                             "https://x.org/p?q=1 "};
    zand::platform::SipHasher13 hasher;
    for (int paragraph = 0; paragraph < 120; ++paragraph) {
        std::string s = "Start ";
        for (int n = 1 + int(rng() % 40); n > 0; --n)
            s += pieces[rng() % pieces.size()];
        while (!s.empty() && (s.back() == ' ' || s.back() == '\n'))
            s.pop_back();
        for (uint64_t caret : {uint64_t(0), uint64_t(rng() % s.size()), uint64_t(s.size())}) {
            auto preedit = caret % 3 == 0 ? std::optional<std::string_view>("かな") : std::nullopt;
            MarkdownBlock b = reveal_markdown_block(s, true, caret, preedit);
            hash_markdown_block(b, hasher);
        }
        hash_markdown_block(reveal_markdown_block(s, false, 0, std::nullopt), hasher);
    }
    EXPECT_EQ(hasher.finish(), 6255107839125903947u);
}
