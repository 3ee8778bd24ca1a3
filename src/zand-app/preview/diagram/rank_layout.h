#pragma once
// Places the nodes, edges and subgraphs of a flowchart or state diagram in
// ranks: cycles broken, ranks assigned, layers ordered against crossings,
// coordinates given. Works in a frame where depth runs along the ranks
// (y, rank 0 first) and breadth along a rank (x); the caller turns the
// frame to the diagram's direction.

#include "zand-app/preview/diagram/layer_order.h"
#include "zand-preview/mermaid/mermaid.h"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace zand::app {

using RankPoint = std::pair<float, float>;

struct RankEdgeRoute {
    // From the source's centre through one point per intermediate rank to
    // the target's centre; empty for an edge from a node to itself.
    std::vector<RankPoint> points;
    bool has_label_anchor = false;
    RankPoint label_anchor{0, 0}; // the centre of the edge's label node
};

struct RankBox {
    float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    bool empty() const { return min_x > max_x; }
};

struct RankLayout {
    std::vector<RankPoint> node_centres;    // one per model node
    std::vector<RankEdgeRoute> edge_routes; // one per model edge
    std::vector<RankBox> subgraph_boxes;    // one per subgraph, margins and title room included
    float width = 0;
    float height = 0;
};

// node_sizes: (width, height) of each node as drawn; edge_label_sizes:
// (width, height) of each edge's laid-out label, read only for edges with
// label text; title_heights: one per subgraph, 0 without a title. `s` is
// the diagram's base text size.
// Longer links are laid out as this many ranks' worth, so that a link of
// thousands of dashes cannot fill memory with dummy nodes.
inline constexpr uint32_t MAX_RANK_EDGE_LENGTH = 8;

// The size of the layered graph and the ordering's work, for tests.
struct RankLayoutCost {
    uint64_t nodes = 0; // real, dummy and border nodes
    uint64_t layers = 0;
    uint64_t steps = 0; // ordering, balancing and straightening
};

// An edge split into steps between adjacent ranks: from its `from` node
// (its target when the edge was reversed) through its dummies to `to`.
struct RankChain {
    std::vector<uint32_t> nodes;
    uint32_t edge = 0;
    uint32_t label_node = 0;
};

struct RankMargins {
    float side = 0, top = 0, bottom = 0;
};

// The layered graph before ordering: model nodes first, then dummies edge
// by edge, then border nodes subgraph by subgraph; each layer in that
// order.
struct RankGraph {
    std::vector<RankNode> nodes;
    RankSubgraphTree tree;
    RankLayers layers;
    std::vector<RankChain> chains;
    std::vector<bool> reversed;                                      // per model edge
    std::vector<std::optional<std::pair<uint32_t, uint32_t>>> spans; // per subgraph: first and last rank
    std::vector<RankMargins> margins;
};

RankGraph build_rank_graph(const preview::MermaidFlowchart& graph,
                           std::span<const std::pair<float, float>> node_sizes,
                           std::span<const std::pair<float, float>> edge_label_sizes, float s,
                           std::span<const float> title_heights);

// The ordered layers of one graph, kept between its layouts at other
// sizes (a diagram fitted into its column): the order depends on the
// graph alone, not on sizes, and is the costliest step. An order that is
// not one of this graph's layers is set aside and found anew.
struct RankOrderMemo {
    std::optional<RankLayers> layers;
};

RankLayout layout_rank_diagram(const preview::MermaidFlowchart& graph,
                               std::span<const std::pair<float, float>> node_sizes,
                               std::span<const std::pair<float, float>> edge_label_sizes, float s,
                               std::span<const float> title_heights, RankLayoutCost* cost = nullptr,
                               RankOrderMemo* memo = nullptr);

} // namespace zand::app
