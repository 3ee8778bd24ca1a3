// The diagram parsers run on the main thread at every layout pass: their
// work stays a fixed multiple of the text, whatever the text.

#include "zand-preview/mermaid/mermaid.h"

#include "generated_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace zand::preview;

namespace {

// Upper bound on counted work per input byte. A text of 1,048,576 bytes may cost 16,777,216, while
// a scan to the line's end from each of 100,000 references would cost billions.
constexpr size_t COST_PER_BYTE = 16;
// Flat allowance used by the random test alone, where a text may be so short that fixed work
// outweighs its share per byte: 10 bytes may cost 160 + 256 = 416.
constexpr size_t COST_FLOOR = 256;

} // namespace

// Every node reference of a long line looks for its closing delimiter (and a
// quoted label for its quote) up to the line's end.
TEST(MermaidLimits, LongLinesCostLinearWork) {
    const size_t megabyte = 1 << 20;
    for (std::string_view piece :
         {"A((x) & ", "A((x) --> ", "A[\"x & ", "A[/x & ", "A -- x & ", "A -->|x & ", "A{x & B[x & C(x & "}) {
        // The pieces hold no newline, so everything after the header is one line. The 8-byte piece
        // `A((x) & ` is repeated 131,072 times.
        std::string text = "graph TD\n" + test::repeat(piece, megabyte / piece.size());
        ParseCost cost;
        auto diagram = parse_mermaid(text, cost);
        // Counted work is compared instead of elapsed time, so the result does not depend on the
        // machine. What the parse returns is left open here.
        EXPECT_LE(cost.total(), COST_PER_BYTE * text.size()) << piece;
    }
}

TEST(MermaidLimits, ManyParticipantsCostLinearWork) {
    std::string text = "sequenceDiagram\n";
    // Each message brings in one new name, so searching a plain list of the known participants
    // would take about 50,000 steps per message on average.
    for (int i = 0; i < 100000; ++i)
        text += "P" + std::to_string(i) + "->>P" + std::to_string(i + 1) + ": m\n";
    ParseCost cost;
    auto diagram = parse_mermaid(text, cost);
    ASSERT_TRUE(diagram && std::holds_alternative<MermaidSequence>(*diagram));
    // The messages form a chain from P0 to P100000. The names between the two ends occur twice but
    // must be stored once, which gives one participant more than messages.
    EXPECT_EQ(std::get<MermaidSequence>(*diagram).participants.size(), 100001u);
    EXPECT_EQ(std::get<MermaidSequence>(*diagram).items.size(), 100000u);
    EXPECT_LE(cost.total(), COST_PER_BYTE * text.size());
}

// Random diagrams from the statement vocabulary and random bytes: never a
// crash (the sanitizers watch) and never more than linear work.
TEST(MermaidLimits, RandomTextStaysBounded) {
    const std::vector<std::string> headers = {
        "graph TD", "flowchart LR", "stateDiagram-v2", "sequenceDiagram", "pie showData", "gantt", "---"};
    const std::vector<std::string> tokens = {
        "A",          "B",
        "node-1",     " ",
        "  ",         "\n",
        "\r\n",       ";",
        "&",          "-->",
        "---",        "-.",
        "==",         "~~~",
        "--o",        "<--",
        "o--",        "x--",
        "-- ",        "|",
        "\"",         "[",
        "]",          "(",
        ")",          "{",
        "}",          "((",
        "))",         "[/",
        "/]",         "[\\",
        "\\]",        ">",
        ":::c",       "subgraph ",
        "end",        "classDef ",
        "state ",     " as ",
        "<<choice>>", "<<fork>>",
        "[*]",        "direction ",
        ":",          " : ",
        "note ",      "Note over ",
        "left of ",   ",",
        "->>",        "-->>",
        "<<->>",      "--x",
        "-)",         "+",
        "-",          "participant ",
        "actor ",     "title ",
        "alt ",       "else ",
        "loop ",      "activate ",
        "autonumber", "showData",
        "12",         "-5",
        "inf",        "%%",
        "#quot;",     "<br>",
        "`",          "*",
        "\xff",       "\u3000",
        "é",
    };
    // The fixed seed repeats the same texts on each run of a build, so a failing round can be
    // reproduced.
    std::mt19937 rng(31);
    for (int round = 0; round < 3000; ++round) {
        std::string text = headers[rng() % headers.size()] + "\n";
        text += test::random_text(rng, tokens, 300, 12);
        ParseCost cost;
        auto diagram = parse_mermaid(text, cost);
        ASSERT_LE(cost.total(), COST_PER_BYTE * text.size() + COST_FLOOR) << text;
        if (diagram && std::holds_alternative<MermaidFlowchart>(*diagram)) {
            const auto& g = std::get<MermaidFlowchart>(*diagram);
            // Edges refer to nodes by index, so an index past the end would make a later reader go
            // out of bounds.
            for (const auto& e : g.edges)
                ASSERT_TRUE(e.source < g.nodes.size() && e.target < g.nodes.size() && e.length >= 1);
            for (const auto& s : g.subgraphs) {
                // This must come before the `back()` call below, which is undefined on an empty
                // vector. Once the order is checked, the last member bounds all the others.
                ASSERT_FALSE(s.members.empty());
                ASSERT_TRUE(std::ranges::is_sorted(s.members));
                ASSERT_LT(s.members.back(), g.nodes.size());
            }
        }
    }
}
