/*
 * Checks what happens around the separate diagram parsers: how the first significant line selects
 * the kind of diagram, how titles from front matter reach the models, how lines are split and how
 * labels are unescaped. Most checks go through `parse_mermaid`, whose result is empty for text
 * that is no diagram and a variant otherwise. Line splitting and unescaping are called directly,
 * since they can be tested without a whole diagram.
 */
#include "zand-preview/mermaid/mermaid.h"

#include "mermaid_test_util.h"

#include <gtest/gtest.h>

using namespace zand::preview;

TEST(Mermaid, DiagramKinds) {
    struct Case {
        const char* text;
        int kind; // variant index, -1 for none
    } cases[] = {
        {"graph TD\nA-->B", 0},
        {"flowchart LR\nA-->B", 0},
        {"flowchart-elk\nA", 0},
        {"stateDiagram-v2\n[*] --> A", 0},
        {"stateDiagram\nA", 0},
        {"sequenceDiagram\nA->>B: x", 1},
        {"pie\nA : 1", 2},
        {"gantt\ntitle x", 3},
        {"requirementDiagram", 3},
        // Keywords are case-sensitive and whole words.
        {"Graph TD\nA-->B", -1},
        {"graphs TD", -1},
        {"mermaid", -1},
        // Comments and directives are skipped wherever they stand.
        {"%%{init: {'theme':'dark'}}%%\ngraph TD\nA-->B", 0},
        {"   %% note\n\n  \r\ngraph TD\r\n%% inside\nA-->B", 0},
        {"", -1},
        {" \n\t\n", -1},
        {"%% a\n  %% b", -1},
        // Front matter needs a header after it.
        {"---\ntitle: x\n---", -1},
        {"---\ntitle: x", -1},
        {"---\n---\npie", 2},
    };
    for (const Case& c : cases) {
        auto d = parse_mermaid(c.text);
        // State diagrams share index 0 with flowcharts, because both become the same graph model.
        // Reordering the variant's types would break these numbers.
        EXPECT_EQ(d ? int(d->index()) : -1, c.kind) << c.text;
    }
    auto d = parse_mermaid("gantt\ndateFormat YYYY");
    ASSERT_TRUE(d && std::holds_alternative<MermaidUnsupported>(*d));
    // A known but unsupported kind keeps its keyword, unlike unknown text, which gives no diagram
    // at all.
    EXPECT_EQ(std::get<MermaidUnsupported>(*d).keyword, "gantt");
}

TEST(Mermaid, Titles) {
    auto pie_title = [](const char* text) {
        auto d = parse_mermaid(text);
        EXPECT_TRUE(d && std::holds_alternative<MermaidPie>(*d)) << text;
        return d && std::holds_alternative<MermaidPie>(*d) ? std::get<MermaidPie>(*d).title : std::nullopt;
    };
    // Front matter supplies a title only as long as the diagram sets none: "Orders" stands here,
    // but gives way to "Pets" in the next two inputs.
    EXPECT_EQ(pie_title("---\ntitle: \"Orders\"\n---\npie\n\"Dogs\" : 3"), "Orders");
    EXPECT_EQ(pie_title("---\ntitle: \"Orders\"\n---\npie\ntitle Pets\n\"Dogs\" : 3"), "Pets");
    EXPECT_EQ(pie_title("---\ntitle: \"Orders\"\n---\npie title Pets"), "Pets");
    // A later title line replaces an earlier one; other lines are ignored;
    // a lone quote stays; no unescaping.
    EXPECT_EQ(pie_title("---\ntitle: a\nconfig: x\ntitle:  b #amp; c \n---\npie"), "b #amp; c");
    EXPECT_EQ(pie_title("---\ntitle: \"\n---\npie"), "\"");
    EXPECT_EQ(pie_title("pie"), std::nullopt);

    auto graph = parse_mermaid("---\ntitle: \"Orders\"\n---\ngraph LR\nA-->B");
    // A title in front matter must not disturb a flowchart or turn up among its nodes.
    EXPECT_EQ(test::node_ids(test::as_graph(graph)), "A B");

    auto seq = parse_mermaid("---\ntitle: Flow\n---\nsequenceDiagram\nA->>B: x");
    ASSERT_TRUE(seq && std::holds_alternative<MermaidSequence>(*seq));
    EXPECT_EQ(std::get<MermaidSequence>(*seq).title, "Flow");
    seq = parse_mermaid("---\ntitle: Flow\n---\nsequenceDiagram\ntitle Own");
    EXPECT_EQ(std::get<MermaidSequence>(*seq).title, "Own");
}

TEST(Mermaid, SignificantLines) {
    std::string_view text = "  a  \r\n%% c\n\n\t b\r\n   %%x\nc";
    size_t pos = 0;
    std::vector<std::string> lines;
    // Each call moves `pos` past the line it returns, so the same variable has to be passed again.
    // Blank lines and `%%` comments are skipped within a call.
    while (auto line = next_mermaid_line(text, pos))
        lines.emplace_back(*line);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c"}));
    // The call that finds nothing more still consumes the rest of the text.
    EXPECT_EQ(pos, text.size());
}

TEST(Mermaid, LabelUnescaping) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"\"a<br/>b\"", "a\nb"},
        {"a<br />b<br>c", "a\nb\nc"},
        {"a\\nb", "a\nb"},
        {"`**bold** text`", "bold text"},
        {"\"`*a*`\"", "a"},
        {"**not markdown**", "**not markdown**"},
        {"#quot;x#quot;", "\"x\""},
        {"#amp;lt;", "&lt;"},
        {"#lt;b#gt;", "<b>"},
        {"#AMP;", "#AMP;"},
        {"  \"  padded  \"  ", "padded"},
        {"\"", "\""},
        {"\"a", "\"a"},
        {"`", "`"},
        {"", ""},
    };
    // Decoding runs once: in `#amp;lt;` the `#amp;` becomes `&` and `lt;` is copied as it stands.
    // Asterisks disappear only inside backticks, and quotes are removed only as a pair, with
    // spaces trimmed on both sides of them.
    for (const Case& c : cases)
        EXPECT_EQ(unescape_mermaid_label(c.in), c.out) << c.in;
}
