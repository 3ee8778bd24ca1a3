#include "zand-app/preview/diagram/rank_layout.h"

namespace zand::app {

RankLayout layout_rank_diagram(const preview::MermaidFlowchart& graph,
                               std::span<const std::pair<float, float>>,
                               std::span<const std::pair<float, float>>, float, std::span<const float>) {
    RankLayout out;
    out.node_centres.resize(graph.nodes.size());
    out.edge_routes.resize(graph.edges.size());
    out.subgraph_boxes.resize(graph.subgraphs.size(), RankBox{1, 1, 0, 0});
    return out;
}

} // namespace zand::app
