#pragma once
// Graph models for the layered layout's tests: small hand-made ones and a
// fixed-seed generator of random graphs with nested subgraphs.

#include "zand-preview/mermaid/mermaid.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace zand::app::test {

inline preview::MermaidFlowchart
make_graph(size_t nodes, std::vector<std::pair<uint32_t, uint32_t>> edges,
           std::vector<std::vector<uint32_t>> subgraphs = {},
           preview::GraphDirection direction = preview::GraphDirection::TopToBottom) {
    preview::MermaidFlowchart graph;
    graph.direction = direction;
    for (size_t v = 0; v < nodes; ++v)
        graph.nodes.push_back({"n" + std::to_string(v), "", {}});
    for (auto [a, b] : edges) {
        preview::MermaidEdge edge;
        edge.source = a;
        edge.target = b;
        graph.edges.push_back(edge);
    }
    for (auto& members : subgraphs)
        graph.subgraphs.push_back({"", members});
    return graph;
}

// A small deterministic generator, so the cases do not depend on the
// standard library's distributions.
struct TestRandom {
    uint64_t state;
    uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(state >> 33);
    }
    uint32_t below(uint32_t n) { return n ? next() % n : 0; }
};

// Up to `max_edges` edges (self-edges and cycles among them) and subgraphs
// that mostly nest: each takes a random part of an earlier one or of all
// nodes.
inline preview::MermaidFlowchart random_graph(TestRandom& random, uint32_t max_nodes, uint32_t max_edges,
                                              uint32_t max_subgraphs) {
    const uint32_t n = 2 + random.below(max_nodes - 1);
    const uint32_t e = random.below(max_edges + 1);
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    for (uint32_t i = 0; i < e; ++i)
        edges.emplace_back(random.below(n), random.below(n));
    std::vector<std::vector<uint32_t>> subgraphs;
    const uint32_t k = random.below(max_subgraphs + 1);
    for (uint32_t g = 0; g < k; ++g) {
        std::vector<uint32_t> pool;
        if (g > 0 && random.below(4) != 0) {
            pool = subgraphs[random.below(g)];
        } else {
            for (uint32_t v = 0; v < n; ++v)
                pool.push_back(v);
        }
        std::vector<uint32_t> members;
        const uint32_t keep = 1 + random.below(3);
        for (uint32_t v : pool)
            if (random.below(4) < keep) members.push_back(v);
        if (members.empty()) members.push_back(pool[random.below(uint32_t(pool.size()))]);
        subgraphs.push_back(std::move(members));
    }
    auto graph = make_graph(n, std::move(edges), std::move(subgraphs));
    for (auto& edge : graph.edges)
        edge.length = 1 + (random.below(8) == 0 ? random.below(3) : 0);
    return graph;
}

} // namespace zand::app::test
