/*
 * Lays out Markdown blocks while the caret's block is revealed as source, and checks what is
 * drawn, which block claims the reveal and where blank lines and table cells end up. Each case
 * sets a RevealTarget in the shared context, runs the layout, then reads the returned pieces
 * together with what the layout left in the context: the claim count, the caret cell and the
 * gathered text. Since those results outlive a layout call, the order of reveal and layout calls
 * matters within a test.
 */
#include "block_fixture.h"

namespace zand::app {
namespace {

using test::BlockFixture;
using test::pieces_of;
using test::run_with;
using test::runs_of;
namespace block = preview::block;

class BlockReveal : public BlockFixture {
  protected:
    // The whole of `source` as the caret's block, caret at `caret`.
    void reveal(std::string_view source, uint64_t caret, uint8_t kind, std::string language = {}) {
        RevealTarget target;
        target.kind = kind;
        target.language = std::move(language);
        target.text = std::make_shared<const std::string>(source);
        target.source_end = source.size();
        target.caret = caret;
        context.reveal = std::move(target);
        // The claim, the caret cell and the text are results of the previous layout. They are
        // cleared with each new target, because a claim left standing would make the next block
        // lay out as empty.
        context.reveal_claimed = 0;
        context.caret_cell.reset();
        context.text.clear();
        context.text_chars = 0;
    }
};

TEST_F(BlockReveal, ParagraphShowsItsMarkupAndBlankLinesUnderIt) {
    const std::string source = "hello *world*";
    for (uint8_t kind : {RevealTarget::Inline, RevealTarget::OtherSource}) {
        preview::MarkdownBlock b = first_block(source);
        reveal(source, 9, kind);
        lay(b);
        EXPECT_EQ(context.reveal_claimed, 1);
        EXPECT_NE(context.text.find("*world*"), std::string::npos) << context.text;
        EXPECT_TRUE(context.reveal.has_value()); // restored after the revealed layout
    }
    // Blank lines after the content up to the caret get caret lines.
    const std::string trailing = "abc\n\n\n";
    preview::MarkdownBlock b = first_block(trailing);
    const float alone = [&] {
        reveal(trailing, 0, RevealTarget::Inline);
        // Ending the range at 3 leaves only `abc` in it, so this height is the paragraph's own,
        // without caret lines.
        context.reveal->source_end = 3;
        lay(b);
        return metrics.height;
    }();
    reveal(trailing, trailing.size(), RevealTarget::Inline);
    LayoutOutput out = lay(b);
    // The text is 6 bytes long with line feeds at 3, 4 and 5. The lines after the content
    // therefore start at 4, 5 and 6, the last one being the end of the text where the caret
    // stands, and each adds 24 to the height.
    EXPECT_FLOAT_EQ(metrics.height, alone + 3 * 24);
    std::vector<uint32_t> blank_offsets;
    for (const TextRunPiece* r : runs_of(out, PieceTag::SourceText))
        if (r->text->empty()) blank_offsets.push_back(r->source_start);
    EXPECT_EQ(blank_offsets, (std::vector<uint32_t>{4, 5, 6}));

    // The input method's text shows at the caret.
    reveal("abc", 3, RevealTarget::Inline);
    context.reveal->preedit = std::make_shared<const std::string>("XY");
    lay(first_block("abc"));
    // The caret is at 3, the end of `abc`, so the preedit text follows it directly and the
    // gathered text reads `abcXY`.
    EXPECT_EQ(context.preedit_shown, 1);
    EXPECT_NE(context.text.find("abcXY"), std::string::npos) << context.text;
}

TEST_F(BlockReveal, OnlyTheFirstBlockInTheRangeClaimsIt) {
    const std::string source = "a\n\nb";
    preview::MarkdownDocument doc = preview::build_markdown_document(source);
    ASSERT_EQ(doc.blocks.size(), 2u);
    // Both paragraphs' offsets lie in one range (as under one top-level block).
    preview::MarkdownBlock second = doc.blocks[1];
    // `b` is byte 3 of the source and the range ends at 4, so the second paragraph lies inside the
    // range the first one is about to claim.
    second.get<block::Paragraph>()->text.source_anchor = 3;
    reveal(source, 0, RevealTarget::OtherSource);
    lay(doc.blocks[0]);
    EXPECT_GT(metrics.height, 0);
    // The first paragraph has already shown the whole range as source. Laying out the second as
    // well would show `b` twice, so it yields no pieces, no height and no baseline.
    LayoutOutput later = lay(second);
    EXPECT_TRUE(later.pieces.empty());
    EXPECT_EQ(metrics.height, 0);
    EXPECT_EQ(metrics.has_baseline, 0u);
    // Under an HTML block later blocks are laid out as usual.
    context.reveal->kind = RevealTarget::Html;
    EXPECT_TRUE(run_with(lay(second), "b"));
}

TEST_F(BlockReveal, TableCellShowsItsSource) {
    // At the start of a line these texts would open a list, a quote or a fence. Inside a cell they
    // have to stay the cell's plain source.
    for (std::string_view cell : {"- a", "1. a", "> a", "```"}) {
        const std::string source = "| a | b |\n|---|:-:|\n| c | " + std::string(cell) + " |";
        preview::MarkdownBlock b = first_block(source);
        ASSERT_TRUE(b.get<block::Table>()) << cell;
        const uint64_t caret = source.find(cell) + 1;
        reveal(source, caret, RevealTarget::OtherSource);
        LayoutOutput out = lay(b);
        ASSERT_TRUE(context.caret_cell.has_value()) << cell;
        // The header is row 0, so the only body row is row 1.
        EXPECT_EQ(context.caret_cell->row, 1u);
        EXPECT_EQ(context.caret_cell->column, 1u);
        // The cell's range runs from just after its opening pipe to its closing pipe, padding
        // spaces included. For `- a` the caret is at 27, the pipe before it at 24 and the last
        // pipe at 30, which gives 25 to 30.
        EXPECT_EQ(context.caret_cell->start, source.rfind('|', caret) + 1);
        EXPECT_EQ(context.caret_cell->end, source.size() - 1);
        auto grids = pieces_of<TableGridPiece>(out);
        ASSERT_EQ(grids.size(), 1u);
        // The alignment comes from the column's `:-:` in the delimiter row, so it still holds
        // while the cell shows its source.
        EXPECT_EQ(grids[0]->caret_alignment, uint8_t(TextAlign::Center));
        EXPECT_NE(context.text.find(cell), std::string::npos) << cell << " in " << context.text;
    }
    // Caret on the delimiter row: the table shows as its source.
    const std::string source = "| a | b |\n|---|:-:|\n| c | d |";
    preview::MarkdownBlock b = first_block(source);
    reveal(source, source.find("---"), RevealTarget::OtherSource);
    LayoutOutput out = lay(b);
    EXPECT_FALSE(context.caret_cell.has_value());
    EXPECT_TRUE(pieces_of<TableGridPiece>(out).empty());
    EXPECT_TRUE(run_with(out, "|---|:-:|"));
}

TEST_F(BlockReveal, OtherBlocksShowAsSource) {
    // A fenced code block: a code frame with muted fences and a copy button.
    const std::string json = "```json\n{}\n```";
    // The opening fence line takes bytes 0 to 7, so offset 9 puts the caret between the braces.
    reveal(json, 9, RevealTarget::Fenced, "json");
    LayoutOutput code = lay(first_block(json));
    EXPECT_EQ(context.reveal_claimed, 1);
    ASSERT_EQ(pieces_of<CodeBlockPiece>(code).size(), 1u);
    EXPECT_EQ(*pieces_of<CodeBlockPiece>(code)[0]->text, "{}");
    EXPECT_EQ(run_with(code, "```json")->color, context.muted);

    // Mermaid and latex fences have no copy button.
    const std::string mermaid = "```mermaid\ngraph TD\n```";
    reveal(mermaid, 12, RevealTarget::Fenced, "mermaid");
    EXPECT_TRUE(pieces_of<CodeBlockPiece>(lay(first_block(mermaid))).empty());

    // Display math claims nothing: the document layout shows it as source,
    // the formula rendered under the frame.
    const std::string math = "$$\nx+y\n$$";
    preview::MarkdownBlock b = first_block(math);
    ASSERT_TRUE(b.get<block::Math>());
    reveal(math, 4, RevealTarget::OtherSource);
    lay(b);
    EXPECT_EQ(context.reveal_claimed, 0);
    LayoutOutput out;
    // The layout is called directly here, in the role of the document layout. It rewrites the
    // target from OtherSource to a latex fence, which is also why no copy button appears.
    BlockMetrics m = layout_code_block(context, b, style(), out, 0, 0, 400, std::nullopt);
    EXPECT_EQ(context.reveal->kind, RevealTarget::Fenced);
    EXPECT_EQ(context.reveal->language, "latex");
    EXPECT_TRUE(pieces_of<CodeBlockPiece>(out).empty());
    // The frame's rectangle is the first piece. Its height is needed to show that the block's
    // height goes beyond frame and gap, leaving room for the formula.
    const float frame = out.pieces.front().as<RectPiece>()->height;
    EXPECT_GT(m.height, frame + 12); // g = round(0.75 x 16) and the formula
    EXPECT_FALSE(runs_of(out, PieceTag::Label).empty());

    // A rule shows only its source lines, in Markdown colours.
    reveal("---", 0, RevealTarget::OtherSource);
    LayoutOutput rule;
    m = layout_code_block(context, block::Rule{}, style(), rule, 0, 0, 400, std::nullopt);
    EXPECT_TRUE(run_with(rule, "---"));
    // One line of 20 and a single piece: unlike a fence, a rule gets neither a frame nor padding
    // around its source.
    EXPECT_FLOAT_EQ(m.height, 20);
    EXPECT_EQ(rule.pieces.size(), 1u);
}

TEST_F(BlockReveal, HostileNestingLaysOutInLinearSteps) {
    // Each unit opens one more nesting level, 100,000 in all. The limits below are 100,002 / 16 =
    // 6250 for `>` and 200,002 / 16 = 12500 for `- `, so a layout that emits a piece or a cache
    // key for every level fails.
    for (std::string_view unit : {">", "- "}) {
        std::string source;
        for (int i = 0; i < 100'000; ++i)
            source += unit;
        source += " a";
        preview::MarkdownDocument doc = preview::build_markdown_document(source);
        context.reveal.reset();
        LayoutOutput out;
        // Fresh caches make the count of used keys below belong to this unit alone.
        caches = {};
        for (const preview::MarkdownBlock& b : doc.blocks)
            layout_markdown_blocks(b, style(), out, 0, 0, 400, context);
        EXPECT_LT(out.pieces.size(), source.size() / 16) << unit;
        EXPECT_LT(caches.used_keys.size(), source.size() / 16) << unit;
    }
}

} // namespace
} // namespace zand::app
