/*
 * Builds documents from short Markdown sources and compares blocks, spans, source runs, ranges and
 * hashes with values worked out by hand. Some tests call the source map and hash functions
 * directly, without a document. Random documents then go through check_document, which tests rules
 * instead of fixed results. The last test drives parser and builder itself in order to read their
 * step counts on inputs that would expose more than linear work.
 */
#include "zand-preview/markdown/markdown_builder.h"
#include "zand-preview/markdown/markdown_document.h"
#include "zand-preview/markdown/markdown_hash.h"
#include "zand-preview/markdown/markdown_source_map.h"
#include "zand-preview/tests/markdown_checks.h"

#include "zand-platform/utf8.h"
#include "zand-preview/markdown/commonmark.h"
#include "zand-preview/tests/commonmark_hostile.h"

#include <gtest/gtest.h>

#include <random>

using namespace zand::preview;
namespace cm = zand::preview::commonmark;

namespace {

// Returns a reference into the block, so the document must outlive it. For other kinds it records
// a failure and returns a static empty text, which keeps the reference valid; ASSERT macros cannot
// be used in a function that returns a value.
const InlineText& text_of(const MarkdownBlock& b) {
    if (auto* p = b.get<block::Paragraph>()) return p->text;
    if (auto* h = b.get<block::Heading>()) return h->text;
    ADD_FAILURE() << "block " << b.tag() << " has no text";
    static const InlineText none;
    return none;
}

// Blocks without a text of their own show as "#" and their tag, so an unexpected kind appears in
// the comparison instead of failing inside text_of.
std::vector<std::string> texts(const MarkdownDocument& d) {
    std::vector<std::string> out;
    for (auto& b : d.blocks)
        out.push_back(b.get<block::Paragraph>() || b.get<block::Heading>() ? text_of(b).text
                                                                           : "#" + std::to_string(b.tag()));
    return out;
}

using Runs = std::vector<SourceRun>;

} // namespace

// ---- the model ----

TEST(MarkdownDocument, EmptySource) {
    MarkdownDocument d = build_markdown_document("");
    EXPECT_TRUE(d.blocks.empty());
    EXPECT_TRUE(d.block_hashes.empty());
    EXPECT_TRUE(d.block_lines.empty());
    EXPECT_TRUE(d.block_ranges.empty());
    EXPECT_TRUE(d.source_regions.empty());
    EXPECT_EQ(d.source_len, 0u);
}

TEST(MarkdownDocument, SoftBreaksJoinLines) {
    EXPECT_EQ(texts(build_markdown_document("one two\nthree")), std::vector<std::string>{"one two three"});
    // Two CJK chars meet without a space; a CJK char and a Latin one get one.
    EXPECT_EQ(texts(build_markdown_document("中文\n文字\nabc\n字")),
              std::vector<std::string>{"中文文字 abc 字"});
    // A soft break right before the paragraph ends adds nothing.
    EXPECT_EQ(texts(build_markdown_document("a\n<b>")), std::vector<std::string>{"a"});
}

TEST(MarkdownDocument, DisplayMathSplitsItsParagraph) {
    // The opening "$$" is at byte 2 and the closing one ends at 7, so the three pieces meet
    // without a gap and each space stays with the text beside it.
    MarkdownDocument d = build_markdown_document("a $$x$$ b");
    ASSERT_EQ(d.blocks.size(), 3u);
    EXPECT_EQ(text_of(d.blocks[0]).text, "a ");
    ASSERT_TRUE(d.blocks[1].get<block::Math>());
    EXPECT_EQ(d.blocks[1].get<block::Math>()->tex, "x");
    EXPECT_EQ(text_of(d.blocks[2]).text, " b");
    // Each piece has its own range (not three copies of the paragraph's).
    EXPECT_EQ(d.block_ranges, (std::vector<SourceRange>{{0, 2}, {2, 7}, {7, 9}}));
    // In a table cell it stays in the cell, as math.
    MarkdownDocument t = build_markdown_document("| $$x$$ |\n|-|\n");
    ASSERT_EQ(t.blocks.size(), 1u);
    const auto& cell = t.blocks[0].get<block::Table>()->rows.at(0).at(0);
    EXPECT_EQ(cell.text, "x");
    // One span that ends at 1, with the math flag and link 0, which means no link.
    EXPECT_EQ(cell.spans, (std::vector<StyleSpan>{{1, style::MATH, 0}}));
}

TEST(MarkdownDocument, CodeBlocks) {
    struct Case {
        const char* source;
        uint64_t tag;
        std::string language;
        // For a math fence this is the expected tex.
        std::string code;
    };
    // The language stops before the comma or the brace, and the math fence is recognised in
    // capitals too. Tag 2 is a code block and tag 6 is math.
    const Case cases[] = {
        {"```rust,ignore\nfn f() {}\n```", 2, "rust", "fn f() {}"},
        {"```js{1,3}\nx\n```", 2, "js", "x"},
        {"```MATH\nx^2\n```", 6, "", "x^2"},
        {"```mermaid\ngraph TD\n```", 2, "mermaid", "graph TD"},
        {"```\na\n\n```", 2, "", "a\n"}, // exactly one final line feed goes
        {"    a\n    b\n", 2, "", "a\nb"},
    };
    for (const auto& c : cases) {
        MarkdownDocument d = build_markdown_document(c.source);
        ASSERT_EQ(d.blocks.size(), 1u) << c.source;
        EXPECT_EQ(d.blocks[0].tag(), c.tag) << c.source;
        if (auto* code = d.blocks[0].get<block::CodeBlock>()) {
            EXPECT_EQ(code->language, c.language) << c.source;
            EXPECT_EQ(code->code, c.code) << c.source;
        } else if (auto* m = d.blocks[0].get<block::Math>()) {
            EXPECT_EQ(m->tex, c.code);
        }
    }
    // Front matter that is no flat table stays a "yaml" code block.
    MarkdownDocument fm = build_markdown_document("---\n- x\n---\n");
    ASSERT_EQ(fm.blocks.size(), 1u);
    EXPECT_EQ(fm.blocks[0].get<block::CodeBlock>()->language, "yaml");
    EXPECT_EQ(fm.blocks[0].get<block::CodeBlock>()->code, "- x");
}

TEST(MarkdownDocument, QuotesListsAndTasks) {
    MarkdownDocument alert = build_markdown_document("> [!WARNING]\n> careful");
    ASSERT_EQ(alert.blocks.size(), 1u);
    EXPECT_EQ(alert.blocks[0].get<block::Quote>()->alert, AlertKind::Warning);
    // texts() takes a document, so the children are put into a bare one. Its hashes and ranges
    // stay empty, which texts() does not read. The result also shows that the alert marker is no
    // part of the quote's text.
    MarkdownDocument inner;
    inner.blocks = alert.blocks[0].get<block::Quote>()->children;
    EXPECT_EQ(texts(inner), std::vector<std::string>{"careful"});

    // The paragraph in front moves the list to byte 3 and the "[" to byte 5. An offset of 2 is
    // therefore right only when counted from the list.
    MarkdownDocument task = build_markdown_document("x\n\n- [x] done");
    const auto* list = task.blocks.at(1).get<block::List>();
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->start_number);
    ASSERT_EQ(list->items.size(), 1u);
    EXPECT_EQ(list->items[0].task, TaskState::Checked);
    EXPECT_EQ(list->items[0].task_offset, 2u); // the "[" relative to the list's start

    MarkdownDocument ordered = build_markdown_document("3. a\n4. b");
    EXPECT_EQ(ordered.blocks[0].get<block::List>()->start_number, 3u);
    EXPECT_EQ(ordered.blocks[0].get<block::List>()->items[1].task, TaskState::None);
}

TEST(MarkdownDocument, DeepNestingIsFlattenedAtOneHundred) {
    // One marker more than the limit: the 101st adds no quote, yet the text behind it must
    // survive.
    MarkdownDocument d = build_markdown_document(std::string(101, '>') + " deep");
    int depth = 0;
    const MarkdownBlock* b = &d.blocks.at(0);
    // Follows the single child of each quote; `b` ends at the first block that is no quote, which
    // should be the paragraph.
    while (auto* q = b->get<block::Quote>()) {
        ++depth;
        ASSERT_EQ(q->children.size(), 1u);
        b = &q->children[0];
    }
    EXPECT_EQ(depth, 100);
    EXPECT_EQ(text_of(*b).text, "deep");
}

TEST(MarkdownDocument, ImagesAndLinks) {
    MarkdownDocument d = build_markdown_document("![a *b* c](i.png \"Title\") and *[x](u)*");
    const InlineText& t = text_of(d.blocks.at(0));
    EXPECT_EQ(t.text, std::string(OBJECT_REPLACEMENT) + " and x");
    ASSERT_EQ(t.images.size(), 1u);
    EXPECT_EQ(t.images[0].source, "i.png");
    EXPECT_EQ(t.images[0].alternative_text, "a b c");
    EXPECT_EQ(t.links, std::vector<std::string>{"u"}); // no title anywhere
    // The link inside emphasis is one span with both.
    EXPECT_EQ(t.spans.back(), (StyleSpan{t.text.size(), style::EMPHASIS, 1}));
    // The first span holds the 3-byte placeholder and " and ", so it ends at 8; the second holds
    // "x" and ends at 9. The image does not start a span of its own.
    EXPECT_EQ(t.spans.size(), 2u);
}

// U+FFFC marks an image's place, the n-th for the n-th image. One written in
// the source (typed, as a character reference, inside HTML) reads as U+FFFD,
// as NUL does, so the image after it keeps its place.
TEST(MarkdownDocument, ObjectReplacementInTheSourceIsNoImage) {
    // Both characters take three bytes in UTF-8, so byte lengths alone would not reveal a missing
    // replacement.
    const std::string object(OBJECT_REPLACEMENT), shown = "\xEF\xBF\xBD";
    struct Case {
        std::string source;
        std::string text;
    };
    const Case cases[] = {
        {"a " + object + " b ![i](x.png) c", "a " + shown + " b " + object + " c"},
        {"&#xFFFC; ![i](x.png)", shown + " " + object},
        {"*" + object + "* `" + object + "` ![i](x.png)", shown + " " + shown + " " + object},
        {"<span>" + object + "</span><img src=\"x.png\">", shown + object},
    };
    for (const Case& c : cases) {
        MarkdownDocument d = build_markdown_document(c.source);
        // Also shows that no run covers a replaced character, since its bytes in the text differ
        // from those in the source.
        zand::preview::testing::check_document(d, c.source, c.source);
        const InlineText& t = text_of(d.blocks.at(0));
        EXPECT_EQ(t.text, c.text) << c.source;
        ASSERT_EQ(t.images.size(), 1u) << c.source;
        EXPECT_EQ(t.images[0].source, "x.png") << c.source;
    }
    // Front matter becomes a table of plain texts.
    std::string front = "---\nkey: a" + object + "\n---\n";
    MarkdownDocument d = build_markdown_document(front);
    const block::Table* table = d.blocks.at(0).get<block::Table>();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rows.at(1).at(0).text, "a" + shown);
}

TEST(MarkdownDocument, FootnoteReferencesAreNumbered) {
    // Numbers follow the first use of a label: x gets 1, y gets 2, and the second x gets 1 again.
    // Each reference still adds its own entry to the links, so the list holds "#fn-1" twice.
    MarkdownDocument d = build_markdown_document("a[^x] b[^y] c[^x]");
    const InlineText& t = text_of(d.blocks.at(0));
    EXPECT_EQ(t.text, "a[1] b[2] c[1]");
    EXPECT_EQ(t.links, (std::vector<std::string>{"#fn-1", "#fn-2", "#fn-1"}));
    // Span 0 is the "a" and ends at 1; span 1 is "[1]" and ends at 4, with link 1 pointing at the
    // first entry.
    EXPECT_EQ(t.spans[1], (StyleSpan{4, style::FOOTNOTE_REFERENCE, 1}));
}

// ---- source maps ----

TEST(MarkdownSourceMap, RunsOfAParagraph) {
    // A run is text offset, source offset and length. The "b" is at 2 in the text but at 3 in the
    // source because of the asterisk before it; after the closing one the distance grows to 2,
    // hence 3 and 5.
    MarkdownDocument d = build_markdown_document("a *b* c");
    const InlineText& t = text_of(d.blocks.at(0));
    EXPECT_EQ(t.text, "a b c");
    EXPECT_EQ(t.source_anchor, 0u);
    EXPECT_EQ(t.source_map, (Runs{{0, 0, 2}, {2, 3, 1}, {3, 5, 2}}));
    // Inside a block the anchor is the text's offset in the block.
    MarkdownDocument q = build_markdown_document("> x *y*");
    const InlineText& qt = text_of(q.blocks[0].get<block::Quote>()->children.at(0));
    // The "y" is at byte 5 of the source, and less the anchor of 2 its run stores 3.
    EXPECT_EQ(qt.source_anchor, 2u);
    EXPECT_EQ(qt.source_map, (Runs{{0, 0, 2}, {2, 3, 1}}));
    // An escaped asterisk maps to the asterisk; no run covers the backslash.
    MarkdownDocument e = build_markdown_document("a\\*b");
    // The second run starts at the asterisk in byte 2 and takes "*b" in one piece, because text
    // and source advance together from there.
    EXPECT_EQ(text_of(e.blocks[0]).source_map, (Runs{{0, 0, 1}, {1, 2, 2}}));
}

TEST(MarkdownSourceMap, SeparatorMapsOnlyBetweenTheBreakAndTheNextText) {
    // The space for a line break must not take the space inside "b c".
    MarkdownDocument d = build_markdown_document("a\nb c");
    const InlineText& t = text_of(d.blocks.at(0));
    EXPECT_EQ(t.text, "a b c");
    // The joining space at text byte 1 has a line feed as its source byte, so no run covers it.
    // The next run starts at 2 on both sides and takes "b c" whole.
    EXPECT_EQ(t.source_map, (Runs{{0, 0, 1}, {2, 2, 3}}));
    // Trailing white space before the break is where the separator maps.
    MarkdownDocument s = build_markdown_document("a \nb");
    EXPECT_EQ(text_of(s.blocks.at(0)).source_map, (Runs{{0, 0, 2}, {2, 3, 1}}));
}

TEST(MarkdownSourceMap, AppendSourceRuns) {
    Runs map;
    uint64_t cursor = 0, steps = 0;
    SourceSearchCache cache;
    // The "&" of the text matches the first byte of "&amp;", so the first run covers two bytes.
    // The search then skips "amp;" and finds "b" at 6, which leaves the cursor at 7, just behind
    // it.
    append_source_runs(map, 0, "a&b", "a&amp;b", cursor, 7, cache, steps);
    EXPECT_EQ(map, (Runs{{0, 0, 2}, {2, 6, 1}}));
    EXPECT_EQ(cursor, 7u);
    // A char without counterpart leaves an anchor, once.
    Runs anchors;
    cursor = 0;
    append_source_runs(anchors, 0, "xy", "ab", cursor, 2, cache, steps);
    // x and y get one run of length 0 each, at their own text offsets, and both point at source 0
    // because nothing was matched.
    EXPECT_EQ(anchors, (Runs{{0, 0, 0}, {1, 0, 0}}));
    // Offsets that reach 2^32 are not recorded.
    Runs big;
    // One call has 2^32 as the first position and the other as the second, so the limit is tested
    // for both.
    record_source_run(big, uint64_t(1) << 32, 0, 1);
    record_source_run(big, 0, uint64_t(1) << 32, 1);
    EXPECT_TRUE(big.empty());
}

TEST(MarkdownSourceMap, SpliceReplacesARange) {
    // A 7-byte shortcode at text offset 2 replaced by a 4-byte emoji.
    Runs map{{0, 0, 10}, {10, 20, 5}};
    // The text shrinks by 3. The last byte of the first run moves from 9 to 6 but keeps source 9,
    // and the second run moves from 10 to 7. The run of length 0 at 2 marks where the emoji came
    // from.
    splice_source_map(map, 2, 9, 4);
    EXPECT_EQ(map, (Runs{{0, 0, 2}, {2, 2, 0}, {6, 9, 1}, {7, 20, 5}}));
    // Before the first run there is no position for an anchor, but what
    // follows still moves, so every run keeps mapping its own text.
    Runs later{{5, 5, 1}};
    // Two bytes become one, so the run moves from text 5 to 4 while its source stays 5.
    splice_source_map(later, 2, 4, 1);
    EXPECT_EQ(later, (Runs{{4, 5, 1}}));
}

TEST(MarkdownSourceMap, EmptyTableCellKeepsItsAnchor) {
    // The table starts at byte 3, so the anchor of 4 below stands for byte 7 of the source.
    MarkdownDocument d = build_markdown_document("x\n\n|a| |\n|-|-|\n");
    const auto& row = d.blocks.at(1).get<block::Table>()->rows.at(0);
    ASSERT_EQ(row.size(), 2u);
    EXPECT_TRUE(row[1].text.empty());
    EXPECT_TRUE(row[1].source_map.empty());
    EXPECT_EQ(row[1].source_anchor, 4u); // the cell's start + 1, relative to the table
}

TEST(MarkdownSourceMap, RegionsAndLines) {
    // Sorted by start, the region 15 to 30 begins before the one from 10 to 20 has ended and is
    // dropped. The region from 20 just touches that end and stays, with its flags unchanged.
    std::vector<SourceRegion> r{{15, 30, false, false}, {10, 20, true, false}, {20, 30, false, true}};
    sort_and_thin_regions(r);
    EXPECT_EQ(r, (std::vector<SourceRegion>{{10, 20, true, false}, {20, 30, false, true}}));
    MarkdownDocument d = build_markdown_document("one\n\ntwo\n\nthree\n");
    // Lines count from 0, and the ranges below leave out the line feed after each block.
    EXPECT_EQ(d.block_lines, (std::vector<uint64_t>{0, 2, 4}));
    EXPECT_EQ(d.block_ranges, (std::vector<SourceRange>{{0, 3}, {5, 8}, {10, 15}}));
}

// ---- hashes ----

TEST(MarkdownHash, BlocksKeepTheirHashesWhenOthersChange) {
    std::string body = "# Title\n\n```c\nint x;\n```\n\ntext *here*\n";
    MarkdownDocument a = build_markdown_document(body);
    // The new paragraph shifts the byte offsets and lines of all blocks of `body`, so equal hashes
    // show that position does not enter them.
    MarkdownDocument b = build_markdown_document("new paragraph\n\n" + body);
    ASSERT_EQ(b.blocks.size(), a.blocks.size() + 1);
    for (size_t i = 0; i < a.blocks.size(); ++i)
        EXPECT_EQ(a.block_hashes[i], b.block_hashes[i + 1]) << i;
    std::string changed = body;
    // The replacement has the same length, so just the content of the code block changes and the
    // blocks around it must keep their hashes.
    changed.replace(changed.find("int x"), 5, "int y");
    MarkdownDocument c = build_markdown_document(changed);
    EXPECT_EQ(c.block_hashes[0], a.block_hashes[0]);
    EXPECT_NE(c.block_hashes[1], a.block_hashes[1]);
    EXPECT_EQ(c.block_hashes[2], a.block_hashes[2]);
}

TEST(MarkdownHash, RangeOffCharBoundariesHashesWithoutSource) {
    MarkdownBlock rule = block::Rule{};
    // The middle character takes bytes 1 to 3. A range that ends at 2 cuts it, while one that ends
    // at 4 stops right behind it.
    std::string src = "a\xE4\xB8\xADz";
    zand::platform::SipHasher13 h;
    // The expected value is built in the order the hash needs: first the block, then a 64-bit zero
    // in place of the source.
    hash_markdown_block(rule, h);
    h.write_u64_le(0); // no source text
    EXPECT_EQ(document_block_hash(rule, src, SourceRange{0, 2}), h.finish());
    EXPECT_NE(document_block_hash(rule, src, SourceRange{0, 4}), h.finish());
}

TEST(MarkdownHash, AnchorIsNotHashed) {
    // The two texts differ in the anchor alone, so a hash that took it in would make them unequal.
    InlineText a = plain_inline_text("same"), b = a;
    b.source_anchor = 99;
    zand::platform::SipHasher13 ha, hb;
    hash_inline_text(a, ha);
    hash_inline_text(b, hb);
    EXPECT_EQ(ha.finish(), hb.finish());
}

// ---- properties over random documents ----

TEST(MarkdownDocument, RandomDocumentsKeepTheModelSound) {
    // Besides pieces of Markdown syntax there are a UTF-8 sequence cut short and a byte that is
    // never valid, so that broken encoding meets the delimiters.
    const char* fragments[] = {
        "*",        "**",   "_",       "~~",     "`",     "$",      "$$",
        "[",        "]",    "![",      "](u)",   "(",     ")",      "<",
        ">",        "\\",   "&amp;",   "&#x41;", "# ",    "- ",     "1. ",
        "> ",       "    ", "\t",      " ",      "\n",    "\n\n",   "\r\n",
        "|",        "|-|",  "---",     "```",    "[^a]",  "[^a]: ", "[a]: /u",
        "<div>",    "[x] ", "a",       "b c",    "中文",  "é",      "\xF0\x9F\x98\x80",
        "\xE4\xB8", "\xFF", "[!NOTE]", "===",    "\"t\"", "3. ",
    };
    const size_t nfrag = sizeof(fragments) / sizeof(fragments[0]);
    // The seed is fixed and the standard defines the output of this generator, so a round number
    // from a failure leads to the same document again. Changing the fragments changes the
    // documents.
    std::mt19937 rng(29);
    for (int round = 0; round < 800; ++round) {
        std::string md;
        int pieces = int(rng() % 40);
        // About one piece in twelve is a single random byte, which can be NUL; the string is built
        // with an explicit length so that a NUL is kept. With 0 pieces the document is empty.
        for (int i = 0; i < pieces; ++i)
            md += rng() % 12 == 0 ? std::string(1, char(rng() % 256)) : fragments[rng() % nfrag];
        MarkdownDocument d = build_markdown_document(md);
        std::string label = "round " + std::to_string(round) + ": " + ::testing::PrintToString(md);
        zand::preview::testing::check_document(d, md, label);
        // An ASSERT inside check_document returns only from there; without this line the remaining
        // rounds would go on after a failure.
        if (HasFatalFailure()) return;
    }
}

// ---- hostile input ----

TEST(MarkdownDocument, HostileInputStaysLinear) {
    auto inputs = cm::reference::commonmark_hostile_inputs();
    // A header of 3000 columns is followed by 3000 rows of one cell. Filling up all rows would
    // make nine million cells from 24,004 bytes, while the limit of 32 steps per byte allows
    // 768,128 steps.
    std::string table;
    for (int i = 0; i < 3000; ++i)
        table += "|a";
    table += "|\n";
    for (int i = 0; i < 3000; ++i)
        table += "|-";
    table += "|\n";
    for (int i = 0; i < 3000; ++i)
        table += "|b|\n";
    inputs.push_back({"wide table", table});
    // One target of 10,000 bytes is used 100,000 times, so a copy for each use would take a
    // billion bytes.
    std::string refs = "[a]: <" + std::string(10'000, 'd') + ">\n\n";
    for (int i = 0; i < 100'000; ++i)
        refs += "[a]";
    inputs.push_back({"reference uses", refs});
    for (const auto& h : inputs) {
        // Parser and builder are run by hand because their step counts are needed afterwards. Both
        // get the same source, and finish() comes after the last event. Counting steps instead of
        // time makes the result independent of the machine.
        cm::Parser parser(h.source);
        MarkdownBuilder builder(h.source);
        while (auto e = parser.next())
            builder.handle(*e);
        MarkdownDocument d = builder.finish();
        EXPECT_LE(parser.steps(), 16 * h.source.size()) << h.name;
        EXPECT_LE(builder.steps(), 32 * h.source.size()) << h.name;
        if (h.name == "reference uses") {
            uint64_t copied = 0;
            for (auto& l : text_of(d.blocks.at(0)).links)
                copied += l.size();
            // The source has 310,009 bytes, which is the larger bound here, so at most 31 full
            // copies of the target fit.
            EXPECT_LE(copied, std::max<uint64_t>(h.source.size(), 100'000));
        }
    }
}
