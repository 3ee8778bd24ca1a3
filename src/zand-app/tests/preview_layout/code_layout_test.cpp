/*
 * Tests how code reaches the preview: sorting block source into kinds, laying out single lines of
 * code, and building whole code blocks, rendered or shown as fenced source. A line goes through
 * the lexer for its colours, is broken into rows by width and lands in a cache shared through the
 * fixture. The lexer state travels from line to line as an in-out value, so a line's result
 * depends on the state it starts with. Block layouts put a frame around such lines and, where the
 * language allows it, add a piece holding the text to copy.
 */
#include "block_fixture.h"

#include "zand-syntax/language.h"
#include "zand-syntax/token.h"

namespace zand::app {
namespace {

using test::BlockFixture;
using test::pieces_of;
using test::rects_in;
using test::run_with;
using test::runs_of;
namespace block = preview::block;

TEST(CodeLayout, ClassifyBlockSource) {
    struct Case {
        std::string_view source;
        uint8_t kind;
        std::string_view language;
    };
    // A fence may be indented by two spaces, but four make it ordinary source. The language is the
    // first word after the fence, so `json title` gives `json` and the padding around `py` is
    // dropped. Two backticks are too short for a fence, and a `$$` block counts as fenced with the
    // language `latex`.
    for (const Case& c : std::initializer_list<Case>{
             {"  ```json title\n{}\n```", RevealTarget::Fenced, "json"},
             {"    ```json\n", RevealTarget::OtherSource, ""},
             {"~~~~ py  \nx", RevealTarget::Fenced, "py"},
             {"```", RevealTarget::Fenced, ""},
             {"$$", RevealTarget::Fenced, "latex"},
             {"$$\\frac12$$", RevealTarget::Fenced, "latex"},
             {"<div>", RevealTarget::Html, ""},
             {"", RevealTarget::OtherSource, ""},
             {"``", RevealTarget::OtherSource, ""},
             {"# heading", RevealTarget::OtherSource, ""},
         }) {
        BlockSourceKind k = classify_block_source(c.source);
        EXPECT_EQ(k.kind, c.kind) << c.source;
        EXPECT_EQ(k.language, c.language) << c.source;
    }
}

class CodeLines : public BlockFixture {
  protected:
    // 0.85 x 16 with the fixed advance of half the size: 6.8 per char.
    static constexpr float CHAR = 6.8f;
    // The last two values are the ascent and descent, 0.8 and 0.2 of the size 13.6. Together they
    // fill 13.6 of the row height of 20.
    CodeLineStyle line_style(float width) const { return CodeLineStyle{width, 13.6f, 20, 10.88f, 2.72f}; }
    std::shared_ptr<const CachedInlineLayout> line(std::string_view text, float width = 400,
                                                   uint64_t offset = 0, std::string_view language = {},
                                                   uint32_t state = 0) {
        // The start state is stored in the member because layout_code_line overwrites it with the
        // state at the line's end, which tests read from there afterwards.
        lexer_state = state;
        return layout_code_line(context, text, offset, language, syntax::Language::by_name(language),
                                lexer_state, line_style(width));
    }
    // Each piece is dereferenced as a text run, so this suits only the layout of a single line,
    // which has no frame or button pieces.
    static std::vector<std::string> texts(const CachedInlineLayout& laid) {
        std::vector<std::string> out;
        for (const PreviewPiece& p : laid.pieces)
            out.push_back(*p.run()->text);
        return out;
    }
    uint32_t lexer_state = 0;
};

TEST_F(CodeLines, TabsWrappingAndEmptyLines) {
    auto tab = line("a\tb", 400, 7);
    EXPECT_EQ(texts(*tab), std::vector<std::string>{"a b"});
    // The tab turns into one space and the line ends with a line feed of its own, which makes 4
    // chars from 3 bytes of source.
    EXPECT_EQ(tab->text, "a b\n");
    EXPECT_EQ(tab->chars, 4u);
    EXPECT_EQ(tab->pieces[0].tag, PieceTag::SourceText);
    EXPECT_EQ(tab->pieces[0].run()->source_start, 7u);
    EXPECT_EQ(tab->pieces[0].run()->family, render::SLOT_MONOSPACE);
    // The space the glyphs leave free is split evenly above and below: 10.88 + (20 - 13.6) / 2 =
    // 14.08.
    EXPECT_FLOAT_EQ(tab->metrics.baseline, 10.88f + (20 - 10.88f - 2.72f) / 2);

    // Wraps at the char that would overflow; a char wider than the row
    // stands alone.
    struct Case {
        std::string_view text;
        float width;
        std::vector<std::string> rows;
    };
    // Three chars need 20.4 and the row has 20.5, while a fourth would need 27.2. In the second
    // case the row is only 3.4 wide, so each char gets a row of its own; waiting for one that fits
    // would never end.
    for (const Case& c : std::vector<Case>{
             {"abcdefg", 3 * CHAR + 0.1f, {"abc", "def", "g"}},
             {"ab", CHAR / 2, {"a", "b"}},
         }) {
        auto laid = line(c.text, c.width);
        EXPECT_EQ(texts(*laid), c.rows) << c.text;
        EXPECT_FLOAT_EQ(laid->metrics.height, 20.0f * float(c.rows.size()));
        EXPECT_FLOAT_EQ(laid->pieces.back().run()->baseline - laid->pieces.front().run()->baseline,
                        20.0f * float(c.rows.size() - 1));
        EXPECT_EQ(laid->pieces.back().run()->x, 0);
    }
    // Source offsets are the line's offset plus the bytes before the run.
    auto wrapped = line("abcdefg", 3 * CHAR + 0.2f, 100);
    // The second row starts after `abc`, at source byte 100 + 3. Its text offset is 3 too, since
    // wrapping adds no line feed to the text.
    EXPECT_EQ(wrapped->pieces[1].run()->source_start, 103u);
    EXPECT_EQ(wrapped->pieces[1].run()->text_offset, 3u);

    auto empty = line("", 400, 42);
    // An empty line keeps one empty run, so that its source offset still has a place in the
    // layout.
    ASSERT_EQ(empty->pieces.size(), 1u);
    EXPECT_EQ(empty->pieces[0].tag, PieceTag::SourceText);
    EXPECT_EQ(empty->pieces[0].run()->source_start, 42u);
    EXPECT_EQ(*empty->pieces[0].run()->text, "");
    EXPECT_EQ(empty->text, "\n");
    EXPECT_EQ(empty->chars, 1u);
}

TEST_F(CodeLines, ColoursFollowTheLexerAndLinesAreCached) {
    render::Theme theme;
    // Each slot gets its own shade of red, so an equal colour also means the right slot was looked
    // up.
    for (size_t i = 0; i < theme.colors.size(); ++i)
        theme.colors[i] = Color{float(i) / 255, 0, 0, 1};
    context.theme = &theme;
    auto laid = line("def f(): pass", 400, 0, "python");
    ASSERT_GE(laid->pieces.size(), 2u);
    EXPECT_EQ(*laid->pieces[0].run()->text, "def");
    EXPECT_EQ(laid->pieces[0].run()->color,
              theme.color(code_token_theme_slot(uint8_t(syntax::TokenKind::Keyword))));
    EXPECT_EQ(laid->pieces[1].run()->color, context.code_text);
    EXPECT_EQ(laid->pieces[1].run()->source_start, 3u);
    // No language: one run in the code colour.
    EXPECT_EQ(texts(*line("def f(): pass")), std::vector<std::string>{"def f(): pass"});

    // A line that leaves a construct open hands its state on, from the
    // cache too.
    caches = {};
    // The triple quote is never closed on this line, so the lexer ends it in a state other than 0.
    auto opened = line("x = \"\"\"abc", 400, 0, "python");
    const uint32_t open_state = lexer_state;
    EXPECT_NE(open_state, 0u);
    auto again = line("x = \"\"\"abc", 400, 50, "python");
    // The same object comes back although the offset changed from 0 to 50, so the source offset is
    // not part of the key. The state at the line's end has to be stored with the entry, as a cache
    // hit does not run the lexer again.
    EXPECT_EQ(again.get(), opened.get());
    EXPECT_EQ(lexer_state, open_state);
    EXPECT_EQ(caches.code_lines.size(), 1u);
    EXPECT_EQ(caches.used_keys.size(), 2u);
    // A hit records its key just as a miss does, so the list of used keys can hold duplicates.
    EXPECT_EQ(caches.used_keys[0], caches.used_keys[1]);
    // State, width, size and language are part of the key.
    line("x = \"\"\"abc", 400, 0, "python", open_state);
    line("x = \"\"\"abc", 300, 0, "python");
    line("x = \"\"\"abc", 400, 0, "ruby");
    // The three calls above each change one thing against the first line, the start state, the
    // width or the language, and each adds an entry to the first.
    EXPECT_EQ(caches.code_lines.size(), 4u);
}

TEST_F(CodeLines, MegabyteLinesStayLinear) {
    // The units repeat operators, unclosed quotes and backticks, which gives the lexer and the row
    // breaking new work all along the line.
    for (std::string_view unit : {"a+", "\"x", "`("}) {
        std::string text;
        while (text.size() < 1'000'000)
            text += unit;
        auto laid = line(text, 400, 0, "python");
        // One run per row at most per colour change: never more pieces than chars.
        EXPECT_LE(laid->pieces.size(), text.size()) << unit;
        // The text is ASCII, so bytes equal chars, and the one extra char is the closing line
        // feed.
        EXPECT_EQ(laid->chars, text.size() + 1) << unit;
    }
}

using CodeBlocks = BlockFixture;

TEST_F(CodeBlocks, RenderedBlockFrameAndCopyButton) {
    const std::string source = "```python\ndef f():\n\tpass\n```";
    LayoutOutput out = lay(first_block(source));
    const float lh = 20; // round(13.6 x 1.45)
    ASSERT_GE(out.pieces.size(), 3u);
    const RectPiece* background = out.pieces.front().as<RectPiece>();
    ASSERT_TRUE(background);
    EXPECT_EQ(background->color, context.code_block_background);
    EXPECT_EQ(background->radius, 6);
    // The frame is as high as its two code lines plus BASE above and below.
    EXPECT_FLOAT_EQ(background->height, 2 * BASE + 2 * lh);
    const CodeBlockPiece* copy = out.pieces.back().as<CodeBlockPiece>();
    ASSERT_TRUE(copy);
    // The copied text keeps the tab and has no final line feed, while the preview's text checked
    // below shows the tab as a space and ends each line with a feed.
    EXPECT_EQ(*copy->text, "def f():\n\tpass");
    EXPECT_FLOAT_EQ(copy->height, background->height);
    EXPECT_FLOAT_EQ(metrics.height, background->height);
    const TextRunPiece* def = run_with(out, "def");
    ASSERT_TRUE(def);
    // Offsets count from the start of the whole source, so the opening fence line is included.
    EXPECT_EQ(def->source_start, source.find("def"));
    EXPECT_FLOAT_EQ(def->x, BASE);
    // The block takes its baseline from its first line of code.
    EXPECT_FLOAT_EQ(metrics.baseline, def->baseline);
    const TextRunPiece* pass = run_with(out, "pass");
    ASSERT_TRUE(pass);
    EXPECT_EQ(context.text, "def f():\n pass\n");

    // An empty block keeps its frame and one empty line.
    LayoutOutput empty = lay(first_block("```\n```"));
    EXPECT_FLOAT_EQ(metrics.height, 2 * BASE + lh);
    EXPECT_EQ(runs_of(empty, PieceTag::SourceText).size(), 1u);

    // A mermaid fence that is no diagram shows as code.
    LayoutOutput mermaid = lay(first_block("```mermaid\nnot a diagram\n```"));
    EXPECT_EQ(pieces_of<CodeBlockPiece>(mermaid).size(), 1u);
    EXPECT_TRUE(run_with(mermaid, "not a diagram"));
}

TEST_F(CodeBlocks, FencedSourceMutesFencesAndCopiesOnlyTheContent) {
    struct Case {
        std::string_view language;
        bool copy;
    };
    for (Case c : {Case{"json", true}, Case{"latex", false}, Case{"mermaid", false}}) {
        auto text = std::make_shared<const std::string>("```" + std::string(c.language) + "\n{}\n```\n");
        RevealTarget target;
        target.kind = RevealTarget::Fenced;
        target.language = c.language;
        target.text = text;
        target.source_end = text->size();
        context.reveal = target;
        LayoutOutput out;
        BlockMetrics m = layout_fenced_source(context, c.language, out, 0, 0, 400);
        auto copies = pieces_of<CodeBlockPiece>(out);
        ASSERT_EQ(copies.size(), c.copy ? 1u : 0u) << c.language;
        if (c.copy) {
            EXPECT_EQ(*copies[0]->text, "{}");
        }
        EXPECT_EQ(run_with(out, "```")->color, context.muted);
        // Both fences and the content make three lines. The line feed that ends the text does not
        // open a fourth.
        EXPECT_FLOAT_EQ(m.height, 2 * BASE + 3 * 20);
        // The content starts after three backticks, the language and a line feed, which for `json`
        // is byte 8.
        EXPECT_EQ(run_with(out, "{}")->source_start, 4u + c.language.size());
        EXPECT_EQ(out.pieces.front().as<RectPiece>()->color, context.code_block_background);
    }
}

TEST_F(CodeBlocks, FencedSourceGivesTheBlankLinesUpToTheCaretAPlace) {
    auto text = std::make_shared<const std::string>("```json\n{}\n```\n\n");
    RevealTarget target;
    target.kind = RevealTarget::Fenced;
    target.text = text;
    target.source_end = text->size();
    target.caret = text->size();
    context.reveal = target;
    LayoutOutput out;
    BlockMetrics m = layout_fenced_source(context, "json", out, 0, 0, 400);
    // The closing fence ends at 14, so the blank lines start at 15 and 16, the latter being the
    // caret at the end of the text. They add 24 each, the height of a caret line, and not the 20
    // of a code line.
    EXPECT_FLOAT_EQ(m.height, 2 * BASE + 3 * 20 + 2 * 24);
    std::vector<uint32_t> blank;
    for (const TextRunPiece* r : runs_of(out, PieceTag::SourceText))
        if (r->text->empty()) blank.push_back(r->source_start);
    EXPECT_EQ(blank, (std::vector<uint32_t>{15, 16}));
}

TEST_F(CodeBlocks, BlankCaretLines) {
    LayoutOutput out;
    const std::vector<uint64_t> offsets = {4, 5, 6};
    float height = layout_blank_caret_lines(context, offsets, out, 3, 10, 400);
    EXPECT_FLOAT_EQ(height, 3 * 24);
    auto runs = runs_of(out, PieceTag::SourceText);
    ASSERT_EQ(runs.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(runs[i]->source_start, offsets[i]);
        EXPECT_FLOAT_EQ(runs[i]->x, 3);
    }
    // Each blank line also adds a line feed to the gathered text, though its run is empty.
    EXPECT_EQ(context.text, "\n\n\n");
}

} // namespace
} // namespace zand::app
