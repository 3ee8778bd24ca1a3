// The Markdown preview's layout pass on fonts with fixed advances: which
// blocks are laid out again, how blocks stack, the sub-caches' life, image
// requests, the block edited in place, and hostile documents.

#include "zand-app/kit/theme_slot.h"
#include "zand-app/preview/layout/layout_pass.h"
#include "zand-platform/rope.h"
#include "zand-preview/markdown/markdown_document.h"
#include "zand-render/font_set.h"
#include "zand-render/theme.h"

#include <gtest/gtest.h>

#include <string>

using namespace zand;
using namespace zand::app;

namespace {

// The font size behind the expected numbers: a gap written as 1.5f * F is 24 and one written as F
// is 16. A literal 16 in a check would hide that link.
constexpr float F = 16;
constexpr float WIDTH = 600;

// Caches, images and layout outlive a call to run(), so a second run in a test starts from what
// the first left behind. Tests of reuse depend on that, and a test that needs a cold pass must
// clear these members itself.
struct Pass : ::testing::Test {
    render::FontSetRef fonts = render::FontSet::create();
    render::Theme theme;
    LayoutCaches caches;
    PreviewImageMap images;
    std::unordered_set<uint64_t> open_details;
    PreviewLayout layout;
    // In order: two colours, the generation, the column width and the font size. Tests change the
    // key in place, so a change stays in force for the later runs of the same test.
    PreviewLayoutKey key{{0, 0, 0, 1}, {1, 1, 1, 1}, 0, WIDTH, F};
    // The pass gets a pointer to this rope, so it is a member that outlives the call and not a
    // local of run(). It is optional so that each run can build it anew in place.
    std::optional<platform::Rope> text;

    Pass() {
        // Half an em for each character is 8 px at size 16, so line breaks follow from character
        // counts and not from the fonts installed on the machine.
        fonts->fixed_advance_em = 0.5f;
        theme.color(ThemeSlot::Text) = {0.1f, 0.2f, 0.3f, 1};
    }

    static std::shared_ptr<const preview::MarkdownDocument> parse(std::string_view source) {
        return std::make_shared<const preview::MarkdownDocument>(preview::build_markdown_document(source));
    }

    // Lays `source` out over the last layout's blocks.
    LayoutPassResult run(std::string_view source, std::optional<BlockReveal> reveal = std::nullopt,
                         std::optional<std::string_view> live = std::nullopt) {
        // `live` stands for a buffer that has moved on since the parse: the document is built from
        // `source` while the rope holds the newer text. Without it the two are the same.
        text.emplace(live.value_or(source));
        LayoutPassInputs inputs;
        inputs.fonts = fonts.get();
        inputs.theme = &theme;
        inputs.text = &*text;
        inputs.path = "/notes/doc.md";
        inputs.caches = &caches;
        inputs.images = &images;
        inputs.open_details = &open_details;
        // The blocks are taken out of the layout before the pass fills it again, and handed over
        // as candidates for reuse. The document is parsed afresh in each run, so a block can't be
        // recognised by the identity of its document.
        LaidOutBlocks previous = std::move(layout.blocks);
        return layout_markdown_preview(layout, inputs, parse(source), key, reveal, std::move(previous));
    }

    // A reveal of top-level block `block` with the caret at its start.
    BlockReveal reveal_of(size_t block) const {
        // The ranges come from the document of the last layout, so a run must come first. An index
        // past the last block throws from at() instead of reading past the end.
        const auto& range = layout.document->block_ranges.at(block);
        BlockReveal r;
        r.block = block;
        r.source_start = range.start;
        r.source_end = range.end;
        r.caret = r.anchor = range.start;
        return r;
    }
};

TEST_F(Pass, AnEmptyDocumentHasNoBlocks) {
    LayoutPassResult r = run("");
    EXPECT_TRUE(layout.blocks.empty());
    EXPECT_EQ(layout.content_height, 0);
    EXPECT_EQ(layout.text_len, 0u);
    EXPECT_EQ(r.blocks_laid_out, 0u);
}

TEST_F(Pass, OnlyChangedBlocksAreLaidOutAgain) {
    // Five top-level blocks: heading, paragraph, list, code fence, paragraph. The two list items
    // count as one block.
    const std::string doc = "# Title\n\nOne paragraph.\n\n- a\n- b\n\n```c\nint x;\n```\n\nLast one.\n";
    EXPECT_EQ(run(doc).blocks_laid_out, 5u);
    // Raw addresses are enough here: they are compared and never followed, which matters once the
    // edit below may have released the old second block.
    std::vector<const BlockLayout*> first;
    for (const auto& [k, block] : layout.blocks)
        first.push_back(block.get());

    EXPECT_EQ(run(doc).blocks_laid_out, 0u);
    ASSERT_EQ(layout.blocks.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(layout.blocks[i].second.get(), first[i]) << i;

    std::string edited = doc;
    // The replacement has the same length, so the blocks after it keep their source ranges and
    // just the text of the second one differs.
    edited.replace(edited.find("One"), 3, "Two");
    EXPECT_EQ(run(edited).blocks_laid_out, 1u);
    EXPECT_EQ(layout.blocks[0].second.get(), first[0]);
    EXPECT_NE(layout.blocks[1].second.get(), first[1]);
}

TEST_F(Pass, PlainTextOffsetsRunOnFromBlockToBlock) {
    run("ab\n\ncde\n\nf\n");
    ASSERT_EQ(layout.blocks.size(), 3u);
    // Each block's start must be the sum of the characters before it, and the sum over the three
    // blocks must be the layout's total.
    uint64_t expected = 0;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(layout.block_text_starts[i], expected);
        expected += layout.blocks[i].second->text_chars;
    }
    EXPECT_EQ(layout.text_len, expected);
    // Without this, a layout that counted no characters would pass the checks above with zeros.
    EXPECT_GT(expected, 0u);
}

TEST_F(Pass, BlocksStandApartByTheLargerMargin) {
    struct Case {
        const char* source;
        float gap;
    };
    // Neighbouring margins don't add up. Two paragraphs stand 16 apart, and a paragraph before a
    // heading 24, not 40. A heading before a paragraph gives 16, so its lower margin is smaller
    // than its upper one.
    const Case cases[] = {
        {"# A\n\n# B\n", 1.5f * F},
        {"para\n\n# B\n", 1.5f * F},
        {"# A\n\npara\n", F},
        {"para\n\npara\n", F},
        {"para\n\n---\n", 1.5f * F},
        {"---\n\npara\n", 1.5f * F},
    };
    // The cases share one layout, so a block such as "para" may be handed on to a case where its
    // neighbour differs. The gap must therefore come out right for reused blocks too.
    for (const Case& c : cases) {
        run(c.source);
        ASSERT_GE(layout.blocks.size(), 2u) << c.source;
        // Taking just the height from the second top gives the gap only when the first block
        // starts at 0, so a margin above the first block would fail here as well.
        EXPECT_FLOAT_EQ(layout.block_tops[1] - layout.blocks[0].second->height, c.gap) << c.source;
        const size_t last = layout.blocks.size() - 1;
        // The content ends at the bottom of the last block, with no margin after it.
        EXPECT_FLOAT_EQ(layout.content_height, layout.block_tops[last] + layout.blocks[last].second->height)
            << c.source;
    }
}

TEST_F(Pass, FootnoteDefinitionsStandHalfAFontApart) {
    run("x[^1] y[^2]\n\n[^1]: one\n[^2]: two\n");
    // Zero doubles as "none found": the paragraph with the references comes first, so a definition
    // can't be block 0. The index is found in the document and then used on the layout, whose
    // blocks run parallel to it.
    size_t footnote = 0;
    for (size_t i = 0; i < layout.document->blocks.size(); ++i)
        if (layout.document->blocks[i].get<preview::block::FootnoteDefinition>()) {
            footnote = i;
            break;
        }
    ASSERT_GT(footnote, 0u);
    ASSERT_LT(footnote + 1, layout.blocks.size());
    EXPECT_FLOAT_EQ(layout.block_tops[footnote + 1] - layout.block_tops[footnote] -
                        layout.blocks[footnote].second->height,
                    0.5f * F);
}

TEST_F(Pass, ACaretMoveLaysOutTheBlockItLeftAndTheOneItEntered) {
    const std::string doc = "First paragraph.\n\nSecond paragraph.\n\nThird paragraph.\n\nFourth.\n";
    run(doc);
    // Revealing a block changes how that one is shown, so it is laid out again while the other
    // three are handed on. The same reveal a second time costs nothing.
    EXPECT_EQ(run(doc, reveal_of(1)).blocks_laid_out, 1u);
    EXPECT_EQ(run(doc, reveal_of(1)).blocks_laid_out, 0u);
    BlockReveal moved = reveal_of(1);
    // The caret is part of what a revealed block depends on: three bytes further in the same
    // block, and it is laid out once more.
    moved.caret = moved.anchor = moved.caret + 3;
    EXPECT_EQ(run(doc, moved).blocks_laid_out, 1u);
    // Two blocks: the one the caret left goes back to its rendered form, and the one it entered
    // turns into source.
    EXPECT_EQ(run(doc, reveal_of(2)).blocks_laid_out, 2u);
    EXPECT_EQ(layout.reveal->block, 2u);
}

TEST_F(Pass, TheRevealMovesTheRangesAfterItByTheEdit) {
    const std::string doc = "aaa\n\nbbb\n\nccc\n";
    run(doc);
    // The reveal is widened by the three bytes of "XYZ", as an edit would do before the document
    // is parsed again. The run below passes the old source with the new text.
    BlockReveal r = reveal_of(1);
    r.source_end += 3;
    r.caret = r.anchor = r.source_end;
    r.extra = 7;
    // A copy, because the next run replaces the document that these ranges belong to.
    const auto parsed = layout.document->block_ranges;
    run(doc, r, "aaa\n\nbbbXYZ\n\nccc\n");
    ASSERT_EQ(layout.block_ranges.size(), 3u);
    EXPECT_EQ(layout.block_ranges[0], (std::pair<uint64_t, uint64_t>{parsed[0].start, parsed[0].end}));
    EXPECT_EQ(layout.block_ranges[1], (std::pair<uint64_t, uint64_t>{r.source_start, r.source_end}));
    // The live text is three bytes longer than the parsed one, so the block after the reveal moves
    // by 3. The block before it stays where it was parsed.
    EXPECT_EQ(layout.block_ranges[2], (std::pair<uint64_t, uint64_t>{parsed[2].start + 3, parsed[2].end + 3}));
    EXPECT_EQ(layout.reveal->extra, 7u);
    EXPECT_TRUE(layout.reveal->preedit.empty());

    // A deletion longer than a later range's start clamps it at 0.
    run(doc, reveal_of(0), "");
    // The reveal keeps its parsed range here, so the shift comes from the text lengths: 0 - 14 =
    // -14. The later blocks start at 5 and 10, and unsigned offsets would wrap round to huge
    // values without the clamp.
    EXPECT_EQ(layout.block_ranges[1], (std::pair<uint64_t, uint64_t>{0, 0}));
    EXPECT_EQ(layout.block_ranges[2], (std::pair<uint64_t, uint64_t>{0, 0}));
}

TEST_F(Pass, APreeditMakesTheCaretTheComposition) {
    const std::string doc = "para\n";
    run(doc);
    BlockReveal r = reveal_of(0);
    r.caret_kind = 0;
    r.preedit_active = 1;
    r.preedit_offset = 2;
    // run() has no parameter for a preedit, so this test fills in the inputs itself, with a rope
    // of its own.
    text.reset();
    LayoutPassInputs inputs;
    platform::Rope live(doc);
    inputs.fonts = fonts.get();
    inputs.theme = &theme;
    inputs.text = &live;
    inputs.caches = &caches;
    inputs.images = &images;
    inputs.preedit = "中";
    layout_markdown_preview(layout, inputs, parse(doc), key, r, {});
    ASSERT_TRUE(layout.reveal);
    // The caret asked for was of kind 0. An active preedit overrides it with kind 1, and the
    // preedit's offset 2 becomes the caret's value.
    EXPECT_EQ(layout.reveal->caret_kind, 1u);
    EXPECT_EQ(layout.reveal->caret_value, 2u);
    EXPECT_EQ(layout.reveal->preedit, "中");
}

TEST_F(Pass, TintsAreTheTextColourAtTheThemesAlphas) {
    for (uint32_t dark : {0u, 1u}) {
        theme.dark = dark;
        layout = {}; // a new theme hands no blocks on
        run("```\nx\n```\n");
        ASSERT_EQ(layout.blocks.size(), 1u);
        // The first rectangle among the pieces is taken as the background of the code block; later
        // ones are ignored.
        const RectPiece* background = nullptr;
        for (const PreviewPiece& piece : layout.blocks[0].second->pieces)
            if (!background) background = piece.as<RectPiece>();
        ASSERT_TRUE(background);
        const Color text_color = theme.color(ThemeSlot::Text);
        // The tint keeps the text colour's red, green and blue and changes just the alpha: 0.05 on
        // a dark theme, 0.04 on a light one.
        EXPECT_EQ(background->color, (Color{text_color.r, text_color.g, text_color.b, dark ? 0.05f : 0.04f})) << dark;
    }
}

TEST_F(Pass, ABlockNoneClaimsIsShownAsItsSource) {
    const std::string doc = "para\n\n***\n\nmore\n";
    run(doc);
    run(doc, reveal_of(1));
    ASSERT_EQ(layout.blocks.size(), 3u);
    // Finding the asterisks in the block's text shows that the source took the place of the drawn
    // rule. The height check rules out a block that has the text but takes no room.
    EXPECT_NE(layout.blocks[1].second->text.find("***"), std::string::npos);
    EXPECT_GT(layout.blocks[1].second->height, 0);
}

TEST_F(Pass, AChangedKeyEmptiesTheSubCaches) {
    // A key put in by hand, so its presence after a run tells whether the cache was emptied in
    // between.
    const uint64_t planted = 0x5eed;
    struct Change {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, so the table needs no
        // std::function.
        void (*apply)(PreviewLayoutKey&);
    };
    const Change changes[] = {
        {"width", [](PreviewLayoutKey& k) { k.column_width += 1; }},
        {"size", [](PreviewLayoutKey& k) { k.font_size += 1; }},
        {"colour a", [](PreviewLayoutKey& k) { k.colour_a.r += 0.5f; }},
        {"colour b", [](PreviewLayoutKey& k) { k.colour_b.a = 0.5f; }},
        {"generation", [](PreviewLayoutKey& k) { ++k.generation; }},
    };
    for (const Change& change : changes) {
        // This run settles the caches on the current key, which the previous case has just
        // changed. Planting before it could lose the entry for the wrong reason.
        run("para\n");
        caches.measurements[planted] = {1, 2};
        // The control: with an unchanged key the planted entry must survive, or its loss after the
        // change would prove nothing.
        run("para\n");
        EXPECT_TRUE(caches.measurements.contains(planted)) << "same key";
        change.apply(key);
        run("para\n");
        EXPECT_FALSE(caches.measurements.contains(planted)) << change.name;
        EXPECT_EQ(caches.key_hash, layout_key_hash(key));
    }
}

TEST_F(Pass, TheSubCachesKeepWhatTheLayoutUsesWithinTheLimit) {
    std::string doc;
    for (int i = 0; i < 50; ++i)
        doc += "Paragraph " + std::to_string(i) + " with `code`.\n\n```\nline " + std::to_string(i) + "\n```\n\n";
    run(doc);
    // Three thousand entries that the layout has no use for. The index in the upper half makes
    // each key different.
    for (uint64_t k = 0; k < 3000; ++k)
        caches.measurements[(k << 32) | 0xdead] = {0, 0};
    // With no blocks to hand on, the next run has to lay out the whole document, and it ends with
    // the caches swept.
    layout.blocks.clear();
    run(doc);
    size_t used = 0;
    std::unordered_set<uint64_t> keys;
    for (const auto& [k, block] : layout.blocks) {
        used += block->cache_keys.size();
        keys.insert(block->cache_keys.begin(), block->cache_keys.end());
        EXPECT_TRUE(std::is_sorted(block->cache_keys.begin(), block->cache_keys.end()));
    }
    // `used` counts a key once for each block that holds it, so this bound is looser than one on
    // distinct keys. The set collects the distinct ones for the check below.
    EXPECT_LE(caches.entry_count(), 1024 + 2 * used);
    EXPECT_GT(used, 0u);
    // A sweep drops whatever no block refers to, not just enough to get back under the limit: none
    // of the planted entries may remain.
    for (const auto& [k, v] : caches.measurements)
        EXPECT_TRUE(keys.contains(k));
}

TEST_F(Pass, AnImageIsRequestedOncePerPath) {
    const std::string doc = "![a](pic.png)\n\n![b](pic.png)\n\n![c](HTTPS://example.org/r.png)\n";
    LayoutPassResult r = run(doc);
    // Three images but two requests: both pic.png blocks share a path, and the remote one has its
    // own. The relative path is resolved against the folder of /notes/doc.md.
    ASSERT_EQ(r.image_loads.size(), 2u);
    EXPECT_EQ(r.image_loads[0].path, "/notes/pic.png");
    EXPECT_FALSE(r.image_loads[0].url);
    ASSERT_TRUE(r.image_loads[1].url);
    // The scheme is recognised in capitals, yet the URL is passed on as it was written.
    EXPECT_EQ(*r.image_loads[1].url, "HTTPS://example.org/r.png");
    for (const ImageLoad& load : r.image_loads) {
        // The pass itself enters each request in the image map as loading. That entry is what
        // keeps the next pass from asking again.
        ASSERT_TRUE(images.contains(load.path));
        EXPECT_TRUE(std::holds_alternative<PreviewImageEntry::Loading>(images.at(load.path).state));
    }
    // A new block showing a path still loading asks for nothing.
    EXPECT_TRUE(run(doc + "\n![d](pic.png)\n").image_loads.empty());
}

// What a pass made: pieces, anchors, plain-text chars and cache keys.
uint64_t output_size(const PreviewLayout& layout) {
    // Four kinds of output are summed, so growth in one of them can't hide behind the others
    // staying small.
    uint64_t size = 0;
    for (const auto& [k, block] : layout.blocks)
        size += block->pieces.size() + block->anchors.size() + block->text_chars + block->cache_keys.size();
    return size;
}

// Hostile documents at a size and at twice it: the pass ends (no abort, no
// stack overflow) and what it makes and walks grows no faster than the input.
TEST_F(Pass, HostileDocumentsLayOutInLinearSteps) {
    struct Case {
        const char* name;
        // A maker and not a finished string, so that the same shape can be built at n and at 2n.
        std::string (*make)(size_t n);
        size_t n;
    };
    const Case cases[] = {
        {"nested quotes", [](size_t n) { return std::string(n, '>') + " deep\n"; }, 50'000},
        {"nested items",
         [](size_t n) {
             std::string s;
             for (size_t i = 0; i < n; ++i)
                 s += "- ";
             return s + "deep\n";
         },
         50'000},
        {"CJK paragraph",
         [](size_t n) {
             std::string s;
             // A full stop after every 39 ideographs. Both characters take three bytes, so 175'000
             // of them make a 525'000-byte paragraph without a space.
             for (size_t i = 0; i < n; ++i)
                 s += i % 40 == 39 ? "\xE3\x80\x82" : "\xE6\xBC\xA2"; // 。 and 漢
             return s;
         },
         175'000},
        {"one word", [](size_t n) { return std::string(n, 'w'); }, 512'000},
        {"images",
         [](size_t n) {
             std::string s;
             for (size_t i = 0; i < n; ++i)
                 s += "![i](img" + std::to_string(i) + ".png) ";
             return s;
         },
         5'000},
        {"TeX",
         [](size_t n) {
             std::string s = "$$";
             for (size_t i = 0; i < n; ++i)
                 s += "\\frac{a_" + std::to_string(i % 10) + "}{b^2} + ";
             return s + "1$$\n";
         },
         25'000},
    };
    for (const Case& c : cases) {
        uint64_t sizes[2] = {};
        uint64_t steps[2] = {};
        for (int twice = 0; twice < 2; ++twice) {
            const std::string doc = c.make(c.n << twice);
            // Everything a pass could reuse is dropped. Otherwise the doubled document would
            // profit from the first one and its step count would look too small.
            layout = {};
            caches.clear();
            images.clear();
            LayoutPassResult r = run(doc);
            EXPECT_EQ(r.blocks_laid_out, layout.blocks.size()) << c.name;
            sizes[twice] = output_size(layout);
            steps[twice] = r.steps;
        }
        EXPECT_GT(sizes[0], 0u) << c.name;
        // Twice the input may make twice the output, plus 64 for parts that don't scale. From
        // 1000, linear growth stays within 2064 while quadratic growth would reach 4000.
        EXPECT_LE(sizes[1], 2 * sizes[0] + 64) << c.name;
        EXPECT_LE(steps[1], 2 * steps[0] + 64) << c.name;
    }
}

TEST(ScanCodeFences, FindsFencedRanges) {
    using Ranges = std::vector<std::pair<uint64_t, uint64_t>>;
    struct Case {
        std::string text;
        Ranges fences;
    };
    // Ranges are half-open byte offsets. A closed fence ends with its closing run:
    // "```c\nx\n```\n" gives 10, where the last newline stands. An unclosed one runs to the end of
    // the text, final newline included, which is why the tilde case also ends at 10.
    const Case cases[] = {
        {"", {}},
        {"no fences\n", {}},
        {"```c\nx\n```\n", {{0, 10}}},
        {"a\n~~~\nx\n~~~~\nb", {{2, 12}}},
        {"```\nx\n~~~\n", {{0, 10}}},       // a tilde run does not close backticks
        {"````\nx\n```\n````", {{0, 15}}},  // a shorter run does not close
        {"``` a`b\n```\n", {{8, 12}}},      // a backtick after the run: inline code
        {"    ```\nx\n", {}},               // four spaces: indented code
        {"```\r\nx\r\n```\r\n", {{0, 11}}}, // the closing line ends before its CR
        {"```\nx\n``` y\n", {{0, 12}}},     // text after the run: not a closing line
        {"```\na\n```\n\n~~~\nb\n~~~", {{0, 9}, {11, 20}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scan_code_fences(c.text), c.fences) << c.text;
}

} // namespace
