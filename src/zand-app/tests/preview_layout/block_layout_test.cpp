/*
 * Lays out small blocks and checks the resulting pieces against positions worked out from the base
 * size of 16 and the fixed character advance. Most expectations are relative: paragraph_alone()
 * supplies the height of a single paragraph, and the gap under test is added to it. Tests that
 * count cache entries or compare collected text depend on the order of their lay() calls, because
 * both build up in the fixture's context.
 */
#include "block_fixture.h"

#include "zand-platform/hash.h"
#include "zand-preview/markdown/markdown_hash.h"

#include <cmath>
#include <cstdio>

namespace zand::app {
namespace {

using test::BlockFixture;
using test::pieces_of;
using test::rects_in;
using test::rgb_hex;
using test::run_with;
using test::runs_of;
namespace block = preview::block;

preview::MarkdownBlock paragraph(std::string_view text) {
    return block::Paragraph{preview::plain_inline_text(text)};
}

TEST(BlockLayout, HeadingSlugs) {
    struct Case {
        std::string_view text, slug;
    };
    // Letters are lower-cased one by one, so the last sigma does not take its word-final form.
    // Punctuation goes, while digits, underscores and hyphens stay. Each space becomes its own
    // hyphen, so two spaces give two, and the final line break adds none.
    for (const Case& c : std::initializer_list<Case>{
             {"Hello, World_2!", "hello-world_2"},
             {"Ünïcode Straße", "ünïcode-straße"},
             {"A  b-c\n", "a--b-c"},
             {"ΣΑΣ 中文", "σασ-中文"},
         })
        EXPECT_EQ(heading_slug(c.text), c.slug) << c.text;
}

TEST(BlockLayout, MarginsByKind) {
    const float b = 16;
    struct Case {
        preview::MarkdownBlock block;
        uint64_t depth;
        float top, bottom;
    };
    // Depth 0 is the top level; one level down, paragraphs and lists lose their bottom margin.
    // With b = 16 the values are 8, 16 and 24, which floats hold exactly, so plain equality is
    // enough.
    std::vector<Case> cases = {
        {paragraph("p"), 0, 0, b},
        {paragraph("p"), 1, 0, 0},
        {block::Heading{2, preview::plain_inline_text("h")}, 0, 1.5f * b, b},
        {block::List{}, 0, 0, b},
        {block::List{}, 1, 0, 0},
        {block::Rule{}, 0, 1.5f * b, 1.5f * b},
        {block::FootnoteDefinition{}, 0, 0, 0.5f * b},
        {block::Math{}, 0, 0, b},
    };
    for (const Case& c : cases) {
        BlockMargins m = block_margins(c.block, b, c.depth);
        EXPECT_EQ(m.top, c.top) << c.block.tag();
        EXPECT_EQ(m.bottom, c.bottom) << c.block.tag();
    }
}

using BlockStacking = BlockFixture;

TEST_F(BlockStacking, ParagraphsAndMeasurementsAreCachedByContent) {
    preview::MarkdownBlock first = first_block("some *text*");
    preview::MarkdownBlock moved = first;
    // Only the place in the source changes, not the content, so the moved block must still find
    // the first one's cache entry.
    moved.get<block::Paragraph>()->text.source_anchor += 100;
    LayoutOutput a = lay(first);
    const std::string first_text = context.text;
    LayoutOutput b = lay(moved);
    EXPECT_EQ(caches.paragraphs.size(), 1u);
    // A hit records its key as well: two layouts leave two equal keys but a single entry.
    ASSERT_EQ(caches.used_keys.size(), 2u);
    EXPECT_EQ(caches.used_keys[0], caches.used_keys[1]);
    // The cached pieces follow the block's source and continue its text.
    auto runs_a = runs_of(a, PieceTag::SourceText), runs_b = runs_of(b, PieceTag::SourceText);
    ASSERT_EQ(runs_a.size(), runs_b.size());
    for (size_t i = 0; i < runs_a.size(); ++i) {
        EXPECT_EQ(runs_b[i]->source_start, runs_a[i]->source_start + 100);
        // The same address, not just equal numbers, shows that the advances came from the cache
        // and were not computed again.
        EXPECT_EQ(runs_b[i]->advances.get(), runs_a[i]->advances.get());
    }
    // A cache hit must still append the paragraph's text, or the collected text would fall out of
    // step with the pieces.
    EXPECT_EQ(context.text, first_text + first_text);
    // A different width is another entry; a text with an image bypasses the cache.
    lay(first, 200);
    EXPECT_EQ(caches.paragraphs.size(), 2u);
    lay(first_block("![alt](x.png)"));
    EXPECT_EQ(caches.paragraphs.size(), 2u);

    const InlineStyle s{context.text_color, BASE, 1.5f, TextAlign::None, 0};
    auto widths = measure_inline_cached(context, preview::plain_inline_text("two words"), s);
    // The second call must return the same pair of widths and add no entry. The count of 1 also
    // shows that the paragraph layouts above left nothing in this cache.
    EXPECT_EQ(measure_inline_cached(context, preview::plain_inline_text("two words"), s), widths);
    EXPECT_EQ(caches.measurements.size(), 1u);
}

TEST_F(BlockStacking, GapsBetweenStackedBlocks) {
    const BlockMetrics para = paragraph_alone("a");
    // Two paragraphs of a top-level quote stand one base apart.
    LayoutOutput quote = lay(first_block("> a\n>\n> b"));
    ASSERT_TRUE(run_with(quote, "a") && run_with(quote, "b"));
    // Both paragraphs are one line high with the same baseline inside it, so the distance between
    // the baselines is one height plus the gap.
    EXPECT_FLOAT_EQ(run_with(quote, "b")->baseline - run_with(quote, "a")->baseline, para.height + BASE);
    // In a list item they touch.
    LayoutOutput item = lay(first_block("- a\n\n  b"));
    ASSERT_TRUE(run_with(item, "a") && run_with(item, "b"));
    EXPECT_FLOAT_EQ(run_with(item, "b")->baseline - run_with(item, "a")->baseline, para.height);
    // A heading after a paragraph stands 1.5 x base below it.
    LayoutOutput mixed = lay(first_block("> a\n>\n> ### H"));
    ASSERT_EQ(mixed.anchors.size(), 1u);
    EXPECT_EQ(mixed.anchors[0].name, "h");
    // The paragraph's bottom margin of 16 and the heading's top margin of 24 do not add up to 40;
    // the larger one wins and the gap is 24.
    EXPECT_FLOAT_EQ(mixed.anchors[0].y, para.height + 1.5f * BASE);
}

TEST_F(BlockStacking, HeadingsOfLevelOneAndTwoGetARule) {
    for (uint8_t level : {1, 2, 3}) {
        LayoutOutput out = lay(block::Heading{level, preview::plain_inline_text("Title")});
        auto rules = rects_in(out, context.border);
        // Font sizes of 32, 24 and 20 for the three levels.
        const float size = BASE * (level == 1 ? 2.0f : level == 2 ? 1.5f : 1.25f);
        ASSERT_EQ(rules.size(), level <= 2 ? 1u : 0u) << int(level);
        ASSERT_EQ(out.anchors.size(), 1u);
        EXPECT_EQ(out.anchors[0].name, "title");
        // Level three has no rule, so rules[0] below would be out of range.
        if (level > 2) continue;
        EXPECT_FLOAT_EQ(rules[0]->width, 400);
        EXPECT_FLOAT_EQ(rules[0]->height, 1);
        // The rule is the lowest part of the block: its top edge plus its thickness of 1 is the
        // whole height.
        EXPECT_FLOAT_EQ(metrics.height, rules[0]->y + 1);
        EXPECT_FLOAT_EQ(run_with(out, "Title")->size, size);
        EXPECT_GT(rules[0]->y, 0.3f * size);
    }
    LayoutOutput six = lay(block::Heading{6, preview::plain_inline_text("six")});
    EXPECT_EQ(run_with(six, "six")->color, context.muted);
}

TEST_F(BlockStacking, QuotesAndAlerts) {
    LayoutOutput plain = lay(first_block("> quoted"));
    auto bars = rects_in(plain, context.border);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0]->x, 0);
    EXPECT_EQ(bars[0]->width, 4);
    EXPECT_FLOAT_EQ(bars[0]->height, metrics.height);
    EXPECT_EQ(run_with(plain, "quoted")->color, context.muted);
    // The text starts one base to the right of the 4 wide bar, at 20.
    EXPECT_EQ(run_with(plain, "quoted")->x, 4 + BASE);

    struct Case {
        uint8_t dark;
        uint32_t colour;
    };
    for (Case c : {Case{0, 0x9A6700}, Case{1, 0xD29922}}) {
        // The dark flag picks the alert's colour from the other palette, so both values are tried
        // on the same block.
        context.dark = c.dark;
        block::Quote alert;
        alert.alert = preview::AlertKind::Warning;
        alert.children.push_back(paragraph("careful"));
        LayoutOutput out = lay(alert);
        const TextRunPiece* title = run_with(out, "Warning");
        ASSERT_TRUE(title);
        EXPECT_EQ(title->color, rgb_hex(c.colour));
        EXPECT_EQ(title->weight, 1);
        // Unlike the text of a plain quote, an alert's content keeps the normal text colour; only
        // the title and the bar take the alert's.
        EXPECT_EQ(run_with(out, "careful")->color, context.text_color);
        ASSERT_EQ(rects_in(out, rgb_hex(c.colour)).size(), 1u);
        EXPECT_GT(run_with(out, "careful")->baseline, title->baseline + 0.25f * BASE);
    }
    // An empty alert is as high as its title and the gap under it.
    block::Quote empty;
    empty.alert = preview::AlertKind::Note;
    lay(empty);
    EXPECT_FLOAT_EQ(metrics.height, paragraph_alone("Note").height + 0.25f * BASE);
}

TEST_F(BlockStacking, ListMarkersAndItems) {
    const BlockMetrics para = paragraph_alone("a");
    LayoutOutput ordered = lay(first_block("7. a\n8. b"));
    auto labels = runs_of(ordered, PieceTag::Label);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(*labels[0]->text, "7.");
    EXPECT_EQ(*labels[1]->text, "8.");
    // Markers are right-aligned with a gap of 0.4 x base before the text. Two characters are 16
    // wide and the text starts at 32, so the right edge lies at 25.6 and x is 9.6.
    for (const TextRunPiece* l : labels)
        EXPECT_FLOAT_EQ(l->x + 2 * 0.5f * BASE, 2 * BASE - 0.4f * BASE);
    EXPECT_FLOAT_EQ(labels[0]->baseline, run_with(ordered, "a")->baseline);
    EXPECT_FLOAT_EQ(run_with(ordered, "b")->baseline - run_with(ordered, "a")->baseline,
                    para.height + 0.25f * BASE);
    // Markers are drawn but kept out of the collected text, where only the items' own words
    // belong.
    EXPECT_TRUE(ordered.pieces.size() > 0 && context.text.find("7.") == std::string::npos);

    // An empty item is 1.5 x base high.
    LayoutOutput with_empty = lay(first_block("-\n- b"));
    // The empty first item takes 24 and the gap between items 4, so the second item starts at 28.
    EXPECT_FLOAT_EQ(run_with(with_empty, "b")->baseline, 1.5f * BASE + 0.25f * BASE + para.baseline);

    LayoutOutput nested = lay(first_block("- a\n  - b\n    - c\n      - d"));
    std::vector<std::string> bullets;
    for (const TextRunPiece* l : runs_of(nested, PieceTag::Label))
        bullets.push_back(*l->text);
    // An item's marker is added after its content, so the innermost comes first. Read backwards,
    // the levels use a dot, a circle and then squares from the third level on.
    EXPECT_EQ(bullets, (std::vector<std::string>{"▪", "▪", "◦", "•"}));
    // Each of the four levels indents by 2 x base: 4 x 32 = 128.
    EXPECT_FLOAT_EQ(run_with(nested, "d")->x, 8 * BASE);
}

TEST_F(BlockStacking, TaskBoxesCarryTheirSourceOffsets) {
    LayoutOutput out = lay(first_block("- [ ] a\n- [x] b\n- c"));
    auto boxes = pieces_of<TaskBoxPiece>(out);
    ASSERT_EQ(boxes.size(), 2u);
    // The offset points at the opening bracket. The first line is 8 bytes long with its line
    // break, so the second bracket is at 8 + 2 = 10.
    EXPECT_EQ(boxes[0]->source_offset, 2u);
    EXPECT_EQ(boxes[1]->source_offset, 10u);
    EXPECT_EQ(boxes[0]->checked, 0);
    EXPECT_EQ(boxes[1]->checked, 1);
    const float s = 14; // round(0.85 x 16)
    EXPECT_FLOAT_EQ(boxes[0]->width, s);
    // The box ends 0.45 x base before the text: 32 - 14 - 7.2 = 10.8. The next check centres it
    // 0.35 x base above the text's baseline.
    EXPECT_FLOAT_EQ(boxes[0]->x, 2 * BASE - s - 0.45f * BASE);
    EXPECT_FLOAT_EQ(boxes[0]->y + s / 2, run_with(out, "a")->baseline - 0.35f * BASE);
    // The third item is no task: it gets a bullet.
    EXPECT_EQ(runs_of(out, PieceTag::Label).size(), 1u);
}

TEST_F(BlockStacking, TableGridStripesAndColumns) {
    LayoutOutput out = lay(first_block("| a | bb |\n|---|:-:|\n| c | d |\n| e | f |\n| g | h |\n| i | j |"));
    auto grids = pieces_of<TableGridPiece>(out);
    ASSERT_EQ(grids.size(), 1u);
    const TableGridPiece& grid = *grids[0];
    ASSERT_EQ(grid.column_widths->size(), 2u);
    // One header and four body rows; the delimiter line makes no row of its own.
    ASSERT_EQ(grid.row_heights->size(), 5u);
    EXPECT_EQ(grid.caret_alignment, NO_CARET_COLUMN);
    EXPECT_FLOAT_EQ(grid.width, (*grid.column_widths)[0] + (*grid.column_widths)[1] + 1);
    EXPECT_FLOAT_EQ(metrics.height, grid.height);
    // The second and fourth body rows are striped.
    auto stripes = rects_in(out, context.stripe_background);
    ASSERT_EQ(stripes.size(), 2u);
    const auto& h = *grid.row_heights;
    // Index 0 is the header, so the second body row starts after h[0] + h[1] and the fourth after
    // the first four heights.
    EXPECT_FLOAT_EQ(stripes[0]->y, h[0] + h[1]);
    EXPECT_FLOAT_EQ(stripes[1]->y, h[0] + h[1] + h[2] + h[3]);
    // Lines: the top, every row's bottom, the left edge and every column's right.
    EXPECT_EQ(rects_in(out, context.border).size(), 1u + 5u + 1u + 2u);
    EXPECT_EQ(run_with(out, "a")->weight, 1);
    EXPECT_EQ(run_with(out, "c")->weight, 0);
    // Row heights hold 1.5 x base and the vertical padding.
    EXPECT_GE(h[1], 1.5f * BASE + 2 * 6);
}

TEST_F(BlockStacking, TableWidthsShareTheSurplus) {
    block::Table table;
    table.rows.push_back({preview::plain_inline_text("one two three four"), preview::plain_inline_text("x")});
    table.rows.push_back({preview::plain_inline_text("five"), preview::plain_inline_text("six seven eight")});
    InlineStyle s{context.text_color, BASE, 1.5f, TextAlign::None, 0};
    float mn[2] = {0, 0}, nat[2] = {0, 0};
    for (const auto& row : table.rows)
        for (size_t j = 0; j < 2; ++j) {
            auto [a, b] = measure_inline_cached(context, row[j], s);
            // A column is as wide as its widest cell asks for, so the largest minimum and the
            // largest natural width are kept per column, each with the cell's fixed extra of 26.
            mn[j] = std::max(mn[j], a + 26), nat[j] = std::max(nat[j], b + 26);
        }
    const float sum_min = mn[0] + mn[1], sum_nat = nat[0] + nat[1];
    struct Case {
        float width;
        std::vector<float> expected;
    };
    // A third of the way from the minimum to the natural width. The share f is worked back from
    // this value and not written as 1/3, so it carries the same float rounding into the exact
    // comparison below.
    const float mid = sum_min + (sum_nat - sum_min) / 3;
    const float f = (mid - sum_min) / (sum_nat - sum_min);
    // With room to spare the columns stay at their natural widths and are not stretched. Too
    // narrow a pane leaves them at their minimum, so the table runs over. In between, each column
    // gets its minimum plus the same share of its own surplus, rounded down.
    for (const Case& c : std::vector<Case>{
             {sum_nat + 50, {nat[0], nat[1]}},
             {sum_min - 10, {mn[0], mn[1]}},
             {mid, {std::floor(mn[0] + (nat[0] - mn[0]) * f), std::floor(mn[1] + (nat[1] - mn[1]) * f)}},
         }) {
        LayoutOutput out = lay(table, c.width);
        EXPECT_EQ(*pieces_of<TableGridPiece>(out)[0]->column_widths, c.expected) << c.width;
    }
}

TEST_F(BlockStacking, RaggedTablesLayOutOnlyTheCellsWritten) {
    // A wide header over rows of one cell: columns from the longest row, a
    // missing cell adds nothing, so the work follows the cells written.
    const size_t n = 3000;
    block::Table table;
    table.header = true;
    table.rows.emplace_back(n, preview::plain_inline_text("h"));
    for (size_t r = 0; r < n; ++r)
        table.rows.push_back({preview::plain_inline_text("x")});
    LayoutOutput out = lay(table);
    // 6000 cells are written, while the full grid would have about nine million. There are n + 1
    // rows, hence n + 2 horizontal lines, and n + 1 vertical ones.
    const size_t cells = 2 * n, lines = (n + 2) + (n + 1);
    auto grid = pieces_of<TableGridPiece>(out);
    ASSERT_EQ(grid.size(), 1u);
    EXPECT_EQ(grid[0]->column_widths->size(), n);
    // The bound comes to 12000 + 6003 + 3000 = 21003 pieces, far below what one piece per grid
    // position would need.
    EXPECT_LE(out.pieces.size(), 2 * cells + lines + n);
    EXPECT_LE(caches.used_keys.size(), 2 * cells);
    // Short rows keep their alignment count when it is the larger.
    block::Table aligned;
    // Three alignments over a single cell: the column count is the larger of the two, so 3.
    aligned.alignments = {preview::BlockAlignment::Left, preview::BlockAlignment::Right,
                          preview::BlockAlignment::None};
    aligned.rows.push_back({preview::plain_inline_text("a")});
    EXPECT_EQ(pieces_of<TableGridPiece>(lay(aligned))[0]->column_widths->size(), 3u);
    EXPECT_FLOAT_EQ(lay(block::Table{}).pieces.size(), 0);
    // Reads the metrics of the empty table, which was laid out last.
    EXPECT_EQ(metrics.height, 0);
}

TEST_F(BlockStacking, DetailsOpenAndCloseByToggle) {
    block::Details details;
    details.summary = preview::plain_inline_text("More");
    details.children.push_back(paragraph("hidden"));
    const preview::MarkdownBlock b = details;
    // The layout knows a details block by the hash of its content, so the test computes the same
    // hash to find its toggle entry and its link target.
    platform::SipHasher13 hasher;
    preview::hash_markdown_block(b, hasher);
    const uint64_t h = hasher.finish();
    // Room for the 16 hex digits of a 64-bit value and the closing zero.
    char hex[24];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(h));

    // Holds the blocks that were flipped from their default state, not the open ones: an entry
    // opens a closed block and closes one that starts open. The context keeps only a pointer, so
    // the set must live through all the layouts below.
    std::unordered_set<uint64_t> toggled;
    context.open_details = &toggled;
    LayoutOutput closed = lay(b);
    const float summary_height = paragraph_alone("More").height;
    EXPECT_FLOAT_EQ(metrics.height, summary_height);
    EXPECT_FALSE(run_with(closed, "hidden"));
    EXPECT_TRUE(run_with(closed, "▸"));
    auto links = pieces_of<LinkPiece>(closed);
    ASSERT_EQ(links.size(), 1u);
    // The control character stands in a literal of its own because a hex escape takes in all hex
    // digits that follow, and "de" of "details" would become part of it.
    EXPECT_EQ(*links[0]->target, std::string("\x01") + "details:" + hex);
    EXPECT_FLOAT_EQ(links[0]->height, summary_height);
    EXPECT_FLOAT_EQ(run_with(closed, "More")->x, 20); // round(1.25 x 16)

    toggled.insert(h);
    LayoutOutput open = lay(b);
    EXPECT_TRUE(run_with(open, "hidden") && run_with(open, "▾"));
    // Opening adds a gap of half a base, 8, and the content's height; the closed block has
    // neither.
    EXPECT_FLOAT_EQ(metrics.height, summary_height + 0.5f * BASE + paragraph_alone("hidden").height);
    // A block open by default closes when toggled.
    details.open = true;
    EXPECT_TRUE(run_with(lay(details), "hidden"));
    platform::SipHasher13 open_hasher;
    preview::hash_markdown_block(preview::MarkdownBlock(details), open_hasher);
    toggled.insert(open_hasher.finish());
    EXPECT_FALSE(run_with(lay(details), "hidden"));
}

TEST_F(BlockStacking, FootnotesRulesAndMath) {
    block::FootnoteDefinition note;
    note.label = "1";
    note.children.push_back(paragraph("note"));
    LayoutOutput out = lay(note);
    ASSERT_EQ(out.anchors.size(), 1u);
    EXPECT_EQ(out.anchors[0].name, "fn-1");
    const TextRunPiece* marker = run_with(out, "1.");
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->color, context.muted);
    // Placed like a list marker: the right edge is 0.4 x base before the text, which starts at 32.
    EXPECT_FLOAT_EQ(marker->x + 2 * 0.5f * BASE, 2 * BASE - 0.4f * BASE);
    EXPECT_EQ(run_with(out, "note")->color, context.muted);
    EXPECT_FLOAT_EQ(run_with(out, "note")->x, 2 * BASE);

    LayoutOutput rule = lay(block::Rule{});
    // A rule has no text to align with, so it reports no baseline.
    EXPECT_EQ(metrics.has_baseline, 0u);
    EXPECT_FLOAT_EQ(metrics.height, 4);
    ASSERT_EQ(rects_in(rule, context.border).size(), 1u);
    EXPECT_FLOAT_EQ(rects_in(rule, context.border)[0]->width, 400);

    // A display formula wider than the pane shrinks to fit, never below half.
    const std::string tex = "a+b+c+d+e+f+g+h+i+j+k+l+m+n";
    // Gives the formula's width at full size, from which the pane widths below are derived. The
    // text is cleared afterwards so that the next check sees only what lay() adds.
    const float natural = layout_math_block_at(context, tex, context.text_color, BASE).width;
    ASSERT_GT(natural, 0);
    context.text.clear();
    lay(block::Math{tex}, natural);
    EXPECT_EQ(context.text, tex + "\n");
    EXPECT_TRUE(metrics.has_baseline);
    // The size of the first label stands for the scale of the whole formula. Zero means that no
    // label was found, which the check on the full size catches.
    auto first_label_size = [&](float width) {
        LayoutOutput out = lay(block::Math{tex}, width);
        auto labels = runs_of(out, PieceTag::Label);
        return labels.empty() ? 0.0f : labels.front()->size;
    };
    const float full = first_label_size(natural);
    ASSERT_GT(full, 0);
    EXPECT_NEAR(first_label_size(natural / 2), full / 2, 0.01f);
    // Fitting an eighth of the width would need a scale of 1/8, but the size stops at half and the
    // formula runs over the pane.
    EXPECT_NEAR(first_label_size(natural / 8), full / 2, 0.01f);
}

} // namespace
} // namespace zand::app
