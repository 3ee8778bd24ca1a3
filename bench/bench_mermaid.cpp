// Mermaid parsing as the Markdown preview does it at every layout pass: a
// flowchart of 400 edges in 20 subgraphs and a sequence diagram of 5,000
// messages. No Debian tool reads mermaid, so these stand against goals only.

#include "zand-preview/mermaid/mermaid.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace zand::preview;

namespace {

// Each subgraph is a chain of 21 nodes, N0 to N20, joined by 20 edges, so 20 subgraphs give the
// 400 edges that the benchmark checks. N20 appears only as a target and so has no shape or text of
// its own.
std::string flowchart_400_edges() {
    std::string s = "flowchart LR\n";
    const char* shapes[][2] = {{"[", "]"}, {"(", ")"}, {"{", "}"}, {"((", "))"}, {"[(", ")]"}, {"([", "])"}};
    for (int g = 0; g < 20; ++g) {
        s += "  subgraph G" + std::to_string(g) + " [\"Stage " + std::to_string(g) + "\"]\n";
        for (int e = 0; e < 20; ++e) {
            // The subgraph number is part of the id, so no two subgraphs share a node.
            auto id = [&](int n) { return "G" + std::to_string(g) + "N" + std::to_string(n); };
            const auto* shape = shapes[e % 6];
            std::string arrow = e % 4 == 0   ? " -->|yes| "
                                : e % 4 == 1 ? " -. maybe .-> "
                                : e % 4 == 2 ? " ==> "
                                             : " --- ";
            // For g = 0 and e = 0 this writes G0N0[Step 0] -->|yes| G0N1. Shapes repeat every 6
            // edges and arrows every 4, so the pairings vary along the chain.
            s +=
                "    " + id(e) + shape[0] + "Step " + std::to_string(e) + shape[1] + arrow + id(e + 1) + "\n";
        }
        s += "  end\n";
    }
    s += "  classDef warn fill:#f96\n";
    return s;
}

std::string sequence_5000_messages() {
    std::string s = "sequenceDiagram\n  autonumber\n";
    for (int p = 0; p < 10; ++p)
        s += "  participant P" + std::to_string(p) + " as Service " + std::to_string(p) + "\n";
    for (int m = 0; m < 5000; ++m) {
        // The two are never equal: that would need 6m to end in 7, and 6m is even. Message 0 goes
        // from P0 to P3, message 1 from P1 to P0.
        int from = m % 10, to = (m * 7 + 3) % 10;
        // A loop opens before message 0, 100, 200 and so on, and closes after message 99, 199 and
        // so on. The message count must stay a multiple of 100, or the last loop is left open.
        if (m % 100 == 0) s += "  loop Every " + std::to_string(m) + " ms\n";
        s += "  P" + std::to_string(from) + (m % 2 ? "-->>" : "->>+") + "P" + std::to_string(to) +
             ": request " + std::to_string(m) + "\n";
        // Messages 0, 50, 100 and so on get a note after them, 100 notes in all.
        if (m % 50 == 0)
            s += "  Note over P" + std::to_string(from) + ",P" + std::to_string(to) + ": checkpoint\n";
        if (m % 100 == 99) s += "  end\n";
    }
    return s;
}

void parse(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        auto diagram = parse_mermaid(text);
        benchmark::DoNotOptimize(diagram);
    }
    // Lets the report show bytes per second next to the time.
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}

void BM_Flowchart400Edges20Subgraphs(benchmark::State& state) {
    std::string text = flowchart_400_edges();
    // Parsed once outside the timing to prove that the text is read as a flowchart with every edge
    // and subgraph. After SkipWithError the timed loop in parse runs no iterations, so going on is
    // harmless.
    auto diagram = parse_mermaid(text);
    auto* graph = diagram ? std::get_if<MermaidFlowchart>(&*diagram) : nullptr;
    if (!graph || graph->edges.size() != 400 || graph->subgraphs.size() != 20)
        state.SkipWithError("bad input");
    parse(state, text);
    state.SetLabel("goal: under 1 ms");
}

void BM_Sequence5000Messages(benchmark::State& state) {
    std::string text = sequence_5000_messages();
    parse(state, text);
    state.SetLabel("goal: under 5 ms");
}

} // namespace

BENCHMARK(BM_Flowchart400Edges20Subgraphs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sequence5000Messages)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
