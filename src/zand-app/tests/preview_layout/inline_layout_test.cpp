#include "zand-app/preview/layout/inline_layout.h"

#include "zand-platform/hash.h"
#include "zand-platform/utf8.h"
#include "zand-preview/math/math_parser.h"
#include "zand-render/font_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zand::app {
namespace {

namespace style = preview::style;

// Every char is half the size wide; ascent 0.8 and descent 0.2 of the size.
// At the base size 10 a char is 5 wide, a line 15 high with its baseline at
// 10.5.
struct InlineFixture : ::testing::Test {
    render::FontSetRef fonts = render::FontSet::create();
    MarkdownLayoutContext context;
    InlineStyle base;
    std::vector<PreviewPiece> pieces;

    InlineFixture() {
        fonts->fixed_advance_em = 0.5f;
        context.fonts = fonts.get();
        context.link = {0, 0, 1, 1};
        context.muted = {0.5f, 0.5f, 0.5f, 1};
        context.inline_code_background = {0, 0, 0, 0.08f};
        base.color = {0, 0, 0, 1};
        base.size = 10;
        base.line_height = 1.5f;
    }

    struct Span {
        std::string text;
        preview::StyleFlags flags = 0;
        uint16_t link = 0;
    };
    // Spans in order, each mapped to the same bytes of the source.
    static preview::InlineText text_of(std::vector<Span> spans, std::vector<std::string> links = {}) {
        preview::InlineText t;
        for (const Span& s : spans) {
            t.source_map.push_back(
                {uint32_t(t.text.size()), uint32_t(t.text.size()), uint32_t(s.text.size())});
            t.text += s.text;
            t.spans.push_back({t.text.size(), s.flags, s.link});
        }
        t.links = std::move(links);
        return t;
    }
    static preview::InlineText plain(std::string text) { return text_of({{std::move(text)}}); }

    InlineLayoutResult lay_out(const preview::InlineText& text, float width) {
        return layout_inline_text(context, text, base, pieces, 0, 0, width);
    }

    // Each line's chars as text.
    std::vector<std::string> lines_of(const preview::InlineText& text, float width) {
        InlineItems items = collect_inline_items(context, text, base, width);
        std::vector<std::string> out;
        for (InlineLine line : break_inline_lines(items.items, width)) {
            std::string s;
            for (size_t i = line.begin; i < line.end; ++i) {
                const InlineItem& item = items.items[i];
                if (item.kind != InlineItem::Kind::Char) {
                    s += "#";
                    continue;
                }
                char32_t c = item.ch;
                if (c < 0x80) {
                    s.push_back(char(c));
                } else {
                    // Enough UTF-8 for the BMP chars used here.
                    s.push_back(char(0xE0 | (c >> 12)));
                    s.push_back(char(0x80 | ((c >> 6) & 0x3F)));
                    s.push_back(char(0x80 | (c & 0x3F)));
                }
            }
            out.push_back(s);
        }
        return out;
    }

    std::vector<const TextRunPiece*> runs() const {
        std::vector<const TextRunPiece*> out;
        for (const PreviewPiece& p : pieces)
            if (p.run()) out.push_back(p.run());
        return out;
    }
    std::vector<const RectPiece*> rects() const {
        std::vector<const RectPiece*> out;
        for (const PreviewPiece& p : pieces)
            if (p.tag == PieceTag::Rect) out.push_back(p.as<RectPiece>());
        return out;
    }
};

TEST_F(InlineFixture, LineBreaking) {
    struct Case {
        const char* text;
        float width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // The space hangs at the end of the first line.
        {"ab cd", 12, {"ab ", "cd"}},
        {"ab    cd", 12, {"ab    ", "cd"}},
        {"ab cd", 25, {"ab cd"}},
        // A word that fits nowhere is cut where the line is full.
        {"aa bbbbbb", 20, {"aa ", "bbbb", "bb"}},
        // "，" may not start a line: the ideograph before it goes along.
        {"中文字，好", 15, {"中文", "字，好"}},
        {"中文字。", 15, {"中文", "字。"}},
        // "（" may not end a line when an ideograph follows.
        {"中文（中", 15, {"中文", "（中"}},
        // Between Latin and CJK text, in either order.
        {"ab中", 10, {"ab", "中"}},
        {"中ab", 10, {"中", "ab"}},
        // After a space even a closing mark may start a line.
        {"ab ,c", 10, {"ab ", ",c"}},
        {"ab,c", 10, {"ab", ",c"}},
        {"a\nb", 100, {"a", "b"}},
        {"a\n\nb", 100, {"a", "", "b"}},
        {"a\n", 100, {"a"}},
        {"", 100, {""}},
        // A tab is a space.
        {"ab\tcd", 12, {"ab ", "cd"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lines_of(plain(c.text), c.width), c.lines) << c.text << " @" << c.width;
}

TEST_F(InlineFixture, BreakOpportunitiesOfChars) {
    EXPECT_TRUE(is_cjk_char(U'中'));
    EXPECT_TRUE(is_cjk_char(U'가'));
    EXPECT_TRUE(is_cjk_char(0x20000));
    EXPECT_FALSE(is_cjk_char(U'a'));
    EXPECT_FALSE(is_cjk_char(0x2E7F));
    for (char32_t c : U"，。、；：？！）」』】》〉…—”’,.;:?!)]}%") {
        if (c) {
            EXPECT_TRUE(is_no_start_char(c)) << uint32_t(c);
        }
    }
    for (char32_t c : U"（「『【《〈“‘([{") {
        if (c) {
            EXPECT_TRUE(is_no_end_char(c)) << uint32_t(c);
        }
    }
    EXPECT_FALSE(is_no_start_char(U'('));
    EXPECT_FALSE(is_no_end_char(U')'));
}

TEST_F(InlineFixture, LineMetricsAndAlignment) {
    // "ab " and "cd": both 10 wide once the hanging space is left out.
    struct Case {
        TextAlign align;
        preview::BlockAlignment own;
        float width;
        float first_x, second_x;
    };
    const Case cases[] = {
        {TextAlign::None, preview::BlockAlignment::None, 12, 0, 0},
        {TextAlign::Left, preview::BlockAlignment::Right, 12, 0, 0},
        {TextAlign::Center, preview::BlockAlignment::None, 12, 1, 1},
        {TextAlign::Right, preview::BlockAlignment::None, 12, 2, 2},
        {TextAlign::None, preview::BlockAlignment::Right, 12, 2, 2},
    };
    for (const Case& c : cases) {
        pieces.clear();
        base.align = c.align;
        preview::InlineText text = plain("ab cd");
        text.align = c.own;
        InlineLayoutResult r = lay_out(text, c.width);
        ASSERT_EQ(runs().size(), 2u);
        EXPECT_FLOAT_EQ(runs()[0]->x, c.first_x) << int(c.align);
        EXPECT_FLOAT_EQ(runs()[1]->x, c.second_x) << int(c.align);
        EXPECT_FLOAT_EQ(r.baseline, 10.5f);
        EXPECT_FLOAT_EQ(runs()[1]->baseline, 25.5f);
        EXPECT_FLOAT_EQ(r.height, 30);
    }
    // A char wider than its line gets no negative offset.
    pieces.clear();
    base.align = TextAlign::Right;
    lay_out(plain("a"), 4);
    ASSERT_EQ(runs().size(), 1u);
    EXPECT_FLOAT_EQ(runs()[0]->x, 0);
}

TEST_F(InlineFixture, EmptyTextIsOneLineAndAddsNoPlainText) {
    InlineLayoutResult r = lay_out(preview::InlineText{}, 100);
    EXPECT_TRUE(r.has_baseline);
    EXPECT_FLOAT_EQ(r.height, 15);
    EXPECT_TRUE(pieces.empty());
    EXPECT_EQ(context.text, "");
}

TEST_F(InlineFixture, PlainTextAndHardBreaks) {
    struct Case {
        const char* text;
        float width;
        const char* plain;
        uint64_t chars;
        float height;
    };
    const Case cases[] = {
        {"ab cd", 12, "ab cd\n", 6, 30},    // soft-wrapped: one line of text
        {"a\nb", 100, "a\nb\n", 4, 30},     // a hard break: two
        {"a\n", 100, "a\n", 2, 15},         // no empty last line
        {"a\n\nb", 100, "a\n\nb\n", 5, 45}, // an empty line between
        {"中文", 100, "中文\n", 3, 15},
    };
    for (const Case& c : cases) {
        context.text.clear();
        context.text_chars = 0;
        InlineLayoutResult r = lay_out(plain(c.text), c.width);
        EXPECT_EQ(context.text, c.plain) << c.text;
        EXPECT_EQ(context.text_chars, c.chars) << c.text;
        EXPECT_FLOAT_EQ(r.height, c.height) << c.text;
    }
}

TEST_F(InlineFixture, RunsCarryPlainTextOffsetsAndSkipBlankRuns) {
    context.text = "x\n";
    context.text_chars = 2;
    // Bold and regular spans; a run of spaces alone draws nothing.
    lay_out(text_of({{"ab", style::STRONG}, {"  "}, {"cd", style::EMPHASIS}}), 100);
    auto r = runs();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(*r[0]->text, "ab");
    EXPECT_EQ(r[0]->weight, 1);
    EXPECT_EQ(r[0]->text_offset, 2u);
    EXPECT_EQ(*r[1]->text, "cd");
    EXPECT_EQ(r[1]->italic, 1);
    EXPECT_EQ(r[1]->text_offset, 6u);
    EXPECT_FLOAT_EQ(r[1]->x, 20);
    EXPECT_EQ(r[1]->advances->size(), 2u);
    EXPECT_EQ(context.text, "x\nab  cd\n");
}

TEST_F(InlineFixture, SourceOffsetBreaks) {
    // "a&b" from the source "a&amp;b" of a block starting at 100; then a
    // text without a source map.
    preview::InlineText t;
    t.text = "a&b";
    t.spans = {{3, 0, 0}};
    t.source_map = {{0, 0, 1}, {1, 1, 0}, {2, 6, 1}};
    t.source_anchor = 100;
    lay_out(t, 100);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].tag, PieceTag::SourceText);
    EXPECT_EQ(pieces[0].run()->source_start, 100u);
    ASSERT_TRUE(pieces[0].run()->offset_breaks);
    EXPECT_EQ(*pieces[0].run()->offset_breaks, (OffsetBreaks{{2, 6}}));

    pieces.clear();
    preview::InlineText unmapped = preview::plain_inline_text("ab");
    unmapped.source_map.clear();
    lay_out(unmapped, 100);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].tag, PieceTag::Text);
    EXPECT_FALSE(pieces[0].run()->offset_breaks);
}

TEST_F(InlineFixture, RunStylesOfSpans) {
    struct Case {
        preview::StyleFlags flags;
        uint16_t link;
        float size;
        float baseline; // line baseline 10.5 less the shift
        uint8_t family;
        Color color;
    };
    const Color black{0, 0, 0, 1};
    const Case cases[] = {
        {style::SUPERSCRIPT, 0, 7.5f, 7.0f, 1, black},
        {style::SUBSCRIPT, 0, 7.5f, 12.0f, 1, black},
        {style::FOOTNOTE_REFERENCE, 0, 7.5f, 7.0f, 1, context.link},
        {style::SMALL, 0, 8.5f, 10.5f, 1, black},
        {style::CODE, 0, 8.5f, 10.5f, 0, black},
        {style::MARKUP, 1, 10, 10.5f, 1, context.muted},
        {0, 1, 10, 10.5f, 1, context.link},
    };
    for (const Case& c : cases) {
        pieces.clear();
        lay_out(text_of({{"ab", c.flags, c.link}}, {"https://x"}), 100);
        auto r = runs();
        ASSERT_EQ(r.size(), 1u) << c.flags;
        EXPECT_FLOAT_EQ(r[0]->size, c.size) << c.flags;
        EXPECT_FLOAT_EQ(r[0]->baseline, c.baseline) << c.flags;
        EXPECT_EQ(r[0]->family, c.family) << c.flags;
        EXPECT_EQ(r[0]->color, c.color) << c.flags;
    }
}

TEST_F(InlineFixture, CodeSpanBackgroundCoversItsMargins) {
    // "x " then `ab` at 8.5: margins of 3.4, chars of 4.25.
    lay_out(text_of({{"x "}, {"ab", style::CODE}, {" y"}}), 100);
    ASSERT_GE(pieces.size(), 4u);
    // The background comes before the code's text, so it is drawn beneath.
    ASSERT_EQ(pieces[1].tag, PieceTag::Rect);
    const RectPiece& back = *pieces[1].as<RectPiece>();
    EXPECT_FLOAT_EQ(back.x, 10);
    EXPECT_FLOAT_EQ(back.width, 3.4f + 8.5f + 3.4f);
    EXPECT_FLOAT_EQ(back.y, 10.5f - 0.8f * 8.5f - 0.2f * 8.5f);
    EXPECT_FLOAT_EQ(back.height, 8.5f + 0.4f * 8.5f);
    EXPECT_EQ(back.radius, 4);
    EXPECT_EQ(back.color, context.inline_code_background);
    EXPECT_EQ(*pieces[2].run()->text, "ab");
    EXPECT_FLOAT_EQ(pieces[2].run()->x, 13.4f);
    EXPECT_FLOAT_EQ(pieces[3].run()->x, 10 + 15.3f);
}

TEST_F(InlineFixture, CodeSpanBrokenAcrossLinesGetsABackgroundPerLine) {
    // At 8.5 the chars are 4.25 wide: "aa " then "bb" with the margins.
    lay_out(text_of({{"aa bb", style::CODE}}), 20);
    auto r = rects();
    ASSERT_EQ(r.size(), 2u);
    // First line: the opening margin and "aa"; the hanging space is left out.
    EXPECT_FLOAT_EQ(r[0]->x, 0);
    EXPECT_FLOAT_EQ(r[0]->width, 3.4f + 8.5f);
    // Second line: "bb" and the closing margin.
    EXPECT_FLOAT_EQ(r[1]->x, 0);
    EXPECT_FLOAT_EQ(r[1]->width, 8.5f + 3.4f);
    EXPECT_GT(r[1]->y, r[0]->y);
}

TEST_F(InlineFixture, LinesDrawnUnderAndThroughText) {
    struct Case {
        preview::StyleFlags flags;
        float y;
        bool beneath; // inserted before the text
        Color color;
    };
    const Case cases[] = {
        {style::UNDERLINE, 10.5f + 1.2f, false, {0, 0, 0, 1}},
        {style::STRIKETHROUGH, 10.5f - 3.0f, false, {0, 0, 0, 1}},
        {style::HIGHLIGHT, 10.5f - 8 - 1, true, {1, 248.0f / 255, 197.0f / 255, 1}},
    };
    for (const Case& c : cases) {
        pieces.clear();
        // The trailing space stays out of the line.
        lay_out(text_of({{"ab ", c.flags}}), 100);
        ASSERT_EQ(pieces.size(), 2u);
        const PreviewPiece& line = c.beneath ? pieces[0] : pieces[1];
        ASSERT_EQ(line.tag, PieceTag::Rect) << c.flags;
        EXPECT_FLOAT_EQ(line.as<RectPiece>()->y, c.y) << c.flags;
        EXPECT_FLOAT_EQ(line.as<RectPiece>()->width, 10) << c.flags;
        EXPECT_EQ(line.as<RectPiece>()->color, c.color) << c.flags;
    }
    pieces.clear();
    context.dark = 1;
    lay_out(text_of({{"ab", style::HIGHLIGHT}}), 100);
    EXPECT_EQ(pieces[0].as<RectPiece>()->color, (Color{187.0f / 255, 128.0f / 255, 9.0f / 255, 0.3f}));
}

TEST_F(InlineFixture, LinkOnTwoLinesGivesTwoAreas) {
    lay_out(text_of({{"ab cd", 0, 1}, {" e", 0, 2}}, {"https://x"}), 12);
    std::vector<const LinkPiece*> links;
    for (const PreviewPiece& p : pieces)
        if (p.tag == PieceTag::Link) links.push_back(p.as<LinkPiece>());
    // The second span's link number is past the list: no area.
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(*links[0]->target, "https://x");
    EXPECT_EQ(links[0]->target.get(), links[1]->target.get());
    EXPECT_FLOAT_EQ(links[0]->y, 0);
    EXPECT_FLOAT_EQ(links[0]->width, 10);
    EXPECT_FLOAT_EQ(links[0]->height, 15);
    EXPECT_FLOAT_EQ(links[1]->y, 15);
    EXPECT_FLOAT_EQ(links[1]->height, 15);
}

TEST_F(InlineFixture, InlineMathSharesTheBaselineAndGrowsItsLine) {
    const char* tex = "\\frac{\\frac{\\frac{a}{b}}{c}}{d}";
    MathBox box = layout_math(context, 11, preview::parse_tex_math(tex),
                              MathStyleRecord{base.color, MathLayoutStyle::Text});
    ASSERT_GT(box.height + 1.5f, 10.5f); // taller than the text's line
    ASSERT_FALSE(box.pieces.empty());
    InlineLayoutResult r = lay_out(text_of({{"a "}, {tex, style::MATH}, {"b"}}), 400);
    EXPECT_FLOAT_EQ(r.baseline, box.height + 1.5f);
    EXPECT_FLOAT_EQ(r.height, r.baseline + std::max(4.5f, box.depth + 1.5f));
    // The box's pieces follow "a " on the baseline; "b" after its width.
    ASSERT_EQ(pieces.size(), 2 + box.pieces.size());
    EXPECT_EQ(pieces[1].tag, box.pieces[0].tag);
    auto runs_now = runs();
    EXPECT_FLOAT_EQ(runs_now.back()->x, 10 + box.width);
    EXPECT_EQ(context.text, std::string("a ") + tex + "b\n");
    // A line may break before and after the formula.
    InlineItems items = collect_inline_items(context, text_of({{"a"}, {tex, style::MATH}, {"b"}}), base, 400);
    ASSERT_EQ(items.items.size(), 3u);
    EXPECT_TRUE(items.items[1].break_opportunity);
    EXPECT_TRUE(items.items[2].break_opportunity);
    EXPECT_EQ(items.items[1].source_offset, 1u);
}

TEST_F(InlineFixture, MeasureMinAndMax) {
    struct Case {
        preview::InlineText text;
        float min, max;
    };
    const Case cases[] = {
        {plain("ab cde"), 15, 30},
        {plain("abc\nd"), 15, 15},
        {plain("中文字"), 5, 15},
        {plain("中文，"), 10, 15},
        {plain(""), 0, 0},
        // The code span's margins count with its chars.
        {text_of({{"ab", style::CODE}}), 3.4f + 8.5f, 3.4f + 8.5f + 3.4f},
    };
    for (const Case& c : cases) {
        auto [min, max] = measure_inline_text(context, c.text, base);
        EXPECT_FLOAT_EQ(min, c.min) << c.text.text;
        EXPECT_FLOAT_EQ(max, c.max) << c.text.text;
    }
    EXPECT_TRUE(context.text.empty());
}

TEST_F(InlineFixture, TextStyleHashSeesEveryField) {
    auto hash = [](const InlineStyle& s) {
        platform::SipHasher13 h;
        hash_text_style(s, h);
        return h.finish();
    };
    InlineStyle s = base;
    const uint64_t first = hash(s);
    EXPECT_EQ(first, hash(s));
    std::vector<InlineStyle> changed(7, s);
    changed[0].size = 11;
    changed[1].line_height = 1.25f;
    changed[2].color.r = 0.5f;
    changed[3].color.a = 0.5f;
    changed[4].bold = 1;
    changed[5].align = TextAlign::Center;
    changed[6].color.b = -0.0f; // a different bit pattern
    for (const InlineStyle& c : changed)
        EXPECT_NE(hash(c), first);
}

TEST_F(InlineFixture, TextRunPieceLeavesTheRunEmpty) {
    InlineRunStyle s;
    s.size = 12;
    s.weight = 1;
    s.family = 0;
    TextRunBuilder run;
    run.kind = PieceTag::SourceText;
    run.text = " \u3000 ";
    run.advances = {1, 2, 3};
    append_text_run_piece(pieces, run, s, 5);
    EXPECT_TRUE(pieces.empty());
    EXPECT_TRUE(run.empty());
    EXPECT_TRUE(run.advances.empty());

    run.text = "ab";
    run.advances = {1, 2};
    run.text_offset = 7;
    run.source_start = 3;
    run.x = 4;
    append_text_run_piece(pieces, run, s, 5);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].tag, PieceTag::SourceText);
    const TextRunPiece& p = *pieces[0].run();
    EXPECT_EQ(*p.text, "ab");
    EXPECT_EQ(*p.advances, (std::vector<float>{1, 2}));
    EXPECT_FALSE(p.offset_breaks);
    EXPECT_EQ(p.text_offset, 7u);
    EXPECT_EQ(p.source_start, 3u);
    EXPECT_EQ(p.x, 4);
    EXPECT_EQ(p.baseline, 5);
    EXPECT_EQ(p.size, 12);
    EXPECT_EQ(p.weight, 1);
    EXPECT_EQ(p.family, 0);
    EXPECT_TRUE(run.empty());
}

// A megabyte paragraph breaks in steps linear in its items, whether it is
// all ideographs or one word.
TEST_F(InlineFixture, MegabyteParagraphsBreakInLinearSteps) {
    std::string cjk;
    while (cjk.size() < (1u << 20))
        cjk += "中文，";
    std::string word(1u << 20, 'a');
    for (const std::string* text : {&cjk, &word}) {
        preview::InlineText t = plain(*text);
        InlineItems items = collect_inline_items(context, t, base, 400);
        uint64_t steps = 0;
        std::vector<InlineLine> lines = break_inline_lines(items.items, 400, &steps);
        EXPECT_LE(steps, 3 * items.items.size());
        EXPECT_GT(lines.size(), 1000u);
        context.text.clear();
        context.text_chars = 0;
        pieces.clear();
        lay_out(t, 400);
        EXPECT_EQ(context.text_chars, items.items.size() + 1);
    }
}

} // namespace
} // namespace zand::app
