#include "zand-preview/markdown/markdown_document.h"

#include <gtest/gtest.h>

using namespace zand::preview;

namespace {

std::vector<std::string> cell_texts(const std::vector<InlineText>& row) {
    std::vector<std::string> out;
    for (const InlineText& c : row)
        out.push_back(c.text);
    return out;
}

const InlineText& last_paragraph(const block::FootnoteDefinition& d) {
    return d.children.back().get<block::Paragraph>()->text;
}

} // namespace

TEST(FrontMatter, FlatKeysBecomeATable) {
    MarkdownDocument d = build_markdown_document("---\ntitle: \"x\"\n# a comment\n\ndate: 5\r\n---\ntext\n");
    ASSERT_EQ(d.blocks.size(), 2u);
    const auto* t = d.blocks[0].get<block::Table>();
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->header);
    EXPECT_EQ(t->alignments, (std::vector<BlockAlignment>{BlockAlignment::None, BlockAlignment::None}));
    ASSERT_EQ(t->rows.size(), 2u);
    EXPECT_EQ(cell_texts(t->rows[0]), (std::vector<std::string>{"title", "date"}));
    EXPECT_EQ(cell_texts(t->rows[1]), (std::vector<std::string>{"x", "5"}));
    EXPECT_TRUE(t->rows[1][0].source_map.empty());
    // The table's region is marked as one.
    ASSERT_FALSE(d.source_regions.empty());
    EXPECT_TRUE(d.source_regions[0].is_table);
}

TEST(FrontMatter, AnythingElseStaysYaml) {
    const char* cases[] = {
        "---\ntitle: x\n  sub: y\n---\n", // an indented line
        "---\n- a\n---\n",                // a list
        "---\ntitle\n---\n",              // no colon
        "---\nmy key: x\n---\n",          // a key with a space
        "---\n# only\n\n# comments\n---\n",
        "---\n: x\n---\n", // an empty key
    };
    for (const char* md : cases) {
        MarkdownDocument d = build_markdown_document(md);
        ASSERT_EQ(d.blocks.size(), 1u) << md;
        const auto* code = d.blocks[0].get<block::CodeBlock>();
        ASSERT_TRUE(code) << md;
        EXPECT_EQ(code->language, "yaml") << md;
    }
    // A lone quote stays; emoji and addresses are not looked for in cells.
    MarkdownDocument q = build_markdown_document("---\na: \"\nb: ':smile:'\nc: www.a.b\n---\n");
    const auto& values = q.blocks.at(0).get<block::Table>()->rows.at(1);
    EXPECT_EQ(cell_texts(values), (std::vector<std::string>{"\"", ":smile:", "www.a.b"}));
    EXPECT_TRUE(values[2].links.empty());
}

TEST(Footnotes, NumberedInOrderOfFirstReference) {
    std::string md = "x[^a] y[^b] z[^a]\n\n[^b]: Bee.\n\n[^a]: Ay.\n";
    MarkdownDocument d = build_markdown_document(md);
    ASSERT_EQ(d.blocks.size(), 4u);
    const InlineText& body = d.blocks[0].get<block::Paragraph>()->text;
    EXPECT_EQ(body.text, "x[1] y[2] z[1]");
    EXPECT_EQ(body.links, (std::vector<std::string>{"#fn-1", "#fn-2", "#fn-1"}));
    EXPECT_TRUE(d.blocks[1].get<block::Rule>());
    EXPECT_EQ(d.block_ranges[1], (SourceRange{md.size(), md.size()}));
    const std::pair<const char*, const char*> expected[] = {{"1", "Ay."}, {"2", "Bee."}};
    for (int i = 0; i < 2; ++i) {
        const auto* def = d.blocks[2 + i].get<block::FootnoteDefinition>();
        ASSERT_TRUE(def);
        EXPECT_EQ(def->label, expected[i].first);
        const InlineText& t = last_paragraph(*def);
        EXPECT_EQ(t.text, std::string(expected[i].second) + " \xE2\x86\xA9");
        EXPECT_EQ(t.links, std::vector<std::string>{std::string("#fnref-") + expected[i].first});
        // The space joins the plain run; the arrow is its own linked run.
        EXPECT_EQ(t.spans, (std::vector<StyleSpan>{{t.text.size() - 3, 0, 0}, {t.text.size(), 0, 1}}));
    }
    // The section sits at the end of the source.
    EXPECT_EQ(d.block_lines, (std::vector<uint64_t>{0, 5, 5, 5}));
    // Each definition keeps its own range.
    EXPECT_EQ(md.substr(d.block_ranges[2].start, 3), "[^a");
    EXPECT_EQ(md.substr(d.block_ranges[3].start, 3), "[^b");
}

TEST(Footnotes, UnreferencedCodeEndedAndMissing) {
    MarkdownDocument d = build_markdown_document("a[^r]\n\n[^u]: Unused.\n\n[^r]:\n        code\n");
    ASSERT_EQ(d.blocks.size(), 4u);
    const auto* referenced = d.blocks[2].get<block::FootnoteDefinition>();
    ASSERT_TRUE(referenced);
    EXPECT_EQ(referenced->label, "1");
    // A definition that ends in a code block gets a paragraph of its own for the arrow.
    ASSERT_EQ(referenced->children.size(), 2u);
    EXPECT_TRUE(referenced->children[0].get<block::CodeBlock>());
    EXPECT_EQ(last_paragraph(*referenced).text, "\xE2\x86\xA9");
    // The unreferenced one keeps its label, comes last and has no arrow.
    const auto* unused = d.blocks[3].get<block::FootnoteDefinition>();
    ASSERT_TRUE(unused);
    EXPECT_EQ(unused->label, "u");
    EXPECT_EQ(last_paragraph(*unused).text, "Unused.");
    EXPECT_TRUE(last_paragraph(*unused).links.empty());

    // References without definitions: no section, but still numbered.
    MarkdownDocument none = build_markdown_document("a[^x] b[^y]");
    ASSERT_EQ(none.blocks.size(), 1u);
    EXPECT_EQ(none.blocks[0].get<block::Paragraph>()->text.text, "a[1] b[2]");
    EXPECT_EQ(none.blocks[0].get<block::Paragraph>()->text.links,
              (std::vector<std::string>{"#fn-1", "#fn-2"}));
}
