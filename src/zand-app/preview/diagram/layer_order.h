#pragma once
// The ordering phase of the layered diagram layout: the nodes of every
// layer ordered to reduce edge crossings, each subgraph's nodes kept
// together between its pair of border nodes, by barycentre sweeps and
// block swaps over a fixed number of iterations.

#include "zand-preview/mermaid/mermaid.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace zand::app {

enum class RankNodeKind : uint8_t { Real = 0, Dummy = 1, LeftBorder = 2, RightBorder = 3 };

inline constexpr uint32_t NO_BORDER = UINT32_MAX;

struct RankNode {
    // Real: its innermost subgraph; Dummy: the deepest subgraph holding
    // both ends of its edge; border: the subgraph it frames.
    std::optional<uint32_t> subgraph;
    RankNodeKind kind = RankNodeKind::Real;
    uint32_t border_of = NO_BORDER;
    std::vector<uint32_t> predecessors; // neighbours on rank − 1
    std::vector<uint32_t> successors;   // neighbours on rank + 1
    uint32_t rank = 0;
    float breadth = 0;
    float depth = 0;
};

inline bool is_edge_node(const RankNode& node) {
    return node.kind == RankNodeKind::Real || node.kind == RankNodeKind::Dummy;
}

// The nesting of subgraphs; index `parents.size()` is the virtual root
// that holds the top-level subgraphs and the nodes outside every subgraph.
struct RankSubgraphTree {
    std::vector<std::optional<uint32_t>> parents;
    std::vector<std::vector<uint32_t>> children; // one more entry than parents: the root's last
    std::vector<uint32_t> levels;                // ancestors above each subgraph (0 at top level)
    // The border nodes of each subgraph by rank, from its first rank.
    std::vector<uint32_t> first_rank;
    std::vector<std::vector<uint32_t>> left_borders;
    std::vector<std::vector<uint32_t>> right_borders;

    uint32_t root() const { return uint32_t(parents.size()); }
};

using RankLayers = std::vector<std::vector<uint32_t>>;

// Work done, for tests that guard against quadratic paths; `observe`, when
// set, sees the layers and the layer just changed after every layer of a
// sweep and after the swaps of every layer.
struct OrderCost {
    uint64_t steps = 0;
    std::function<void(const RankLayers&, size_t)> observe;
};

// True when subgraph `candidate` encloses subgraph `reference`: it is a
// different one, larger (or as large and declared earlier), and holds
// every member of the reference.
bool subgraph_encloses(std::span<const preview::MermaidSubgraph> subgraphs, uint32_t reference,
                       uint32_t candidate);
// The subgraph and its ancestors, outermost first; empty without a start.
// At most `subgraph_count` entries, so a broken parent list cannot loop.
std::vector<uint32_t> subgraph_ancestors(std::span<const std::optional<uint32_t>> parents,
                                         size_t subgraph_count, std::optional<uint32_t> start);
// `total` plus the crossings of node u's edges with those of every node of
// `group` when u stands left of them all: pairs of upper neighbours (and
// of lower ones) in the opposite order. Border nodes count 0.
uint64_t count_adjacent_crossings(std::span<const RankNode> nodes, std::span<const float> pos, uint64_t total,
                                  uint32_t u, std::span<const uint32_t> group);

// (pos of node, pos of successor) for every edge node of the layer, in
// layer order, and each of its successors in list order.
std::vector<std::pair<float, float>> layer_edge_positions(std::span<const uint32_t> layer,
                                                          std::span<const RankNode> nodes,
                                                          std::span<const float> pos);
// Crossings between every two adjacent layers.
uint64_t count_layer_crossings(const RankLayers& layers, std::span<const RankNode> nodes,
                               std::span<const float> pos, OrderCost* cost = nullptr);
RankLayers clone_layers(const RankLayers& layers);

struct SubgraphBlock {
    float key = 0;
    std::vector<uint32_t> nodes;
};
// The block of subgraph g (or of the root) on this layer: its border pair
// around its members and nested blocks, sorted stably by key. None when g
// has neither a border nor an entry here.
std::optional<SubgraphBlock> order_subgraph_block(std::span<const uint32_t> layer,
                                                  std::span<const RankNode> nodes,
                                                  const RankSubgraphTree& tree, std::span<const float> keys,
                                                  uint32_t g);
// The layer reordered by keys, subgraphs kept contiguous.
std::vector<uint32_t> order_layer(std::span<const uint32_t> layer, std::span<const RankNode> nodes,
                                  const RankSubgraphTree& tree, std::span<const float> keys,
                                  OrderCost* cost = nullptr);
// One pass of block swaps over a layer in ordering iteration `iteration`:
// each block and the one after it change places when that removes
// crossings (or, in every fourth iteration from the second, when it keeps
// a non-zero count). `pos` follows the moves. True when some swap removed
// crossings.
bool swap_layer_blocks(std::vector<uint32_t>& layer, std::span<const RankNode> nodes,
                       const RankSubgraphTree& tree, std::vector<float>& pos, uint32_t iteration,
                       OrderCost* cost = nullptr);
// The order of the layers with the fewest crossings found; the earliest
// such order wins.
RankLayers minimize_crossings(std::span<const RankNode> nodes, const RankSubgraphTree& tree,
                              RankLayers layers, OrderCost* cost = nullptr);

} // namespace zand::app
