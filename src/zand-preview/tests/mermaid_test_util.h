#pragma once
// Short readable forms of mermaid models for table tests.

#include "zand-preview/mermaid/mermaid.h"

#include <gtest/gtest.h>

#include <string>

namespace zand::preview::test {

inline const MermaidFlowchart& as_graph(const std::optional<MermaidDiagram>& d) {
    static const MermaidFlowchart none;
    EXPECT_TRUE(d && std::holds_alternative<MermaidFlowchart>(*d));
    return d && std::holds_alternative<MermaidFlowchart>(*d) ? std::get<MermaidFlowchart>(*d) : none;
}

// The texts of the items, joined by single spaces.
template <class Items, class Text> std::string joined(const Items& items, Text text) {
    std::string out;
    for (const auto& item : items)
        out += (out.empty() ? "" : " ") + std::string(text(item));
    return out;
}

// "A B C": node ids in order.
inline std::string node_ids(const MermaidFlowchart& g) {
    return joined(g.nodes, [](const MermaidNode& n) { return n.id; });
}

// "A>B B>C": edges by node id.
inline std::string edge_ends(const MermaidFlowchart& g) {
    return joined(g.edges,
                  [&g](const MermaidEdge& e) { return g.nodes[e.source].id + ">" + g.nodes[e.target].id; });
}

} // namespace zand::preview::test
