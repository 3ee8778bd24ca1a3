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

// "A B C": node ids in order.
inline std::string node_ids(const MermaidFlowchart& g) {
    std::string s;
    for (const auto& n : g.nodes)
        s += (s.empty() ? "" : " ") + n.id;
    return s;
}

// "A>B B>C": edges by node id.
inline std::string edge_ends(const MermaidFlowchart& g) {
    std::string s;
    for (const auto& e : g.edges)
        s += (s.empty() ? "" : " ") + g.nodes[e.source].id + ">" + g.nodes[e.target].id;
    return s;
}

} // namespace zand::preview::test
